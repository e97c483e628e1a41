// What one tick of the utilities panel's display costs the user-interface thread: reading the
// kernel's clock, processor times and memory figures, against the measurement the display was
// designed with (a 1 ms and a 100 ms sleep per tick, the clock counted in between), in the same
// run. The summary gives the ratio.

#include "platform/system/system_stats.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

namespace {

std::map<std::string, double> &meanSeconds() {
    static std::map<std::string, double> m;
    return m;
}

void record(benchmark::State &state, const char *name, std::chrono::steady_clock::duration total) {
    if (state.iterations() > 0)
        meanSeconds()[name] = std::chrono::duration<double>(total).count() / double(state.iterations());
}

void KernelFiguresTick(benchmark::State &state) {
    ru4::sys::CpuLoadMeter meter;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ru4::sys::readCpuMhz());
        if (const auto times = ru4::sys::readCpuTimes())
            benchmark::DoNotOptimize(meter.sample(*times));
        benchmark::DoNotOptimize(ru4::sys::readMemory());
    }
    record(state, "kernel figures", std::chrono::steady_clock::now() - start);
}

void MeasuredClockTick(benchmark::State &state) {
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto a = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        benchmark::DoNotOptimize(std::chrono::steady_clock::now() - a);
    }
    record(state, "measured clock", std::chrono::steady_clock::now() - start);
}

}  // namespace

BENCHMARK(KernelFiguresTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(MeasuredClockTick)->Unit(benchmark::kMillisecond)->Iterations(10);

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto &m = meanSeconds();
    if (m.count("kernel figures") && m.count("measured clock") && m.at("kernel figures") > 0)
        std::printf("\nOne tick: kernel figures %.1f us, measured clock %.1f ms: %.0f times less blocking\n",
                    m.at("kernel figures") * 1e6, m.at("measured clock") * 1e3,
                    m.at("measured clock") / m.at("kernel figures"));
    return 0;
}
