/*
 * Replaces per-tap evaluation of the windowed-sinc formula by cubic polynomials in the phase
 * fraction. Build samples the formula at the Chebyshev points of each piece and multiplies by the
 * inverse matrix that Fit computes once; Row then picks a piece and has Evaluate run Horner's rule
 * across the taps. Both sides depend on one layout, piece, then power from the highest down, then
 * tap. Row needs a Build that returned true, since it reads the coefficients and tap count left
 * there.
 */
#include "tvk/clip/sinc_phase_interpolant.h"

#include <cmath>
#include <cstddef>
#include <new>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kPoints = CSincPhaseInterpolant::kDegree + 1;

// The inverse of the Vandermonde matrix of the Chebyshev points s_i on [-1, 1]:
// row d turns the values at the points into the coefficient of s^d.
struct Fit {
    double point[kPoints];
    double inverse[kPoints][kPoints];

    Fit()
    {
        // The left half takes the Vandermonde matrix and the right half the identity; the row
        // operations that reduce the left to the identity leave the inverse on the right.
        double a[kPoints][2 * kPoints] = {};
        for (int i = 0; i < kPoints; ++i) {
            point[i] = std::cos(kPi * (2 * i + 1) / (2 * kPoints));
            double power = 1.0;
            for (int d = 0; d < kPoints; ++d, power *= point[i])
                a[i][d] = power;
            a[i][kPoints + i] = 1.0;
        }
        // Gauss-Jordan elimination with partial pivoting.
        for (int c = 0; c < kPoints; ++c) {
            int pivot = c;
            for (int r = c + 1; r < kPoints; ++r)
                if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                    pivot = r;
            for (int k = 0; k < 2 * kPoints; ++k)
                std::swap(a[c][k], a[pivot][k]);
            // Copied first, because the loop overwrites a[c][c] while later columns still need the
            // old divisor; factor below is copied for the same reason.
            const double p = a[c][c];
            for (int k = 0; k < 2 * kPoints; ++k)
                a[c][k] /= p;
            for (int r = 0; r < kPoints; ++r) {
                if (r == c)
                    continue;
                const double factor = a[r][c];
                for (int k = 0; k < 2 * kPoints; ++k)
                    a[r][k] -= factor * a[c][k];
            }
        }
        for (int d = 0; d < kPoints; ++d)
            for (int i = 0; i < kPoints; ++i)
                inverse[d][i] = a[d][kPoints + i];
    }
};

// Horner's rule from the highest power down, for the taps from `first` on;
// multiplication and addition are kept apart so that the vector path and the
// plain one give the same bits.
void EvaluatePlain(const double* c, int n, double s, double* row, int first = 0)
{
    for (int j = first; j < n; ++j) {
        double r = c[j];
        for (int d = 1; d <= CSincPhaseInterpolant::kDegree; ++d)
            r = r * s + c[size_t(d) * size_t(n) + size_t(j)];
        row[j] = r;
    }
}

#if defined(__x86_64__)

// Only this function is compiled for AVX, so it may run only after the CPU check. With n = 10 the
// vectors cover taps 0 to 7 and the plain loop finishes 8 and 9.
__attribute__((target("avx"))) void EvaluateAvx(const double* c, int n, double s, double* row)
{
    const __m256d vs = _mm256_set1_pd(s);
    int j = 0;
    for (; j + 4 <= n; j += 4) {
        __m256d r = _mm256_loadu_pd(c + j);
        for (int d = 1; d <= CSincPhaseInterpolant::kDegree; ++d)
            r = _mm256_add_pd(_mm256_mul_pd(r, vs), _mm256_loadu_pd(c + size_t(d) * size_t(n) + size_t(j)));
        _mm256_storeu_pd(row + j, r);
    }
    EvaluatePlain(c, n, s, row, j);
}

bool HasAvx()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx");
}

// Zero until its initialiser has run, so an earlier call takes the plain path.
const bool g_avx = HasAvx();

#endif

void Evaluate(const double* c, int n, double s, double* row)
{
#if defined(__x86_64__)
    if (g_avx) {
        EvaluateAvx(c, n, s, row);
        return;
    }
#endif
    EvaluatePlain(c, n, s, row);
}

}  // namespace

bool CSincPhaseInterpolant::Build(const CSincFormula& formula)
{
    static const Fit fit;
    const int n = formula.Taps();
    m_nTaps = n;
    std::vector<double> values;
    try {
        m_coefficients.assign(size_t(BytesFor(n) / sizeof(double)), 0.0);
        values.resize(size_t(kPoints) * size_t(n));
    } catch (const std::bad_alloc&) {
        // The second allocation can fail after the first succeeded; clearing drops the zeros that
        // were never fitted.
        m_coefficients.clear();
        return false;
    }
    for (int q = 0; q < kPieces; ++q) {
        // Maps s from [-1, 1] to the piece's share of f: s = 0 in piece 19 gives 19.5 / 64.
        for (int i = 0; i < kPoints; ++i)
            formula.Row((q + 0.5 * (fit.point[i] + 1.0)) / kPieces, values.data() + size_t(i) * size_t(n));
        double* piece = m_coefficients.data() + size_t(q) * kPoints * size_t(n);
        for (int d = 0; d < kPoints; ++d) {
            // Highest power first.
            double* out = piece + size_t(kDegree - d) * size_t(n);
            for (int j = 0; j < n; ++j) {
                double sum = 0.0;
                for (int i = 0; i < kPoints; ++i)
                    sum += fit.inverse[d][i] * values[size_t(i) * size_t(n) + size_t(j)];
                out[j] = sum;
            }
        }
    }
    return true;
}

void CSincPhaseInterpolant::Row(uint32_t phase, uint32_t up, double* row) const
{
    // f = phase / up lies in piece q at s in [-1, 1) of it.
    const uint64_t scaled = uint64_t(phase) * kPieces;
    // Integer division keeps the piece exact, and phase < up keeps q below kPieces. Phase 300 of
    // 1000 gives scaled 19200, q = 19, within = 200 and s = -0.6.
    const uint64_t q = scaled / up;
    const uint64_t within = scaled - q * up;
    const double s = (2.0 * double(within) - double(up)) / double(up);
    Evaluate(m_coefficients.data() + size_t(q) * kPoints * size_t(m_nTaps), m_nTaps, s, row);
}
