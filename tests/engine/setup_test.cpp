// Knobs, gain smoothing and the sample-rate setup: clamping, the glide law and its snap, the FIR
// and the treble corner, and what a setup or reset keeps.
#include "engine/signalengine.h"
#include "enginefixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>

namespace Dovren::test {
namespace {

// Drives single engine objects through knob changes, setups and smoothing steps, then compares
// their public fields with values derived here independently. Control runs in one order: a knob
// change only sets a target, a smoothing step moves the gain and redesigns its band, and a setup
// or reset makes the next smoothing step jump instead of glide. Tests that want a glide must
// therefore spend that jump first. FIR taps, shelf levels and high-pass magnitudes are checked
// against closed formulas, while redesigned filters are compared bit for bit with a second engine.
const double kPi = std::acos(-1.0);

TEST(SetKnobs, ClampsStepsAndSetsTargets)
{
    struct Case
    {
        std::int32_t steps[3];
        std::int32_t stored[3];
        double targets[3];
    };
    // Steps clamp to 0..40, then scale linearly to full-travel gains of 16.25, 10 and 15 dB. In
    // the last row, step 4 of band 1 gives 10 * 4 / 40 = 1.0 and step 8 of band 2 gives 15 * 8 /
    // 40 = 3.0.
    const Case cases[] = {
        {{-3, 20, 99}, {0, 20, 40}, {0.0, 5.0, 15.0}},
        {{40, 0, 1}, {40, 0, 1}, {16.25, 0.0, 0.375}},
        {{INT32_MIN, INT32_MAX, 41}, {0, 40, 40}, {0.0, 10.0, 15.0}},
        {{20, 4, 8}, {20, 4, 8}, {8.125, 1.0, 3.0}},
    };
    for (const Case& c : cases) {
        SignalEngine e;
        e.setKnobs(c.steps);
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(e.knobSteps[b], c.stored[b]) << b;
            EXPECT_DOUBLE_EQ(e.targetGainDb[b], c.targets[b]) << b;
            EXPECT_EQ(e.gainDb[b], 0.0) << "smoothing happens later";
        }
    }
}

TEST(Setup, RejectedRatesFallBackTo48k)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The lower limit is exclusive: 1000.0 falls back while 1000.5 is kept.
    const std::pair<double, double> cases[] = {
        {0.0, 48000.0},     {1000.0, 48000.0}, {-44100.0, 48000.0}, {nan, 48000.0},
        {inf, 48000.0},     {1000.5, 1000.5},  {44100.0, 44100.0},  {192000.0, 192000.0}};
    for (const auto& [in, out] : cases) {
        // A new engine per case keeps a rate accepted earlier from passing for the fallback.
        SignalEngine e;
        e.setup(in);
        EXPECT_EQ(e.sampleRate, out) << in;
    }
}

// The Kaiser-windowed half-band taps, computed here with the library's Bessel function.
double expectedTap(int n, double scale)
{
    // Offset from the centre tap, 31 of 0..62. An ideal half-band response is zero at even offsets
    // other than the centre, which is why the engine can split the taps into two phases.
    const int j = n - 31;
    const double ideal = j == 0 ? 0.5 : (j % 2 == 0 ? 0.0 : std::sin(kPi * j / 2) / (kPi * j));
    const double r = j / 31.0;
    // At the ends r is 1 and the numerator is I0(0) = 1, so the window falls to 1 / I0(8) and not
    // to zero.
    const double w = std::cyl_bessel_i(0.0, 8.0 * std::sqrt(1.0 - r * r)) /
                     std::cyl_bessel_i(0.0, 8.0);
    return ideal * w / scale;
}

