#include "engine/signalengine.h"

#include "engine/blockkernels.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace Dovren {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Full-scale boost of each band in dB: highs, mids, bass.
constexpr double kFullScaleDb[3] = {16.25, 10.0, 15.0};

// Second-order sections of a fourth-order Butterworth: 2q = 1 / sin(pi/8) and 1 / sin(3pi/8).
constexpr double kButterworthTwoQ[2] = {1.082392200292394, 2.613125929752753};

constexpr double kExciterInHz = 6000.0;
constexpr double kExciterOutHz = 4500.0;

// Modified Bessel function of the first kind, order 0, by its power series (Kaiser window).
double besselI0(double x)
{
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k <= 63; ++k) {
        term = term * (x * x / 4.0) / static_cast<double>(k * k);
        sum = sum + term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

} // namespace

SignalEngine::SignalEngine() = default;

// At rates below 12 kHz the fixed design frequencies (the exciter's 6 kHz corner first) would reach
// or pass Nyquist, where the designs turn unstable; there they are held below 0.45 fs. From 12 kHz
// up every frequency is used as designed.
double SignalEngine::designFrequency(double frequency) const
{
    if (sampleRate < 12000.0)
        return std::min(frequency, 0.45 * sampleRate);
    return frequency;
}

void SignalEngine::setKnobs(const std::int32_t steps[3])
{
    for (int i = 0; i < 3; ++i) {
        knobSteps[i] = std::clamp(steps[i], std::int32_t {0}, kMaxSteps);
        targetGainDb[i] = kFullScaleDb[i] * clamp01(knobSteps[i] / 40.0);
    }
}

void SignalEngine::updateBand(std::int32_t band, std::int32_t rampLength)
{
    const double G = gainDb[band];
    const double fs = sampleRate;
    switch (band) {
    case 0: {
        trebleShelf.designHighShelf(rampLength, fs, designFrequency(trebleCorner), 0.5, G);
        trebleDip.designBell(rampLength, fs, designFrequency(2700.0), 1.2, -2.5 * G / 16.25);
        // The exciter follows the gain with a gentler-than-linear law, at once and without a ramp.
        const double r = G / 16.25;
        const double d = std::pow(std::max(r, 0.0), 0.8333333333333334);
        exciter.drive = 1.0 + 5.0 * d;
        exciter.mix = 0.375 * d;
        break;
    }
    case 1:
        midBell.designBell(rampLength, fs, designFrequency(1000.0), 0.9, G);
        midDip.designBell(rampLength, fs, designFrequency(3200.0), 1.6, -3.75 * G / 10.0);
        break;
    case 2:
        bassShelf.designLowShelf(rampLength, fs, designFrequency(60.0), 0.8, G);
        bassDip.designBell(rampLength, fs, designFrequency(190.0), 0.9, -5.6 * G / 15.0);
        break;
    default:
        break;
    }
}

void SignalEngine::smoothGains(std::int32_t blockLength)
{
    const bool snap = snapGains;
    snapGains = false;
    const std::int32_t rampLength = snap ? 0 : blockLength;
    // One-pole glide with a 20 ms time constant, taken over the coming sub-block's samples. Only
    // worked out when a band moves, so that a steady setting costs no exponential.
    double c = 0.0;
    bool haveC = false;

    for (int b = 0; b < 3; ++b) {
        const double s = gainDb[b];
        const double t = targetGainDb[b];
        if (s == t && bandActive[b] == (s != 0.0))
            continue;
        if (!haveC) {
            c = snap ? 1.0 : 1.0 - std::exp(-blockLength / (20.0 * sampleRate * 0.001));
            haveC = true;
        }
        const double e = (t - s) * c + s;
        // The glide never reaches its target on its own; the snap makes the band settle.
        const double gain = std::fabs(t - e) < 1e-4 ? t : e;
        gainDb[b] = gain;
        if (b == 0 && gain != 0.0 && !bandActive[0])
            exciter.reset();
        bandActive[b] = gain != 0.0;
        updateBand(b, rampLength);
    }
}

void SignalEngine::setup(double newSampleRate)
{
    // A NaN fails the comparison and takes the default too; so does an infinite rate, for which
    // no design is defined.
    sampleRate = newSampleRate > 1000.0 && std::isfinite(newSampleRate) ? newSampleRate : 48000.0;

    // 63-tap half-band lowpass, Kaiser window with beta 8, normalised to unity gain at DC.
    double h[63];
    const double i0Beta = besselI0(8.0);
    double sum = 0.0;
    for (int n = 0; n < 63; ++n) {
        const int j = n - 31;
        double ideal;
        if (j == 0)
            ideal = 0.5;
        else if (j % 2 == 0)
            ideal = 0.0;
        else
            ideal = std::sin(kPi * j / 2.0) / (kPi * j);
        const double r = j / 31.0;
        const double w = besselI0(8.0 * std::sqrt(std::max(0.0, 1.0 - r * r))) / i0Beta;
        h[n] = ideal * w;
    }
    for (int n = 0; n < 63; ++n)
        sum += h[n];
    for (int n = 0; n < 63; ++n)
        h[n] /= sum;
    for (int k = 0; k < 32; ++k)
        firEven[k] = h[2 * k];
    for (int k = 0; k < 31; ++k)
        firOdd[k] = h[2 * k + 1];
    firOdd[31] = 0.0;

    for (int k = 0; k < 2; ++k) {
        exciter.hpfIn[k].designRbjHighPass(sampleRate, designFrequency(kExciterInHz),
                                           kButterworthTwoQ[k] / 2.0);
        exciter.hpfOut[k].designRbjHighPass(sampleRate, designFrequency(kExciterOutHz),
                                            kButterworthTwoQ[k] / 2.0);
    }

    // The treble corner is placed so that the full-scale shelf stands 12.5 dB up at the probe,
    // whatever the rate; a higher corner lowers that figure, so bisection converges on it.
    const double probe = std::min(0.45 * sampleRate, 16000.0);
    double lo = 1000.0;
    double hi = 0.49 * sampleRate;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2.0;
        BiquadCoeffs shelf;
        shelf.designRbjHighShelf(sampleRate, mid, 0.5, 16.25);
        if (20.0 * std::log10(shelf.magnitudeAt(sampleRate, probe)) > 12.5)
            lo = mid;
        else
            hi = mid;
    }
    trebleCorner = designFrequency((lo + hi) / 2.0);

    updateBand(0, 0);
    updateBand(1, 0);
    updateBand(2, 0);
    reset();
}

