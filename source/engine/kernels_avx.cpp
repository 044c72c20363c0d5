// AVX forms of the sub-block kernels, chosen at run time. Four lanes hold what two lanes hold in
// the baseline: two samples of the exciter's FIR sums and shaper, or, for the recursive filters,
// two consecutive filters of a cascade, one sample apart, so that they tick side by side. No lane
// ever sees an operation the scalar code would not do; only independent operations run together.
#include "engine/blockkernels.h"

#include <cmath>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ORVIK_AVX __attribute__((target("avx")))
#define ORVIK_AVX_KERNELS 1
#elif defined(_M_X64) && defined(_MSC_VER)
#include <immintrin.h>
#include <intrin.h>
#define ORVIK_AVX
#define ORVIK_AVX_KERNELS 1
#else
#define ORVIK_AVX_KERNELS 0
#endif

namespace Dovren::kernels {

#if ORVIK_AVX_KERNELS

bool avxAvailable()
{
#if defined(_MSC_VER) && !defined(__clang__)
    int info[4];
    __cpuid(info, 1);
    const bool osxsave = (info[2] & (1 << 27)) != 0;
    const bool avx = (info[2] & (1 << 28)) != 0;
    return osxsave && avx && (_xgetbv(0) & 6) == 6;
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
#endif
}

namespace {

struct Quad
{
    __m256d v;
};

ORVIK_AVX inline Quad operator+(Quad a, Quad b) { return {_mm256_add_pd(a.v, b.v)}; }
ORVIK_AVX inline Quad operator-(Quad a, Quad b) { return {_mm256_sub_pd(a.v, b.v)}; }
ORVIK_AVX inline Quad operator*(Quad a, Quad b) { return {_mm256_mul_pd(a.v, b.v)}; }
ORVIK_AVX inline Quad operator/(Quad a, Quad b) { return {_mm256_div_pd(a.v, b.v)}; }
ORVIK_AVX inline Quad splat(double x) { return {_mm256_set1_pd(x)}; }
ORVIK_AVX inline Quad lanes(double a, double b, double c, double d) { return {_mm256_setr_pd(a, b, c, d)}; }
ORVIK_AVX inline Quad load(const double* p) { return {_mm256_loadu_pd(p)}; }
ORVIK_AVX inline void store(double* p, Quad q) { _mm256_storeu_pd(p, q.v); }
ORVIK_AVX inline Quad join(__m128d low, __m128d high)
{
    return {_mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1)};
}
ORVIK_AVX inline __m128d lowHalf(Quad q) { return _mm256_castpd256_pd128(q.v); }
ORVIK_AVX inline __m128d highHalf(Quad q) { return _mm256_extractf128_pd(q.v, 1); }
// The high half of a next to the low half of b: what the second filter of a pair takes in.
ORVIK_AVX inline Quad handOver(Quad a, Quad b) { return {_mm256_permute2f128_pd(a.v, b.v, 0x21)}; }
ORVIK_AVX inline Quad select(Quad keep, Quad take, bool takeLow, bool takeHigh)
{
    const __m256d mask = _mm256_castsi256_pd(_mm256_setr_epi64x(
        takeLow ? -1 : 0, takeLow ? -1 : 0, takeHigh ? -1 : 0, takeHigh ? -1 : 0));
    return {_mm256_blendv_pd(keep.v, take.v, mask)};
}

// ---------------------------------------------------------------------------------------------
// Tone chain. The six filters form three pairs, one per band (bass shelf and dip, mid bell and
// dip, treble shelf and dip); a pair's register holds [first filter L, R | second filter L, R].
// In step t filter f works on sample t - f, so the second filter of a pair takes what the first
// produced one step earlier, and each pair takes from its predecessor the same way.

constexpr int kSkew = 5;                 // the last filter runs this many samples behind the first
constexpr int kSteps = 32 + kSkew;
using PairCoeffs = double[6][4];         // a1 a2 a3 m0 m1 m2, each as [first, first, second, second]

ORVIK_AVX inline Quad svfTick(Quad x, Quad& ic1, Quad& ic2, const PairCoeffs& k)
{
    const Quad a1 = load(k[0]), a2 = load(k[1]), a3 = load(k[2]);
    const Quad m0 = load(k[3]), m1 = load(k[4]), m2 = load(k[5]);
    const Quad u = x - ic2;
    const Quad bp = a1 * ic1 + a2 * u;
    const Quad lp = ic2 + a2 * ic1 + a3 * u;
    ic1 = splat(2.0) * bp - ic1;
    ic2 = splat(2.0) * lp - ic2;
    return m0 * x + m1 * bp + m2 * lp;
}

void putCoeffs(PairCoeffs& k, int half, const SvfCoeffs& c)
{
    const double v[6] = {c.a1, c.a2, c.a3, c.m0, c.m1, c.m2};
    for (int i = 0; i < 6; ++i)
        k[i][2 * half] = k[i][2 * half + 1] = v[i];
}

// The coefficients every filter uses at every step, its ramp run through exactly as stepRamp runs
// it (held in locals here: reading back what was just stored defeats store forwarding); steps
// before a filter's first sample and after its last repeat a nearby value, as their results are
// discarded. Leaves each filter's coefficients where the sub-block leaves them.
void rampTable(SmoothedSvf* const chain[6], std::int32_t length, PairCoeffs (*table)[kSteps])
{
    for (int f = 0; f < 6; ++f) {
        SmoothedSvf& filter = *chain[f];
        PairCoeffs* steps = table[f / 2];
        const int half = f % 2;
        SvfCoeffs c = filter.current;
        const SvfCoeffs d = filter.delta;
        std::int32_t count = filter.rampCount;
        for (int t = 0; t < f; ++t)
            putCoeffs(steps[t], half, c);
        for (std::int32_t n = 0; n < length; ++n) {
            putCoeffs(steps[n + f], half, c);
            if (count <= 0)
                continue;
            if (--count == 0) {
                c = filter.target;
                continue;
            }
            c.a1 += d.a1;
            c.a2 += d.a2;
            c.a3 += d.a3;
            c.m0 += d.m0;
            c.m1 += d.m1;
            c.m2 += d.m2;
        }
        for (int t = length + f; t < length + kSkew; ++t)
            putCoeffs(steps[t], half, c);
        filter.current = c;
        filter.rampCount = count;
    }
}

// The tone chain one step at a time, so that other work can be woven between the steps.
// rows[p][t * stride] holds pair p's coefficients for step t: stride 1 while ramps run, 0 when the
// coefficients hold still.
struct ToneSteps
{
    Quad ic1[3], ic2[3], out[3];
    const PairCoeffs* rows[3];
    int stride;
    std::int32_t length;