TEST(Setup, HalfBandFirProperties)
{
    // With a scale of 1 the sum is the unnormalised DC gain; dividing by it makes the taps add up
    // to 1.
    double scale = 0.0;
    for (int n = 0; n < 63; ++n)
        scale += expectedTap(n, 1.0);
    for (double fs : {44100.0, 48000.0, 96000.0}) {
        SignalEngine e;
        e.setup(fs);
        double sum = 0.0;
        for (int k = 0; k < 32; ++k)
            sum += e.firEven[k] + e.firOdd[k];
        EXPECT_NEAR(sum, 1.0, 1e-15);
        for (int k = 0; k < 32; ++k) {
            EXPECT_EQ(e.firEven[k], e.firEven[31 - k]) << k;
            EXPECT_NEAR(e.firEven[k], expectedTap(2 * k, scale), 1e-15) << k;
            // Tap 2k + 1 has offset 2k - 30, which is zero at k = 15. The odd phase is thus just
            // the centre tap, a pure delay, and the even phase holds the remaining nonzero taps.
            if (k != 15) {
                EXPECT_EQ(e.firOdd[k], 0.0) << k;
            }
        }
        EXPECT_LT(e.firOdd[15], 0.5);
        EXPECT_GT(e.firOdd[15], 0.499);
        EXPECT_NE(e.firEven[0], 0.0) << "the window keeps the end taps";
    }
}

// Level of the full-scale treble shelf at f, from its analog prototype through the prewarped
// bilinear transform.
double shelfDb(double fs, double corner, double f)
{
    // The shelf tends to A squared far above the corner, 16.25 dB here, and to 0 dB far below. At
    // the corner itself it reaches A, or 8.125 dB, so a level of 12.5 dB lies above the corner.
    const double A = std::pow(10.0, 16.25 / 40.0);
    const std::complex<double> s(0.0, std::tan(kPi * f / fs) / std::tan(kPi * corner / fs));
    const double k = std::sqrt(A) / 0.5;
    return 20.0 * std::log10(std::abs(A * (A * s * s + k * s + 1.0) / (s * s + k * s + A)));
}

TEST(Setup, TrebleCornerPutsTheShelf12_5dBUpAtTheProbe)
{
    // The probe is 16 kHz or 0.45 of the sample rate, whichever is lower: 0.45 * 32000 = 14400,
    // but 0.45 * 44100 = 19845 gives way to 16000.
    const std::pair<double, double> cases[] = {
        {44100.0, 16000.0}, {48000.0, 16000.0}, {96000.0, 16000.0},
        {32000.0, 14400.0}, {22050.0, 9922.5},  {192000.0, 16000.0}};
    for (const auto& [fs, probe] : cases) {
        SignalEngine e;
        e.setup(fs);
        EXPECT_GT(e.trebleCorner, 1000.0) << fs;
        EXPECT_LT(e.trebleCorner, 0.49 * fs) << fs;
        EXPECT_NEAR(shelfDb(fs, e.trebleCorner, probe), 12.5, 1e-9) << fs;
        // Raising the corner lowers the level at the probe.
        EXPECT_GT(shelfDb(fs, e.trebleCorner * 0.999, probe), 12.5) << fs;
        EXPECT_LT(shelfDb(fs, e.trebleCorner * 1.001, probe), 12.5) << fs;
    }
}

TEST(Setup, ExciterHighPassesAreFourthOrderButterworth)
{
    for (double fs : {44100.0, 48000.0, 96000.0}) {
        SignalEngine e;
        e.setup(fs);
        for (const auto& [pair, fc] : {std::pair {e.exciter.hpfIn, 6000.0},
                                       std::pair {e.exciter.hpfOut, 4500.0}}) {
            for (double f : {500.0, 3000.0, fc, 12000.0, 20000.0}) {
                // Both frequencies go through the bilinear transform's tangent warping, so the
                // analog formula holds exactly. At f = fc the ratio is 1 and the wanted magnitude
                // is 1 / sqrt(2).
                const double ratio = std::tan(kPi * fc / fs) / std::tan(kPi * f / fs);
                const double want = 1.0 / std::sqrt(1.0 + std::pow(ratio, 8));
                const double got = pair[0].magnitudeAt(fs, f) * pair[1].magnitudeAt(fs, f);
                // The error is relative because the wanted value gets tiny in the stop band, about
                // 4e-5 for 500 Hz against a 6 kHz corner at 48 kHz.
                EXPECT_NEAR(got / want, 1.0, 1e-9) << fs << " " << fc << " " << f;
            }
        }
    }
}

