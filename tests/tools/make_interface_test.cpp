/*
 * Checks how ReadInterface() turns one named interface of an IDL text into a list of members, and
 * how ReplaceBlock() swaps the text between two marks in a file. Idl() wraps a test's members in a
 * library that also holds another interface, and ErrorOf() turns a refusal into its message. All
 * of it works on strings, without touching files.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "generated_block.h"
#include "interface_description.h"
#include "writers.h"

namespace kolvane::tools {
namespace {

std::string Idl(const std::string& body) {
  return "import \"x.idl\";\n[uuid(@ID@)] library L {\n  interface IOther : IDispatch {\n"
         "    [id(9)] HRESULT Elsewhere([out, retval] long* p);\n  };\n"
         "  [object, dual] interface IVorn : IDispatch\n  {\n" +
         body + "  };\n};\n";
}

// Returns "" when the body is accepted, so comparing with "" tells whether it was refused.
// Exceptions other than runtime_error pass through and fail the test.
std::string ErrorOf(const std::string& body) {
  try {
    ReadInterface(Idl(body), "IVorn");
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "";
}

TEST(ReadInterface, TakesTheNamedInterfacesMembersInTheirOrder) {
  // The comma inside the helpstring and the comment between the parameters must not split
  // anything. The ids run 2, 1, 1, so sorting by id would show.
  auto members = ReadInterface(Idl("    [id(2), helpstring(\"a, b\")] HRESULT Go([in] BSTR s, "
                                   "/* the flag */ [in] VARIANT_BOOL b, [out, retval] long* r);\n"
                                   "    [propget, id(1)] HRESULT Name([out, retval] BSTR* v);\n"
                                   "    // put\n"
                                   "    [propput, id(1)] HRESULT Name2([in] long v);\n"),
                               "IVorn");
  // Three, not four: Elsewhere belongs to IOther.
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].name, "Go");
  EXPECT_EQ(members[0].dispid, 2);
  // Go has three parameters, but the [out, retval] one is its result and not an input.
  EXPECT_EQ(members[0].Inputs().size(), 2u);
  EXPECT_TRUE(members[0].Operation());
  EXPECT_EQ(members[1].kind, Kind::PropertyGet);
  EXPECT_EQ(CppName(members[1]), "get_Name");
  EXPECT_FALSE(members[1].Operation());
  EXPECT_EQ(CppName(members[2]), "put_Name2");
}

TEST(ReadInterface, AMembersCommentIsTheLinesRightAboveIt) {
  auto members = ReadInterface(Idl("    // not the member's: a blank line follows\n\n"
                                   "    // The first line,\n    //\n    // and the last.\n"
                                   "    [id(1)] HRESULT A([out, retval] long* r); // A's end\n"
                                   "    [id(2)] HRESULT B([out, retval] long* r);\n"),
                               "IVorn");
  EXPECT_EQ(members.at(0).comment,
            (std::vector<std::string>{"The first line,", "", "and the last."}));
  // "A's end" stands right above B, but it trails A's code and so belongs to neither.
  EXPECT_TRUE(members.at(1).comment.empty());
  EXPECT_EQ(PageTypes(members),
            "/**\n * The first line,\n *\n * and the last.\n */\n"
            "A(): Promise<number>;\nB(): Promise<number>;\n");
}

TEST(ReadInterface, ATextResultIsNoOperation) {
  auto members =
      ReadInterface(Idl("    [id(1)] HRESULT M([in] long c, [out, retval] BSTR* t);\n"), "IVorn");
  // Go, with its long result, is an operation; a BSTR result makes the difference here.
  EXPECT_FALSE(members.at(0).Operation());
}

TEST(ReadInterface, RefusesWhatTheWritersCannotCarryNamingTheLine) {
  EXPECT_EQ(ErrorOf("    [id(1)] HRESULT M([in] IUnknown* p);\n"),
            "line 8: type 'IUnknown' is not one the generators know");
  EXPECT_EQ(ErrorOf("    [helpstring(\"x\")] HRESULT M();\n"), "line 8: a member without id()");
  EXPECT_EQ(ErrorOf("    [id(1)] HRESULT M([out] long p);\n"),
            "line 8: an [out] parameter, and only that, is a pointer");
  // For these last two only the refusal counts, not its wording.
  EXPECT_NE(ErrorOf("    [propget, id(1)] HRESULT P([in] long a, [out, retval] long* v);\n"), "");
  EXPECT_NE(ErrorOf("    [id(1)] HRESULT M([in] VARIANT v);\n"), "");
}

TEST(ReadInterface, ANamedInterfaceThatIsMissingIsSaid) {
  EXPECT_THROW(ReadInterface(Idl(""), "IMissing"), std::runtime_error);
}

TEST(ReplaceBlock, WritesTheBlockIndentedAsItsMarkAndLeavesTheRestAlone) {
  const std::string file =
      std::string("head\n  ") + kBlockOpen + "\n  old\n  " + kBlockClose + "\ntail\n";
  auto replaced = ReplaceBlock(file, "a {\n  b;\n\n}\n");
  ASSERT_TRUE(replaced);
  // Each line takes the two spaces before the mark, except the empty one, which stays empty.
  EXPECT_EQ(*replaced, std::string("head\n  ") + kBlockOpen + "\n  a {\n    b;\n\n  }\n  " +
                           kBlockClose + "\ntail\n");
  // A second run with the same text changes nothing.
  EXPECT_EQ(ReplaceBlock(*replaced, "a {\n  b;\n\n}\n"), replaced);
}

TEST(ReplaceBlock, AFileWithoutOneWholeBlockIsRefused) {
  const std::string open = std::string(kBlockOpen) + "\n";
  const std::string close = std::string(kBlockClose) + "\n";
  // In turn: no marks, no closing mark, marks in the wrong order, and two blocks.
  EXPECT_FALSE(ReplaceBlock("nothing\n", "x\n"));
  EXPECT_FALSE(ReplaceBlock(open + "x\n", "x\n"));
  EXPECT_FALSE(ReplaceBlock(close + open, "x\n"));
  EXPECT_FALSE(ReplaceBlock(open + close + open + close, "x\n"));
}

}  // namespace
}  // namespace kolvane::tools
