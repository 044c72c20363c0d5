/*
 * Evaluates a two-channel, three-band tone chain with a parallel exciter, one sample at a time.
 * setKnobs only stores target gains; process cuts its input into sub-blocks of up to 32 samples
 * and has smooth move the gains and redesign the affected filters before each. Samples then run
 * through the six filters in series, and the exciter's output is added while band 0 is active.
 * setup computes the rate-dependent tables before designing the filters and ends in reset, which
 * makes the next smoothing step a jump. Regrouping the arithmetic can change the last bits of a
 * result.
 */
#include "referenceengine.h"

#include <cmath>
#include <initializer_list>

namespace Dovren::test {

namespace {

const double pi = std::acos(-1.0);

enum Kind { LowShelf, HighShelf, Bell };

// Mix terms m0 to m2 weigh the input, band-pass and low-pass outputs. At 0 Hz only input and
// low-pass remain, so the low shelf gives 1 + (A * A - 1) = A^2 and the high shelf A * A + (1 - A
// * A) = 1. The bell's band-pass peaks at 1 / k, which cancels the k in m1 and leaves A^2 at the
// centre.
void designSvf(ReferenceEngine::Svf& f, Kind kind, std::int32_t ramp, double fs, double freq,
               double q, double gainDb)
{
    const double A = std::pow(10.0, gainDb / 40.0);
    const double t = std::tan(pi * freq / fs);
    double g = 0, k = 0, m0 = 0, m1 = 0, m2 = 0;
    if (kind == LowShelf) {
        g = t / std::sqrt(A);
        k = 1.0 / q;
        m0 = 1.0;
        m1 = k * (A - 1.0);
        m2 = A * A - 1.0;
    } else if (kind == HighShelf) {
        g = t * std::sqrt(A);
        k = 1.0 / q;
        m0 = A * A;
        m1 = k * (1.0 - A) * A;
        m2 = 1.0 - A * A;
    } else {
        g = t;
        k = 1.0 / (q * A);
        m0 = 1.0;
        m1 = k * (A * A - 1.0);
        m2 = 0.0;
    }
    // These factors solve the implicit trapezoidal loop in closed form, so tickSvf needs no
    // iteration.
    const double a1 = 1.0 / (1.0 + g * (g + k));
    const double a2 = g * a1;
    const double a3 = g * a2;
    const double set[6] = {a1, a2, a3, m0, m1, m2};
    for (int i = 0; i < 6; ++i)
        f.tgt[i] = set[i];
    if (ramp < 2) {
        f.ramp = 0;
        for (int i = 0; i < 6; ++i)
            f.cur[i] = f.tgt[i];
    } else {
        // The ramp starts from cur, wherever an earlier ramp had got to, so a redesign causes no
        // jump.
        f.ramp = ramp;
        for (int i = 0; i < 6; ++i)
            f.dlt[i] = (f.tgt[i] - f.cur[i]) / ramp;
    }
}

double tickSvf(ReferenceEngine::Svf& f, int c, double x)
{
    const double* m = f.cur;
    const double v3 = x - f.ic2[c];
    const double v1 = m[0] * f.ic1[c] + m[1] * v3;
    const double v2 = f.ic2[c] + m[1] * f.ic1[c] + m[2] * v3;
    // Both states are updated only after v1 and v2 are known, because v2 still needs the old ic1.
    f.ic1[c] = 2 * v1 - f.ic1[c];
    f.ic2[c] = 2 * v2 - f.ic2[c];
    return m[3] * x + m[4] * v1 + m[5] * v2;
}

void stepSvf(ReferenceEngine::Svf& f)
{
    if (f.ramp == 0)
        return;
    // Counting down first lets the last step copy the target, which removes the rounding error of
    // the summed increments.
    f.ramp -= 1;
    for (int i = 0; i < 6; ++i)
        f.cur[i] = f.ramp == 0 ? f.tgt[i] : f.cur[i] + f.dlt[i];
}

void flushValue(double& v)
{
    // NaN fails the magnitude comparison, so it needs the explicit test; otherwise it would
    // circulate in the filter state forever.
    if (std::isnan(v) || std::fabs(v) < 1e-30)
        v = 0.0;
}

double tickBiquad(ReferenceEngine::Biquad& s, int c, double x)
{
    const double y = s.b0 * x + s.s1[c];
    // s1 takes the old s2, so it must be updated before s2 is overwritten.
    s.s1[c] = s.b1 * x - s.a1 * y + s.s2[c];
    s.s2[c] = s.b2 * x - s.a2 * y;
    return y;
}

void highPass(ReferenceEngine::Biquad& s, double fs, double f, double q)
{
    const double w = 2 * pi * f / fs;
    const double alpha = std::sin(w) / (2 * q);
    const double a0 = 1 + alpha;
    s.b0 = (1 + std::cos(w)) / 2 / a0;
    // b1 is -2 * b0, which puts both zeros at 0 Hz and blocks DC.
    s.b1 = -(1 + std::cos(w)) / a0;
    s.b2 = s.b0;
    s.a1 = -2 * std::cos(w) / a0;
    s.a2 = (1 - alpha) / a0;
}

double shelfLevelDb(double fs, double f, double probe)
{
    const double A = std::pow(10.0, 16.25 / 40.0);
    const double w = 2 * pi * f / fs;
    const double alpha = std::sin(w) / (2 * 0.5);
    const double cw = std::cos(w);
    const double beta = 2 * std::sqrt(A) * alpha;
    const double a0 = (A + 1) - (A - 1) * cw + beta;
    const double b0 = A * ((A + 1) + (A - 1) * cw + beta) / a0;
    const double b1 = -2 * A * ((A - 1) + (A + 1) * cw) / a0;
    const double b2 = A * ((A + 1) + (A - 1) * cw - beta) / a0;
    const double a1 = 2 * ((A - 1) - (A + 1) * cw) / a0;
    const double a2 = ((A + 1) - (A - 1) * cw - beta) / a0;
    const double v = 2 * pi * probe / fs;
    // The sines carry the opposite sign to the true imaginary parts, which makes no difference
    // once they are squared.
    const double nr = b0 + b1 * std::cos(v) + b2 * std::cos(2 * v);
    const double ni = b1 * std::sin(v) + b2 * std::sin(2 * v);
    const double dr = 1 + a1 * std::cos(v) + a2 * std::cos(2 * v);
    const double di = a1 * std::sin(v) + a2 * std::sin(2 * v);
    return 20 * std::log10(std::sqrt((nr * nr + ni * ni) / (dr * dr + di * di)));
}

// Sums the power series of the modified Bessel function of order 0, deriving each term from the
// last by (x^2 / 4) / k^2. For x = 2 the terms are 1, 1, 1/4, 1/36 and so on, about 2.28 in total.
// It stops once a term is too small to alter the sum.
double i0(double x)
{
    double term = 1, sum = 1;
    for (int k = 1; k <= 63; ++k) {
        term = term * (x * x / 4) / double(k * k);
        sum = sum + term;
        if (term < sum * 1e-17)
            break;
    }
    return sum;
}

} // namespace

void ReferenceEngine::setKnobs(const std::int32_t knob[3])
{
    const double full[3] = {16.25, 10.0, 15.0};
    for (int i = 0; i < 3; ++i) {
        // Steps are held to 0..40 and scale the band's full gain: 20 on the last knob gives 15 *
        // 0.5 = 7.5 dB, and 50 counts as 40. The audible gain moves later, in smooth.
        steps[i] = knob[i] < 0 ? 0 : knob[i] > 40 ? 40 : knob[i];
        double r = steps[i] / 40.0;
        r = r <= 0 ? 0 : r >= 1 ? 1 : r;
        target[i] = full[i] * r;
    }
}

void ReferenceEngine::design(int band, std::int32_t ramp)
{
    const double G = gain[band];
    if (band == 0) {
        designSvf(svf[kTrebleShelf], HighShelf, ramp, fs, corner, 0.5, G);
        designSvf(svf[kTrebleDip], Bell, ramp, fs, 2700, 1.2, -2.5 * G / 16.25);
        const double r = G / 16.25;
        // A negative base with a fractional exponent would give NaN, so it is replaced by 0. Full
        // gain yields d = 1, drive 6 and mix 0.375; zero gain yields drive 1 and mix 0.
        const double d = std::pow(r > 0 ? r : 0.0, 0.8333333333333334);
        drive = 1 + 5 * d;
        mix = 0.375 * d;
    } else if (band == 1) {
        designSvf(svf[kMidBell], Bell, ramp, fs, 1000, 0.9, G);
        designSvf(svf[kMidDip], Bell, ramp, fs, 3200, 1.6, -3.75 * G / 10);
    } else {
        designSvf(svf[kBassShelf], LowShelf, ramp, fs, 60, 0.8, G);
        designSvf(svf[kBassDip], Bell, ramp, fs, 190, 0.9, -5.6 * G / 15);
    }
}

void ReferenceEngine::resetExciter()
{
    for (Biquad* s : {&hpIn[0], &hpIn[1], &hpOut[0], &hpOut[1]})
        s->s1[0] = s->s1[1] = s->s2[0] = s->s2[1] = 0;
    for (int c = 0; c < 2; ++c)
        for (int j = 0; j < 64; ++j)
            inRing[c][j] = evenRing[c][j] = oddRing[c][j] = 0;
    ringIndex = 0;
}

void ReferenceEngine::smooth(std::int32_t n)
{
    const bool wasSnap = snap;
    // The step covers the share of the distance that a 20 ms time constant allows in n samples. At
    // 48 kHz that constant is 960 samples, so n = 32 gives about 0.033, or 0.33 dB of a 10 dB
    // change.
    const double c = wasSnap ? 1.0 : 1.0 - std::exp(-n / (20 * fs * 0.001));
    snap = false;
    for (int b = 0; b < 3; ++b) {
        const double s = gain[b], t = target[b];
        if (s == t && active[b] == (s != 0))
            continue;
        const double e = (t - s) * c + s;
        // An exponential approach gets ever closer without a definite end, so the last 1e-4 dB is
        // closed by assignment. This lets a gain reach exactly 0 and its band become inactive.
        gain[b] = std::fabs(t - e) < 1e-4 ? t : e;
        // Must run before active is updated below, since the old flag is what reveals the change
        // from off to on.
        if (b == 0 && gain[0] != 0 && !active[0])
            resetExciter();
        active[b] = gain[b] != 0;
        // The ramp is as long as the sub-block, and process steps it once per sample, so it
        // finishes within that sub-block.
        design(b, wasSnap ? 0 : n);
    }
}

void ReferenceEngine::setup(double x)
{
    // A NaN rate also fails this comparison and falls back to 48000.
    fs = x > 1000 ? x : 48000.0;
    double h[63];
    double total = 0;
    for (int n = 0; n < 63; ++n) {
        const int j = n - 31;
        const double ideal = j == 0 ? 0.5 : j % 2 == 0 ? 0.0 : std::sin(pi * j / 2) / (pi * j);
        const double r = j / 31.0;
        const double arg = 1 - r * r;
        h[n] = ideal * (i0(8 * std::sqrt(arg > 0 ? arg : 0.0)) / i0(8));
    }
    for (int n = 0; n < 63; ++n)
        total += h[n];
    for (int n = 0; n < 63; ++n)
        h[n] = h[n] / total;
    for (int k = 0; k < 32; ++k) {
        fe[k] = h[2 * k];
        // fo receives the taps with even j, of which only the centre one at k = 15 is nonzero. The
        // guard is needed because k = 31 would read h[63], one past the end.
        fo[k] = k < 31 ? h[2 * k + 1] : 0.0;
    }
    const double twoQ[2] = {1.082392200292394, 2.613125929752753};
    for (int k = 0; k < 2; ++k) {
        highPass(hpIn[k], fs, 6000, twoQ[k] / 2);
        highPass(hpOut[k], fs, 4500, twoQ[k] / 2);
    }
    const double probe = 0.45 * fs < 16000 ? 0.45 * fs : 16000;
    double lo = 1000, hi = 0.49 * fs;
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        // Raising the shelf frequency lowers its level at the probe, so a level above 12.5 dB
        // moves the lower bound up. Sixty halvings narrow the interval to about the limit of
        // double precision.
        if (shelfLevelDb(fs, mid, probe) > 12.5)
            lo = mid;
        else
            hi = mid;
    }
    corner = (lo + hi) / 2;
    for (int b = 0; b < 3; ++b)
        design(b, 0);
    reset();
}

