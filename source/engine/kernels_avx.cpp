// AVX forms of the sub-block kernels, chosen at run time. A register holds twice what a baseline
// register holds: two samples of the exciter's FIR sums and shaper, or, for the recursive filters,
// two filters of a cascade a few samples apart, so that they tick side by side. No lane ever sees
// an operation the scalar code would not do; only independent operations run together.
#include "engine/blockkernels.h"

#include <cmath>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define ORVIK_AVX __attribute__((target("avx")))
#define ORVIK_AVX_KERNELS 1
#else
// MSVC has no per-function target: compiling this file for AVX would also compile the inline
// functions it shares with the rest of the engine for AVX. Such builds run the baseline kernels.
#define ORVIK_AVX_KERNELS 0
#endif

namespace Dovren::kernels {

#if ORVIK_AVX_KERNELS

bool avxAvailable()
{
    // Also checks that the operating system saves the AVX registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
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
ORVIK_AVX inline Quad select(Quad keep, Quad take, bool takeLow, bool takeHigh)
{
    const __m256d mask = _mm256_castsi256_pd(_mm256_setr_epi64x(
        takeLow ? -1 : 0, takeLow ? -1 : 0, takeHigh ? -1 : 0, takeHigh ? -1 : 0));
    return {_mm256_blendv_pd(keep.v, take.v, mask)};
}

// ---------------------------------------------------------------------------------------------
// Tone chain. The six filters share three registers: register r holds [filter r L, R |
// filter r + 3 L, R]. In step t filter f works on sample t - kOffset[f] and takes its input from
// what filter f - 1 produced one step earlier, except filter 3, which takes filter 2's output of two
// steps before. Without that extra step, each register would wait on its own input-to-output path
// of the step before, which is longer than a filter's state recursion; with it, three filter
// passes share four steps. Registers 1 and 2 take their inputs whole from registers 0 and 1.

constexpr int kOffset[6] = {0, 1, 2, 4, 5, 6};
constexpr int kSkew = 6;                 // the last filter runs this many samples behind the first
constexpr int kSteps = 32 + kSkew;
using PairCoeffs = double[6][4];         // a1 a2 a3 m0 m1 m2, each as [low, low, high, high]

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

// One filter's coefficient set with each value in both lanes of a pair, as the table's halves
// want it; adding the increments lane by lane is the scalar ramp step.
struct RampPairs
{
    Pair c[6];

    explicit RampPairs(const SvfCoeffs& s)
        : c {Pair::splat(s.a1), Pair::splat(s.a2), Pair::splat(s.a3),
             Pair::splat(s.m0), Pair::splat(s.m1), Pair::splat(s.m2)}
    {}

    void put(PairCoeffs& k, int half) const
    {
        for (int i = 0; i < 6; ++i)
            c[i].store(&k[i][2 * half]);
    }
};

// The coefficients every filter uses at every step, its ramp run through exactly as stepRamp runs
// it; steps before a filter's first sample and after its last repeat a nearby value, as their
// results are discarded. Leaves each filter's coefficients where the sub-block leaves them.
void rampTable(SmoothedSvf* const chain[6], std::int32_t length, PairCoeffs (*table)[kSteps])
{
    for (int f = 0; f < 6; ++f) {
        SmoothedSvf& filter = *chain[f];
        PairCoeffs* steps = table[f % 3];
        const int half = f / 3;
        const int offset = kOffset[f];
        RampPairs c(filter.current);
        const RampPairs d(filter.delta);
        std::int32_t count = filter.rampCount;
        for (int t = 0; t < offset; ++t)
            c.put(steps[t], half);
        for (std::int32_t n = 0; n < length; ++n) {
            c.put(steps[n + offset], half);
            if (count <= 0)
                continue;
            if (--count == 0) {
                c = RampPairs(filter.target);
                continue;
            }
            for (int i = 0; i < 6; ++i)
                c.c[i] = c.c[i] + d.c[i];
        }
        for (int t = length + offset; t < length + kSkew; ++t)
            c.put(steps[t], half);
        filter.current = {c.c[0].left(), c.c[1].left(), c.c[2].left(),
                          c.c[3].left(), c.c[4].left(), c.c[5].left()};
        filter.rampCount = count;
    }
}

// The tone chain one step at a time, so that other work can be woven between the steps.
// rows[r][t * stride] holds register r's coefficients for step t: stride 1 while ramps run, 0 when
// the coefficients hold still.
struct ToneSteps
{
    Quad ic1[3], ic2[3];
    Quad out[3];   // each register's output of the latest step
    Quad older2;   // register 2's output of the step before
    const PairCoeffs* rows[3];
    int stride;
    std::int32_t length;

    ORVIK_AVX void begin(SmoothedSvf* const chain[6])
    {
        for (int r = 0; r < 3; ++r) {
            const SmoothedSvf& a = *chain[r];
            const SmoothedSvf& b = *chain[r + 3];
            ic1[r] = lanes(a.ic1eq[0], a.ic1eq[1], b.ic1eq[0], b.ic1eq[1]);
            ic2[r] = lanes(a.ic2eq[0], a.ic2eq[1], b.ic2eq[0], b.ic2eq[1]);
            out[r] = splat(0.0);
        }
        older2 = splat(0.0);
    }

    // Step t: filter f works on sample t - kOffset[f]; wet[t - kSkew] is complete afterwards.
    ORVIK_AVX void step(std::int32_t t, const Pair* dry, Pair* wet)
    {
        const __m128d x = t < length ? dry[t].v : _mm_setzero_pd();
        const Quad in[3] = {join(x, lowHalf(older2)), out[0], out[1]};
        older2 = out[2];
        const int row = t * stride;
        if (t >= kSkew && t < length) {
            for (int r = 0; r < 3; ++r)
                out[r] = svfTick(in[r], ic1[r], ic2[r], rows[r][row]);
        } else {
            // Filling or draining the cascade: a filter with no sample in this step keeps its state.
            for (int r = 0; r < 3; ++r) {
                const Quad old1 = ic1[r], old2 = ic2[r];
                out[r] = svfTick(in[r], ic1[r], ic2[r], rows[r][row]);
                const std::int32_t low = t - kOffset[r], high = t - kOffset[r + 3];
                const bool lowRuns = low >= 0 && low < length;
                const bool highRuns = high >= 0 && high < length;
                ic1[r] = select(old1, ic1[r], lowRuns, highRuns);
                ic2[r] = select(old2, ic2[r], lowRuns, highRuns);
            }
        }
        if (t >= kSkew)
            wet[t - kSkew].v = highHalf(out[2]);
    }

    ORVIK_AVX void end(SmoothedSvf* const chain[6]) const
    {
        for (int r = 0; r < 3; ++r) {
            alignas(32) double v1[4], v2[4];
            store(v1, ic1[r]);
            store(v2, ic2[r]);
            SmoothedSvf& a = *chain[r];
            SmoothedSvf& b = *chain[r + 3];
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
                putCoeffs(fixed[f % 3], f / 3, chain[f]->current);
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

// x * 0 is a zero for every finite x and NaN for an infinity or a NaN; four sums of such products
// stay NaN-free exactly when the whole line is finite.
ORVIK_AVX bool finiteLine(const History& h)
{
    const Quad zero = splat(0.0);
    Quad acc[4] = {zero, zero, zero, zero};
    for (int i = 0; i < 2 * kSpan; i += 16) {
        for (int j = 0; j < 4; ++j)
            acc[j] = acc[j] + load(h.v + i + 4 * j) * zero;
    }
    const Quad sum = (acc[0] + acc[1]) + (acc[2] + acc[3]);
    return _mm256_movemask_pd(_mm256_cmp_pd(sum.v, sum.v, _CMP_UNORD_Q)) == 0;
}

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
    if (finiteLine(in)) {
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
    if (finiteLine(even))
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
