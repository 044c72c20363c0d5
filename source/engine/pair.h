// Two doubles that travel together through the same arithmetic: the left and right channel of one
// sample. Each lane sees exactly the operations a scalar double would, in the same order, so the
// results are bit-identical to scalar code; SSE2 (the x86-64 baseline) just does both at once.
#pragma once

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define ORVIK_PAIR_SSE2 1
#else
#define ORVIK_PAIR_SSE2 0
#endif

namespace Dovren {

#if ORVIK_PAIR_SSE2

struct Pair
{
    __m128d v;

    static Pair splat(double x) { return {_mm_set1_pd(x)}; }
    static Pair of(double left, double right) { return {_mm_set_pd(right, left)}; }
    static Pair load(const double* p) { return {_mm_load_pd(p)}; }
    void store(double* p) const { _mm_store_pd(p, v); }
    double left() const { return _mm_cvtsd_f64(v); }
    double right() const { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); }
};

inline Pair operator+(Pair a, Pair b) { return {_mm_add_pd(a.v, b.v)}; }
inline Pair operator-(Pair a, Pair b) { return {_mm_sub_pd(a.v, b.v)}; }
inline Pair operator*(Pair a, Pair b) { return {_mm_mul_pd(a.v, b.v)}; }
inline Pair operator/(Pair a, Pair b) { return {_mm_div_pd(a.v, b.v)}; }

// Two consecutive stereo samples from (and to) separate float channels; each conversion is the
// exact widening, and the rounding to nearest, that a scalar cast performs.
inline void loadStereo(const float* left, const float* right, Pair& first, Pair& second)
{
    const __m128d l = _mm_cvtps_pd(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(left)));
    const __m128d r = _mm_cvtps_pd(_mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(right)));
    first.v = _mm_unpacklo_pd(l, r);
    second.v = _mm_unpackhi_pd(l, r);
}

inline void storeStereo(Pair first, Pair second, float* left, float* right)
{
    _mm_storel_pi(reinterpret_cast<__m64*>(left), _mm_cvtpd_ps(_mm_unpacklo_pd(first.v, second.v)));
    _mm_storel_pi(reinterpret_cast<__m64*>(right), _mm_cvtpd_ps(_mm_unpackhi_pd(first.v, second.v)));
}

#else

struct Pair
{
    double l, r;

    static Pair splat(double x) { return {x, x}; }
    static Pair of(double left, double right) { return {left, right}; }
    static Pair load(const double* p) { return {p[0], p[1]}; }
    void store(double* p) const
    {
        p[0] = l;
        p[1] = r;
    }
    double left() const { return l; }
    double right() const { return r; }
};

inline Pair operator+(Pair a, Pair b) { return {a.l + b.l, a.r + b.r}; }
inline Pair operator-(Pair a, Pair b) { return {a.l - b.l, a.r - b.r}; }
inline Pair operator*(Pair a, Pair b) { return {a.l * b.l, a.r * b.r}; }
inline Pair operator/(Pair a, Pair b) { return {a.l / b.l, a.r / b.r}; }

inline void loadStereo(const float* left, const float* right, Pair& first, Pair& second)
{
    first = {left[0], right[0]};
    second = {left[1], right[1]};
}

inline void storeStereo(Pair first, Pair second, float* left, float* right)
{
    left[0] = static_cast<float>(first.l);
    left[1] = static_cast<float>(second.l);
    right[0] = static_cast<float>(first.r);
    right[1] = static_cast<float>(second.r);
}

#endif

} // namespace Dovren
