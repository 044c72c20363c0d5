// Cost of the signal engine per stereo frame at 48 kHz, against the cost T of the four tanh calls
// that one stereo frame of the exciter cannot avoid.
//
// Each setting also has a benchmark of its own; the ratios come from "Ratios", which measures all
// of them, and T, in alternation and keeps the fastest round of each, so that load on a shared
// machine shifts every figure alike instead of skewing one against another.
#include "benchinput.h"
#include "engine/signalengine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using Dovren::SignalEngine;
using Clock = std::chrono::steady_clock;

using Dovren::Bench::Input;
using Dovren::Bench::input;
using Dovren::Bench::kInputLength;
using Dovren::Bench::kRate;

enum class Setting { AllZero, MidsBass, All40, Moving };

void setKnobs(SignalEngine& e, std::int32_t highs, std::int32_t mids, std::int32_t bass)
{
    const std::int32_t steps[3] = {highs, mids, bass};
    e.setKnobs(steps);
}

// One engine at one setting, fed host blocks of a fixed size. Moving knobs swing between steps 24
// and 40 every 100 sub-blocks: far too soon for the 20 ms glide to settle, so every band is
// redesigned in every sub-block.
class Runner
{
public:
    Runner(Setting setting, std::int32_t block)
        : setting_(setting), block_(block), outL_(block), outR_(block)
    {
        engine_.setup(kRate);
        switch (setting) {
        case Setting::AllZero: setKnobs(engine_, 0, 0, 0); break;
        case Setting::MidsBass: setKnobs(engine_, 0, 40, 40); break;
        case Setting::All40:
        case Setting::Moving: setKnobs(engine_, 40, 40, 40); break;
        }
        run(kInputLength); // settled, or well into the swing
    }

    void run(std::int64_t frames)
    {
        const Input& in = input();
        for (std::int64_t done = 0; done < frames; done += block_) {
            if (pos_ + block_ > kInputLength)
                pos_ = 0;
            if (setting_ == Setting::Moving) {
                const std::int64_t next = subBlocks_ + (block_ + 31) / 32;
                if (next / kSwingSubBlocks != subBlocks_ / kSwingSubBlocks) {
                    high_ = !high_;
                    const std::int32_t s = high_ ? 40 : 24;
                    setKnobs(engine_, s, s, s);
                }
                subBlocks_ = next;
            }
            engine_.process(in.left.data() + pos_, in.right.data() + pos_, outL_.data(),
                            outR_.data(), block_);
            benchmark::DoNotOptimize(outL_.data());
            benchmark::DoNotOptimize(outR_.data());
            benchmark::ClobberMemory();
            pos_ += block_;
        }
    }

    std::int32_t block() const { return block_; }

private:
    static constexpr std::int64_t kSwingSubBlocks = 100;
    SignalEngine engine_;
    Setting setting_;
    std::int32_t block_;
    std::vector<float> outL_, outR_;
    std::int32_t pos_ = 0;
    std::int64_t subBlocks_ = 0;
    bool high_ = true;
};

