#include "tvk/clip/sinc_dot.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

double SincDotPlain(const float* coefficients, const double* samples, int count)
{
    double x[16] = {};
    for (int j = 0; j < count; j += 16)
        for (int l = 0; l < 16; ++l)
            x[l] += double(coefficients[j + l]) * samples[j + l];
    double w[4];
    for (int i = 0; i < 4; ++i)
        w[i] = (x[i] + x[i + 4]) + (x[i + 8] + x[i + 12]);
    return (w[0] + w[2]) + (w[1] + w[3]);
}

#if defined(__x86_64__)

namespace {

double SincDotSse2(const float* coefficients, const double* samples, int count)
{
    __m128d a[8];
    for (auto& v : a)
        v = _mm_setzero_pd();
    for (int j = 0; j < count; j += 16) {
        for (int q = 0; q < 4; ++q) {
            const __m128 c = _mm_loadu_ps(coefficients + j + 4 * q);
            const __m128d lo = _mm_cvtps_pd(c);
            const __m128d hi = _mm_cvtps_pd(_mm_movehl_ps(c, c));
            a[2 * q] = _mm_add_pd(a[2 * q], _mm_mul_pd(lo, _mm_loadu_pd(samples + j + 4 * q)));
            a[2 * q + 1] = _mm_add_pd(a[2 * q + 1], _mm_mul_pd(hi, _mm_loadu_pd(samples + j + 4 * q + 2)));
        }
    }
    const __m128d low = _mm_add_pd(_mm_add_pd(a[0], a[2]), _mm_add_pd(a[4], a[6]));
    const __m128d high = _mm_add_pd(_mm_add_pd(a[1], a[3]), _mm_add_pd(a[5], a[7]));
    const __m128d u = _mm_add_pd(low, high);
    return _mm_cvtsd_f64(u) + _mm_cvtsd_f64(_mm_unpackhi_pd(u, u));
}

__attribute__((target("avx"))) inline double ReduceAvx(__m256d a0, __m256d a1, __m256d a2, __m256d a3)
{
    const __m256d v = _mm256_add_pd(_mm256_add_pd(a0, a1), _mm256_add_pd(a2, a3));
    const __m128d u = _mm_add_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
    return _mm_cvtsd_f64(u) + _mm_cvtsd_f64(_mm_unpackhi_pd(u, u));
}

__attribute__((target("avx"))) inline __m256d TermsAvx(const float* c, const double* s)
{
    return _mm256_mul_pd(_mm256_cvtps_pd(_mm_loadu_ps(c)), _mm256_loadu_pd(s));
}

__attribute__((target("avx"))) double SincDotAvx(const float* coefficients, const double* samples, int count)
{
    __m256d a0 = _mm256_setzero_pd(), a1 = _mm256_setzero_pd();
    __m256d a2 = _mm256_setzero_pd(), a3 = _mm256_setzero_pd();
    for (int j = 0; j < count; j += 16) {
        a0 = _mm256_add_pd(a0, TermsAvx(coefficients + j, samples + j));
        a1 = _mm256_add_pd(a1, TermsAvx(coefficients + j + 4, samples + j + 4));
        a2 = _mm256_add_pd(a2, TermsAvx(coefficients + j + 8, samples + j + 8));
        a3 = _mm256_add_pd(a3, TermsAvx(coefficients + j + 12, samples + j + 12));
    }
    return ReduceAvx(a0, a1, a2, a3);
}

__attribute__((target("avx"))) void SincDotPairAvx(const float* ca, const double* sa, const float* cb,
                                                   const double* sb, int count, double sums[2])
{
    __m256d a0 = _mm256_setzero_pd(), a1 = _mm256_setzero_pd();
    __m256d a2 = _mm256_setzero_pd(), a3 = _mm256_setzero_pd();
    __m256d b0 = _mm256_setzero_pd(), b1 = _mm256_setzero_pd();
    __m256d b2 = _mm256_setzero_pd(), b3 = _mm256_setzero_pd();
    for (int j = 0; j < count; j += 16) {
        a0 = _mm256_add_pd(a0, TermsAvx(ca + j, sa + j));
        b0 = _mm256_add_pd(b0, TermsAvx(cb + j, sb + j));
        a1 = _mm256_add_pd(a1, TermsAvx(ca + j + 4, sa + j + 4));
        b1 = _mm256_add_pd(b1, TermsAvx(cb + j + 4, sb + j + 4));
        a2 = _mm256_add_pd(a2, TermsAvx(ca + j + 8, sa + j + 8));
        b2 = _mm256_add_pd(b2, TermsAvx(cb + j + 8, sb + j + 8));
        a3 = _mm256_add_pd(a3, TermsAvx(ca + j + 12, sa + j + 12));
        b3 = _mm256_add_pd(b3, TermsAvx(cb + j + 12, sb + j + 12));
    }
    sums[0] = ReduceAvx(a0, a1, a2, a3);
    sums[1] = ReduceAvx(b0, b1, b2, b3);
}

void SincDotPairSse2(const float* ca, const double* sa, const float* cb, const double* sb, int count,
                     double sums[2])
{
    sums[0] = SincDotSse2(ca, sa, count);
    sums[1] = SincDotSse2(cb, sb, count);
}

using DotFunction = double (*)(const float*, const double*, int);
using PairFunction = void (*)(const float*, const double*, const float*, const double*, int, double*);

bool HasAvx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

const bool g_avx = HasAvx();
const DotFunction g_dot = g_avx ? SincDotAvx : SincDotSse2;
const PairFunction g_pair = g_avx ? SincDotPairAvx : SincDotPairSse2;

}  // namespace

double SincDot(const float* coefficients, const double* samples, int count)
{
    return g_dot(coefficients, samples, count);
}

void SincDotPair(const float* coefficientsA, const double* samplesA, const float* coefficientsB,
                 const double* samplesB, int count, double sums[2])
{
    g_pair(coefficientsA, samplesA, coefficientsB, samplesB, count, sums);
}

#else

double SincDot(const float* coefficients, const double* samples, int count)
{
    return SincDotPlain(coefficients, samples, count);
}

void SincDotPair(const float* coefficientsA, const double* samplesA, const float* coefficientsB,
                 const double* samplesB, int count, double sums[2])
{
    sums[0] = SincDotPlain(coefficientsA, samplesA, count);
    sums[1] = SincDotPlain(coefficientsB, samplesB, count);
}

#endif
