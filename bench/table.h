#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace kolvane::bench {

using Clock = std::chrono::steady_clock;

// Repeated measurements of one figure.
class Samples {
 public:
  void Add(double value) { m_values.push_back(value); }
  double Min() const;
  double Median() const;
  size_t Count() const { return m_values.size(); }

 private:
  std::vector<double> m_values;
};

// Runs `host` and `floor` alternately `rounds` times (which goes first alternates too), so
// that drift of the machine falls on both alike.
void Interleave(int rounds, const std::function<void()>& host, const std::function<void()>& floor);

double MsSince(Clock::time_point start);

// What a figure should reach (Shown: a figure to read, with no goal of its own), judged from the
// medians when the row is printed: at most a ratio of its floor, at most an amount over its floor,
// or at most an amount of its own.
struct Goal {
  enum class Kind { kNone, kRatio, kOver, kAtMost, kAtLeastRatio };
  Kind kind = Kind::kNone;
  double limit = 0;

  static Goal Shown() { return {}; }
  static Goal Ratio(double r) { return {Kind::kRatio, r}; }
  static Goal AtLeastRatio(double r) { return {Kind::kAtLeastRatio, r}; }
  static Goal Over(double amount) { return {Kind::kOver, amount}; }
  static Goal AtMost(double amount) { return {Kind::kAtMost, amount}; }
};

// One line of the table: the figure and its floor as min / median, the ratio of the medians,
// the difference of the medians, and the goal with whether the medians meet it.
void PrintRow(const std::string& what, const Samples& host, const Samples& floor,
              const std::string& unit, Goal goal);
// A figure without a floor it could be divided by (the floor, if any, measures something else
// and gets a row of its own).
void PrintValue(const std::string& what, const Samples& host, const std::string& unit, Goal goal);
void PrintNote(const std::string& what, const std::string& text);
void PrintNotMeasured(const std::string& what, const std::string& reason);
void PrintHeader();

}  // namespace kolvane::bench
