// What keeps a host safe: recovery after non-finite input, and stable designs at sample rates so
// low that the fixed design frequencies would pass Nyquist.
#include "engine/signalengine.h"
#include "enginefixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>

namespace Dovren::test {
namespace {

bool allFinite(const SignalEngine& e)
{
    const ReferenceEngine s = snapshot(e);
    for (const auto& f : s.svf)
        for (int c = 0; c < 2; ++c)
            if (!std::isfinite(f.ic1[c]) || !std::isfinite(f.ic2[c]))
                return false;
    for (const auto* b : {&s.hpIn[0], &s.hpIn[1], &s.hpOut[0], &s.hpOut[1]})
        for (int c = 0; c < 2; ++c)
            if (!std::isfinite(b->s1[c]) || !std::isfinite(b->s2[c]))
                return false;
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 64; ++j)
            if (!std::isfinite(s.inRing[c][j]) || !std::isfinite(s.evenRing[c][j]) ||
                !std::isfinite(s.oddRing[c][j]))
                return false;
    return true;
}

struct Burst
{
    const char* name;
    float value;
    bool alternate; // flip the sign every sample
    std::size_t length;
    std::size_t recovery; // samples after the burst by which the output must be finite again
};

void PrintTo(const Burst& b, std::ostream* os)
{
    *os << b.name;
}

const float kInf = std::numeric_limits<float>::infinity();
const float kNan = std::numeric_limits<float>::quiet_NaN();

class NonFiniteInput : public ::testing::TestWithParam<Burst>
{};

TEST_P(NonFiniteInput, ChainRecoversAtEverySetting)
{
    const Burst b = GetParam();
    const std::int32_t settings[][3] = {{0, 0, 0}, {40, 40, 40}, {40, 0, 0}, {0, 40, 40}, {13, 27, 3}};
    for (const auto& k : settings) {
        for (std::size_t start : {std::size_t {3000}, std::size_t {3017}}) {
            SCOPED_TRACE(::testing::Message() << k[0] << "/" << k[1] << "/" << k[2] << " at " << start);
            SignalEngine e;
            e.setup(48000);
            e.setKnobs(k);
            Stereo in(noise(start + b.length + b.recovery + 2000, 101),
                      noise(start + b.length + b.recovery + 2000, 102));
            for (std::size_t i = 0; i < b.length; ++i) {
                const float v = b.alternate && i % 2 ? -b.value : b.value;
                in.left[start + i] = v;
                if (i % 3 == 0)
                    in.right[start + i] = v;
            }
            const Stereo out = runBlocks(e, in, 97);
            for (std::size_t i = start + b.length + b.recovery; i < out.size(); ++i) {
                ASSERT_TRUE(std::isfinite(out.left[i]) && std::isfinite(out.right[i])) << i;
                ASSERT_LT(std::fabs(out.left[i]), 10.0f) << i;
            }
            EXPECT_TRUE(allFinite(e));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bursts, NonFiniteInput,
    ::testing::Values(Burst {"singleNan", kNan, false, 1, 160}, Burst {"nan", kNan, false, 50, 160},
                      Burst {"posInf", kInf, false, 50, 160}, Burst {"negInf", -kInf, false, 1, 160},
                      Burst {"alternatingInf", kInf, true, 40, 160},
                      Burst {"floatMax", FLT_MAX, true, 20, 48000}),
    [](const ::testing::TestParamInfo<Burst>& info) { return info.param.name; });

// A pole pair inside the unit circle: |a2| < 1 and |a1| < 1 + a2.
bool stable(const BiquadCoeffs& c)
{
    return std::fabs(c.a2) < 1.0 && std::fabs(c.a1) < 1.0 + c.a2;
}

// The trapezoidal SVF is stable for g > 0 and k > 0, which leaves 0 < a1 < 1 and a2 > 0.
bool stable(const SvfCoeffs& c)
{
    return c.a1 > 0.0 && c.a1 < 1.0 && c.a2 > 0.0 && c.a3 > 0.0 && std::isfinite(c.m1);
}

TEST(LowSampleRates, DesignsStayStableAndOutputBounded)
{
    for (double fs : {1000.5, 1500.0, 2000.0, 4000.0, 8000.0, 11025.0, 11999.0}) {
        SCOPED_TRACE(fs);
        SignalEngine e;
        e.setup(fs);
        EXPECT_LT(e.trebleCorner, 0.5 * fs);
        for (const BiquadSection& s :
             {e.exciter.hpfIn[0], e.exciter.hpfIn[1], e.exciter.hpfOut[0], e.exciter.hpfOut[1]})
            EXPECT_TRUE(stable(s));
        setKnobs(e, 40, 40, 40);
        const auto n = static_cast<std::size_t>(2 * fs);
        const Stereo out = runBlocks(e, Stereo(noise(n, 111, 1.0f), noise(n, 112, 1.0f)), 256);
        for (const SmoothedSvf* f :
             {&e.bassShelf, &e.bassDip, &e.midBell, &e.midDip, &e.trebleShelf, &e.trebleDip})
            EXPECT_TRUE(stable(f->current));
        float peak = 0.0f;
        for (std::size_t i = 0; i < n; ++i)
            peak = std::max({peak, std::fabs(out.left[i]), std::fabs(out.right[i])});
        EXPECT_LT(peak, 20.0f); // a 1.0 noise through at most about +16 dB of boost
        EXPECT_TRUE(allFinite(e));
    }
}

// From 12 kHz up the engine designs exactly what the plain evaluation designs, with no limiting.
TEST(LowSampleRates, RatesFrom12kAreDesignedAsWritten)
{
    for (double fs : {12000.0, 16000.0, 22050.0, 44100.0, 88200.0, 192000.0}) {
        SCOPED_TRACE(fs);
        SignalEngine e;
        ReferenceEngine r;
        setKnobs(e, 40, 40, 40);
        setKnobs(r, 40, 40, 40);
        e.smoothGains(32);
        r.smooth(32);
        e.setup(fs);
        r.setup(fs);
        expectSameState(e, r);
    }
}

} // namespace
} // namespace Dovren::test