void ReferenceEngine::reset()
{
    for (Svf& f : svf)
        f.ic1[0] = f.ic1[1] = f.ic2[0] = f.ic2[1] = 0;
    resetExciter();
    // Gains and targets survive a reset; the next smooth call then jumps to the targets instead of
    // gliding.
    snap = true;
}

double ReferenceEngine::excite(double x, int c)
{
    const int i = ringIndex;
    const double u = tickBiquad(hpIn[1], c, tickBiquad(hpIn[0], c, x));
    // Writing each value twice, 32 slots apart, keeps the last 32 samples contiguous with the
    // newest first. With i = 31 the loops read slots 31 to 62 and need no wrap-around.
    inRing[c][i] = inRing[c][i + 32] = u;
    double e = 0, o = 0;
    for (int k = 0; k < 32; ++k)
        e += inRing[c][i + k] * fe[k];
    for (int k = 0; k < 32; ++k)
        o += inRing[c][i + k] * fo[k];
    double shaped[2];
    const double phase[2] = {e, o};
    for (int p = 0; p < 2; ++p) {
        // The two phases are the input interpolated to twice the rate. Each tap set sums to about
        // one half, which the factor 2 makes up for.
        const double x2 = 2 * drive * phase[p];
        shaped[p] = (x2 * x2 / (1 + x2 * x2) + 0.35 * (std::tanh(x2) - x2)) / drive;
    }
    evenRing[c][i] = evenRing[c][i + 32] = shaped[0];
    oddRing[c][i] = oddRing[c][i + 32] = shaped[1];
    double w = 0;
    // Filters the shaped double-rate signal and keeps one value per input sample. The later phase
    // is the newer one, so it meets the even-numbered taps.
    for (int k = 0; k < 32; ++k)
        w += oddRing[c][i + k] * fe[k] + evenRing[c][i + k] * fo[k];
    return mix * tickBiquad(hpOut[1], c, tickBiquad(hpOut[0], c, w));
}

