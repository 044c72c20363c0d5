// The block process: sub-block cutting, pass-through, aliasing, ramps, flushing and the exciter's
// switching, each against the property the caller relies on.
#include "engine/signalengine.h"
#include "enginefixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Dovren::test {
namespace {

class ProcessTest : public ::testing::Test
{
protected:
    void SetUp() override { engine.setup(48000); }

    // A copy of the engine after it has been driven a while at the given knobs, so that filters
    // and exciter hold non-trivial state.
    SignalEngine warmed(std::int32_t highs, std::int32_t mids, std::int32_t bass)
    {
        SignalEngine e = engine;
        setKnobs(e, highs, mids, bass);
        runBlocks(e, Stereo(noise(1000, 11), noise(1000, 12)), 100);
        setKnobs(e, 40 - highs, 40 - mids, 40 - bass); // leave the gains gliding
        runBlocks(e, Stereo(noise(100, 13), noise(100, 14)), 100);
        return e;
    }

    SignalEngine engine;
};

TEST_F(ProcessTest, NonPositiveCountTouchesNothing)
{
    for (std::int32_t n : {0, -1, -4096}) {
        SignalEngine e = warmed(30, 10, 20);
        const ReferenceEngine before = snapshot(e);
        float in[4] = {0.1f, 0.2f, 0.3f, 0.4f};
        float out[4] = {9.f, 9.f, 9.f, 9.f};
        e.process(in, in, out, out + 2, n);
        expectSameState(e, before);
        EXPECT_TRUE(std::all_of(out, out + 4, [](float v) { return v == 9.f; }));
    }
}

TEST_F(ProcessTest, AllBandsAtZeroPassInputThroughBitExactly)
{
    Stereo in(noise(5000, 21, 1.0f), noise(5000, 22, 2.0f));
    in.left[7] = 0.0f;
    in.right[100] = 1e-40f; // a float denormal passes too
    SignalEngine fresh; // never set up: 48 kHz defaults
    expectSameBits(runBlocks(fresh, in, 512), in);
    for (double fs : {44100.0, 96000.0}) {
        SignalEngine e;
        e.setup(fs);
        expectSameBits(runBlocks(e, in, 70), in);
    }
    // After a round trip of every knob the gains settle back on exactly 0.
    SignalEngine e = warmed(40, 40, 40);
    setKnobs(e, 0, 0, 0);
    runBlocks(e, Stereo(noise(48000, 23), noise(48000, 24)), 333);
    ASSERT_FALSE(e.bandActive[0] || e.bandActive[1] || e.bandActive[2]);
    expectSameBits(runBlocks(e, in, 4096), in);
}

TEST_F(ProcessTest, SubBlocksEachGetOneSmoothingStepOfTheirLength)
{
    // Block sizes against the lengths of the sub-blocks they must be cut into.
    const std::vector<std::pair<std::int32_t, std::vector<std::int32_t>>> cases = {
        {1, {1}}, {32, {32}}, {33, {32, 1}}, {70, {32, 32, 6}}, {64, {32, 32}}};
    for (const auto& [block, lengths] : cases) {
        SignalEngine e = engine;
        setKnobs(e, 0, 0, 0);
        e.smoothGains(32); // spend the snap
        setKnobs(e, 0, 40, 0);
        SignalEngine stepped = e;
        for (std::int32_t len : lengths)
            stepped.smoothGains(len);
        Stereo in(noise(block, 31), noise(block, 32));
        runBlocks(e, in, block);
        ORVIK_EXPECT_BITS(e.gainDb[1], stepped.gainDb[1]) << "block " << block;
        EXPECT_EQ(e.midBell.rampCount, 0) << "block " << block;
        EXPECT_EQ(0, std::memcmp(&e.midBell.current, &stepped.midBell.target, sizeof(SvfCoeffs)));
    }
}

TEST_F(ProcessTest, SingleSampleBlocksJumpCoefficients)
{
    setKnobs(engine, 0, 0, 0);
    engine.smoothGains(32);
    setKnobs(engine, 40, 40, 40);
    float x = 0.5f, y = 0.f;
    engine.process(&x, &x, &y, &y, 1);
    for (const SmoothedSvf* f : {&engine.bassShelf, &engine.midDip, &engine.trebleShelf}) {
        EXPECT_EQ(f->rampCount, 0);
        EXPECT_EQ(0, std::memcmp(&f->current, &f->target, sizeof(SvfCoeffs)));
    }
}

TEST_F(ProcessTest, NoRampOutlivesACall)
{
    SignalEngine e = warmed(12, 33, 5);
    std::mt19937 rng(41);
    for (int call = 0; call < 200; ++call) {
        if (call % 7 == 0)
            setKnobs(e, rng() % 41, rng() % 41, rng() % 41);
        const auto n = static_cast<std::int32_t>(1 + rng() % 300);
        Stereo in(noise(n, call), noise(n, call + 1000));
        runBlocks(e, in, n);
        for (const SmoothedSvf* f :
             {&e.bassShelf, &e.bassDip, &e.midBell, &e.midDip, &e.trebleShelf, &e.trebleDip})
            ASSERT_EQ(f->rampCount, 0) << "call " << call << " of " << n;
    }
}

// In place, and one buffer serving as both inputs: the engine must read both inputs of a sample
// before writing either output.
TEST_F(ProcessTest, AliasedBuffersMatchSeparateOnes)
{
    const std::int32_t n = 777;
    const std::vector<float> l = noise(n, 51), r = noise(n, 52);
    for (std::int32_t block : {1, 32, 33, 70, 777}) {
        SCOPED_TRACE(block);
        SignalEngine a = warmed(40, 25, 17), b = a, c = a, d = a;
        const Stereo separate = runBlocks(a, Stereo(l, r), block);

        std::vector<float> ioL = l, ioR = r;
        for (std::int32_t pos = 0; pos < n; pos += block) {
            const std::int32_t len = std::min(block, n - pos);
            b.process(ioL.data() + pos, ioR.data() + pos, ioL.data() + pos, ioR.data() + pos, len);
        }
        expectSameBits(Stereo(ioL, ioR), separate);

        const Stereo twin = runBlocks(c, Stereo(l, l), block);
        std::vector<float> mono = l, outL(n), outR(n);
        for (std::int32_t pos = 0; pos < n; pos += block) {
            const std::int32_t len = std::min(block, n - pos);
            d.process(mono.data() + pos, mono.data() + pos, mono.data() + pos, outR.data() + pos,
                      len);
        }
        expectSameBits(Stereo(mono, outR), twin);
        expectSameState(b, a);
        expectSameState(d, c);
    }
}

TEST_F(ProcessTest, TinyStateIsFlushedAtSubBlockEndWhetherOrNotTheExciterRuns)
{
    // All bands at 0: the filters pass through and hold their states, so only the flush can
    // change them.
    float zeros[40] = {}, out[40];
    SignalEngine fresh; // its filters hold their state exactly while passing through
    SignalEngine& engine = fresh;
    engine.midDip.ic1eq[1] = 9.9e-31;
    engine.midDip.ic2eq[0] = 1e-30;
    engine.exciter.hpfIn[1].s1[0] = -5e-31;
    engine.exciter.hpfOut[0].s2[1] = -1e-30;
    engine.exciter.inRing[0][3] = 1e-31; // rings are never flushed
    engine.process(zeros, zeros, out, out, 1);
    EXPECT_EQ(engine.midDip.ic1eq[1], 0.0);
    EXPECT_EQ(engine.midDip.ic2eq[0], 1e-30);
    EXPECT_EQ(engine.exciter.hpfIn[1].s1[0], 0.0);
    EXPECT_EQ(engine.exciter.hpfOut[0].s2[1], -1e-30);
    EXPECT_EQ(engine.exciter.inRing[0][3], 1e-31);
}

// Band 0 at step 0 keeps the exciter out entirely: the other bands' output equals the plain tone
// chain, with no exciter term added.
TEST_F(ProcessTest, BandZeroAtZeroAddsNoExciterTerm)
{
    SignalEngine e = engine;
    setKnobs(e, 0, 40, 40);
    Stereo in(noise(3000, 61), noise(3000, 62));
    const Stereo out = runBlocks(e, in, 256);
    SignalEngine chain = engine;
    setKnobs(chain, 0, 40, 40);
    chain.smoothGains(32);
    for (std::size_t n = 0; n < in.size(); ++n) {
        double y = in.left[n];
        for (SmoothedSvf* f : {&chain.bassShelf, &chain.bassDip, &chain.midBell, &chain.midDip,
                               &chain.trebleShelf, &chain.trebleDip})
            y = f->tick(0, y);
        ASSERT_EQ(bitsOf(out.left[n]), bitsOf(static_cast<float>(y))) << n;
    }
    EXPECT_EQ(e.exciter.ringIndex, 0);
    EXPECT_EQ(e.exciter.inRing[0][0], 0.0);
}

TEST_F(ProcessTest, ExciterRunsFromClearedHistoryAndStopsAtZeroGain)
{
    setKnobs(engine, 0, 0, 0);
    engine.smoothGains(32);
    engine.exciter.ringIndex = 9; // stale history that the switch-on must clear
    engine.exciter.evenRing[0][9] = 0.5;
    setKnobs(engine, 40, 0, 0);
    float x = 0.25f, y;
    engine.process(&x, &x, &y, &y, 1);
    EXPECT_EQ(engine.exciter.ringIndex, 31) << "first active sample writes slot 0, then steps back";
    EXPECT_EQ(engine.exciter.evenRing[0][9], 0.0);
    Stereo in(noise(31, 71), noise(31, 72));
    runBlocks(engine, in, 31);
    EXPECT_EQ(engine.exciter.ringIndex, 0);

    runBlocks(engine, Stereo(noise(32 * 400, 73), noise(32 * 400, 74)), 512);
    ASSERT_EQ(engine.gainDb[0], 16.25);
    setKnobs(engine, 0, 0, 0);
    std::int32_t lastIndex = -1;
    int subBlocks = 0;
    while (engine.bandActive[0] && subBlocks < 1000) {
        lastIndex = engine.exciter.ringIndex;
        runBlocks(engine, Stereo(noise(32, subBlocks), noise(32, subBlocks + 1)), 32);
        ++subBlocks;
    }
    EXPECT_EQ(subBlocks, 360);
    // The sub-block whose smoothing step reaches 0 no longer runs the exciter.
    EXPECT_EQ(engine.exciter.ringIndex, lastIndex);
    runBlocks(engine, in, 31);
    EXPECT_EQ(engine.exciter.ringIndex, lastIndex);
}

TEST_F(ProcessTest, ExciterOfSilenceIsExactlyZero)
{
    setKnobs(engine, 40, 0, 0);
    float zeros[256] = {}, outL[256], outR[256];
    engine.process(zeros, zeros, outL, outR, 256);
    for (int n = 0; n < 256; ++n) {
        ASSERT_EQ(bitsOf(outL[n]), 0u) << n;
        ASSERT_EQ(bitsOf(outR[n]), 0u) << n;
    }
}

TEST_F(ProcessTest, EqualChannelsGiveEqualOutputs)
{
    SignalEngine e = warmed(40, 12, 40);
    e.reset();
    const std::vector<float> x = noise(2000, 81);
    const Stereo out = runBlocks(e, Stereo(x, x), 129);
    expectSameBits(Stereo(out.left, out.left), Stereo(out.right, out.right));
    for (int j = 0; j < 64; ++j)
        ASSERT_EQ(bitsOf(e.exciter.oddRing[0][j]), bitsOf(e.exciter.oddRing[1][j]));
}

} // namespace
} // namespace Dovren::test
