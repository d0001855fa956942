// Ways of doing one job timed in turns within one benchmark run, so that
// whatever else the machine is doing weighs on all of them alike: every
// iteration runs each way once, and the counters give each one's mean time and
// the ratios of the first way's time to the others'.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace benchside {

struct Way {
    std::string name;
    std::function<void()> run;
};

// Seconds `job` takes, once.
inline double Seconds(const std::function<void()>& job)
{
    const auto start = std::chrono::steady_clock::now();
    job();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Counters `<name>_ms` for every way (means over the iterations) and
// `<first>_per_<name>` for every way after the first: the ratio of the first
// way's total time to that way's.
inline void SideBySide(benchmark::State& state, const std::vector<Way>& ways)
{
    std::vector<double> seconds(ways.size(), 0.0);
    for (auto _ : state)
        for (size_t i = 0; i < ways.size(); ++i)
            seconds[i] += Seconds(ways[i].run);
    const double n = double(state.iterations());
    if (n == 0 || ways.empty())
        return;
    for (size_t i = 0; i < ways.size(); ++i) {
        state.counters[ways[i].name + "_ms"] = seconds[i] * 1e3 / n;
        if (i > 0 && seconds[i] > 0)
            state.counters[ways[0].name + "_per_" + ways[i].name] = seconds[0] / seconds[i];
    }
}

// The measured way beside the one it is compared with.
inline void SideBySide(benchmark::State& state, const std::string& name, const std::function<void()>& measured,
                       const std::string& reference, const std::function<void()>& compared)
{
    SideBySide(state, {{name, measured}, {reference, compared}});
}

}  // namespace benchside
