// Baseline (SSE2) forms of the sub-block kernels, and the exciter line they share with the AVX
// forms. A register holds the two channels of one sample; every lane does exactly what the scalar
// per-sample code does.
#include "engine/blockkernels.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace Dovren::kernels {

bool useAvx = avxAvailable();

void History::padAfter(std::int32_t length)
{
    for (int i = 2 * (kOlder + length); i < 2 * kSpan; ++i)
        v[i] = 0.0;
}

bool History::finite() const
{
    // An all-ones exponent (infinity or NaN) carries into the sign bit when one exponent unit is
    // added to it; any other exponent does not.
    constexpr std::uint64_t kExponent = 0x7ff0000000000000u;
    constexpr std::uint64_t kUnit = 0x0010000000000000u;
    std::uint64_t carry = 0;
    for (int i = 0; i < 2 * kSpan; ++i) {
        std::uint64_t bits;
        std::memcpy(&bits, &v[i], sizeof bits);
        carry |= (bits & kExponent) + kUnit;
    }
    return (carry >> 63) == 0;
}

namespace {

// Slot ringIndex + k of a ring holds the value written k samples before the next one.
void loadOlder(History& h, const double (&ring)[2][64], int index)
{
    for (int k = 1; k <= kOlder; ++k) {
        h.v[2 * (kOlder - k)] = ring[0][index + k];
        h.v[2 * (kOlder - k) + 1] = ring[1][index + k];
    }
}

// The newest 32 entries into all 64 slots; ringIndex has already stepped past the newest.
void storeRing(const History& h, double (&ring)[2][64], int index, std::int32_t latest)
{
    const double* newest = h.now() + 2 * (latest - 1);
    for (int m = 0; m < 32; ++m) {
        const int slot = (index + 1 + m) & 31;
        ring[0][slot] = ring[0][slot + 32] = newest[-2 * m];
        ring[1][slot] = ring[1][slot + 32] = newest[-2 * m + 1];
    }
}

void shift(History& h, std::int32_t latest)
{
    std::memmove(h.v, h.v + 2 * latest, sizeof(double) * 2 * kOlder);
}

} // namespace

void ExciterLine::prepare(const HarmonicExciter& ex)
{
    if (!open_) {
        loadOlder(in, ex.inRing, ex.ringIndex);
        loadOlder(even, ex.evenRing, ex.ringIndex);
        loadOlder(odd, ex.oddRing, ex.ringIndex);
        open_ = true;
        latest_ = 0;
    } else if (latest_ > 0) {
        shift(in, latest_);
        shift(even, latest_);
        shift(odd, latest_);
    }
}

void ExciterLine::finish(HarmonicExciter& ex, std::int32_t length)
{
    ex.ringIndex = (ex.ringIndex - length) & 31;
    latest_ = length;
}

void ExciterLine::close(HarmonicExciter& ex)
{
    if (open_ && latest_ > 0) {
        storeRing(in, ex.inRing, ex.ringIndex, latest_);
        storeRing(even, ex.evenRing, ex.ringIndex, latest_);
        storeRing(odd, ex.oddRing, ex.ringIndex, latest_);
    }
    open_ = false;
    latest_ = 0;
}

namespace {

constexpr int kGroup = 8; // samples whose sums are accumulated side by side

// The two channels of one BiquadSection, ticked together.
struct SectionPair
{
    Pair b0, b1, b2, a1, a2, s1, s2;

    explicit SectionPair(const BiquadSection& s)
        : b0(Pair::splat(s.b0)), b1(Pair::splat(s.b1)), b2(Pair::splat(s.b2)),
          a1(Pair::splat(s.a1)), a2(Pair::splat(s.a2)), s1(Pair::of(s.s1[0], s.s1[1])),
          s2(Pair::of(s.s2[0], s.s2[1]))
    {}

    void storeState(BiquadSection& s) const
    {
        s.s1[0] = s1.left();
        s.s1[1] = s1.right();
        s.s2[0] = s2.left();
        s.s2[1] = s2.right();
    }