    ORVIK_AVX void begin(SmoothedSvf* const chain[6])
    {
        for (int p = 0; p < 3; ++p) {
            const SmoothedSvf& a = *chain[2 * p];
            const SmoothedSvf& b = *chain[2 * p + 1];
            ic1[p] = lanes(a.ic1eq[0], a.ic1eq[1], b.ic1eq[0], b.ic1eq[1]);
            ic2[p] = lanes(a.ic2eq[0], a.ic2eq[1], b.ic2eq[0], b.ic2eq[1]);
            out[p] = splat(0.0);
        }
    }

    // Step t: filter f works on sample t - f; wet[t - kSkew] is complete afterwards.
    ORVIK_AVX void step(std::int32_t t, const Pair* dry, Pair* wet)
    {
        const __m128d x = t < length ? dry[t].v : _mm_setzero_pd();
        const Quad in[3] = {join(x, lowHalf(out[0])), handOver(out[0], out[1]),
                            handOver(out[1], out[2])};
        const int row = t * stride;
        if (t >= kSkew && t < length) {
            for (int p = 0; p < 3; ++p)
                out[p] = svfTick(in[p], ic1[p], ic2[p], rows[p][row]);
        } else {
            // Filling or draining the cascade: a filter with no sample in this step keeps its state.
            for (int p = 0; p < 3; ++p) {
                const Quad old1 = ic1[p], old2 = ic2[p];
                out[p] = svfTick(in[p], ic1[p], ic2[p], rows[p][row]);
                const bool first = t - 2 * p >= 0 && t - 2 * p < length;
                const bool second = t - 2 * p - 1 >= 0 && t - 2 * p - 1 < length;
                ic1[p] = select(old1, ic1[p], first, second);
                ic2[p] = select(old2, ic2[p], first, second);
            }
        }
        if (t >= kSkew)
            wet[t - kSkew].v = highHalf(out[2]);
    }

