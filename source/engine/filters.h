// Filter primitives of the signal engine: a two-channel trapezoidal state-variable filter whose
// coefficients glide between designs, and an RBJ-cookbook biquad in transposed direct form II.
// Zavalishin's TPT SVF ("The Art of VA Filter Design") with Simper's closed-form shelf/bell mixes.
#pragma once

#include <cmath>
#include <cstdint>

namespace Dovren {

// Below 1e-30 a state is inaudible and would soon turn denormal. A NaN state goes to 0 as well:
// it would otherwise latch the filter for good after one bad input sample. Infinities stay; the
// next tick turns them into NaN, which the following flush then clears.
inline void flushState(double& v)
{
    v = std::fabs(v) >= 1e-30 ? v : 0.0;
}

// One coefficient set of the SVF: the solved feedback (a1, a2, a3) and the output mix (m0, m1, m2).
struct SvfCoeffs
{
    double a1;
    double a2;
    double a3;
    double m0;
    double m1;
    double m2;
};

struct SmoothedSvf
{
    SvfCoeffs current {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    SvfCoeffs target {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    SvfCoeffs delta {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    std::int32_t rampCount = 0;
    double ic1eq[2] = {0.0, 0.0};
    double ic2eq[2] = {0.0, 0.0};

    void designLowShelf(std::int32_t rampLength, double sampleRate, double frequency, double q,
                        double gainDb);
    void designHighShelf(std::int32_t rampLength, double sampleRate, double frequency, double q,
                         double gainDb);
    void designBell(std::int32_t rampLength, double sampleRate, double frequency, double q,
                    double gainDb);
    void startRamp(std::int32_t rampLength);

    double tick(int channel, double x)
    {
        const double u = x - ic2eq[channel];
        const double bp = current.a1 * ic1eq[channel] + current.a2 * u;
        const double lp = ic2eq[channel] + current.a2 * ic1eq[channel] + current.a3 * u;
        ic1eq[channel] = 2.0 * bp - ic1eq[channel];
        ic2eq[channel] = 2.0 * lp - ic2eq[channel];
        return current.m0 * x + current.m1 * bp + current.m2 * lp;
    }

    void stepRamp()
    {
        if (rampCount <= 0)
            return;
        --rampCount;
        if (rampCount == 0) {
            // Land on the target itself, so that no rounding error of the increments remains.
            current = target;
            return;
        }
        current.a1 += delta.a1;
        current.a2 += delta.a2;
        current.a3 += delta.a3;
        current.m0 += delta.m0;
        current.m1 += delta.m1;
        current.m2 += delta.m2;
    }

    void flush()
    {
        flushState(ic1eq[0]);
        flushState(ic2eq[0]);
        flushState(ic1eq[1]);
        flushState(ic2eq[1]);
    }

    void setSvfCore(double g, double k);
};

// Normalised to a0 = 1: H(z) = (b0 + b1 z^-1 + b2 z^-2) / (1 + a1 z^-1 + a2 z^-2).
struct BiquadCoeffs
{
    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;

    void designRbjHighShelf(double sampleRate, double frequency, double q, double gainDb);
    void designRbjHighPass(double sampleRate, double frequency, double q);
    double magnitudeAt(double sampleRate, double frequency) const;
};

// A BiquadCoeffs with two channels of transposed-direct-form-II state; a design applied to it
// changes only the coefficients.
struct BiquadSection : BiquadCoeffs
{
    double s1[2] = {0.0, 0.0};
    double s2[2] = {0.0, 0.0};

    double tick(int channel, double x)
    {
        const double y = b0 * x + s1[channel];
        s1[channel] = b1 * x - a1 * y + s2[channel];
        s2[channel] = b2 * x - a2 * y;
        return y;
    }

    void flush()
    {
        flushState(s1[0]);
        flushState(s2[0]);
        flushState(s1[1]);
        flushState(s2[1]);
    }
};

inline double clamp01(double x)
{
    if (x <= 0.0)
        return 0.0;
    if (x >= 1.0)
        return 1.0;
    return x;
}

} // namespace Dovren