    Pair tick(Pair x)
    {
        const Pair y = b0 * x + s1;
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        return y;
    }
};

// out[n] = 0 + sum over k = 0..31, ascending, of term(k, n): the order of the per-sample sums,
// kept for every sample while kGroup samples' sums advance together.
template <typename Term>
void firSums(Pair* out, int length, Term term)
{
    for (int n0 = 0; n0 < length; n0 += kGroup) {
        Pair acc[kGroup];
        for (Pair& a : acc)
            a = Pair::splat(0.0);
        for (int k = 0; k < kTaps; ++k) {
            for (int g = 0; g < kGroup; ++g)
                acc[g] = acc[g] + term(k, n0 + g);
        }
        for (int g = 0; g < kGroup; ++g)
            out[n0 + g] = acc[g];
    }
}

// One tone filter, both channels at once, with its coefficient set held as lane pairs so that a
// running ramp steps both lanes by the same scalar increments.
struct SvfPair
{
    Pair a1, a2, a3, m0, m1, m2;
    Pair da1, da2, da3, dm0, dm1, dm2;
    Pair ic1, ic2;
    std::int32_t rampCount;
    const SvfCoeffs* target;

    explicit SvfPair(const SmoothedSvf& f)
        : a1(Pair::splat(f.current.a1)), a2(Pair::splat(f.current.a2)),
          a3(Pair::splat(f.current.a3)), m0(Pair::splat(f.current.m0)),
          m1(Pair::splat(f.current.m1)), m2(Pair::splat(f.current.m2)),
          da1(Pair::splat(f.delta.a1)), da2(Pair::splat(f.delta.a2)),
          da3(Pair::splat(f.delta.a3)), dm0(Pair::splat(f.delta.m0)),
          dm1(Pair::splat(f.delta.m1)), dm2(Pair::splat(f.delta.m2)),
          ic1(Pair::of(f.ic1eq[0], f.ic1eq[1])), ic2(Pair::of(f.ic2eq[0], f.ic2eq[1])),
          rampCount(f.rampCount), target(&f.target)
    {}

    void store(SmoothedSvf& f) const
    {
        f.current = {a1.left(), a2.left(), a3.left(), m0.left(), m1.left(), m2.left()};
        f.rampCount = rampCount;
        f.ic1eq[0] = ic1.left();
        f.ic1eq[1] = ic1.right();
        f.ic2eq[0] = ic2.left();
        f.ic2eq[1] = ic2.right();
    }

    Pair tick(Pair x)
    {
        const Pair two = Pair::splat(2.0);
        const Pair u = x - ic2;
        const Pair bp = a1 * ic1 + a2 * u;
        const Pair lp = ic2 + a2 * ic1 + a3 * u;
        ic1 = two * bp - ic1;
        ic2 = two * lp - ic2;
        return m0 * x + m1 * bp + m2 * lp;
    }

    void stepRamp()
    {
        if (rampCount <= 0)
            return;
        if (--rampCount == 0) {
            a1 = Pair::splat(target->a1);
            a2 = Pair::splat(target->a2);
            a3 = Pair::splat(target->a3);
            m0 = Pair::splat(target->m0);
            m1 = Pair::splat(target->m1);
            m2 = Pair::splat(target->m2);
            return;
        }
        a1 = a1 + da1;
        a2 = a2 + da2;
        a3 = a3 + da3;
        m0 = m0 + dm0;
        m1 = m1 + dm1;
        m2 = m2 + dm2;
    }
};

} // namespace

