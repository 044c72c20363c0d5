// The engine against the plain per-sample reference over long random sessions: knob moves, host
// blocks of 1..4096 samples, resets and rate changes. Output and final state must agree to the bit.
#include "engine/blockkernels.h"
#include "engine/signalengine.h"
#include "enginefixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <cmath>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

namespace Dovren::test {
namespace {

// Runs a test once with each form of the engine's sub-block kernels that this processor can run.
class KernelForms
{
public:
    static std::vector<bool> available()
    {
        std::vector<bool> forms = {false};
        if (kernels::avxAvailable())
            forms.push_back(true);
        return forms;
    }

    explicit KernelForms(bool avx) : saved_(kernels::useAvx) { kernels::useAvx = avx; }
    ~KernelForms() { kernels::useAvx = saved_; }

private:
    bool saved_;
};

class RandomSession : public ::testing::TestWithParam<std::tuple<double, bool>>
{
protected:
    void SetUp() override
    {
        if (std::get<1>(GetParam()) && !kernels::avxAvailable())
            GTEST_SKIP() << "no AVX on this processor";
        forms_.emplace(std::get<1>(GetParam()));
    }

    std::optional<KernelForms> forms_;
};

TEST_P(RandomSession, MatchesReferenceBitForBit)
{
    const double fs = std::get<0>(GetParam());
    std::mt19937 rng(static_cast<std::uint32_t>(fs));
    SignalEngine e;
    ReferenceEngine r;
    e.setup(fs);
    r.setup(fs);
    const std::int32_t total = 3 * static_cast<std::int32_t>(fs);
    const Stereo in(noise(total, 131), noise(total, 132, 0.9f));
    Stereo outE(total), outR(total);
    std::int32_t pos = 0;
    int blocks = 0;
    while (pos < total) {
        switch (rng() % 8) {
        case 0: // one knob to anywhere, the others stay
        case 1: {
            std::int32_t k[3] = {e.knobSteps[0], e.knobSteps[1], e.knobSteps[2]};
            k[rng() % 3] = static_cast<std::int32_t>(rng() % 41);
            e.setKnobs(k);
            r.setKnobs(k);
            break;
        }
        case 2: { // all knobs at once, sometimes to the ends
            std::int32_t k[3];
            for (auto& v : k)
                v = rng() % 4 == 0 ? (rng() % 2 ? 0 : 40) : static_cast<std::int32_t>(rng() % 41);
            e.setKnobs(k);
            r.setKnobs(k);
            break;
        }
        default:
            break;
        }
        if (blocks % 97 == 96) {
            e.reset();
            r.reset();
        }
        const std::int32_t want = rng() % 3 == 0 ? static_cast<std::int32_t>(1 + rng() % 40)
                                                 : static_cast<std::int32_t>(1 + rng() % 4096);
        const std::int32_t n = std::min(want, total - pos);
        e.process(in.left.data() + pos, in.right.data() + pos, outE.left.data() + pos,
                  outE.right.data() + pos, n);
        r.process(in.left.data() + pos, in.right.data() + pos, outR.left.data() + pos,
                  outR.right.data() + pos, n);
        pos += n;
        ++blocks;
    }
    expectSameBits(outE, outR);
    expectSameState(e, r);

    // A rate change mid-session keeps the settings; both must redesign alike.
    e.setup(fs == 48000.0 ? 44100.0 : 48000.0);
    r.setup(fs == 48000.0 ? 44100.0 : 48000.0);
    const Stereo tail(noise(5000, 133), noise(5000, 134));
    expectSameBits(runBlocks(e, tail, 1234), runBlocks(r, tail, 1234));
    expectSameState(e, r);
}

INSTANTIATE_TEST_SUITE_P(Rates, RandomSession,
                         ::testing::Combine(::testing::Values(44100.0, 48000.0, 88200.0, 96000.0,
                                                              192000.0),
                                            ::testing::Bool()),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(std::get<0>(info.param))) +
                                    (std::get<1>(info.param) ? "Avx" : "Baseline");
                         });

