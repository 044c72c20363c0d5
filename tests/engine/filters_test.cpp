// The filter primitives against their defining properties: pass-through sets, exact ramps, the
// flush threshold, and frequency responses derived from the analog prototypes.
#include "engine/filters.h"
#include "enginefixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <ostream>
#include <string>

namespace Dovren::test {
namespace {

const double kPi = std::acos(-1.0);
using Complex = std::complex<double>;

enum class Design { LowShelf, HighShelf, Bell };

// Selects the designer by enum value so that one test body can cover all three designs. The
// response tests pass a ramp of 0 because they never call stepRamp and need the target
// coefficients in force from the first sample.
void design(SmoothedSvf& f, Design d, std::int32_t ramp, double fs, double freq, double q,
            double gainDb)
{
    switch (d) {
    case Design::LowShelf: f.designLowShelf(ramp, fs, freq, q, gainDb); break;
    case Design::HighShelf: f.designHighShelf(ramp, fs, freq, q, gainDb); break;
    case Design::Bell: f.designBell(ramp, fs, freq, q, gainDb); break;
    }
}

// The analog shelf and peaking prototypes (RBJ's forms, A = 10^(gain/40), so the full gain is A^2),
// mapped by the bilinear transform prewarped at the design frequency: what a trapezoidal SVF with
// g = tan(pi f0 / fs) must realise.
Complex prototype(Design d, double fs, double f0, double q, double gainDb, double f)
{
    const double A = std::pow(10.0, gainDb / 40.0);
    // At f = f0 the tangents cancel and s is j, so the bell reduces to (A / q) / (1 / (A q)) =
    // A^2: for 10 dB, A is 1.778 and the gain 3.162. As s goes to 0 the low shelf reaches A^2 and
    // the high shelf 1; for very large s the two swap.
    const Complex s(0.0, std::tan(kPi * f / fs) / std::tan(kPi * f0 / fs));
    const double sa = std::sqrt(A);
    switch (d) {
    case Design::LowShelf:
        return A * (s * s + sa / q * s + A) / (A * s * s + sa / q * s + 1.0);
    case Design::HighShelf:
        return A * (A * s * s + sa / q * s + 1.0) / (s * s + sa / q * s + A);
    case Design::Bell:
        return (s * s + A / q * s + 1.0) / (s * s + s / (A * q) + 1.0);
    }
    return 0.0;
}

// Steady-state gain of channel `channel` at frequency f, measured over whole cycles after the
// transient has died away.
double measuredGain(SmoothedSvf& f, int channel, double fs, double freq)
{
    // One second is run unmeasured and the next is measured with n still counting, so the sine has
    // no phase break that would start a second transient.
    const int settle = static_cast<int>(fs);
    const int measure = static_cast<int>(fs); // integer Hz: a whole number of cycles
    const double w = 2.0 * kPi * freq / fs;
    Complex acc = 0.0;
    for (int n = 0; n < settle + measure; ++n) {
        const double x = std::sin(w * n);
        const double y = f.tick(channel, x);
        if (n >= settle)
            acc += y * std::exp(Complex(0.0, -w * n));
    }
    // An output sine of amplitude G sums to a magnitude of G * measure / 2 here, because its
    // double-frequency part cancels over whole cycles. Scaling by 2 / measure recovers G, and
    // taking the magnitude drops the phase.
    return 2.0 * std::abs(acc) / measure;
}

// The default coefficients must act as the identity, and stepRamp with no ramp pending must leave
// them so. The channels get opposite signs, so state or output crossing between them would show.
TEST(SmoothedSvf, FreshFilterPassesBothChannelsThrough)
{
    SmoothedSvf f;
    for (float x : noise(256, 1)) {
        ORVIK_EXPECT_BITS(f.tick(0, x), double(x));
        ORVIK_EXPECT_BITS(f.tick(1, -x), double(-x));
        f.stepRamp();
    }
}

struct ResponseCase
{
    Design design;
    double fs, f0, q, gainDb;
};

// "LowShelf60HzAt48000Boost": the design, its frequency, the rate and the sign of its gain.
std::string describe(const ResponseCase& c)
{
    const char* design = c.design == Design::LowShelf ? "LowShelf" : c.design == Design::HighShelf ? "HighShelf" : "Bell";
    // GoogleTest needs these names to be unique and free of punctuation, hence the truncation to
    // whole numbers. Neither q nor the size of the gain is part of the name, so two cases that
    // differ only in those would collide.
    return design + std::to_string(static_cast<int>(c.f0)) + "HzAt" + std::to_string(static_cast<int>(c.fs)) +
           (c.gainDb < 0 ? "Cut" : "Boost");
}

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as ResponseCase.
void PrintTo(const ResponseCase& c, std::ostream* os)
{
    *os << describe(c);
}

class SvfResponse : public ::testing::TestWithParam<ResponseCase>
{};

TEST_P(SvfResponse, MatchesBilinearPrototype)
{
    const ResponseCase c = GetParam();
    for (double probe : {40.0, 180.0, 1000.0, 3100.0, 9000.0, 17000.0}) {
        // Each probe starts with a new filter so that no state rings over from the previous
        // frequency. The probes are whole numbers of Hz, as measuredGain requires, and stay below
        // half of the lowest rate, 22050 Hz.
        SmoothedSvf f;
        design(f, c.design, 0, c.fs, c.f0, c.q, c.gainDb);
        const double expected = std::abs(prototype(c.design, c.fs, c.f0, c.q, c.gainDb, probe));
        // Dividing by the expected value makes the tolerance relative, so cuts and boosts are held
        // to the same precision.
        EXPECT_NEAR(measuredGain(f, 1, c.fs, probe) / expected, 1.0, 1e-6) << "at " << probe;
    }
}

INSTANTIATE_TEST_SUITE_P(Designs, SvfResponse,
                         ::testing::Values(ResponseCase {Design::LowShelf, 48000, 60, 0.8, 15},
                                           ResponseCase {Design::LowShelf, 44100, 200, 0.7, -6},
                                           ResponseCase {Design::HighShelf, 48000, 6000, 0.5, 16.25},
                                           ResponseCase {Design::HighShelf, 96000, 2000, 0.9, -9},
                                           ResponseCase {Design::Bell, 48000, 1000, 0.9, 10},
                                           ResponseCase {Design::Bell, 44100, 3200, 1.6, -3.75}),
                         [](const ::testing::TestParamInfo<ResponseCase>& info) { return describe(info.param); });

TEST(SmoothedSvf, ZeroGainDesignsAreExactPassThrough)
{
    for (Design d : {Design::LowShelf, Design::HighShelf, Design::Bell}) {
        for (double freq : {60.0, 1000.0, 13000.0}) {
            SmoothedSvf f;
            design(f, d, 0, 48000, freq, 0.7, 0.0);
            // At 0 dB A is exactly 1, so mix terms with a factor A - 1 or A * A - 1 vanish without
            // rounding. The comparisons are therefore exact, with no tolerance.
            EXPECT_EQ(f.current.m0, 1.0);
            EXPECT_EQ(f.current.m1, 0.0);
            EXPECT_EQ(f.current.m2, 0.0);
            for (float x : noise(128, 2))
                ORVIK_EXPECT_BITS(f.tick(0, x), double(x));
        }
    }
}

TEST(SmoothedSvf, ShortRampsJumpToTheTarget)
{
    // Lengths below 2 leave nothing to interpolate, so 1, 0 and negative values must all set the
    // coefficients at once and leave no ramp pending.
    for (std::int32_t n : {1, 0, -1, -32}) {
        SmoothedSvf f;
        f.designBell(n, 48000, 1000, 0.9, 6.0);
        EXPECT_EQ(f.rampCount, 0) << n;
        EXPECT_EQ(0, std::memcmp(&f.current, &f.target, sizeof(SvfCoeffs))) << n;
    }
}

TEST(SmoothedSvf, RampStepsByDeltaAndLandsExactlyOnTarget)
{
    SmoothedSvf f;
    f.designBell(32, 48000, 1000, 0.9, 10.0);
    EXPECT_EQ(f.rampCount, 32);
    // A ramp of 32 consists of 31 additions followed by one assignment of the target, so the loop
    // stops one step short of the end.
    for (int step = 1; step <= 31; ++step) {
        const SvfCoeffs before = f.current;
        f.stepRamp();
        ORVIK_EXPECT_BITS(f.current.a1, before.a1 + f.delta.a1);
        ORVIK_EXPECT_BITS(f.current.a3, before.a3 + f.delta.a3);
        ORVIK_EXPECT_BITS(f.current.m1, before.m1 + f.delta.m1);
    }
    // Increments never sum exactly to the distance; the last step must not rely on them.
    f.stepRamp();
    EXPECT_EQ(f.rampCount, 0);
    EXPECT_EQ(0, std::memcmp(&f.current, &f.target, sizeof(SvfCoeffs)));
    // A step after the ramp has ended must not add delta again, or the coefficients would drift
    // past the target.
    f.stepRamp();
    EXPECT_EQ(0, std::memcmp(&f.current, &f.target, sizeof(SvfCoeffs)));
}

TEST(SmoothedSvf, RedesignMidRampRestartsFromReachedCoefficients)
{
    SmoothedSvf f;
    f.designBell(32, 48000, 1000, 0.9, 10.0);
    for (int i = 0; i < 10; ++i)
        f.stepRamp();
    // After 10 of 32 steps the coefficients are about 10/32 of the way to the first target. The
    // new ramp has to start from there, since starting from either end of the old one would make
    // the response jump.
    const SvfCoeffs reached = f.current;
    f.designBell(32, 48000, 1000, 0.9, -4.0);
    EXPECT_EQ(f.rampCount, 32);
    ORVIK_EXPECT_BITS(f.current.a1, reached.a1);
    // The remaining distance is spread over the full new length of 32, not over the 22 steps the
    // old ramp had left.
    ORVIK_EXPECT_BITS(f.delta.a1, (f.target.a1 - reached.a1) / 32.0);
    ORVIK_EXPECT_BITS(f.delta.m1, (f.target.m1 - reached.m1) / 32.0);
}

struct FlushCase
{
    double value;
    double expected;
};

// The threshold is strict: 9.9e-31 is cleared while 1e-30 itself survives. NaN needs its own row
// because it fails every less-than comparison, and infinities are to be kept.
const FlushCase kFlushCases[] = {
    {9.9e-31, 0.0},
    {-9.9e-31, 0.0},
    {1e-30, 1e-30},
    {-1e-30, -1e-30},
    {1e-300, 0.0},
    {std::numeric_limits<double>::denorm_min(), 0.0},
    {0.25, 0.25},
    {std::numeric_limits<double>::quiet_NaN(), 0.0},
    {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()},
    {-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()},
};

TEST(Flush, ClearsTinyAndNanStateOfEverySlot)
{
    for (const FlushCase& c : kFlushCases) {
        for (int slot = 0; slot < 4; ++slot) {
            SmoothedSvf f;
            BiquadSection s;
            // The slots are paired by position, first and second state of channel 0 and then of
            // channel 1, so one index drives both filter types.
            double* svfSlots[4] = {&f.ic1eq[0], &f.ic2eq[0], &f.ic1eq[1], &f.ic2eq[1]};
            double* bqSlots[4] = {&s.s1[0], &s.s2[0], &s.s1[1], &s.s2[1]};
            for (int i = 0; i < 4; ++i)
                *svfSlots[i] = *bqSlots[i] = 0.5;
            *svfSlots[slot] = *bqSlots[slot] = c.value;
            f.flush();
            s.flush();
            for (int i = 0; i < 4; ++i) {
                // The other three slots hold 0.5, which shows that a flush clears single values
                // and not the whole state.
                const double want = i == slot ? c.expected : 0.5;
                ORVIK_EXPECT_BITS(*svfSlots[i], want) << "svf slot " << i << " value " << c.value;
                ORVIK_EXPECT_BITS(*bqSlots[i], want) << "biquad slot " << i << " value " << c.value;
            }
        }
    }
}

// |H(e^jw)| evaluated as complex polynomials, independently of magnitudeAt's real form.
double complexMagnitude(const BiquadCoeffs& c, double fs, double f)
{
    // This is z^-1 on the unit circle. The denominator starts with a literal 1 because the stored
    // coefficients are already divided by a0.
    const Complex z1 = std::exp(Complex(0.0, -2.0 * kPi * f / fs));
    return std::abs((c.b0 + c.b1 * z1 + c.b2 * z1 * z1) / (1.0 + c.a1 * z1 + c.a2 * z1 * z1));
}

TEST(BiquadCoeffs, MagnitudeAtAgreesWithComplexEvaluation)
{
    BiquadCoeffs shelf, hp;
    shelf.designRbjHighShelf(48000, 9000, 0.5, 16.25);
    hp.designRbjHighPass(44100, 6000, 0.54);
    for (double f : {10.0, 500.0, 6000.0, 15000.0, 21000.0}) {
        EXPECT_NEAR(shelf.magnitudeAt(48000, f), complexMagnitude(shelf, 48000, f), 1e-12);
        EXPECT_NEAR(hp.magnitudeAt(44100, f), complexMagnitude(hp, 44100, f), 1e-12);
    }
}

TEST(BiquadCoeffs, RbjHighShelfMatchesItsAnalogPrototype)
{
    for (double fs : {44100.0, 48000.0, 96000.0}) {
        BiquadCoeffs c;
        c.designRbjHighShelf(fs, 8000, 0.5, 16.25);
        for (double f : {100.0, 4000.0, 8000.0, 16000.0}) {
            // The biquad shelf and the SVF shelf realise the same prewarped prototype, so one
            // reference function serves both.
            const double want = std::abs(prototype(Design::HighShelf, fs, 8000, 0.5, 16.25, f));
            EXPECT_NEAR(c.magnitudeAt(fs, f) / want, 1.0, 1e-12) << fs << " " << f;
        }
    }
}

TEST(BiquadCoeffs, FlatShelfAndPassThroughHaveUnitMagnitude)
{
    BiquadCoeffs flat;
    flat.designRbjHighShelf(48000, 5000, 0.5, 0.0);
    // At 0 dB numerator and denominator are equal but not trivial: the poles remain and are
    // cancelled by the zeros. The magnitude is then 1 only to within rounding, while the default
    // coefficients must give exactly 1.
    EXPECT_EQ(flat.b0, 1.0);
    EXPECT_EQ(flat.b1, flat.a1);
    EXPECT_EQ(flat.b2, flat.a2);
    const BiquadCoeffs identity;
    for (double f : {0.0, 20.0, 1000.0, 12000.0, 23999.0}) {
        EXPECT_NEAR(flat.magnitudeAt(48000, f), 1.0, 1e-12) << f;
        EXPECT_EQ(identity.magnitudeAt(48000, f), 1.0) << f;
    }
}

TEST(BiquadCoeffs, HighPassBlocksDc)
{
    for (double q : {0.5, 0.707, 1.3}) {
        BiquadCoeffs hp;
        hp.designRbjHighPass(48000, 4500, q);
        // At 0 Hz the response is proportional to b0 + b1 + b2, which vanishes when b1 is -2 * b0.
        // The second probe lies 1 Hz below half the rate, where the gain has returned to 1 for any
        // of these q values.
        EXPECT_NEAR(hp.magnitudeAt(48000, 0.0), 0.0, 1e-15);
        EXPECT_NEAR(hp.magnitudeAt(48000, 23999.0), 1.0, 1e-6);
    }
}

TEST(BiquadSection, TickIsTheDirectFormDifferenceEquation)
{
    BiquadSection s;
    s.designRbjHighPass(48000, 6000, 0.54);
    const std::vector<float> x = noise(500, 3);
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (float v : x) {
        // The reference keeps past inputs and outputs, whereas the section keeps two combined
        // states per channel. Both give the same sequence mathematically but round differently,
        // hence the tolerance.
        const double y = s.b0 * v + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
        EXPECT_NEAR(s.tick(1, v), y, 1e-12);
        // The older values must be shifted first; otherwise x2 and y2 would receive the current
        // sample.
        x2 = x1;
        x1 = v;
        y2 = y1;
        y1 = y;
    }
    EXPECT_EQ(s.s1[0], 0.0) << "channel 0 untouched";
}

TEST(Clamp01, ClampsToTheUnitRange)
{
    const std::pair<double, double> cases[] = {{-0.5, 0.0}, {0.0, 0.0},  {0.25, 0.25},
                                               {1.0, 1.0},  {7.0, 1.0},  {0.999, 0.999}};
    for (const auto& [in, out] : cases)
        EXPECT_EQ(clamp01(in), out) << in;
}

} // namespace
} // namespace Dovren::test
