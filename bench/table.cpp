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

// The goal's text and the verdict of the medians, e.g. "<= 1.20 x floor: met".
std::string Judged(Goal goal, double host, double floor, const std::string& unit) {
  char text[96];
  bool met = false;
  switch (goal.kind) {
    case Goal::Kind::kNone:
      return "-";
    case Goal::Kind::kRatio:
      std::snprintf(text, sizeof text, "<= %.2f x floor", goal.limit);
      met = floor > 0 && host / floor <= goal.limit;
      break;
    case Goal::Kind::kAtLeastRatio:
      std::snprintf(text, sizeof text, ">= %.2f x floor's speed", goal.limit);
      met = host > 0 && floor / host >= goal.limit;
      break;
    case Goal::Kind::kOver:
      std::snprintf(text, sizeof text, "<= +%.2f %s over floor", goal.limit, unit.c_str());
      met = host - floor <= goal.limit;
      break;
    case Goal::Kind::kAtMost:
      std::snprintf(text, sizeof text, "<= %.2f %s", goal.limit, unit.c_str());
      met = host <= goal.limit;
      break;
  }
  return std::string(text) + (met ? ": met" : ": MISSED");
}

constexpr char kRowFormat[] = "%-54s | %-22s | %-22s | %-6s | %-12s | %s\n";

}  // namespace

void PrintHeader() {
  std::printf(kRowFormat, "measure (n)", "host min / median", "floor min / median", "ratio",
              "over floor", "goal: verdict of the medians");
  std::printf("%s\n", std::string(170, '-').c_str());
}

void PrintRow(const std::string& what, const Samples& host, const Samples& floor,
              const std::string& unit, Goal goal) {
  char ratio[16], over[32];
  std::snprintf(ratio, sizeof ratio, "%.2f",
                floor.Median() > 0 ? host.Median() / floor.Median() : 0);
  std::snprintf(over, sizeof over, "%+.2f %s", host.Median() - floor.Median(), unit.c_str());
  std::printf(kRowFormat, (what + " (" + std::to_string(host.Count()) + ")").c_str(),
              Figure(host, unit).c_str(), Figure(floor, unit).c_str(), ratio, over,
              Judged(goal, host.Median(), floor.Median(), unit).c_str());
  std::fflush(stdout);
}

void PrintValue(const std::string& what, const Samples& host, const std::string& unit, Goal goal) {
  std::printf(kRowFormat, (what + " (" + std::to_string(host.Count()) + ")").c_str(),
              Figure(host, unit).c_str(), "-", "-", "-",
              Judged(goal, host.Median(), 0, unit).c_str());
  std::fflush(stdout);
}

void PrintNote(const std::string& what, const std::string& text) {
  std::printf("%-54s | %s\n", what.c_str(), text.c_str());
  std::fflush(stdout);
}

void PrintNotMeasured(const std::string& what, const std::string& reason) {
  PrintNote(what, "not measured: " + reason);
}

}  // namespace kolvane::bench
