/*
 * Sums coefficient-sample products through kernels that must agree bit for bit. On x86-64 a CPU
 * test during static initialization fills one table of function pointers for float and one for
 * double coefficients, and the public functions merely forward through them; other machines call
 * the plain loop. DotPlain sets the order of additions, and each SSE2 or AVX kernel reproduces it
 * with its register lanes and its final reduction. A change to the order in one kernel therefore
 * has to be made in all of them.
 */
#include "tvk/clip/sinc_dot.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

template <typename C>
double DotPlain(const C* coefficients, const double* samples, int count)
{
    double x[16] = {};
    // Each pass consumes a full group of 16, whatever is left: a count of 20 would read 32
    // elements of both arrays. A count of 0 gives 0.
    for (int j = 0; j < count; j += 16)
        for (int l = 0; l < 16; ++l)
            x[l] += double(coefficients[j + l]) * samples[j + l];
    // Folds 16 sums to 4 as four-lane registers would: w[0] collects partial sums 0, 4, 8 and 12,
    // w[1] collects 1, 5, 9 and 13. The last line then pairs w[0] with w[2] and w[1] with w[3].
    // Floating-point addition is not associative, so moving a parenthesis can change the low bits.
    double w[4];
    for (int i = 0; i < 4; ++i)
        w[i] = (x[i] + x[i + 4]) + (x[i + 8] + x[i + 12]);
    return (w[0] + w[2]) + (w[1] + w[3]);
}

}  // namespace

double SincDotPlain(const float* coefficients, const double* samples, int count)
{
    return DotPlain(coefficients, samples, count);
}

double SincDotPlain(const double* coefficients, const double* samples, int count)
{
    return DotPlain(coefficients, samples, count);
}

#if defined(__x86_64__)

namespace {

// Two coefficients as doubles: SSE2 has no wider conversion.
inline __m128d Load2(const float* c)
{
    // Loads exactly eight bytes, so the last pair of a row is read without touching what lies
    // behind it.
    return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(c))));
}
inline __m128d Load2(const double* c) { return _mm_loadu_pd(c); }

// Eight two-lane registers stand in for the 16 partial sums of DotPlain, with the same terms in
// each.
template <typename C>
double DotSse2(const C* coefficients, const double* samples, int count)
{
    __m128d a[8];
    for (auto& v : a)
        v = _mm_setzero_pd();
    for (int j = 0; j < count; j += 16)
        for (int q = 0; q < 8; ++q)
            a[q] = _mm_add_pd(a[q], _mm_mul_pd(Load2(coefficients + j + 2 * q), _mm_loadu_pd(samples + j + 2 * q)));
    // Lanes: a[q] holds partial sums 2q and 2q + 1.
    const __m128d low = _mm_add_pd(_mm_add_pd(a[0], a[2]), _mm_add_pd(a[4], a[6]));
    // The registers with even q yield w[0] and w[1] of the plain version, those with odd q yield
    // w[2] and w[3]. For instance, the first lanes of a[0], a[2], a[4] and a[6] are partial sums
    // 0, 4, 8 and 12. Adding low and high then forms w[0] + w[2] and w[1] + w[3] side by side.
    const __m128d high = _mm_add_pd(_mm_add_pd(a[1], a[3]), _mm_add_pd(a[5], a[7]));
    const __m128d u = _mm_add_pd(low, high);
    return _mm_cvtsd_f64(u) + _mm_cvtsd_f64(_mm_unpackhi_pd(u, u));
}

// The two sums run one after the other: interleaved, their accumulators alone would occupy all
// sixteen SSE registers.
template <typename C>
void DotPairSse2(const C* ca, const double* sa, const C* cb, const double* sb, int count, double sums[2])
{
    sums[0] = DotSse2(ca, sa, count);
    sums[1] = DotSse2(cb, sb, count);
}

template <typename C>
void SharedRowSse2(const C* c, const double* sa, const double* sb, int count, double sums[2])
{
    sums[0] = DotSse2(c, sa, count);
    sums[1] = DotSse2(c, sb, count);
}

