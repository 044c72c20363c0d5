// Sub-block kernels of the block process: the tone chain and the exciter over 1..32 samples of both
// channels at once. Each has a baseline (SSE2) and an AVX form; both give results bit-identical to
// the per-sample operations (SmoothedSvf::tick and stepRamp, SignalEngine::exciteSample and the
// ring step), because every lane performs exactly the scalar operations, in the same order.
// Internal to the engine.
#pragma once

#include "engine/exciter.h"
#include "engine/filters.h"
#include "engine/pair.h"

#include <cstdint>

namespace Dovren::kernels {

constexpr int kTaps = 32;
constexpr int kOlder = 31; // ring entries from earlier sub-blocks that the first sample still reads
constexpr int kSpan = kOlder + 32 + 1; // one spare entry: a whole number of four-double registers

// One exciter ring unrolled into time order, both channels interleaved: kOlder entries from
// before the sub-block, then one per sample of it, so that now()[2 (n - k) + c] is channel c's
// value of k samples before sample n. Entries after the sub-block are kept at zero.
struct History
{
    alignas(32) double v[2 * kSpan];

    double* now() { return v + 2 * kOlder; }
    const double* now() const { return v + 2 * kOlder; }
    Pair* nowPairs() { return reinterpret_cast<Pair*>(now()); }

    void padAfter(std::int32_t length);
    // False if the line holds an infinity or a NaN.
    bool finite() const;
};

// The exciter's three rings as Histories, for the sub-blocks of one block: filled from the rings
// when the exciter starts running, carried on from sub-block to sub-block, and written back into
// the rings when it stops and at the end of the block. The rings then hold exactly what writing
// every entry into slots j and j + 32, sample by sample, leaves there.
class ExciterLine
{
public:
    History in, even, odd;

    // Before a sub-block in which the exciter runs.
    void prepare(const HarmonicExciter& ex);
    // After it: the ring index steps back once per sample.
    void finish(HarmonicExciter& ex, std::int32_t length);
    void close(HarmonicExciter& ex);
    bool isOpen() const { return open_; }

private:
    bool open_ = false;
    std::int32_t latest_ = 0; // length of the latest sub-block, 0 before the first
};

// One sub-block of 1..32 samples: the six tone filters (chain order) on dry into wet, then, when
// exciter is not null, the exciter's share of the same dry input added to wet; line is the
// exciter's prepared line, and finished on return.
void subBlockBaseline(SmoothedSvf* const chain[6], HarmonicExciter* exciter, ExciterLine* line,
                      const double firEven[32], const double firOdd[32], const Pair* dry, Pair* wet,
                      std::int32_t length);
void subBlockAvx(SmoothedSvf* const chain[6], HarmonicExciter* exciter, ExciterLine* line,
                 const double firEven[32], const double firOdd[32], const Pair* dry, Pair* wet,
                 std::int32_t length);
bool avxAvailable();

// Which form the engine runs: AVX where the processor has it. Tests switch it to check that both
// forms agree with the per-sample operations.
extern bool useAvx;

} // namespace Dovren::kernels