// Shaper arguments x2 = 2 drive v as the engine meets them at full drive: the even- and odd-phase
// samples of the upsampled, high-passed input, taken from the engine's own rings.
std::vector<double> shaperInputs()
{
    SignalEngine e;
    e.setup(kRate);
    setKnobs(e, 40, 40, 40);
    const Input& in = input();
    std::vector<double> x;
    float l, r;
    for (std::int32_t n = 0; n < 4096 + 2000; ++n) {
        e.process(&in.left[n], &in.right[n], &l, &r, 1);
        if (n < 2000)
            continue;
        const int slot = (e.exciter.ringIndex + 1) % 32; // where this sample was written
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

const std::vector<double>& tanhArguments()
{
    static const std::vector<double> x = shaperInputs();
    return x;
}

// Four tanh calls per stereo frame, each result kept, over frames frames.
void fourTanh(std::int64_t frames)
{
    const std::vector<double>& x = tanhArguments();
    const auto available = static_cast<std::int64_t>(x.size() / 4);
    for (std::int64_t done = 0; done < frames;) {
        const std::int64_t n = std::min(available, frames - done);
        for (std::int64_t i = 0; i < n; ++i) {
            const double* v = &x[4 * i];
            double a = std::tanh(v[0]), b = std::tanh(v[1]), c = std::tanh(v[2]),
                   d = std::tanh(v[3]);
            benchmark::DoNotOptimize(a);
            benchmark::DoNotOptimize(b);
            benchmark::DoNotOptimize(c);
            benchmark::DoNotOptimize(d);
        }
        done += n;
    }
}

void perFrame(benchmark::State& state, std::int64_t frames)
{
    state.counters["frame"] = benchmark::Counter(static_cast<double>(frames),
                                                 benchmark::Counter::kIsRate |
                                                     benchmark::Counter::kInvert);
}

void BM_Engine(benchmark::State& state, Setting setting)
{
    Runner runner(setting, static_cast<std::int32_t>(state.range(0)));
    const std::int64_t chunk = std::max<std::int64_t>(4096, runner.block());
    std::int64_t frames = 0;
    for (auto _ : state) {
        runner.run(chunk);
        frames += chunk;
    }
    perFrame(state, frames);
}

void BM_FourTanh(benchmark::State& state)
{
    std::int64_t frames = 0;
    for (auto _ : state) {
        fourTanh(4096);
        frames += 4096;
    }
    perFrame(state, frames);
}

template <typename F>
double nanosecondsPerFrame(F&& run, std::int64_t frames)
{
    const auto start = Clock::now();
    run(frames);
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count() /
           static_cast<double>(frames);
}

void BM_Ratios(benchmark::State& state)
{
    struct Entry
    {
        const char* name;
        Runner runner;
        double best = std::numeric_limits<double>::infinity();
    };
    std::vector<Entry> entries;
    entries.push_back({"on512", Runner(Setting::All40, 512)});
    entries.push_back({"off512", Runner(Setting::MidsBass, 512)});
    entries.push_back({"on32", Runner(Setting::All40, 32)});
    entries.push_back({"on4096", Runner(Setting::All40, 4096)});
    entries.push_back({"moving512", Runner(Setting::Moving, 512)});
    double bestT = std::numeric_limits<double>::infinity();
    // Many short rounds: the fastest of them are the ones that no other process disturbed.
    constexpr std::int64_t kFrames = 2048;
    for (auto _ : state) {
        for (int round = 0; round < 400; ++round) {
            bestT = std::min(bestT, nanosecondsPerFrame(fourTanh, kFrames));
            for (Entry& e : entries) {
                const std::int64_t frames = std::max<std::int64_t>(kFrames, e.runner.block());
                e.best = std::min(e.best, nanosecondsPerFrame(
                                              [&](std::int64_t n) { e.runner.run(n); }, frames));
            }
        }
    }
    const auto best = [&](const std::string& name) {
        for (const Entry& e : entries)
            if (name == e.name)
                return e.best;
        return 0.0;
    };
    state.counters["T_ns"] = bestT;
    for (const Entry& e : entries)
        state.counters[std::string(e.name) + "_ns"] = e.best;
    state.counters["on512/T"] = best("on512") / bestT;
    state.counters["off512/T"] = best("off512") / bestT;
    state.counters["b32/b4096"] = best("on32") / best("on4096");
    state.counters["moving/settled"] = best("moving512") / best("on512");
}

} // namespace

BENCHMARK(BM_FourTanh)->Name("T");
BENCHMARK_CAPTURE(BM_Engine, AllZero, Setting::AllZero)->Name("AllZero")->Arg(32)->Arg(4096);
BENCHMARK_CAPTURE(BM_Engine, MidsBass, Setting::MidsBass)->Name("MidsBass")->Arg(32)->Arg(512)->Arg(4096);
BENCHMARK_CAPTURE(BM_Engine, All40, Setting::All40)->Name("All40")->Arg(32)->Arg(512)->Arg(4096);
BENCHMARK_CAPTURE(BM_Engine, Moving, Setting::Moving)->Name("Moving")->Arg(32)->Arg(512)->Arg(4096);
BENCHMARK(BM_Ratios)->Name("Ratios")->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
