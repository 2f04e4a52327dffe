/*
 * Reduces repeated measurements to minimum and median and prints them as rows of a fixed-width
 * text table. Callers fill Samples, often from two bodies run by Interleave, and hand them to a
 * print function, which formats them through Figure. The column widths are repeated in each format
 * string, so a change to one must be made in the others.
 */
#include "table.h"

#include <algorithm>
#include <cstdio>

namespace kolvane::bench {

double Samples::Min() const {
  return m_values.empty() ? 0 : *std::min_element(m_values.begin(), m_values.end());
}

// Sorts a copy, so the samples keep their order. For 4, 1, 3, 2 the middle pair is 2 and 3 and the
// result 2.5; without samples it is 0.
double Samples::Median() const {
  if (m_values.empty()) return 0;
  std::vector<double> sorted = m_values;
  std::sort(sorted.begin(), sorted.end());
  const size_t n = sorted.size();
  return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

// Three rounds run host, floor, floor, host, host, floor.
void Interleave(int rounds, const std::function<void()>& host, const std::function<void()>& floor) {
  for (int i = 0; i < rounds; ++i) {
    if (i % 2 == 0) {
      host();
      floor();
    } else {
      floor();
      host();
    }
  }
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

namespace {

std::string Figure(const Samples& s, const std::string& unit) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f / %.2f %s", s.Min(), s.Median(), unit.c_str());
  return text;
}

}  // namespace

void PrintHeader() {
  std::printf("%-50s | %-22s | %-22s | %-6s | %-10s | %s\n", "measure (n)", "host min / median",
              "floor min / median", "ratio", "over floor", "target");
  std::printf("%s\n", std::string(156, '-').c_str());
}

void PrintRow(const std::string& what, const Samples& host, const Samples& floor,
              const std::string& unit, const std::string& target) {
  char ratio[16], over[32];
  // A floor median of 0, as with no samples, prints a ratio of 0.00 instead of dividing by zero.
  // Medians of 6 and 5 ms give 1.20 here and "+1.00 ms" below.
  std::snprintf(ratio, sizeof ratio, "%.2f",
                floor.Median() > 0 ? host.Median() / floor.Median() : 0);
  std::snprintf(over, sizeof over, "%+.2f %s", host.Median() - floor.Median(), unit.c_str());
  std::printf("%-50s | %-22s | %-22s | %-6s | %-10s | %s\n",
              (what + " (" + std::to_string(host.Count()) + ")").c_str(),
              Figure(host, unit).c_str(), Figure(floor, unit).c_str(), ratio, over, target.c_str());
  // Shows the row at once even when the output goes to a pipe or file, where it would otherwise
  // sit in the buffer.
  std::fflush(stdout);
}

void PrintValue(const std::string& what, const Samples& host, const std::string& unit,
                const std::string& target) {
  std::printf("%-50s | %-22s | %-22s | %-6s | %-10s | %s\n",
              (what + " (" + std::to_string(host.Count()) + ")").c_str(),
              Figure(host, unit).c_str(), "-", "-", "-", target.c_str());
  std::fflush(stdout);
}

// The reason takes the place of all the figure columns.
void PrintNotMeasured(const std::string& what, const std::string& reason) {
  std::printf("%-50s | not measured: %s\n", what.c_str(), reason.c_str());
  std::fflush(stdout);
}

}  // namespace kolvane::bench