void ReferenceEngine::process(const float* inL, const float* inR, float* outL, float* outR,
                              std::int32_t count)
{
    std::int32_t done = 0;
    while (done < count) {
        const std::int32_t len = count - done < 32 ? count - done : 32;
        smooth(len);
        const bool on = active[0];
        for (std::int32_t n = done; n < done + len; ++n) {
            // Both inputs are read before either output is written, so the buffers may overlap in
            // place.
            const double dry[2] = {inL[n], inR[n]};
            double y[2];
            for (int c = 0; c < 2; ++c) {
                double v = dry[c];
                for (Svf& f : svf)
                    v = tickSvf(f, c, v);
                // The exciter is fed the dry input, not the filtered signal, and its result is
                // added after the chain.
                y[c] = on ? v + excite(dry[c], c) : v;
            }
            for (Svf& f : svf)
                stepSvf(f);
            // The index steps back by one, modulo 32, only after both channels have used the same
            // slot.
            if (on)
                ringIndex = (ringIndex + 31) % 32;
            outL[n] = float(y[0]);
            outR[n] = float(y[1]);
        }
        for (Svf& f : svf) {
            flushValue(f.ic1[0]);
            flushValue(f.ic2[0]);
            flushValue(f.ic1[1]);
            flushValue(f.ic2[1]);
        }
        for (Biquad* s : {&hpIn[0], &hpIn[1], &hpOut[0], &hpOut[1]}) {
            flushValue(s->s1[0]);
            flushValue(s->s2[0]);
            flushValue(s->s1[1]);
            flushValue(s->s2[1]);
        }
        done += len;
    }
}

} // namespace Dovren::test
