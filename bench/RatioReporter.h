// Keeps the time per iteration of each benchmark for the ratios printed at the end: the
// median of the repetitions (the machine may be shared), or the one run when repetitions
// are turned off on the command line.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// The yardstick: one copy of a 640x480 ARGB buffer.
inline void CopyOneBuffer(benchmark::State& state) {
  std::vector<uint32_t> from(640 * 480, 0xFF123456u), to(from.size());
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
}

class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> Times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const std::string name = r.run_name.function_name;
      if (r.run_type == Run::RT_Aggregate ? r.aggregate_name == "median" : !Times.count(name))
        Times[name] = r.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // a / b, or 0 when either did not run.
  double Ratio(const std::string& a, const std::string& b) const {
    const auto x = Times.find(a), y = Times.find(b);
    return x == Times.end() || y == Times.end() || y->second <= 0 ? 0.0 : x->second / y->second;
  }
};
