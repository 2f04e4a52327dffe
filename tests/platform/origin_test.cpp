/*
 * Checks how web origins are recognised, normalised and compared. ParseOrigin turns text into
 * lower-case scheme and host plus a port in plain decimal; OriginAllowed is expected to treat two
 * spellings as equal when those parts agree, and IsOrigin answers whether a text is an origin at
 * all. The tables pair accepted spellings with near misses, so a change to the parser shows up in
 * both the yes and the no cases.
 */
#include "platform/origin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kolvane::platform {
namespace {

TEST(Origin, IsOriginAcceptsSchemeHostAndPortOnly) {
  struct Case {
    const char* text;
    bool origin;
  } cases[] = {
      {.text = "https://bank.example", .origin = true},
      {.text = "http://127.0.0.1:8080", .origin = true},
      {.text = "https://[::1]:443", .origin = true},
      {.text = "https://[::1]", .origin = true},
      {.text = "chrome-extension://abcdef", .origin = true},
      {.text = "https://bank.example:65535", .origin = true},
      {.text = "https://bank.example:65536", .origin = false},
      {.text = "https://bank.example:8a", .origin = false},
      {.text = "https://bank.example/", .origin = false},
      {.text = "https://bank.example?x", .origin = false},
      {.text = "https://bank.example#x", .origin = false},
      {.text = "https://", .origin = false},
      {.text = "://bank.example", .origin = false},
      {.text = "ht tp://bank.example", .origin = false},
      {.text = "bank.example", .origin = false},
      {.text = "https://[::1]x", .origin = false},
      {.text = "https://:443", .origin = false},
      {.text = "", .origin = false},
  };
  // Ports end at 65535, so 65536 fails although it is all digits. Even a lone trailing slash makes
  // the text a URL rather than an origin.
  for (const auto& c : cases) EXPECT_EQ(IsOrigin(c.text), c.origin) << c.text;
}

// The settings file and the page's "create" go through the same parser: what one reads as the
// same origin, the other must too.
TEST(Origin, AllowedMatchesSchemeHostAndPortAsTheyAreCompared) {
  // The last entry is no origin and must match nothing, not even a page that presents the very
  // same text.
  const std::vector<std::string> allowed = {"https://Bank.Example", "http://127.0.0.1:8080",
                                            "https://[::1]", "not an origin"};
  struct Case {
    const char* page;
    bool allowed;
  } cases[] = {
      {.page = "https://bank.example", .allowed = true},
      {.page = "HTTPS://BANK.EXAMPLE", .allowed = true},
      {.page = "https://bank.example:443", .allowed = true},
      {.page = "https://bank.example:00443", .allowed = true},
      {.page = "http://bank.example", .allowed = false},
      {.page = "https://bank.example:8443", .allowed = false},
      {.page = "https://bank.example.evil", .allowed = false},
      {.page = "http://127.0.0.1:8080", .allowed = true},
      {.page = "http://127.0.0.1", .allowed = false},
      {.page = "https://[::1]:443", .allowed = true},
      {.page = "https://[::1]:444", .allowed = false},
      {.page = "https://bank.example/", .allowed = false},
      {.page = "not an origin", .allowed = false},
      {.page = "", .allowed = false},
  };
  for (const auto& c : cases) EXPECT_EQ(OriginAllowed(c.page, allowed), c.allowed) << c.page;
}

TEST(Origin, ParseGivesTheComparedForm) {
  auto origin = ParseOrigin("HTTP://Host.Example:0080");
  ASSERT_TRUE(origin);
  // Leading zeros go, so 0080 becomes 80.
  EXPECT_EQ(*origin, (Origin{.scheme = "http", .host = "host.example", .port = "80"}));
  origin = ParseOrigin("chrome-extension://Abc");
  ASSERT_TRUE(origin);
  // This scheme has no default port, so the port stays empty instead of being filled in.
  EXPECT_EQ(*origin, (Origin{.scheme = "chrome-extension", .host = "abc", .port = ""}));
  origin = ParseOrigin("https://x:0");
  ASSERT_TRUE(origin);
  // Stripping leading zeros must leave one digit; an empty result would read as no port given.
  EXPECT_EQ(origin->port, "0");
}

}  // namespace
}  // namespace kolvane::platform
