// A benchmark main that also prints, for named pairs of benchmarks measured in
// the same run, the ratio of their real times (e.g. a conversion over memcpy of
// the same bytes). Absolute times drift on shared machines; ratios do not.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

struct Ratio {
  std::string numerator;    // benchmark name (as reported, without aggregates)
  std::string denominator;  // benchmark name of the baseline
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred)
        m_times[run.benchmark_name()].push_back(run.GetAdjustedRealTime() /
                                                benchmark::GetTimeUnitMultiplier(run.time_unit));
    ConsoleReporter::ReportRuns(runs);
  }
  // With --benchmark_repetitions, each benchmark's median repetition.
  void printRatios(const std::vector<Ratio>& ratios) const {
    std::printf("\nRatios (same run):\n");
    for (const Ratio& r : ratios) {
      auto n = m_times.find(r.numerator), d = m_times.find(r.denominator);
      if (n == m_times.end() || d == m_times.end()) continue;
      const double numerator = median(n->second), denominator = median(d->second);
      if (denominator <= 0) continue;
      std::printf("  %-60s / %-40s = %6.2fx\n", r.numerator.c_str(), r.denominator.c_str(), numerator / denominator);
    }
  }

 private:
  static double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    const std::size_t half = times.size() / 2;
    return times.size() % 2 == 1 ? times[half] : (times[half - 1] + times[half]) / 2;
  }

  std::map<std::string, std::vector<double>> m_times;  // real seconds per iteration of each repetition, by benchmark name
};

inline int runWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios(ratios);
  benchmark::Shutdown();
  return 0;
}

}  // namespace benchsupport
