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

// One line of the table: the figure and its floor as min / median, the ratio of the medians,
// the difference of the medians, and the target.
void PrintRow(const std::string& what, const Samples& host, const Samples& floor,
              const std::string& unit, const std::string& target);
// A figure without a floor.
void PrintValue(const std::string& what, const Samples& host, const std::string& unit,
                const std::string& target);
void PrintNotMeasured(const std::string& what, const std::string& reason);
void PrintHeader();

}  // namespace kolvane::bench
