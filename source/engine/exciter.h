// Harmonic exciter of the treble band: 6 kHz high-pass, 2x polyphase half-band oversampling around
// a soft waveshaper, 4.5 kHz high-pass. Its per-sample path is SignalEngine::exciteSample, since it
// reads the engine's FIR tables; the block process runs the same arithmetic a sub-block at a time
// (engine/blockkernels.h).
#pragma once

#include "engine/filters.h"

#include <cstdint>

namespace Dovren {

struct HarmonicExciter
{
    BiquadSection hpfIn[2];
    BiquadSection hpfOut[2];
    // Each entry is written at slot j and j + 32, so the 32 newest values always sit contiguously
    // from slot ringIndex on (newest first) and the FIR sums need no wrap-around test.
    double inRing[2][64] = {};
    double evenRing[2][64] = {};
    double oddRing[2][64] = {};
    std::int32_t ringIndex = 0;
    double drive = 1.0;
    double mix = 0.0;

    void reset();
    void flush();
};

} // namespace Dovren
