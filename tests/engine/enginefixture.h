// Helpers shared by the engine tests: test signals, block-wise driving, and bit-for-bit comparison
// of an engine with another engine or with the plain reference evaluation.
#pragma once

#include "engine/signalengine.h"
#include "referenceengine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace Dovren::test {

// Comparing bits tells 0.0 from -0.0 and lets a NaN equal an identical NaN; == would do the
// opposite in both cases.
inline std::uint64_t bitsOf(double v)
{
    std::uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Overload for samples, so a float is compared in its own 32 bits and not after widening to
// double.
inline std::uint32_t bitsOf(float v)
{
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// Uniform noise in [-amplitude, amplitude), reproducible from its seed.
inline std::vector<float> noise(std::size_t n, std::uint32_t seed, float amplitude = 0.5f)
{
    // A new generator per call makes the result depend on the arguments alone. The distribution's
    // algorithm is left to the standard library, so values may differ between platforms; tests
    // should compare two runs, not stored samples.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-amplitude, amplitude);
    std::vector<float> v(n);
    for (float& x : v)
        x = dist(rng);
    return v;
}

// Starts at phase zero. The phase is computed from i each time instead of being accumulated, so
// rounding does not build up over long signals.
inline std::vector<float> sine(std::size_t n, double frequency, double sampleRate,
                               double amplitude = 0.5)
{
    std::vector<float> v(n);
    const double w = 2.0 * std::acos(-1.0) * frequency / sampleRate;
    for (std::size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(amplitude * std::sin(w * static_cast<double>(i)));
    return v;
}

// Both channels must have the same length: size() reports the left one, and the helpers index both
// by it.
struct Stereo
{
    std::vector<float> left;
    std::vector<float> right;

    // Starts as n samples of silence per channel, ready to be written as an output buffer.
    explicit Stereo(std::size_t n = 0) : left(n), right(n) {}
    Stereo(std::vector<float> l, std::vector<float> r) : left(std::move(l)), right(std::move(r)) {}
    std::size_t size() const { return left.size(); }
};

// Runs the whole input through the engine in host blocks of the given size.
template <typename Engine>
Stereo runBlocks(Engine& engine, const Stereo& in, std::int32_t blockSize)
{
    // The engine is taken by reference and keeps its state, so successive calls continue one
    // session.
    Stereo out(in.size());
    const auto total = static_cast<std::int32_t>(in.size());
    // blockSize must be positive, or pos would never advance.
    for (std::int32_t pos = 0; pos < total; pos += blockSize) {
        // The last block takes what is left: 9000 samples in blocks of 4096 run as 4096, 4096 and
        // 808.
        const std::int32_t n = blockSize < total - pos ? blockSize : total - pos;
        engine.process(in.left.data() + pos, in.right.data() + pos, out.left.data() + pos,
                       out.right.data() + pos, n);
    }
    return out;
}

inline void expectSameBits(const Stereo& a, const Stereo& b)
{
    // On unequal lengths this returns from the helper, before the loop could index past the
    // shorter signal; the calling test carries on.
    ASSERT_EQ(a.size(), b.size());
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (bitsOf(a.left[i]) != bitsOf(b.left[i]) || bitsOf(a.right[i]) != bitsOf(b.right[i])) {
            // Only the first five differences are printed, but all are counted for the final
            // check, so a long divergence does not flood the log.
            if (mismatches++ < 5)
                ADD_FAILURE() << "sample " << i << ": " << a.left[i] << ", " << a.right[i]
                              << " vs " << b.left[i] << ", " << b.right[i];
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

// Adds the readable values, since the comparison itself prints only integers. The macro ends in an
// open stream, so callers can append their own text, and it may evaluate its arguments more than
// once, so they must have no side effects.
#define ORVIK_EXPECT_BITS(a, b) EXPECT_EQ(::Dovren::test::bitsOf(a), ::Dovren::test::bitsOf(b)) \
    << #a " = " << (a) << ", " #b " = " << (b)

inline void expectSameState(const SmoothedSvf& f, const ReferenceEngine::Svf& r, const char* name)
{
    SCOPED_TRACE(name);
    // Paired by position with refSets: current, target, delta.
    const SvfCoeffs* sets[3] = {&f.current, &f.target, &f.delta};
    const double* refSets[3] = {r.cur, r.tgt, r.dlt};
    for (int s = 0; s < 3; ++s) {
        // The reference keeps each set as a plain array in this order, and snapshot() writes the
        // same order; change both together.
        const double v[6] = {sets[s]->a1, sets[s]->a2, sets[s]->a3,
                             sets[s]->m0, sets[s]->m1, sets[s]->m2};
        for (int i = 0; i < 6; ++i)
            ORVIK_EXPECT_BITS(v[i], refSets[s][i]) << " set " << s << " coefficient " << i;
    }
    // The ramp counter and the per-channel memory are checked too, since a difference there may
    // show in the output only later.
    EXPECT_EQ(f.rampCount, r.ramp);
    for (int c = 0; c < 2; ++c) {
        ORVIK_EXPECT_BITS(f.ic1eq[c], r.ic1[c]);
        ORVIK_EXPECT_BITS(f.ic2eq[c], r.ic2[c]);
    }
}

// One coefficient set serves both channels; only s1 and s2 exist per channel.
inline void expectSameState(const BiquadSection& s, const ReferenceEngine::Biquad& r)
{
    ORVIK_EXPECT_BITS(s.b0, r.b0);
    ORVIK_EXPECT_BITS(s.b1, r.b1);
    ORVIK_EXPECT_BITS(s.b2, r.b2);
    ORVIK_EXPECT_BITS(s.a1, r.a1);
    ORVIK_EXPECT_BITS(s.a2, r.a2);
    for (int c = 0; c < 2; ++c) {
        ORVIK_EXPECT_BITS(s.s1[c], r.s1[c]);
        ORVIK_EXPECT_BITS(s.s2[c], r.s2[c]);
    }
}

// Every field of the engine against the reference, bit for bit.
inline void expectSameState(const SignalEngine& e, const ReferenceEngine& r)
{
    ORVIK_EXPECT_BITS(e.sampleRate, r.fs);
    for (int b = 0; b < 3; ++b) {
        EXPECT_EQ(e.knobSteps[b], r.steps[b]);
        ORVIK_EXPECT_BITS(e.targetGainDb[b], r.target[b]);
        ORVIK_EXPECT_BITS(e.gainDb[b], r.gain[b]);
        EXPECT_EQ(e.bandActive[b], r.active[b]);
    }
    EXPECT_EQ(e.snapGains, r.snap);
    // The reference holds its six filters in one array, so each named member is matched to its
    // index; the string labels any failure.
    expectSameState(e.bassShelf, r.svf[ReferenceEngine::kBassShelf], "bassShelf");
    expectSameState(e.bassDip, r.svf[ReferenceEngine::kBassDip], "bassDip");
    expectSameState(e.midBell, r.svf[ReferenceEngine::kMidBell], "midBell");
    expectSameState(e.midDip, r.svf[ReferenceEngine::kMidDip], "midDip");
    expectSameState(e.trebleShelf, r.svf[ReferenceEngine::kTrebleShelf], "trebleShelf");
    expectSameState(e.trebleDip, r.svf[ReferenceEngine::kTrebleDip], "trebleDip");
    ORVIK_EXPECT_BITS(e.trebleCorner, r.corner);
    const HarmonicExciter& x = e.exciter;
    for (int k = 0; k < 2; ++k) {
        expectSameState(x.hpfIn[k], r.hpIn[k]);
        expectSameState(x.hpfOut[k], r.hpOut[k]);
    }
    // Differences are summed over 2 channels, 64 slots and 3 rings, so a diverged ring gives one
    // failure instead of up to 384.
    std::size_t ringMismatches = 0;
    for (int c = 0; c < 2; ++c) {
        for (int j = 0; j < 64; ++j) {
            ringMismatches += bitsOf(x.inRing[c][j]) != bitsOf(r.inRing[c][j]);
            ringMismatches += bitsOf(x.evenRing[c][j]) != bitsOf(r.evenRing[c][j]);
            ringMismatches += bitsOf(x.oddRing[c][j]) != bitsOf(r.oddRing[c][j]);
        }
    }
    EXPECT_EQ(ringMismatches, 0u);
    EXPECT_EQ(x.ringIndex, r.ringIndex);
    ORVIK_EXPECT_BITS(x.drive, r.drive);
    ORVIK_EXPECT_BITS(x.mix, r.mix);
    for (int k = 0; k < 32; ++k) {
        ORVIK_EXPECT_BITS(e.firEven[k], r.fe[k]);
        ORVIK_EXPECT_BITS(e.firOdd[k], r.fo[k]);
    }
}

// Bit-for-bit copy check between two engines, through a reference-shaped snapshot.
inline ReferenceEngine snapshot(const SignalEngine& e)
{
    // State is copied member by member because the two types arrange it differently. A field added
    // to the engine needs a line here and in expectSameState, or a difference in it goes
    // unnoticed.
    ReferenceEngine r;
    r.fs = e.sampleRate;
    for (int b = 0; b < 3; ++b) {
        r.steps[b] = e.knobSteps[b];
        r.target[b] = e.targetGainDb[b];
        r.gain[b] = e.gainDb[b];
        r.active[b] = e.bandActive[b];
    }
    r.snap = e.snapGains;
    // This order must agree with the indices kBassShelf to kTrebleDip: here i picks the slot,
    // while expectSameState picks it by name.
    const SmoothedSvf* f[6] = {&e.bassShelf, &e.bassDip,    &e.midBell,
                               &e.midDip,    &e.trebleShelf, &e.trebleDip};
    for (int i = 0; i < 6; ++i) {
        const SvfCoeffs* sets[3] = {&f[i]->current, &f[i]->target, &f[i]->delta};
        double* dst[3] = {r.svf[i].cur, r.svf[i].tgt, r.svf[i].dlt};
        for (int s = 0; s < 3; ++s) {
            const double v[6] = {sets[s]->a1, sets[s]->a2, sets[s]->a3,
                                 sets[s]->m0, sets[s]->m1, sets[s]->m2};
            // Sized by v, all six doubles; dst[s] is a pointer, and its sizeof would cover just
            // the pointer.
            std::memcpy(dst[s], v, sizeof v);
        }
        r.svf[i].ramp = f[i]->rampCount;
        for (int c = 0; c < 2; ++c) {
            r.svf[i].ic1[c] = f[i]->ic1eq[c];
            r.svf[i].ic2[c] = f[i]->ic2eq[c];
        }
    }
    r.corner = e.trebleCorner;
    const BiquadSection* s[4] = {&e.exciter.hpfIn[0], &e.exciter.hpfIn[1], &e.exciter.hpfOut[0],
                                 &e.exciter.hpfOut[1]};
    // Same order as s above: the input pair, then the output pair. The braces below fill each
    // Biquad by position, so its member order matters as well.
    ReferenceEngine::Biquad* d[4] = {&r.hpIn[0], &r.hpIn[1], &r.hpOut[0], &r.hpOut[1]};
    for (int i = 0; i < 4; ++i) {
        *d[i] = {s[i]->b0, s[i]->b1, s[i]->b2, s[i]->a1, s[i]->a2,
                 {s[i]->s1[0], s[i]->s1[1]}, {s[i]->s2[0], s[i]->s2[1]}};
    }
    // Raw copies, here and for the FIR taps below: the arrays on both sides must share element
    // type and length.
    std::memcpy(r.inRing, e.exciter.inRing, sizeof r.inRing);
    std::memcpy(r.evenRing, e.exciter.evenRing, sizeof r.evenRing);
    std::memcpy(r.oddRing, e.exciter.oddRing, sizeof r.oddRing);
    r.ringIndex = e.exciter.ringIndex;
    r.drive = e.exciter.drive;
    r.mix = e.exciter.mix;
    std::memcpy(r.fe, e.firEven, sizeof r.fe);
    std::memcpy(r.fo, e.firOdd, sizeof r.fo);
    return r;
}

// The snapshot selects the overload that takes a ReferenceEngine, so this does not call itself.
// Only what snapshot() copies gets compared.
inline void expectSameState(const SignalEngine& a, const SignalEngine& b)
{
    expectSameState(a, snapshot(b));
}

// Fixes the index order for callers: highs 0, mids 1, bass 2.
inline void setKnobs(SignalEngine& e, std::int32_t highs, std::int32_t mids, std::int32_t bass)
{
    const std::int32_t steps[3] = {highs, mids, bass};
    e.setKnobs(steps);
}

// Same arguments and order as the engine's overload, so a test can drive both with matching calls.
inline void setKnobs(ReferenceEngine& e, std::int32_t highs, std::int32_t mids, std::int32_t bass)
{
    const std::int32_t steps[3] = {highs, mids, bass};
    e.setKnobs(steps);
}

} // namespace Dovren::test
