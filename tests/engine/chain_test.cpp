// The whole chain against values derived without the engine: the tone chain's steady-state
// response against the analog prototypes of its six filters, and the full path, exciter included,
// against the plain reference evaluation.
#include "engine/signalengine.h"
#include "enginefixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <ostream>
#include <string>

namespace Dovren::test {
namespace {

const double kPi = std::acos(-1.0);
using Complex = std::complex<double>;

// Bilinear image of an analog prototype written in s normalised to its design frequency.
Complex at(double fs, double f0, double f)
{
    return Complex(0.0, std::tan(kPi * f / fs) / std::tan(kPi * f0 / fs));
}

Complex bell(double fs, double f0, double q, double gainDb, double f)
{
    const double A = std::pow(10.0, gainDb / 40.0);
    const Complex s = at(fs, f0, f);
    return (s * s + A / q * s + 1.0) / (s * s + s / (A * q) + 1.0);
}

Complex lowShelf(double fs, double f0, double q, double gainDb, double f)
{
    const double A = std::pow(10.0, gainDb / 40.0), k = std::sqrt(A) / q;
    const Complex s = at(fs, f0, f);
    return A * (s * s + k * s + A) / (A * s * s + k * s + 1.0);
}

Complex highShelf(double fs, double f0, double q, double gainDb, double f)
{
    const double A = std::pow(10.0, gainDb / 40.0), k = std::sqrt(A) / q;
    const Complex s = at(fs, f0, f);
    return A * (A * s * s + k * s + 1.0) / (s * s + k * s + A);
}

// The tone chain as the product's description states it: per band a boost and a dip whose gain
// follows the boost linearly.
double chainGain(double fs, double corner, const double g[3], double f)
{
    const Complex h = lowShelf(fs, 60, 0.8, g[2], f) * bell(fs, 190, 0.9, -5.6 * g[2] / 15, f) *
                      bell(fs, 1000, 0.9, g[1], f) * bell(fs, 3200, 1.6, -3.75 * g[1] / 10, f) *
                      highShelf(fs, corner, 0.5, g[0], f) *
                      bell(fs, 2700, 1.2, -2.5 * g[0] / 16.25, f);
    return std::abs(h);
}

double measureGain(SignalEngine& e, double fs, double f)
{
    const auto n = static_cast<std::size_t>(fs); // one second: whole cycles at integer Hz
    const std::vector<float> x = sine(2 * n, f, fs, 0.25);
    const Stereo y = runBlocks(e, Stereo(x, x), 512);
    const double w = 2.0 * kPi * f / fs;
    Complex acc = 0.0;
    for (std::size_t i = n; i < 2 * n; ++i)
        acc += double(y.right[i]) * std::exp(Complex(0.0, -w * double(i)));
    return 2.0 * std::abs(acc) / double(n) / 0.25;
}

struct ResponseCase
{
    double fs;
    std::int32_t mids, bass;
};

// "At48000Mids40Bass40": the rate and the two knob steps.
std::string describe(const ResponseCase& c)
{
    return "At" + std::to_string(static_cast<int>(c.fs)) + "Mids" + std::to_string(c.mids) + "Bass" +
           std::to_string(c.bass);
}

void PrintTo(const ResponseCase& c, std::ostream* os)
{
    *os << describe(c);
}

class ToneChainResponse : public ::testing::TestWithParam<ResponseCase>
{};

TEST_P(ToneChainResponse, MatchesPrototypeProduct)
{
    const ResponseCase c = GetParam();
    const double gains[3] = {0.0, 10.0 * c.mids / 40, 15.0 * c.bass / 40};
    for (double f : {30.0, 60.0, 190.0, 1000.0, 3200.0, 8000.0, 15000.0}) {
        SignalEngine e;
        e.setup(c.fs);
        setKnobs(e, 0, c.mids, c.bass);
        const double want = chainGain(c.fs, e.trebleCorner, gains, f);
        EXPECT_NEAR(20 * std::log10(measureGain(e, c.fs, f) / want), 0.0, 1e-5) << "at " << f;
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, ToneChainResponse,
                         ::testing::Values(ResponseCase {48000, 40, 40}, ResponseCase {44100, 20, 7},
                                           ResponseCase {96000, 0, 40}),
                         [](const ::testing::TestParamInfo<ResponseCase>& info) { return describe(info.param); });

// The treble shelf takes its corner from the search; its level at 16 kHz (the probe) is then
// known without the engine: 12.5 dB of shelf times the dip's small share there.
TEST(ToneChainResponse, TrebleShelfStands12_5dBUpAtTheProbe)
{
    for (double fs : {44100.0, 48000.0, 96000.0}) {
        SignalEngine e;
        e.setup(fs);
        setKnobs(e, 40, 0, 0);
        e.smoothGains(32);
        // The tone chain alone, without the exciter; a whole number of cycles in one second.
        SignalEngine chain = e;
        const auto n = static_cast<int>(fs) / 100 * 100;
        const double w = 2.0 * kPi * 16000 / fs;
        Complex acc = 0.0;
        for (int i = 0; i < 2 * n; ++i) {
            double v = 0.25 * std::sin(w * i);
            for (SmoothedSvf* f : {&chain.trebleShelf, &chain.trebleDip})
                v = f->tick(0, v);
            if (i >= n)
                acc += v * std::exp(Complex(0.0, -w * i));
        }
        const double level = 2.0 * std::abs(acc) / n / 0.25;
        const double dipDb = 20 * std::log10(std::abs(bell(fs, 2700, 1.2, -2.5, 16000)));
        EXPECT_NEAR(20 * std::log10(level), 12.5 + dipDb, 1e-6) << fs;
    }
}

struct Setting
{
    const char* name;
    std::int32_t highs, mids, bass;
    std::int32_t block;
};

void PrintTo(const Setting& s, std::ostream* os)
{
    *os << s.name;
}

class FullChain : public ::testing::TestWithParam<Setting>
{};

// Exciter and tone chain together, against the reference, from a fresh setup through a knob change
// and its glide, at the awkward block sizes.
TEST_P(FullChain, MatchesReferenceEvaluation)
{
    const Setting s = GetParam();
    for (double fs : {44100.0, 48000.0, 96000.0}) {
        SCOPED_TRACE(fs);
        SignalEngine e;
        ReferenceEngine r;
        e.setup(fs);
        r.setup(fs);
        expectSameState(e, r);
        setKnobs(e, s.highs, s.mids, s.bass);
        setKnobs(r, s.highs, s.mids, s.bass);
        const Stereo in(noise(6000, 91), noise(6000, 92));
        expectSameBits(runBlocks(e, in, s.block), runBlocks(r, in, s.block));
        setKnobs(e, s.mids, s.bass, s.highs);
        setKnobs(r, s.mids, s.bass, s.highs);
        expectSameBits(runBlocks(e, in, s.block), runBlocks(r, in, s.block));
        expectSameState(e, r);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, FullChain,
    ::testing::Values(Setting {"all40block1", 40, 40, 40, 1}, Setting {"highs20block32", 20, 0, 0, 32},
                      Setting {"mixedBlock33", 40, 10, 25, 33}, Setting {"mixedBlock70", 7, 40, 0, 70},
                      Setting {"offBlock4096", 0, 40, 40, 4096}),
    [](const ::testing::TestParamInfo<Setting>& info) { return info.param.name; });

} // namespace
} // namespace Dovren::test