TEST(Setup, KeepsSettingsAndRedesignsWithoutRamps)
{
    SignalEngine e;
    e.setup(48000);
    setKnobs(e, 40, 20, 10);
    Stereo in(noise(960, 4), noise(960, 5));
    runBlocks(e, in, 960);
    setKnobs(e, 10, 30, 40); // targets move, gains lag behind
    runBlocks(e, Stereo(noise(64, 6), noise(64, 7)), 64);
    // Captured in mid-glide, so a setup that jumped to the targets or returned to zero would show.
    const double gains[3] = {e.gainDb[0], e.gainDb[1], e.gainDb[2]};

    e.setup(96000);
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(e.gainDb[b], gains[b]);
        EXPECT_TRUE(e.bandActive[b]);
    }
    EXPECT_EQ(e.knobSteps[0], 10);
    EXPECT_EQ(e.knobSteps[2], 40);
    // The gains stay where they were for now; the next smoothing step takes them straight to the
    // targets.
    EXPECT_TRUE(e.snapGains);

    // Same designs as a fresh engine at 96 kHz whose gains got there by a snap.
    SignalEngine fresh;
    fresh.setup(96000);
    for (int b = 0; b < 3; ++b)
        fresh.gainDb[b] = gains[b];
    // A ramp length of 0 puts the new design into the current coefficients at once, as the setup
    // has to.
    for (int b = 0; b < 3; ++b)
        fresh.updateBand(b, 0);
    for (const auto& [a, f] : {std::pair {&e.bassShelf, &fresh.bassShelf},
                               std::pair {&e.midDip, &fresh.midDip},
                               std::pair {&e.trebleShelf, &fresh.trebleShelf}}) {
        EXPECT_EQ(a->rampCount, 0);
        EXPECT_EQ(0, std::memcmp(&a->current, &f->current, sizeof(SvfCoeffs)));
        EXPECT_EQ(a->ic1eq[0], 0.0);
        EXPECT_EQ(a->ic2eq[1], 0.0);
    }
    EXPECT_EQ(e.exciter.drive, fresh.exciter.drive);
}

// A helper that lets the first (snapping) smoothing step pass with all knobs at 0.
SignalEngine gliding48k()
{
    SignalEngine e;
    e.setup(48000);
    // Setup arms the snap. Spending it while the targets are 0 leaves the gains at 0, and later
    // steps glide.
    e.smoothGains(32);
    return e;
}

TEST(Smoothing, FullTravelTakes360StepsAt48k)
{
    SignalEngine e = gliding48k();
    // Each step covers this fraction of the remaining gap. With 32 samples at 48 kHz, 30 steps
    // make a time constant of 20 ms.
    const double c = 1.0 - std::exp(-1.0 / 30.0);
    e.exciter.inRing[0][5] = 0.7; // history the switch-on must clear
    setKnobs(e, 40, 0, 0);
    int steps = 0;
    // Exact equality ends the loop only because the glide finally lands on its target; the cap
    // stops a glide that never does.
    while (e.gainDb[0] != 16.25 && steps < 1000) {
        const double before = e.gainDb[0];
        e.smoothGains(32);
        ++steps;
        if (steps == 1) {
            EXPECT_TRUE(e.bandActive[0]);
            EXPECT_EQ(e.exciter.inRing[0][5], 0.0);
            EXPECT_NEAR(e.gainDb[0], 16.25 * c, 1e-12);
        }
        if (e.gainDb[0] != 16.25) {
            EXPECT_NEAR(16.25 - e.gainDb[0], (16.25 - before) * (1.0 - c), 1e-12);
        }
    }
    // The gap is 16.25 * exp(-n / 30): about 1.03e-4 dB after 359 steps and 9.98e-5 after 360. The
    // count therefore pins the snap threshold between those two values, near 1e-4 dB.
    EXPECT_EQ(steps, 360);
    EXPECT_EQ(e.trebleShelf.rampCount, 32) << "the last step still glides";

    setKnobs(e, 0, 0, 0);
    steps = 0;
    while (e.gainDb[0] != 0.0 && steps < 1000) {
        // The band has to stay active through the whole fade and switch off only once the gain is
        // exactly 0.
        EXPECT_TRUE(e.bandActive[0]);
        e.smoothGains(32);
        ++steps;
    }
    EXPECT_EQ(steps, 360);
    EXPECT_FALSE(e.bandActive[0]);
    EXPECT_EQ(e.exciter.mix, 0.0);
    EXPECT_EQ(e.exciter.drive, 1.0);
}