// The six filters in series, skewed: in step t filter f works on sample t - f, taking what filter
// f - 1 produced in step t - 1. The six ticks of a step are independent of each other, so they
// overlap instead of waiting on each other, while every filter still sees its samples, and steps
// its ramp, in order.
namespace {

void toneChain(SmoothedSvf* const chain[6], const Pair* dry, Pair* wet, std::int32_t length)
{
    SvfPair f[6] = {SvfPair(*chain[0]), SvfPair(*chain[1]), SvfPair(*chain[2]),
                    SvfPair(*chain[3]), SvfPair(*chain[4]), SvfPair(*chain[5])};
    Pair carry[6];
    for (std::int32_t t = 0; t < length + 5; ++t) {
        for (int k = 5; k >= 0; --k) {
            const std::int32_t n = t - k;
            if (n < 0 || n >= length)
                continue;
            carry[k] = f[k].tick(k == 0 ? dry[n] : carry[k - 1]);
            f[k].stepRamp();
        }
        if (t >= 5)
            wet[t - 5] = carry[5];
    }
    for (int k = 0; k < 6; ++k)
        f[k].store(*chain[k]);
}


void exciter(HarmonicExciter& ex, ExciterLine& line, const double firEven[32],
             const double firOdd[32], const Pair* dry, Pair* out, std::int32_t length)
{
    History& in = line.in;
    History& even = line.even;
    History& odd = line.odd;
    in.padAfter(length);
    even.padAfter(length);
    odd.padAfter(length);

    SectionPair in0(ex.hpfIn[0]), in1(ex.hpfIn[1]);
    for (int n = 0; n < length; ++n)
        in.nowPairs()[n] = in1.tick(in0.tick(dry[n]));
    in0.storeState(ex.hpfIn[0]);
    in1.storeState(ex.hpfIn[1]);

    Pair tapEven[kTaps], tapOdd[kTaps];
    for (int k = 0; k < kTaps; ++k) {
        tapEven[k] = Pair::splat(firEven[k]);
        tapOdd[k] = Pair::splat(firOdd[k]);
    }
    const Pair* u = in.nowPairs();

    alignas(16) Pair e[32], o[32];
    firSums(e, length, [&](int k, int n) { return u[n - k] * tapEven[k]; });
    // The odd taps are zero but for the centre one. With finite history the other products are
    // zeros, which leave a sum that starts from +0 unchanged whatever their sign; an infinity or
    // NaN in reach must meet them, as it makes the sum a NaN.
    if (in.finite()) {
        for (int n = 0; n < length; ++n)
            o[n] = Pair::splat(0.0) + u[n - 15] * tapOdd[15];
    } else {
        firSums(o, length, [&](int k, int n) { return u[n - k] * tapOdd[k]; });
    }

    // The shaper: the four tanh calls of a sample are independent, so the whole sub-block's
    // arguments are gathered first.
    const Pair twoDrive = Pair::splat(2.0 * ex.drive);
    const Pair driveP = Pair::splat(ex.drive);
    const Pair one = Pair::splat(1.0);
    const Pair bend = Pair::splat(0.35);
    alignas(16) double x2[4 * 32];
    alignas(16) double th[4 * 32];
    for (int n = 0; n < length; ++n) {
        (twoDrive * e[n]).store(&x2[4 * n]);
        (twoDrive * o[n]).store(&x2[4 * n + 2]);
    }
    for (int i = 0; i < 4 * length; ++i)
        th[i] = std::tanh(x2[i]);
    for (int n = 0; n < length; ++n) {
        const Pair xe = Pair::load(&x2[4 * n]), xo = Pair::load(&x2[4 * n + 2]);
        const Pair te = Pair::load(&th[4 * n]), to = Pair::load(&th[4 * n + 2]);
        even.nowPairs()[n] = (xe * xe / (one + xe * xe) + bend * (te - xe)) / driveP;
        odd.nowPairs()[n] = (xo * xo / (one + xo * xo) + bend * (to - xo)) / driveP;
    }

    const Pair* se = even.nowPairs();
    const Pair* so = odd.nowPairs();
    alignas(16) Pair w[32];
    if (even.finite()) {
        firSums(w, length, [&](int k, int n) {
            return k == 15 ? so[n - k] * tapEven[k] + se[n - k] * tapOdd[k] : so[n - k] * tapEven[k];
        });
    } else {
        firSums(w, length, [&](int k, int n) {
            return so[n - k] * tapEven[k] + se[n - k] * tapOdd[k];
        });
    }

    SectionPair out0(ex.hpfOut[0]), out1(ex.hpfOut[1]);
    const Pair mixP = Pair::splat(ex.mix);
    for (int n = 0; n < length; ++n)
        out[n] = mixP * out1.tick(out0.tick(w[n]));
    out0.storeState(ex.hpfOut[0]);
    out1.storeState(ex.hpfOut[1]);

    line.finish(ex, length);
}


} // namespace

void subBlockBaseline(SmoothedSvf* const chain[6], HarmonicExciter* ex, ExciterLine* line,
                      const double firEven[32], const double firOdd[32], const Pair* dry, Pair* wet,
                      std::int32_t length)
{
    toneChain(chain, dry, wet, length);
    if (ex == nullptr)
        return;
    alignas(16) Pair excited[32];
    exciter(*ex, *line, firEven, firOdd, dry, excited, length);
    for (std::int32_t n = 0; n < length; ++n)
        wet[n] = wet[n] + excited[n];
}

} // namespace Dovren::kernels
