// Writes the result code list of src/base/result_code_list.h in the forms that are checked in
// beside the code: the bank developer's table (markdown), and the page library's data block and
// its type declarations. The build writes them; a test holds the checked-in copies to them.
//
//   make_result_codes markdown|js|dts FILE
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/result_code_list.h"

namespace {

struct Row {
  std::string_view name;
  uint32_t value;
  std::string_view source;
  bool cancel;
  std::string_view text;
  std::string_view when;
  std::string_view check;
};

struct Family {
  uint32_t mask;
  uint32_t value;
  std::string_view source;
  std::string_view when;
  std::string_view check;
};

#define KOLVANE_ROW(name, value, source, cancel, text, when, check) \
  Row{#name, value, source, cancel, text, when, check},
const std::vector<Row> kRows = {KOLVANE_COMPONENT_RESULT_CODES(KOLVANE_ROW)
                                    KOLVANE_PASSED_RESULT_CODES(KOLVANE_ROW)};
#undef KOLVANE_ROW
#define KOLVANE_FAMILY(mask, value, source, when, check) Family{mask, value, source, when, check},
const std::vector<Family> kFamilies = {KOLVANE_RESULT_CODE_FAMILIES(KOLVANE_FAMILY)};
#undef KOLVANE_FAMILY

constexpr std::string_view kSourceNote =
    "src/base/result_code_list.h (`cmake --build BUILD --target update-result-codes` writes "
    "this anew)";

std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

std::string Signed(uint32_t value) { return std::to_string(static_cast<int32_t>(value)); }

// A JavaScript string literal; the texts are UTF-8 and need only these escapes.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

void Markdown(std::ostream& out) {
  out << "# Result codes\n\n"
      << "<!-- Generated from " << kSourceNote << "; do not edit. -->\n\n"
      << "Every code a Kolvane member gives: the result of `Login`, `GenerateTAC` and `Transact` "
         "(also in `ErrCode`), or, where the row says so, the member's HRESULT (the page library "
         "then rejects with code `hresult` and the signed value in `number`), and the codes "
         "`kolvane key` and `kolvane decrypt` report as their own. The page library "
         "holds the same table: `Kolvane.ResultCode.NAME` is the signed value an operation "
         "returns, `Kolvane.describe(code)` the row (for logs) and `Kolvane.isCancel(code)` true "
         "for the cancel codes. The cardholder's text stays `GetErrMsg`'s: a code without a text "
         "of its own gets the system's text for it (often none).\n\n"
      << "| hex | signed | name | from | cancel | cardholder text (GetErrMsg) | when | what to "
         "check |\n|---|---|---|---|---|---|---|---|\n";
  for (const Row& row : kRows)
    out << "| " << Hex(row.value) << " | " << Signed(row.value) << " | `" << row.name << "` | "
        << row.source << " | " << (row.cancel ? "yes" : "") << " | "
        << (row.text.empty() ? "(the system's text)" : row.text) << " | " << row.when << " | "
        << row.check << " |\n";
  out << "\nA code in none of these rows is described by its family, the first that matches:\n\n"
      << "| codes | from | when | what to check |\n|---|---|---|---|\n";
  for (const Family& family : kFamilies) {
    std::string codes =
        family.mask == 0 ? std::string("any other") : Hex(family.value).substr(0, 6) + "xxxx";
    out << "| " << codes << " | " << family.source << " | " << family.when << " | " << family.check
        << " |\n";
  }
}

void Script(std::ostream& out) {
  out << "  // BEGIN result codes, generated from " << kSourceNote << ".\n"
      << "  // [name, value, source, cancel, GetErrMsg's text, when, what to check]\n"
      << "  const RESULT_CODES = [\n";
  for (const Row& row : kRows)
    out << "    [" << Quoted(row.name) << ", " << Hex(row.value) << ", " << Quoted(row.source)
        << ", " << (row.cancel ? "true" : "false") << ", " << Quoted(row.text) << ",\n     "
        << Quoted(row.when) << ",\n     " << Quoted(row.check) << "],\n";
  out << "  ];\n  // [mask, value, source, when, what to check]: the first match describes a code "
         "in no row\n  const RESULT_CODE_FAMILIES = [\n";
  for (const Family& family : kFamilies)
    out << "    [" << Hex(family.mask) << ", " << Hex(family.value) << ", " << Quoted(family.source)
        << ",\n     " << Quoted(family.when) << ",\n     " << Quoted(family.check) << "],\n";
  out << "  ];\n  // END result codes\n";
}

void Declarations(std::ostream& out) {
  out << "// BEGIN result codes, generated from " << kSourceNote << ".\n"
      << "/** The result codes by name, each the signed value an operation returns. */\n"
      << "export interface ResultCodes {\n";
  for (const Row& row : kRows)
    out << "  /** " << Hex(row.value) << " (" << row.source << "): " << row.when << " " << row.check
        << " */\n  readonly " << row.name << ": " << Signed(row.value) << ";\n";
  out << "}\n// END result codes\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: make_result_codes markdown|js|dts FILE\n";
    return 2;
  }
  const std::string_view form = argv[1];
  std::ostringstream text;
  if (form == "markdown") {
    Markdown(text);
  } else if (form == "js") {
    Script(text);
  } else if (form == "dts") {
    Declarations(text);
  } else {
    std::cerr << "make_result_codes: unknown form " << form << "\n";
    return 2;
  }
  std::ofstream file(argv[2], std::ios::binary);
  file << text.str();
  if (!file.flush()) {
    std::cerr << "make_result_codes: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
