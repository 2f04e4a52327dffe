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
    if (serial == null || serial.isEmpty() || scope == null)
      throw new KolvaneServerException(Reason.MALFORMED_INPUT, "the serial and the scope are strings");
    String entry = scope + '\u0000' + serial.toUpperCase(Locale.ROOT);
    if (seen.contains(entry))
      throw new KolvaneServerException(Reason.REPLAYED, "serial " + serial + " has been seen");
    if (seen.size() >= capacity)
      throw new KolvaneServerException(Reason.GUARD_FULL, "the guard holds " + capacity + " serials");
    seen.add(entry);
  }
}
