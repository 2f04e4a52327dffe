#!/usr/bin/env bash
# with_cards.sh --work DIR --cards N [--reader PAIR]... [--expect-log K REGEX COUNT]... -- CMD...
# Runs CMD with KOLVANE_TEST_READERS set to the PAIRs joined by ";", where @0, @1, ... become
# free loopback ports, and with kolvane-card programs for the first N of them, each started with its card out
# and logging its APDUs to DIR/cardK.log. A line "@card K COMMAND" that CMD prints is given to
# card K's program. Afterwards each --expect-log counts the lines of card K's log that match
# REGEX. The exit status is CMD's, or 1 when a count differs.
set -uo pipefail

work="" cards=0 template=""
expects=()
while (($#)); do
  case $1 in
    --work) work=$2; shift 2 ;;
    --cards) cards=$2; shift 2 ;;
    --reader) template+="${template:+;}$2"; shift 2 ;;
    --expect-log) expects+=("$2" "$3" "$4"); shift 4 ;;
    --) shift; break ;;
    *) echo "with_cards.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
rm -rf "$work"
mkdir -p "$work"

# Nobody answers there now; a test that takes it meanwhile makes this one fail, not hang.
port_is_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
ports=()
readers=$template
for ((i = 0; i < 10; ++i)); do
  [[ $template == *"@$i"* ]] || continue
  while :; do
    port=$((20000 + RANDOM % 30000))
    [[ " ${ports[*]} " == *" $port "* ]] || ! port_is_free "$port" || break
  done
  ports[i]=$port
  readers=${readers//@$i/$port}
done
export KOLVANE_TEST_READERS=$readers
echo "KOLVANE_TEST_READERS=$readers"

pids=()
fds=()
stop_cards() {
  for fd in "${fds[@]}"; do echo quit >&"$fd" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid"; done
}
trap stop_cards EXIT
for ((k = 0; k < cards; ++k)); do
  mkfifo "$work/card$k.in"
  exec {fd}<>"$work/card$k.in"
  fds[k]=$fd
  kolvane-card --port "${ports[k]}" --removed --log "$work/card$k.log" <"$work/card$k.in" &
  pids+=($!)
done

"$@" | while IFS= read -r line; do
  line=${line%$'\r'}
  echo "$line"
  if [[ $line =~ ^@card\ ([0-9]+)\ (.*)$ ]]; then
    echo "${BASH_REMATCH[2]}" >&"${fds[${BASH_REMATCH[1]}]}"
  fi
done
status=${PIPESTATUS[0]}
stop_cards
trap - EXIT

for ((e = 0; e < ${#expects[@]}; e += 3)); do
  k=${expects[e]} regex=${expects[e + 1]} want=${expects[e + 2]}
  got=$(grep -cE "$regex" "$work/card$k.log" || true)
  echo "card $k log: $got line(s) match $regex (want $want)"
  if ((got != want)); then
    cat "$work/card$k.log"
    status=1
  fi
done
exit "$status"
