// The object's own rules, without a card: what the host cannot reach (null out pointers) and
// the one mechanism by which every operation reports its result.
#include "component/vorn.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "component/operation_sequence.h"
#include "platform/last_error.h"
#include "support/cancelling_dialogs.h"

namespace kolvane {
namespace {

struct Fixture {
  Fixture() { settings.pcscLibrary = "/nonexistent/libpcsclite.so.1"; }
  std::unique_ptr<platform::CodePage> codePage = platform::MakeCodePage(950);
  std::unique_ptr<platform::SystemTexts> texts = platform::MakeSystemTexts(false);
  platform::Settings settings;
  test::CancellingDialogs dialogs;  // no test here shows a dialog
  card::WinSCardBinding binding;
  ComponentEnvironment env{*codePage, *texts, settings, dialogs, binding};
};

TEST(CVornTest, DigestWithANullOutPointerIsSFalseWithCode87) {
  Fixture f;
  CVorn vorn(f.env, f.settings.MainBank());
  Variant value;
  bool ok = true;
  EXPECT_EQ(vorn.DigestWinSCard(nullptr, &ok), S_FALSE);
  EXPECT_TRUE(ok) << "untouched";
  EXPECT_EQ(vorn.DigestWinSCard(&value, nullptr), S_FALSE);
  EXPECT_EQ(platform::GetLastError(), 87u);
  int32_t code = 0;
  vorn.get_ErrCode(&code);
  EXPECT_EQ(code, 87);
}

TEST(CVornTest, IssuerIsTheBanksFirstThreeBytesAndFiveZeros) {
  Fixture f;
  CVorn vorn(f.env, f.settings.MainBank());
  std::u16string issuer;
  vorn.get_Issuer(&issuer);
  EXPECT_EQ(issuer, u"00000");
}

TEST(CVornTest, ChecksBeforeCardAccessReportAtOnce) {
  Fixture f;
  CVorn vorn(f.env, f.settings.MainBank());
  int32_t ret = 0;
  // A processing code of two characters, an absent one.
  EXPECT_EQ(vorn.GenerateTAC(u"01", u"0002", u"", u"", u"", u"", true, &ret), S_OK);
  EXPECT_EQ(static_cast<uint32_t>(ret), RC_PCODE_LENGTH);
  EXPECT_EQ(platform::GetLastError(), RC_PCODE_LENGTH);
  EXPECT_EQ(vorn.Transact(std::nullopt, u"0002", u"", u"", u"", u"", true, &ret), S_OK);
  EXPECT_EQ(static_cast<uint32_t>(ret), RC_PCODE_LENGTH);
  // Exactly three characters pass; with no master key the session key check then refuses.
  EXPECT_EQ(vorn.GenerateTAC(u"001", u"002", u"", u"", u"", u"00", true, &ret), S_OK);
  EXPECT_EQ(static_cast<uint32_t>(ret), NTE_NO_KEY);
}

TEST(RunCardSequenceTest, EveryEndRunsTheEndStepsAndNoFailureReadsAsSuccess) {
  // The end steps are the destructors of what the sequence works on.
  struct EndSteps {
    int& count;
    ~EndSteps() { ++count; }
  };
  struct Case {
    const char* name;
    void (*sequence)();
    ResultCode expected;
  } cases[] = {
      {.name = "success", .sequence = [] {}, .expected = RC_OK},
      {.name = "raised code", .sequence = [] { Raise(RC_TAC_FAILED); }, .expected = RC_TAC_FAILED},
      {.name = "allocation",
       .sequence = [] { throw std::bad_alloc(); },
       .expected = E_OUTOFMEMORY_CODE},
      {.name = "other",
       .sequence = [] { throw std::runtime_error("x"); },
       .expected = E_UNEXPECTED_CODE},
  };
  for (const auto& c : cases) {
    int endSteps = 0;
    ResultCode r = RunCardSequence([&] {
      EndSteps end{endSteps};
      c.sequence();
    });
    EXPECT_EQ(r, c.expected) << c.name;
    EXPECT_EQ(endSteps, 1) << c.name;
  }
}

}  // namespace
}  // namespace kolvane