TEST(Smoothing, SettledBandIsNotRedesigned)
{
    SignalEngine e = gliding48k();
    e.midBell.target.a1 = 0.123; // would be overwritten by any redesign
    setKnobs(e, 0, 0, 40);
    e.smoothGains(32);
    EXPECT_EQ(e.midBell.target.a1, 0.123);
    // Shows that the step did redesign a moving band, so the untouched marker above is not due to
    // an idle call.
    EXPECT_EQ(e.bassShelf.rampCount, 32);
}

TEST(Smoothing, FirstStepAfterResetSnapsWithoutRamps)
{
    SignalEngine e = gliding48k();
    setKnobs(e, 40, 20, 0);
    e.reset();
    // The unusual length 7 shows below that a ramp takes its length from this argument. The knobs
    // survive the reset, so this step lands on their targets.
    e.smoothGains(7);
    EXPECT_EQ(e.gainDb[0], 16.25);
    EXPECT_EQ(e.gainDb[1], 5.0);
    EXPECT_FALSE(e.snapGains);
    for (const SmoothedSvf* f : {&e.trebleShelf, &e.trebleDip, &e.midBell, &e.midDip}) {
        EXPECT_EQ(f->rampCount, 0);
        EXPECT_EQ(0, std::memcmp(&f->current, &f->target, sizeof(SvfCoeffs)));
    }
    setKnobs(e, 40, 10, 0);
    e.smoothGains(7);
    EXPECT_EQ(e.midBell.rampCount, 7) << "later steps glide";
    EXPECT_EQ(e.trebleShelf.rampCount, 0) << "band 0 settled, not redesigned";
}

TEST(Smoothing, ExciterDriveAndMixFollowBandZero)
{
    // Drive and mix follow the gain fraction to the power 5/6. Step 20 is a fraction of 0.5,
    // giving about 0.561, so drive is about 3.81 and mix about 0.21.
    const double half = std::pow(0.5, 5.0 / 6.0);
    const struct
    {
        std::int32_t step;
        double drive, mix;
    } cases[] = {{0, 1.0, 0.0}, {20, 1.0 + 5.0 * half, 0.375 * half}, {40, 6.0, 0.375}};
    for (const auto& c : cases) {
        SignalEngine e;
        e.setup(48000);
        setKnobs(e, c.step, 0, 0);
        // The first step after setup snaps, so one call reaches the final gain.
        e.smoothGains(32);
        EXPECT_NEAR(e.exciter.drive, c.drive, 1e-15) << c.step;
        EXPECT_NEAR(e.exciter.mix, c.mix, 1e-15) << c.step;
    }
}

TEST(Smoothing, OnlyBandZeroSwitchOnClearsHistory)
{
    for (int band = 0; band < 3; ++band) {
        SignalEngine e = gliding48k();
        // The markers go in after the helper's setup, which clears filter state.
        e.exciter.oddRing[1][40] = 0.3;
        e.exciter.hpfOut[0].s2[0] = 0.2;
        e.midBell.ic1eq[0] = 0.1;
        std::int32_t steps[3] = {0, 0, 0};
        // One step is enough to make the target nonzero and switch the band on.
        steps[band] = 1;
        e.setKnobs(steps);
        e.smoothGains(32);
        EXPECT_TRUE(e.bandActive[band]);
        const bool cleared = band == 0;
        EXPECT_EQ(e.exciter.oddRing[1][40], cleared ? 0.0 : 0.3) << band;
        EXPECT_EQ(e.exciter.hpfOut[0].s2[0], cleared ? 0.0 : 0.2) << band;
        // This holds for band 1 too, where the bell belongs to the very band being switched on.
        EXPECT_EQ(e.midBell.ic1eq[0], 0.1) << "tone filters keep their state";
    }
}

} // namespace
} // namespace Dovren::test