void SignalEngine::reset()
{
    for (SmoothedSvf* f : {&bassShelf, &bassDip, &midBell, &midDip, &trebleShelf, &trebleDip}) {
        f->ic1eq[0] = f->ic1eq[1] = 0.0;
        f->ic2eq[0] = f->ic2eq[1] = 0.0;
    }
    exciter.reset();
    snapGains = true;
}

double SignalEngine::exciteSample(double x, int channel)
{
    HarmonicExciter& ex = exciter;
    const int i = ex.ringIndex;
    const double u = ex.hpfIn[1].tick(channel, ex.hpfIn[0].tick(channel, x));
    double* in = ex.inRing[channel];
    in[i] = u;
    in[i + 32] = u;

    double e = 0.0;
    double o = 0.0;
    for (int k = 0; k < 32; ++k)
        e += in[i + k] * firEven[k];
    for (int k = 0; k < 32; ++k)
        o += in[i + k] * firOdd[k];

    // Even term x2^2 / (1 + x2^2) plus a small odd tanh bend; dividing by the drive keeps the
    // level of the added harmonics roughly independent of it.
    const double drive = ex.drive;
    const auto shape = [drive](double v) {
        const double x2 = 2.0 * drive * v;
        return (x2 * x2 / (1.0 + x2 * x2) + 0.35 * (std::tanh(x2) - x2)) / drive;
    };
    const double se = shape(e);
    const double so = shape(o);
    double* even = ex.evenRing[channel];
    double* odd = ex.oddRing[channel];
    even[i] = se;
    even[i + 32] = se;
    odd[i] = so;
    odd[i + 32] = so;

    // The odd-phase output of the half-band filter at twice the rate: odd samples meet the even
    // taps and even samples the odd taps.
    double w = 0.0;
    for (int k = 0; k < 32; ++k)
        w += odd[i + k] * firEven[k] + even[i + k] * firOdd[k];

    const double z = ex.hpfOut[1].tick(channel, ex.hpfOut[0].tick(channel, w));
    return ex.mix * z;
}

// Per sub-block: smooth the gains, then the tone chain and, while band 0 is active, the exciter,
// then the denormal flush. The kernels evaluate the sub-block stage by stage rather than sample by
// sample, with every sample's arithmetic in the order of the per-sample operations (tick, stepRamp,
// exciteSample and the ring step), so the output is bit for bit theirs. The exciter's rings are
// carried in time order across the sub-blocks of the block and written back when it stops.
void SignalEngine::process(const float* inL, const float* inR, float* outL, float* outR,
                           std::int32_t numSamples)
{
    SmoothedSvf* const chain[6] = {&bassShelf, &bassDip, &midBell, &midDip, &trebleShelf, &trebleDip};
    kernels::ExciterLine line;
    for (std::int32_t offset = 0; offset < numSamples; offset += kSubBlock) {
        const std::int32_t len = std::min(kSubBlock, numSamples - offset);
        smoothGains(len);
        const bool excite = bandActive[0];
        if (excite)
            line.prepare(exciter);
        else if (line.isOpen())
            line.close(exciter);

        // The whole sub-block's input is read before any of its output is written, which keeps
        // in-place and shared buffers correct.
        alignas(16) Pair dry[kSubBlock];
        alignas(16) Pair wet[kSubBlock];
        std::int32_t n = 0;
        for (; n + 1 < len; n += 2)
            loadStereo(inL + offset + n, inR + offset + n, dry[n], dry[n + 1]);
        if (n < len)
            dry[n] = Pair::of(inL[offset + n], inR[offset + n]);

        HarmonicExciter* const ex = excite ? &exciter : nullptr;
        if (kernels::useAvx)
            kernels::subBlockAvx(chain, ex, &line, firEven, firOdd, dry, wet, len);
        else
            kernels::subBlockBaseline(chain, ex, &line, firEven, firOdd, dry, wet, len);
        for (n = 0; n + 1 < len; n += 2)
            storeStereo(wet[n], wet[n + 1], outL + offset + n, outR + offset + n);
        if (n < len) {
            outL[offset + n] = static_cast<float>(wet[n].left());
            outR[offset + n] = static_cast<float>(wet[n].right());
        }

        for (SmoothedSvf* f : chain)
            f->flush();
        exciter.flush();
    }
    if (line.isOpen())
        line.close(exciter);
}

} // namespace Dovren
