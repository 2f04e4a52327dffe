package kolvane.server;

import java.util.Locale;
import java.util.Objects;
import java.util.Set;
import java.util.concurrent.ConcurrentHashMap;
import kolvane.server.KolvaneServerException.Reason;

/**
 * Refuses a serial it has seen (REPLAYED). {@code seen} is where it keeps them: a set of its own
 * by default; a bank keeps them in its database, per card when {@code scope} names the card.
 * Past {@code capacity} serials it refuses (GUARD_FULL) rather than forget one.
 */
public final class ReplayGuard {
  // A serial is at most 255 bytes, 510 hex digits.
  private static final int MAX_LENGTH = 512;
  private final Set<String> seen;
  private final int capacity;

  public ReplayGuard() {
    this(ConcurrentHashMap.newKeySet(), 1_000_000);
  }

  public ReplayGuard(Set<String> seen, int capacity) {
    this.seen = Objects.requireNonNull(seen);
    this.capacity = capacity;
  }

  public void accept(String serial) throws KolvaneServerException {
    accept(serial, "");
  }

  public synchronized void accept(String serial, String scope) throws KolvaneServerException {
    if (serial == null || serial.isEmpty() || serial.length() > MAX_LENGTH || scope == null
        || scope.length() > MAX_LENGTH)
      throw new KolvaneServerException(
          Reason.MALFORMED_INPUT, "the serial (1 to 512 characters) and the scope (at most 512)");
    String entry = scope + '\u0000' + serial.toUpperCase(Locale.ROOT);
    if (seen.contains(entry))
      throw new KolvaneServerException(Reason.REPLAYED, "serial " + serial + " has been seen");
    if (seen.size() >= capacity)
      throw new KolvaneServerException(Reason.GUARD_FULL, "the guard holds " + capacity + " serials");
    seen.add(entry);
  }
}
