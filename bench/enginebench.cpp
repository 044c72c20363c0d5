// Cost of the signal engine per stereo frame at 48 kHz, against the cost T of the four tanh calls
// that one stereo frame of the exciter cannot avoid. The last benchmark, "Ratios", reports the
// ratios of the figures measured earlier in the same run.
#include "engine/signalengine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Dovren::SignalEngine;

constexpr double kRate = 48000.0;
constexpr std::int32_t kInputLength = 48000;

// Nanoseconds per stereo frame of each benchmark run so far, by name.
std::map<std::string, double>& figures()
{
    static std::map<std::string, double> f;
    return f;
}

struct Input
{
    std::vector<float> left, right;

    Input() : left(kInputLength), right(kInputLength)
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
        for (std::int32_t i = 0; i < kInputLength; ++i) {
            left[i] = dist(rng);
            right[i] = 0.7f * left[i] + 0.3f * dist(rng);
        }
    }
};

const Input& input()
{
    static const Input in;
    return in;
}

enum class Setting { AllZero, MidsBass, All40, Moving };

void setKnobs(SignalEngine& e, std::int32_t highs, std::int32_t mids, std::int32_t bass)
{
    const std::int32_t steps[3] = {highs, mids, bass};
    e.setKnobs(steps);
}

// Moving knobs swing between steps 24 and 40 every 100 sub-blocks: far too soon for the 20 ms glide
// to settle, so every band is redesigned in every sub-block.
constexpr std::int64_t kSwingSubBlocks = 100;

void runEngine(benchmark::State& state, Setting setting, const char* name)
{
    const auto block = static_cast<std::int32_t>(state.range(0));
    const Input& in = input();
    std::vector<float> outL(block), outR(block);
    SignalEngine engine;
    engine.setup(kRate);
    switch (setting) {
    case Setting::AllZero: setKnobs(engine, 0, 0, 0); break;
    case Setting::MidsBass: setKnobs(engine, 0, 40, 40); break;
    case Setting::All40:
    case Setting::Moving: setKnobs(engine, 40, 40, 40); break;
    }
    // Settle: gains on their targets (or, moving, well into their swing).
    for (std::int32_t pos = 0; pos + 512 <= kInputLength; pos += 512)
        engine.process(in.left.data() + pos, in.right.data() + pos, outL.data(), outR.data(),
                       std::min<std::int32_t>(512, block));

    std::int32_t pos = 0;
    std::int64_t frames = 0;
    std::int64_t subBlocks = 0;
    bool high = true;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (pos + block > kInputLength)
            pos = 0;
        if (setting == Setting::Moving) {
            const std::int64_t next = subBlocks + (block + 31) / 32;
            if (next / kSwingSubBlocks != subBlocks / kSwingSubBlocks) {
                high = !high;
                const std::int32_t s = high ? 40 : 24;
                setKnobs(engine, s, s, s);
            }
            subBlocks = next;
        }
        engine.process(in.left.data() + pos, in.right.data() + pos, outL.data(), outR.data(),
                       block);
        benchmark::DoNotOptimize(outL.data());
        benchmark::DoNotOptimize(outR.data());
        benchmark::ClobberMemory();
        pos += block;
        frames += block;
    }
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    figures()[std::string(name) + "/" + std::to_string(block)] = ns / static_cast<double>(frames);
    state.counters["frame"] = benchmark::Counter(static_cast<double>(frames),
                                                 benchmark::Counter::kIsRate |
                                                     benchmark::Counter::kInvert);
}

// Shaper inputs x2 = 2 drive v as the engine meets them at full drive: the even- and odd-phase
// samples of the upsampled, high-passed input, taken from the engine's own rings.
std::vector<double> shaperInputs()
{
    SignalEngine e;
    e.setup(kRate);
    setKnobs(e, 40, 40, 40);
    const Input& in = input();
    std::vector<double> x;
    x.reserve(4 * 4096);
    float l, r;
    for (std::int32_t n = 0; n < 4096 + 2000; ++n) {
        e.process(&in.left[n], &in.right[n], &l, &r, 1);
        if (n < 2000)
            continue;
        const int slot = (e.exciter.ringIndex + 1) % 32; // the slot this sample was written to
        for (int c = 0; c < 2; ++c) {
            double even = 0.0;
            for (int k = 0; k < 32; ++k)
                even += e.exciter.inRing[c][slot + k] * e.firEven[k];
            const double odd = e.exciter.inRing[c][slot + 15] * e.firOdd[15];
            x.push_back(2.0 * e.exciter.drive * even);
            x.push_back(2.0 * e.exciter.drive * odd);
        }
    }
    return x;
}

void BM_FourTanh(benchmark::State& state)
{
    static const std::vector<double> x = shaperInputs();
    const std::size_t frames = x.size() / 4;
    std::int64_t done = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (std::size_t i = 0; i < frames; ++i) {
            const double* v = &x[4 * i];
            double a = std::tanh(v[0]);
            double b = std::tanh(v[1]);
            double c = std::tanh(v[2]);
            double d = std::tanh(v[3]);
            benchmark::DoNotOptimize(a);
            benchmark::DoNotOptimize(b);
            benchmark::DoNotOptimize(c);
            benchmark::DoNotOptimize(d);
        }
        done += static_cast<std::int64_t>(frames);
    }
    const double ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    figures()["T"] = ns / static_cast<double>(done);
    state.counters["frame"] = benchmark::Counter(static_cast<double>(done),
                                                 benchmark::Counter::kIsRate |
                                                     benchmark::Counter::kInvert);
}

void BM_Ratios(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(figures().size());
    const auto& f = figures();
    const auto ratio = [&](const char* name, const std::string& a, const std::string& b) {
        const auto ia = f.find(a), ib = f.find(b);
        if (ia != f.end() && ib != f.end())
            state.counters[name] = ia->second / ib->second;
    };
    ratio("on512/T", "All40/512", "T");
    ratio("off512/T", "MidsBass/512", "T");
    ratio("on32/T", "All40/32", "T");
    ratio("on4096/T", "All40/4096", "T");
    ratio("off32/T", "MidsBass/32", "T");
    ratio("off4096/T", "MidsBass/4096", "T");
    ratio("b32/b4096", "All40/32", "All40/4096");
    ratio("moving/settled512", "Moving/512", "All40/512");
    ratio("moving/settled32", "Moving/32", "All40/32");
    ratio("moving/settled4096", "Moving/4096", "All40/4096");
}

} // namespace

BENCHMARK(BM_FourTanh)->Name("T")->MinTime(0.5);
BENCHMARK_CAPTURE(runEngine, AllZero, Setting::AllZero, "AllZero")->Name("AllZero")->Arg(32)->Arg(512)->Arg(4096)->MinTime(0.5);
BENCHMARK_CAPTURE(runEngine, MidsBass, Setting::MidsBass, "MidsBass")->Name("MidsBass")->Arg(32)->Arg(512)->Arg(4096)->MinTime(0.5);
BENCHMARK_CAPTURE(runEngine, All40, Setting::All40, "All40")->Name("All40")->Arg(32)->Arg(512)->Arg(4096)->MinTime(0.5);
BENCHMARK_CAPTURE(runEngine, Moving, Setting::Moving, "Moving")->Name("Moving")->Arg(32)->Arg(512)->Arg(4096)->MinTime(0.5);
BENCHMARK(BM_Ratios)->Name("Ratios")->Iterations(1);

BENCHMARK_MAIN();