// Mid-session state that the reference did not produce itself (an engine that ran in other
// block sizes) still continues identically, from sub-block to sub-block.
TEST_P(RandomSession, ContinuesFromAnyEngineState)
{
    SignalEngine e;
    e.setup(48000);
    setKnobs(e, 40, 40, 40);
    runBlocks(e, Stereo(noise(10000, 141), noise(10000, 142)), 4096);
    setKnobs(e, 3, 33, 17);
    ReferenceEngine r = snapshot(e);
    for (std::int32_t block : {1, 5, 31, 32, 33, 64, 100, 511, 4096}) {
        const Stereo in(noise(9000, block), noise(9000, block + 1));
        expectSameBits(runBlocks(e, in, block), runBlocks(r, in, block));
        expectSameState(e, r);
    }
}

// The one-sample exciter path, driven as the block process drives it, against the reference.
TEST(ExciteSample, IsTheReferencePath)
{
    SignalEngine e;
    ReferenceEngine r;
    e.setup(44100);
    r.setup(44100);
    setKnobs(e, 33, 0, 0);
    setKnobs(r, 33, 0, 0);
    e.smoothGains(32);
    r.smooth(32);
    const std::vector<float> l = noise(700, 161), rr = noise(700, 162);
    for (std::size_t n = 0; n < l.size(); ++n) {
        for (int c = 0; c < 2; ++c) {
            const double x = c == 0 ? l[n] : rr[n];
            ASSERT_EQ(bitsOf(e.exciteSample(x, c)), bitsOf(r.excite(x, c))) << n;
        }
        e.exciter.ringIndex = (e.exciter.ringIndex + 31) % 32;
        r.ringIndex = (r.ringIndex + 31) % 32;
    }
    expectSameState(e, r);
}

// Equal bits, or both NaN: which NaN an operation returns is the compiler's and processor's choice.
bool sameValue(double a, double b)
{
    return bitsOf(a) == bitsOf(b) || (std::isnan(a) && std::isnan(b));
}

// Infinities and NaNs in reach of the FIR sums must give what the full sums give, zero taps
// included: the engine may only skip those products while every value they meet is finite.
TEST_P(RandomSession, NonFiniteInputMatchesReference)
{
    const double fs = std::get<0>(GetParam());
    SignalEngine e;
    ReferenceEngine r;
    e.setup(fs);
    r.setup(fs);
    setKnobs(e, 40, 20, 10);
    setKnobs(r, 40, 20, 10);
    Stereo in(noise(6000, 151), noise(6000, 152));
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::pair<std::size_t, float> bad[] = {{1000, inf}, {1500, -inf}, {1501, inf},
                                                 {2333, nan}, {4000, 3e38f}, {4001, -3e38f}};
    for (const auto& [at, v] : bad)
        in.left[at] = v;
    in.right[2333] = inf;
    for (std::int32_t block : {1, 29, 32, 100, 6000}) {
        SCOPED_TRACE(block);
        SignalEngine ee = e;
        ReferenceEngine rr = r;
        const Stereo a = runBlocks(ee, in, block), b = runBlocks(rr, in, block);
        std::size_t mismatches = 0;
        for (std::size_t i = 0; i < in.size(); ++i)
            mismatches += !sameValue(a.left[i], b.left[i]) || !sameValue(a.right[i], b.right[i]);
        EXPECT_EQ(mismatches, 0u);
        const ReferenceEngine se = snapshot(ee);
        for (int c = 0; c < 2; ++c)
            for (int j = 0; j < 64; ++j) {
                EXPECT_TRUE(sameValue(se.inRing[c][j], rr.inRing[c][j]));
                EXPECT_TRUE(sameValue(se.evenRing[c][j], rr.evenRing[c][j]));
                EXPECT_TRUE(sameValue(se.oddRing[c][j], rr.oddRing[c][j]));
            }
    }
}

} // namespace
} // namespace Dovren::test
