package kolvane.server;

/** Every failure of the server side; {@link #reason()} names it. */
public final class KolvaneServerException extends Exception {
  private static final long serialVersionUID = 1L;

  /** Why a call failed; {@link #label()} is the same name the Node library gives. */
  public enum Reason {
    MALFORMED_INPUT("malformed-input"),
    DOES_NOT_DECRYPT("does-not-decrypt"),
    TAC_MISMATCH("tac-mismatch"),
    REPLAYED("replayed"),
    GUARD_FULL("guard-full");

    private final String label;

    Reason(String label) {
      this.label = label;
    }

    public String label() {
      return label;
    }
  }

  private final Reason reason;

  KolvaneServerException(Reason reason, String detail) {
    super(reason.label() + ": " + detail);
    this.reason = reason;
  }

  public Reason reason() {
    return reason;
  }
}
