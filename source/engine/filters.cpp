/*
 * Turns frequency, Q and decibel gain into filter coefficients for the tone filters and the
 * biquads. The SVF designs write only the target set and end in startRamp, after which stepRamp
 * moves the running set towards it. The biquad designs overwrite the running coefficients at once,
 * without a glide. No design touches the filter state, so a filter can be redesigned while it
 * runs.
 */
#include "engine/filters.h"

#include <cmath>

namespace Dovren {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

void SmoothedSvf::setSvfCore(double g, double k)
{
    // The feedback loop is solved in closed form here, so tick needs no division. The mix values
    // and startRamp must follow before the new target is complete and takes effect.
    target.a1 = 1.0 / (1.0 + g * (g + k));
    target.a2 = g * target.a1;
    target.a3 = g * target.a2;
}

void SmoothedSvf::designLowShelf(std::int32_t rampLength, double sampleRate, double frequency,
                                 double q, double gainDb)
{
    // A is the square root of the linear gain, so A * A is the full shelf gain: +6 dB gives A =
    // 1.413 and A * A = 1.995. At 0 dB, m1 and m2 vanish and the input passes unchanged.
    const double A = std::pow(10.0, gainDb / 40.0);
    // The frequency must stay below half the sample rate, where the tangent has its pole.
    const double g = std::tan(kPi * frequency / sampleRate) / std::sqrt(A);
    const double k = 1.0 / q;
    setSvfCore(g, k);
    target.m0 = 1.0;
    target.m1 = k * (A - 1.0);
    target.m2 = A * A - 1.0;
    startRamp(rampLength);
}

void SmoothedSvf::designHighShelf(std::int32_t rampLength, double sampleRate, double frequency,
                                  double q, double gainDb)
{
    const double A = std::pow(10.0, gainDb / 40.0);
    const double g = std::tan(kPi * frequency / sampleRate) * std::sqrt(A);
    const double k = 1.0 / q;
    setSvfCore(g, k);
    target.m0 = A * A;
    target.m1 = k * (1.0 - A) * A;
    target.m2 = 1.0 - A * A;
    startRamp(rampLength);
}

void SmoothedSvf::designBell(std::int32_t rampLength, double sampleRate, double frequency,
                             double q, double gainDb)
{
    const double A = std::pow(10.0, gainDb / 40.0);
    const double g = std::tan(kPi * frequency / sampleRate);
    const double k = 1.0 / (q * A);
    setSvfCore(g, k);
    target.m0 = 1.0;
    target.m1 = k * (A * A - 1.0);
    target.m2 = 0.0;
    startRamp(rampLength);
}

void SmoothedSvf::startRamp(std::int32_t rampLength)
{
    // Also keeps a zero length out of the divisions below.
    if (rampLength < 2) {
        rampCount = 0;
        current = target;
        return;
    }
    // A ramp that restarts mid-way glides on from the coefficients reached so far.
    const double n = rampLength;
    // With length 4, a1 going from 1.0 to 0.6 steps through 0.9, 0.8 and 0.7, and the fourth
    // stepRamp copies the target.
    rampCount = rampLength;
    delta.a1 = (target.a1 - current.a1) / n;
    delta.a2 = (target.a2 - current.a2) / n;
    delta.a3 = (target.a3 - current.a3) / n;
    delta.m0 = (target.m0 - current.m0) / n;
    delta.m1 = (target.m1 - current.m1) / n;
    delta.m2 = (target.m2 - current.m2) / n;
}

void BiquadCoeffs::designRbjHighShelf(double sampleRate, double frequency, double q,
                                      double gainDb)
{
    const double A = std::pow(10.0, gainDb / 40.0);
    const double w = 2.0 * kPi * frequency / sampleRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double cw = std::cos(w);
    const double beta = 2.0 * std::sqrt(A) * alpha;
    const double a0 = (A + 1.0) - (A - 1.0) * cw + beta;
    b0 = A * ((A + 1.0) + (A - 1.0) * cw + beta) / a0;
    b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cw) / a0;
    b2 = A * ((A + 1.0) + (A - 1.0) * cw - beta) / a0;
    a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cw) / a0;
    a2 = ((A + 1.0) - (A - 1.0) * cw - beta) / a0;
}

void BiquadCoeffs::designRbjHighPass(double sampleRate, double frequency, double q)
{
    const double w = 2.0 * kPi * frequency / sampleRate;
    const double alpha = std::sin(w) / (2.0 * q);
    const double cw = std::cos(w);
    const double a0 = 1.0 + alpha;
    b0 = (1.0 + cw) / 2.0 / a0;
    // b0 + b1 + b2 is zero, so a constant input is blocked completely.
    b1 = -(1.0 + cw) / a0;
    b2 = b0;
    a1 = -2.0 * cw / a0;
    a2 = (1.0 - alpha) / a0;
}

double BiquadCoeffs::magnitudeAt(double sampleRate, double frequency) const
{
    const double w = 2.0 * kPi * frequency / sampleRate;
    const double c1 = std::cos(w);
    const double c2 = std::cos(2.0 * w);
    const double s1 = std::sin(w);
    const double s2 = std::sin(2.0 * w);
    // Evaluates H(z) on the unit circle; both imaginary parts drop their minus sign, which
    // squaring makes irrelevant. The result is linear gain, not decibels.
    const double numRe = b0 + b1 * c1 + b2 * c2;
    const double numIm = b1 * s1 + b2 * s2;
    const double denRe = 1.0 + a1 * c1 + a2 * c2;
    const double denIm = a1 * s1 + a2 * s2;
    return std::sqrt((numRe * numRe + numIm * numIm) / (denRe * denRe + denIm * denIm));
}

} // namespace Dovren