// The attribute enables AVX function by function, so these kernels may run only after the CPU test
// has passed. It names avx without fma on purpose of equality: a fused multiply-add rounds once
// instead of twice and could change the sums with double coefficients.
__attribute__((target("avx"))) inline __m256d Load4(const float* c) { return _mm256_cvtps_pd(_mm_loadu_ps(c)); }
__attribute__((target("avx"))) inline __m256d Load4(const double* c) { return _mm256_loadu_pd(c); }

// Expects partial sums 0 to 3 in a0, 4 to 7 in a1, 8 to 11 in a2 and 12 to 15 in a3. The four
// lanes of v are then w[0] to w[3] of DotPlain, and adding the upper half to the lower pairs w[0]
// with w[2] and w[1] with w[3].
__attribute__((target("avx"))) inline double ReduceAvx(__m256d a0, __m256d a1, __m256d a2, __m256d a3)
{
    const __m256d v = _mm256_add_pd(_mm256_add_pd(a0, a1), _mm256_add_pd(a2, a3));
    const __m128d u = _mm_add_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
    return _mm_cvtsd_f64(u) + _mm_cvtsd_f64(_mm_unpackhi_pd(u, u));
}

template <typename C>
__attribute__((target("avx"))) inline __m256d TermsAvx(const C* c, const double* s)
{
    return _mm256_mul_pd(Load4(c), _mm256_loadu_pd(s));
}

template <typename C>
__attribute__((target("avx"))) double DotAvx(const C* coefficients, const double* samples, int count)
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

// Alternates between two sets of four accumulators that never mix, so each result equals that of a
// separate DotAvx call. Consecutive additions go to different registers and need not wait for one
// another.
template <typename C>
__attribute__((target("avx"))) void DotPairAvx(const C* ca, const double* sa, const C* cb, const double* sb,
                                               int count, double sums[2])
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

template <typename C>
__attribute__((target("avx"))) void SharedRowAvx(const C* c, const double* sa, const double* sb, int count,
                                                 double sums[2])
{
    __m256d a0 = _mm256_setzero_pd(), a1 = _mm256_setzero_pd();
    __m256d a2 = _mm256_setzero_pd(), a3 = _mm256_setzero_pd();
    __m256d b0 = _mm256_setzero_pd(), b1 = _mm256_setzero_pd();
    __m256d b2 = _mm256_setzero_pd(), b3 = _mm256_setzero_pd();
    for (int j = 0; j < count; j += 16) {
        // Each coefficient vector is loaded, and for float widened, once and then multiplied with
        // both sample runs. Taking two vectors at a time leaves room for the eight accumulators
        // among the sixteen registers.
        const __m256d c0 = Load4(c + j), c1 = Load4(c + j + 4);
        a0 = _mm256_add_pd(a0, _mm256_mul_pd(c0, _mm256_loadu_pd(sa + j)));
        b0 = _mm256_add_pd(b0, _mm256_mul_pd(c0, _mm256_loadu_pd(sb + j)));
        a1 = _mm256_add_pd(a1, _mm256_mul_pd(c1, _mm256_loadu_pd(sa + j + 4)));
        b1 = _mm256_add_pd(b1, _mm256_mul_pd(c1, _mm256_loadu_pd(sb + j + 4)));
        const __m256d c2 = Load4(c + j + 8), c3 = Load4(c + j + 12);
        a2 = _mm256_add_pd(a2, _mm256_mul_pd(c2, _mm256_loadu_pd(sa + j + 8)));
        b2 = _mm256_add_pd(b2, _mm256_mul_pd(c2, _mm256_loadu_pd(sb + j + 8)));
        a3 = _mm256_add_pd(a3, _mm256_mul_pd(c3, _mm256_loadu_pd(sa + j + 12)));
        b3 = _mm256_add_pd(b3, _mm256_mul_pd(c3, _mm256_loadu_pd(sb + j + 12)));
    }
    sums[0] = ReduceAvx(a0, a1, a2, a3);
    sums[1] = ReduceAvx(b0, b1, b2, b3);
}

