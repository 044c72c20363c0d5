// The engine against the plain per-sample reference over long random sessions: knob moves, host
// blocks of 1..4096 samples, resets and rate changes. Output and final state must agree to the bit.
#include "engine/signalengine.h"
#include "enginefixture.h"

#include <gtest/gtest.h>

#include <random>

namespace Dovren::test {
namespace {

class RandomSession : public ::testing::TestWithParam<double>
{};

TEST_P(RandomSession, MatchesReferenceBitForBit)
{
    const double fs = GetParam();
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
                         ::testing::Values(44100.0, 48000.0, 88200.0, 96000.0, 192000.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                             return std::to_string(static_cast<int>(info.param));
                         });

// Mid-session state that the reference did not produce itself (an engine that ran in other
// block sizes) still continues identically, from sub-block to sub-block.
TEST(RandomSession, ContinuesFromAnyEngineState)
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

} // namespace
} // namespace Dovren::test
