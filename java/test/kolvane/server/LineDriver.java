package kolvane.server;

import java.io.BufferedReader;
import java.io.IOException;
import java.io.InputStreamReader;
import java.nio.charset.StandardCharsets;
import java.util.HashMap;
import java.util.Map;

/**
 * The tests' way to call the Java side from another language: one request a line on standard
 * input, one answer a line on standard output ("error REASON" for a failure).
 *   open TRANCNO TAC TACMAC SESSION MASTER   -> SERIAL TAC
 *   wrap SESSION MASTER                      -> WRAPPED
 *   make MASTER                              -> SESSION WRAPPED
 *   reasons                                  -> every reason's label
 * "-" stands for an empty text.
 */
public final class LineDriver {
  private LineDriver() {}

  private static String text(String word) {
    return word.equals("-") ? "" : word;
  }

  public static void main(String[] args) throws IOException {
    BufferedReader in = new BufferedReader(new InputStreamReader(System.in, StandardCharsets.UTF_8));
    for (String line; (line = in.readLine()) != null; ) {
      String[] w = line.trim().split(" ");
      try {
        switch (w[0]) {
          case "open" -> {
            Map<String, String> result = new HashMap<>();
            result.put("TrancNo", text(w[1]));
            result.put("TAC", text(w[2]));
            result.put("TACMAC", text(w[3]));
            SessionKeys.Opened opened = SessionKeys.openResult(result, text(w[4]), text(w[5]));
            System.out.println(opened.serial() + " " + opened.tac());
          }
          case "wrap" -> System.out.println(SessionKeys.wrapSessionKey(text(w[1]), text(w[2])));
          case "make" -> {
            SessionKeys.Made made = SessionKeys.makeSessionKey(text(w[1]));
            System.out.println(made.sessionKey() + " " + made.wrappedKey());
          }
          case "reasons" -> {
            StringBuilder labels = new StringBuilder();
            for (KolvaneServerException.Reason r : KolvaneServerException.Reason.values())
              labels.append(labels.length() == 0 ? "" : " ").append(r.label());
            System.out.println(labels);
          }
          default -> System.out.println("error unknown-request");
        }
      } catch (KolvaneServerException e) {
        System.out.println("error " + e.reason().label());
      }
    }
  }
}
