#pragma once
// kolvane doctor's lines: one item each, its verdict, and the fix where it is not ok.
#include <cstdio>
#include <string>

namespace kolvane::cli {

enum class Verdict { Ok, Warn, Fail };

class Report {
 public:
  void Item(Verdict verdict, const std::string& item, const std::string& detail,
            const std::string& fix = "") {
    static constexpr const char* kWords[] = {"ok  ", "warn", "FAIL"};
    std::printf("%s  %s: %s\n", kWords[static_cast<int>(verdict)], item.c_str(), detail.c_str());
    if (verdict != Verdict::Ok && !fix.empty()) std::printf("      fix: %s\n", fix.c_str());
    if (verdict == Verdict::Fail) m_failed = true;
  }
  bool Failed() const { return m_failed; }

 private:
  bool m_failed = false;
};

}  // namespace kolvane::cli
