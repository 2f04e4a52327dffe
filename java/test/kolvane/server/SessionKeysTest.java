package kolvane.server;

import static org.junit.Assert.assertEquals;
import static org.junit.Assert.assertNotEquals;
import static org.junit.Assert.assertTrue;
import static org.junit.Assert.fail;

import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.HashSet;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import kolvane.server.KolvaneServerException.Reason;
import org.junit.BeforeClass;
import org.junit.Test;

/** The Java server side held to the shared session vectors and to its contract. */
public class SessionKeysTest {
  private record Wrap(String where, String master, String session, String wrapped) {}

  private record Open(String where, String master, String session, String plain, String cbc,
                      String ecb) {}

  private static final List<Wrap> wraps = new ArrayList<>();
  private static final List<Open> opens = new ArrayList<>();

  // Each wrapped key with its session key, and each pair of CBC and ECB encryptions of one
  // plaintext as a result to open.
  @BeforeClass
  public static void readVectors() throws IOException {
    Path path = Path.of(System.getProperty("kolvane.vectors"));
    String master = null;
    String session = null;
    Map<String, String> cbc = new HashMap<>();
    List<String> lines = Files.readAllLines(path, StandardCharsets.UTF_8);
    for (int i = 0; i < lines.size(); ++i) {
      String[] w = lines.get(i).trim().split("\\s+");
      String where = path + ":" + (i + 1);
      if (w[0].equals("master")) {
        master = w[1];
      } else if (w[0].equals("check") && w.length == 4) {
        session = w[3];
        cbc.clear();
        wraps.add(new Wrap(where, master, session, w[1]));
      } else if (w[0].equals("encrypt") && w[1].equals("cbc-master-iv")) {
        cbc.put(w[2], w[3]);
      } else if (w[0].equals("encrypt") && w[1].equals("ecb") && cbc.containsKey(w[2])) {
        String plain = w[2].equals("-") ? "" : w[2];
        opens.add(new Open(where, master, session, plain, cbc.get(w[2]), w[3]));
      }
    }
  }

  private static Map<String, String> result(String trancNo, String tac, String tacMac) {
    Map<String, String> r = new HashMap<>();
    r.put("TrancNo", trancNo);
    r.put("TAC", tac);
    r.put("TACMAC", tacMac);
    return r;
  }

  private interface Call {
    void run() throws KolvaneServerException;
  }

  private static void refuses(Reason reason, String what, Call call) {
    try {
      call.run();
      fail(what + ": no " + reason);
    } catch (KolvaneServerException e) {
      assertEquals(what, reason, e.reason());
    }
  }

  @Test
  public void wrapsEachVectorsSessionKeyToItsWrappedKey() throws Exception {
    assertTrue(wraps.size() >= 2);
    for (Wrap v : wraps)
      assertEquals(v.where(), v.wrapped(), SessionKeys.wrapSessionKey(v.session(), v.master()));
  }

  @Test
  public void opensEachVectorsPairOfEncryptionsToItsPlaintext() throws Exception {
    assertTrue(opens.size() >= 8);
    for (Open v : opens) {
      Map<String, String> r = result(v.cbc(), v.cbc(), v.ecb());
      if (v.plain().isEmpty()) {
        refuses(Reason.MALFORMED_INPUT, v.where(),
                () -> SessionKeys.openResult(r, v.session(), v.master()));
      } else {
        assertEquals(v.where(), new SessionKeys.Opened(v.plain(), v.plain()),
                     SessionKeys.openResult(r, v.session(), v.master()));
      }
    }
  }

