// The effect's signal engine: three stepped tone bands (high shelf, presence bell, low shelf, each
// with a compensating dip) and the treble band's harmonic exciter, with per-sub-block gain
// smoothing and per-sample coefficient ramps. Double precision inside, float at the edges.
#pragma once

#include "engine/exciter.h"
#include "engine/filters.h"

#include <cstdint>

namespace Dovren {

struct SignalEngine
{
    static constexpr std::int32_t kSubBlock = 32;
    static constexpr std::int32_t kMaxSteps = 40;

    double sampleRate = 48000.0;
    std::int32_t knobSteps[3] = {0, 0, 0};
    double targetGainDb[3] = {0.0, 0.0, 0.0};
    double gainDb[3] = {0.0, 0.0, 0.0};
    bool bandActive[3] = {false, false, false};
    bool snapGains = true;
    SmoothedSvf bassShelf;
    SmoothedSvf bassDip;
    SmoothedSvf midBell;
    SmoothedSvf midDip;
    SmoothedSvf trebleShelf;
    SmoothedSvf trebleDip;
    double trebleCorner = 13000.0;
    HarmonicExciter exciter;
    double firEven[32] = {};
    double firOdd[32] = {};

    SignalEngine();

    void setup(double sampleRate);
    void reset();
    void setKnobs(const std::int32_t steps[3]);
    void updateBand(std::int32_t band, std::int32_t rampLength);
    void smoothGains(std::int32_t blockLength);
    void process(const float* inL, const float* inR, float* outL, float* outR,
                 std::int32_t numSamples);
    double exciteSample(double x, int channel);

private:
    double designFrequency(double frequency) const;
};

} // namespace Dovren
