package kolvane.server;

import java.security.GeneralSecurityException;
import java.security.SecureRandom;
import java.util.Arrays;
import java.util.HexFormat;
import java.util.Map;
import java.util.Objects;
import javax.crypto.Cipher;
import javax.crypto.spec.IvParameterSpec;
import javax.crypto.spec.SecretKeySpec;
import kolvane.server.KolvaneServerException.Reason;

/**
 * Kolvane's server side: what a bank's server does around one card operation, with javax.crypto
 * only. Keys are 32 hex digits; the scheme is two-key triple DES (K1, K2, K1).
 *
 * <pre>
 *   SessionKeys.Made made = SessionKeys.makeSessionKey(masterKey); // made.wrappedKey() to the page
 *   SessionKeys.Opened opened = SessionKeys.openResult(
 *       Map.of("TrancNo", trancNo, "TAC", tac, "TACMAC", tacMac), made.sessionKey(), masterKey);
 *   guard.accept(opened.serial());                                 // refuses a replayed serial
 * </pre>
 */
public final class SessionKeys {
  private static final int KEY_DIGITS = 32;
  private static final int BLOCK = 8;
  // The card's items are at most 255 bytes, so an encrypted one is at most 256.
  private static final int MAX_CIPHER_DIGITS = 512;
  private static final HexFormat HEX = HexFormat.of().withUpperCase();
  private static final SecureRandom RANDOM = new SecureRandom();

  private SessionKeys() {}

  /** A fresh session key and its wrapped form; only wrappedKey goes to the page. */
  public record Made(String sessionKey, String wrappedKey) {
    @Override
    public String toString() {
      return "Made[wrappedKey=" + wrappedKey + "]"; // the session key stays out of logs
    }
  }

  /** The card's serial and TAC, upper-case hex of the card's bytes. */
  public record Opened(String serial, String tac) {}

  /** A fresh 16-byte session key and its wrapped form (upper-case hex, 32 and 48 digits). */
  public static Made makeSessionKey(String masterKey) throws KolvaneServerException {
    byte[] fresh = new byte[16];
    RANDOM.nextBytes(fresh);
    String sessionKey = HEX.formatHex(fresh);
    Arrays.fill(fresh, (byte) 0);
    return new Made(sessionKey, wrapSessionKey(sessionKey, masterKey));
  }

  /** sessionKey wrapped under masterKey (CBC, zero IV, PKCS#5): 48 hex digits for the page. */
  public static String wrapSessionKey(String sessionKey, String masterKey)
      throws KolvaneServerException {
    byte[] session = hexBytes("sessionKey", sessionKey, KEY_DIGITS);
    byte[] master = hexBytes("masterKey", masterKey, KEY_DIGITS);
    try {
      return HEX.formatHex(run(Cipher.ENCRYPT_MODE, "CBC", master, new byte[BLOCK], session));
    } catch (GeneralSecurityException e) {
      throw new IllegalStateException("this Java has no DESede", e);
    } finally {
      Arrays.fill(session, (byte) 0);
      Arrays.fill(master, (byte) 0);
    }
  }

  /**
   * The card's serial and TAC from what the page handed back (keys TrancNo, TAC, TACMAC). Fails
   * with MALFORMED_INPUT, DOES_NOT_DECRYPT (another session key) or TAC_MISMATCH.
   */
  public static Opened openResult(Map<String, String> result, String sessionKey, String masterKey)
      throws KolvaneServerException {
    if (result == null) throw new KolvaneServerException(Reason.MALFORMED_INPUT, "no result");
    byte[] session = hexBytes("sessionKey", sessionKey, KEY_DIGITS);
    byte[] master = hexBytes("masterKey", masterKey, KEY_DIGITS);
    byte[] iv = Arrays.copyOf(master, BLOCK);
    byte[] serial = null;
    byte[] tac = null;
    byte[] tacMac = null;
    try {
      serial = decrypt("TrancNo", "CBC", session, iv, result.get("TrancNo"));
      tac = decrypt("TAC", "CBC", session, iv, result.get("TAC"));
      tacMac = decrypt("TACMAC", "ECB", session, null, result.get("TACMAC"));
      if (serial.length == 0 || tac.length == 0)
        throw new KolvaneServerException(Reason.MALFORMED_INPUT, "the serial or the TAC is empty");
      if (!Arrays.equals(tac, tacMac))
        throw new KolvaneServerException(Reason.TAC_MISMATCH, "TAC and TACMAC differ");
      return new Opened(HEX.formatHex(serial), HEX.formatHex(tac));
    } finally {
      for (byte[] secret : new byte[][] {session, master, iv, serial, tac, tacMac})
        if (secret != null) Arrays.fill(secret, (byte) 0);
    }
  }

  private static byte[] decrypt(String name, String mode, byte[] key, byte[] iv, String text)
      throws KolvaneServerException {
    byte[] data = hexBytes(name, text, -1);
    try {
      return run(Cipher.DECRYPT_MODE, mode, key, iv, data);
    } catch (GeneralSecurityException e) {
      throw new KolvaneServerException(Reason.DOES_NOT_DECRYPT, name + " does not decrypt");
    } finally {
      Arrays.fill(data, (byte) 0);
    }
  }

  private static byte[] run(int direction, String mode, byte[] key, byte[] iv, byte[] data)
      throws GeneralSecurityException {
    byte[] full = new byte[24]; // K1 K2 K1
    System.arraycopy(key, 0, full, 0, 16);
    System.arraycopy(key, 0, full, 16, 8);
    try {
      Cipher cipher = Cipher.getInstance("DESede/" + mode + "/PKCS5Padding");
      SecretKeySpec spec = new SecretKeySpec(full, "DESede");
      if (iv == null) cipher.init(direction, spec);
      else cipher.init(direction, spec, new IvParameterSpec(iv));
      return cipher.doFinal(data);
    } finally {
      Arrays.fill(full, (byte) 0);
    }
  }

  // Hex of exactly `digits` digits, or for -1 a positive multiple of 16 up to the most.
  private static byte[] hexBytes(String name, String text, int digits)
      throws KolvaneServerException {
    boolean fits =
        text != null
            && (digits < 0
                ? !text.isEmpty() && text.length() <= MAX_CIPHER_DIGITS && text.length() % 16 == 0
                : text.length() == digits)
            && text.chars().allMatch(c -> Character.digit(c, 16) >= 0 && c < 128);
    if (!fits)
      throw new KolvaneServerException(
          Reason.MALFORMED_INPUT,
          name + " is not " + (digits < 0 ? "16 to 512 (in 16s)" : Objects.toString(digits))
              + " hex digits");
    return HexFormat.of().parseHex(text);
  }
}