    ORVIK_AVX void end(SmoothedSvf* const chain[6]) const
    {
        for (int p = 0; p < 3; ++p) {
            alignas(32) double v1[4], v2[4];
            store(v1, ic1[p]);
            store(v2, ic2[p]);
            SmoothedSvf& a = *chain[2 * p];
            SmoothedSvf& b = *chain[2 * p + 1];
            a.ic1eq[0] = v1[0];
            a.ic1eq[1] = v1[1];
            b.ic1eq[0] = v1[2];
            b.ic1eq[1] = v1[3];
            a.ic2eq[0] = v2[0];
            a.ic2eq[1] = v2[1];
            b.ic2eq[0] = v2[2];
            b.ic2eq[1] = v2[3];
        }
    }
};

// The coefficient rows for one sub-block: the current sets when no ramp runs, otherwise the
// table of every step.
struct ToneCoeffs
{
    alignas(32) PairCoeffs fixed[3];
    alignas(32) PairCoeffs table[3][kSteps];

    void prepare(SmoothedSvf* const chain[6], std::int32_t length, ToneSteps& steps)
    {
        steps.length = length;
        bool ramped = false;
        for (int f = 0; f < 6; ++f)
            ramped = ramped || chain[f]->rampCount > 0;
        if (ramped) {
            rampTable(chain, length, table);
            for (int p = 0; p < 3; ++p)
                steps.rows[p] = table[p];
            steps.stride = 1;
        } else {
            for (int f = 0; f < 6; ++f)
                putCoeffs(fixed[f / 2], f % 2, chain[f]->current);
            for (int p = 0; p < 3; ++p)
                steps.rows[p] = &fixed[p];
            steps.stride = 0;
        }
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Exciter.

namespace {

// Two biquad sections in series, both channels, sharing a register: [first L, R | second L, R],
// the second one sample behind the first. Step t feeds sample t to the first section and gives
// the second section's output of sample t - 1.
struct CascadeSteps
{
    Quad b0, b1, b2, a1, a2, s1, s2, out;

    ORVIK_AVX void begin(const BiquadSection (&s)[2])
    {
        b0 = lanes(s[0].b0, s[0].b0, s[1].b0, s[1].b0);
        b1 = lanes(s[0].b1, s[0].b1, s[1].b1, s[1].b1);
        b2 = lanes(s[0].b2, s[0].b2, s[1].b2, s[1].b2);
        a1 = lanes(s[0].a1, s[0].a1, s[1].a1, s[1].a1);
        a2 = lanes(s[0].a2, s[0].a2, s[1].a2, s[1].a2);
        s1 = lanes(s[0].s1[0], s[0].s1[1], s[1].s1[0], s[1].s1[1]);
        s2 = lanes(s[0].s2[0], s[0].s2[1], s[1].s2[0], s[1].s2[1]);
        out = splat(0.0);
    }

    // x: the input pair of sample t (ignored at t == length); returns the output of sample t - 1
    // (meaningless at t == 0).
    ORVIK_AVX __m128d step(std::int32_t t, std::int32_t length, __m128d x)
    {
        const Quad v = join(x, lowHalf(out));
        const Quad y = b0 * v + s1;
        const Quad n1 = b1 * v - a1 * y + s2;
        const Quad n2 = b2 * v - a2 * y;
        if (t > 0 && t < length) {
            s1 = n1;
            s2 = n2;
        } else {
            // The second section has no sample in the first step, the first none in the last.
            s1 = select(s1, n1, t < length, t > 0);
            s2 = select(s2, n2, t < length, t > 0);
        }
        out = y;
        return highHalf(y);
    }

    ORVIK_AVX void end(BiquadSection (&s)[2]) const
    {
        alignas(32) double v1[4], v2[4];
        store(v1, s1);
        store(v2, s2);
        for (int k = 0; k < 2; ++k) {
            s[k].s1[0] = v1[2 * k];
            s[k].s1[1] = v1[2 * k + 1];
            s[k].s2[0] = v2[2 * k];
            s[k].s2[1] = v2[2 * k + 1];
        }
    }
};

constexpr int kGroup = 8; // registers of two samples each, accumulated side by side

// Successive taps read overlapping stretches of the history. Left to itself GCC keeps loaded
// values for reuse by the next tap and runs out of registers, spilling the accumulators; hiding
// the pointer's provenance keeps each tap's loads to itself.
#if defined(__GNUC__)
#define ORVIK_FRESH(p) asm("" : "+r"(p))
#else
#define ORVIK_FRESH(p) (void)0
#endif

// out[n] = 0 + sum over k = 0..31, ascending, of x[n - k] * taps[k]; x holds interleaved stereo
// samples and reaches back 31 samples before x[0].
ORVIK_AVX void firSums(double* out, const double* x, const double* taps, std::int32_t length)
{
    for (int n0 = 0; n0 < length; n0 += 2 * kGroup) {
        Quad acc[kGroup];
        for (Quad& a : acc)
            a = splat(0.0);
        for (int k = 0; k < kTaps; ++k) {
            const Quad tap = splat(taps[k]);
            const double* src = x + 2 * (n0 - k);
            ORVIK_FRESH(src);
            for (int g = 0; g < kGroup; ++g)
                acc[g] = acc[g] + load(src + 4 * g) * tap;
        }
        for (int g = 0; g < kGroup; ++g)
            store(out + 2 * n0 + 4 * g, acc[g]);
    }
}

// The downsampling sum with both rings in full: out[n] = 0 + sum over k of
// (odd[n - k] * firEven[k] + even[n - k] * firOdd[k]).
ORVIK_AVX void firSumsBoth(double* out, const double* odd, const double* even,
                           const double* firEven, const double* firOdd, std::int32_t length)
{
    for (int n0 = 0; n0 < length; n0 += 2 * kGroup) {
        Quad acc[kGroup];
        for (Quad& a : acc)
            a = splat(0.0);
        for (int k = 0; k < kTaps; ++k) {
            const Quad te = splat(firEven[k]), to = splat(firOdd[k]);
            const double* so = odd + 2 * (n0 - k);
            const double* se = even + 2 * (n0 - k);
            ORVIK_FRESH(so);
            ORVIK_FRESH(se);
            for (int g = 0; g < kGroup; ++g)
                acc[g] = acc[g] + (load(so + 4 * g) * te + load(se + 4 * g) * to);
        }
        for (int g = 0; g < kGroup; ++g)
            store(out + 2 * n0 + 4 * g, acc[g]);
    }
}

// The same sum when the even ring is finite: its products with the zero odd taps are zeros and
// leave the sum unchanged, so only the centre tap's term keeps its even-ring product.
ORVIK_AVX void firSumsCentre(double* out, const double* odd, const double* even,
                             const double* firEven, double centre, std::int32_t length)
{
    for (int n0 = 0; n0 < length; n0 += 2 * kGroup) {
        Quad acc[kGroup];
        for (Quad& a : acc)
            a = splat(0.0);
        for (int k = 0; k < kTaps; ++k) {
            const Quad te = splat(firEven[k]);
            const double* so = odd + 2 * (n0 - k);
            ORVIK_FRESH(so);
            if (k == 15) {
                const Quad to = splat(centre);
                const double* se = even + 2 * (n0 - k);
                for (int g = 0; g < kGroup; ++g)
                    acc[g] = acc[g] + (load(so + 4 * g) * te + load(se + 4 * g) * to);
            } else {
                for (int g = 0; g < kGroup; ++g)
                    acc[g] = acc[g] + load(so + 4 * g) * te;
            }
        }
        for (int g = 0; g < kGroup; ++g)
            store(out + 2 * n0 + 4 * g, acc[g]);
    }
}

} // namespace

ORVIK_AVX void subBlockAvx(SmoothedSvf* const chain[6], HarmonicExciter* exciter,
                           ExciterLine* line, const double firEven[32], const double firOdd[32],
                           const Pair* dry, Pair* wet, std::int32_t length)
{
    ToneCoeffs coeffs;
    ToneSteps tone;
    coeffs.prepare(chain, length, tone);
    tone.begin(chain);
    const std::int32_t toneSteps = length + kSkew;
    if (exciter == nullptr) {
        for (std::int32_t t = 0; t < toneSteps; ++t)
            tone.step(t, dry, wet);
        tone.end(chain);
        return;
    }

    HarmonicExciter& ex = *exciter;
    History& in = line->in;
    History& even = line->even;
    History& odd = line->odd;
    const int padded = (length + 1) & ~1; // whole registers of two samples

    // The input high-pass recursion is latency-bound; the tone chain's steps run alongside it.
    CascadeSteps hpf;
    hpf.begin(ex.hpfIn);
    double* u = in.now();
    for (std::int32_t t = 0; t < toneSteps; ++t) {
        tone.step(t, dry, wet);
        if (t <= length) {
            const __m128d y = hpf.step(t, length, t < length ? dry[t].v : _mm_setzero_pd());
            if (t > 0)
                _mm_store_pd(u + 2 * (t - 1), y);
        }
    }
    tone.end(chain);
    hpf.end(ex.hpfIn);
    in.padAfter(length);

    // Upsampling: the even phase over all taps; the odd phase, whose taps are zero but for the
    // centre one, from that tap alone unless an infinity or NaN in reach must meet the zeros.
    alignas(32) double e[64], o[64];
    firSums(e, u, firEven, length);
    if (in.finite()) {
        const Quad centre = splat(firOdd[15]);
        for (int n = 0; n < padded; n += 2)
            store(o + 2 * n, splat(0.0) + load(u + 2 * (n - 15)) * centre);
    } else {
        firSums(o, u, firOdd, length);
    }

    const Quad twoDrive = splat(2.0 * ex.drive), drive = splat(ex.drive);
    const Quad one = splat(1.0), bend = splat(0.35);
    alignas(32) double xe[64], xo[64], te[64], to[64];
    for (int n = 0; n < padded; n += 2) {
        store(xe + 2 * n, twoDrive * load(e + 2 * n));
        store(xo + 2 * n, twoDrive * load(o + 2 * n));
    }
    for (int i = 0; i < 2 * length; ++i) {
        te[i] = std::tanh(xe[i]);
        to[i] = std::tanh(xo[i]);
    }
    for (int i = 2 * length; i < 2 * padded; ++i)
        te[i] = to[i] = 0.0;
    double* se = even.now();
    double* so = odd.now();
    for (int n = 0; n < padded; n += 2) {
        const Quad x = load(xe + 2 * n), y = load(xo + 2 * n);
        store(se + 2 * n, (x * x / (one + x * x) + bend * (load(te + 2 * n) - x)) / drive);
        store(so + 2 * n, (y * y / (one + y * y) + bend * (load(to + 2 * n) - y)) / drive);
    }
    even.padAfter(length);
    odd.padAfter(length);

    alignas(32) double w[64];
    if (even.finite())
        firSumsCentre(w, so, se, firEven, firOdd[15], length);
    else
        firSumsBoth(w, so, se, firEven, firOdd, length);

    // Output high-pass; the exciter's share joins the tone chain's output: y = chain + mix * z.
    hpf.begin(ex.hpfOut);
    const Pair mix = Pair::splat(ex.mix);
    for (std::int32_t t = 0; t <= length; ++t) {
        const __m128d z = hpf.step(t, length, t < length ? _mm_load_pd(w + 2 * t) : _mm_setzero_pd());
        if (t > 0)
            wet[t - 1] = wet[t - 1] + mix * Pair {z};
    }
    hpf.end(ex.hpfOut);
    line->finish(ex, length);
}

#else

bool avxAvailable()
{
    return false;
}

void subBlockAvx(SmoothedSvf* const chain[6], HarmonicExciter* exciter, ExciterLine* line,
                 const double firEven[32], const double firOdd[32], const Pair* dry, Pair* wet,
                 std::int32_t length)
{
    subBlockBaseline(chain, exciter, line, firEven, firOdd, dry, wet, length);
}

#endif

} // namespace Dovren::kernels