  @Test
  public void refusesMalformedInputTacMismatchAndAnotherKeyNamingTheReason() {
    Open sample = opens.stream().filter(v -> v.plain().length() == 16).findFirst().orElseThrow();
    Open other = opens.stream()
        .filter(v -> v.session().equals(sample.session()) && !v.plain().isEmpty()
                     && !v.plain().equals(sample.plain()))
        .findFirst().orElseThrow();
    String s = sample.session();
    String m = sample.master();
    String otherSession =
        wraps.stream().map(Wrap::session).filter(k -> !k.equals(s)).findFirst().orElseThrow();
    String c = sample.cbc();
    Map<String, Map<String, String>> bad = new LinkedHashMap<>();
    bad.put("no TAC", result(c, null, sample.ecb()));
    bad.put("empty TAC", result(c, "", sample.ecb()));
    bad.put("TAC short of a byte", result(c, c.substring(2), sample.ecb()));
    bad.put("TAC not hex", result(c, c.substring(1) + "G", sample.ecb()));
    bad.put("TAC with 0x", result(c, "0x" + c.substring(2), sample.ecb()));
    bad.put("TAC in full-width digits", result(c, "０".repeat(16), sample.ecb()));
    bad.put("TrancNo over 256 bytes", result("00".repeat(264), c, sample.ecb()));
    for (Map.Entry<String, Map<String, String>> e : bad.entrySet())
      refuses(Reason.MALFORMED_INPUT, e.getKey(), () -> SessionKeys.openResult(e.getValue(), s, m));
    Map<String, String> good = result(c, c, sample.ecb());
    refuses(Reason.MALFORMED_INPUT, "no result", () -> SessionKeys.openResult(null, s, m));
    refuses(Reason.MALFORMED_INPUT, "short key", () -> SessionKeys.openResult(good, "00", m));
    refuses(Reason.MALFORMED_INPUT, "long master", () -> SessionKeys.openResult(good, s, m + "00"));
    refuses(Reason.MALFORMED_INPUT, "no master", () -> SessionKeys.makeSessionKey(null));
    refuses(Reason.DOES_NOT_DECRYPT, "another key",
            () -> SessionKeys.openResult(good, otherSession, m));
    refuses(Reason.TAC_MISMATCH, "two TACs",
            () -> SessionKeys.openResult(result(c, c, other.ecb()), s, m));
  }

  @Test
  public void aFreshSessionKeyIsNewEachTimeAndWrapsAsWrapSessionKeyDoes() throws Exception {
    String m = wraps.get(0).master();
    SessionKeys.Made a = SessionKeys.makeSessionKey(m);
    SessionKeys.Made b = SessionKeys.makeSessionKey(m);
    assertTrue(a.sessionKey().matches("[0-9A-F]{32}"));
    assertTrue(a.wrappedKey().matches("[0-9A-F]{48}"));
    assertNotEquals(a.sessionKey(), b.sessionKey());
    assertEquals(a.wrappedKey(), SessionKeys.wrapSessionKey(a.sessionKey(), m));
    assertTrue("the session key stays out of toString", !a.toString().contains(a.sessionKey()));
  }

  @Test
  public void theReplayGuardRefusesASerialItHasSeenPerScopeAndPastItsCapacity() throws Exception {
    ReplayGuard guard = new ReplayGuard(new HashSet<>(), 3);
    guard.accept("3030303030303031");
    refuses(Reason.REPLAYED, "again", () -> guard.accept("3030303030303031"));
    refuses(Reason.REPLAYED, "lower case", () -> guard.accept("3030303030303031".toLowerCase()));
    guard.accept("3030303030303031", "card-2");
    guard.accept("3030303030303032");
    refuses(Reason.GUARD_FULL, "full", () -> guard.accept("3030303030303033"));
    refuses(Reason.REPLAYED, "seen, full", () -> guard.accept("3030303030303032"));
    refuses(Reason.MALFORMED_INPUT, "empty", () -> guard.accept(""));
    refuses(Reason.MALFORMED_INPUT, "long", () -> guard.accept("0".repeat(513)));
    refuses(Reason.MALFORMED_INPUT, "long scope", () -> guard.accept("01", "x".repeat(513)));
  }
}