// Runs during static initialization, where the CPU data may not be set up yet, hence the explicit
// init call before the query.
bool HasAvx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

// The three kernels for one coefficient type, chosen together from a single flag so that no table
// mixes instruction sets.
template <typename C>
struct Paths {
    using Dot = double (*)(const C*, const double*, int);
    using Pair = void (*)(const C*, const double*, const C*, const double*, int, double*);
    using Shared = void (*)(const C*, const double*, const double*, int, double*);
    Dot dot;
    Pair pair;
    Shared shared;
    explicit Paths(bool avx)
        : dot(avx ? DotAvx<C> : DotSse2<C>), pair(avx ? DotPairAvx<C> : DotPairSse2<C>),
          shared(avx ? SharedRowAvx<C> : SharedRowSse2<C>)
    {
    }
};

// Must stay above the two tables: statics in one source file are initialized in the order of
// definition, and both constructors read this flag. The public functions can be called only once
// the tables are filled.
const bool g_avx = HasAvx();
const Paths<float> g_single(g_avx);
const Paths<double> g_double(g_avx);

}  // namespace

double SincDot(const float* coefficients, const double* samples, int count)
{
    return g_single.dot(coefficients, samples, count);
}

double SincDot(const double* coefficients, const double* samples, int count)
{
    return g_double.dot(coefficients, samples, count);
}

void SincDotPair(const float* coefficientsA, const double* samplesA, const float* coefficientsB,
                 const double* samplesB, int count, double sums[2])
{
    g_single.pair(coefficientsA, samplesA, coefficientsB, samplesB, count, sums);
}

void SincDotPair(const double* coefficientsA, const double* samplesA, const double* coefficientsB,
                 const double* samplesB, int count, double sums[2])
{
    g_double.pair(coefficientsA, samplesA, coefficientsB, samplesB, count, sums);
}

void SincDotSharedRow(const float* coefficients, const double* samplesA, const double* samplesB, int count,
                      double sums[2])
{
    g_single.shared(coefficients, samplesA, samplesB, count, sums);
}

void SincDotSharedRow(const double* coefficients, const double* samplesA, const double* samplesB, int count,
                      double sums[2])
{
    g_double.shared(coefficients, samplesA, samplesB, count, sums);
}

#else

// Without the x86-64 kernels the plain loop does all the work, in the order the vector paths
// reproduce.
double SincDot(const float* coefficients, const double* samples, int count)
{
    return SincDotPlain(coefficients, samples, count);
}

double SincDot(const double* coefficients, const double* samples, int count)
{
    return SincDotPlain(coefficients, samples, count);
}

void SincDotPair(const float* coefficientsA, const double* samplesA, const float* coefficientsB,
                 const double* samplesB, int count, double sums[2])
{
    sums[0] = SincDotPlain(coefficientsA, samplesA, count);
    sums[1] = SincDotPlain(coefficientsB, samplesB, count);
}

void SincDotPair(const double* coefficientsA, const double* samplesA, const double* coefficientsB,
                 const double* samplesB, int count, double sums[2])
{
    sums[0] = SincDotPlain(coefficientsA, samplesA, count);
    sums[1] = SincDotPlain(coefficientsB, samplesB, count);
}

// Here the row is simply read twice; sharing it affects speed, not the result.
void SincDotSharedRow(const float* coefficients, const double* samplesA, const double* samplesB, int count,
                      double sums[2])
{
    sums[0] = SincDotPlain(coefficients, samplesA, count);
    sums[1] = SincDotPlain(coefficients, samplesB, count);
}

void SincDotSharedRow(const double* coefficients, const double* samplesA, const double* samplesB, int count,
                      double sums[2])
{
    sums[0] = SincDotPlain(coefficients, samplesA, count);
    sums[1] = SincDotPlain(coefficients, samplesB, count);
}

#endif
