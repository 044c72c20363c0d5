// A deliberately plain, sample-by-sample evaluation of the signal engine, written from the filter
// equations and the documented order of operations, with its own state. Tests compare the engine's
// output and state with it bit for bit; it is never used by the product.
#pragma once

#include <cstdint>

namespace Dovren::test {

struct ReferenceEngine
{
    // Tone filters in chain order: bass shelf, bass dip, mid bell, mid dip, treble shelf, treble dip.
    enum { kBassShelf, kBassDip, kMidBell, kMidDip, kTrebleShelf, kTrebleDip, kFilters };
    // Coefficient order inside each set: a1, a2, a3, m0, m1, m2.
    struct Svf
    {
        double cur[6] = {1, 0, 0, 1, 0, 0};
        double tgt[6] = {1, 0, 0, 1, 0, 0};
        double dlt[6] = {0, 0, 0, 0, 0, 0};
        std::int32_t ramp = 0;
        double ic1[2] = {0, 0};
        double ic2[2] = {0, 0};
    };
    struct Biquad
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double s1[2] = {0, 0};
        double s2[2] = {0, 0};
    };

    double fs = 48000.0;
    std::int32_t steps[3] = {0, 0, 0};
    double target[3] = {0, 0, 0};
    double gain[3] = {0, 0, 0};
    bool active[3] = {false, false, false};
    bool snap = true;
    Svf svf[kFilters];
    double corner = 13000.0;
    Biquad hpIn[2];
    Biquad hpOut[2];
    double inRing[2][64] = {};
    double evenRing[2][64] = {};
    double oddRing[2][64] = {};
    std::int32_t ringIndex = 0;
    double drive = 1.0;
    double mix = 0.0;
    double fe[32] = {};
    double fo[32] = {};

    void setup(double sampleRate);
    void reset();
    void setKnobs(const std::int32_t knob[3]);
    void smooth(std::int32_t n);
    void process(const float* inL, const float* inR, float* outL, float* outR, std::int32_t count);
    double excite(double x, int c);

private:
    void design(int band, std::int32_t rampLength);
    void resetExciter();
};

} // namespace Dovren::test
