#include "tvk/clip/sinc_formula.h"

#include <cmath>
#include <new>

namespace {

constexpr double kPi = 3.14159265358979323846;

struct TapTables {
    const double* sinA;
    const double* cosA;
    const double* sinW;
    const double* cosW;
    const double* offset;
};

// With t = m - f, sin(2π fc t) and the window's cos(2π (t / N + 1/2)) follow from
// the per-tap values by angle addition, and cos(4π u) = 2 cos²(2π u) - 1, so a
// row costs a few multiplications per tap instead of three trigonometric calls.
// Built for AVX2 as well where the machine has it; the arithmetic is the same
// element by element (no fused multiply-adds), so both builds give the same bits.
__attribute__((target_clones("avx2", "default"))) void BuildRow(const TapTables& taps, int n, double cutoff,
                                                                 double f, double* row)
{
    const double b = 2.0 * kPi * cutoff * f;
    const double d = 2.0 * kPi * f / n;
    const double sinB = std::sin(b), cosB = std::cos(b);
    const double sinD = std::sin(d), cosD = std::cos(d);
    const double gain = 2.0 * cutoff;
    const double scale = 2.0 * kPi * cutoff;
    const double* sinA = taps.sinA;
    const double* cosA = taps.cosA;
    const double* sinW = taps.sinW;
    const double* cosW = taps.cosW;
    const double* offset = taps.offset;
    auto argument = [&](int j) { return scale * (offset[j] - f); };
    auto window = [&](int j) {
        const double c1 = cosW[j] * cosD + sinW[j] * sinD;
        const double c2 = 2.0 * c1 * c1 - 1.0;
        return 0.42 - 0.5 * c1 + 0.08 * c2;
    };
    for (int j = 0; j < n; ++j) {
        const double x = argument(j);
        const double s = sinA[j] * cosB - cosA[j] * sinB;
        // The centre (x near 0) divides by 1 here and is set right below; no
        // branch, so that the loop vectorises.
        const double centre = std::fabs(x) < 1e-10 ? 1.0 : 0.0;
        row[j] = gain * (s / (x + centre)) * window(j);
    }
    // Only the taps at m = 0 and m = 1 have |t| < 1; every other |x| is at least
    // 2π fc, which exceeds 1e-10 for any pair of 32-bit rates.
    for (int j = n / 2 - 1; j <= n / 2; ++j)
        if (std::fabs(argument(j)) < 1e-10)
            row[j] = gain * window(j);
    if (f == 0.0)
        row[n / 2 - 1] = gain;  // h(0) is 2 fc by definition
}

}  // namespace

bool CSincFormula::Setup(int taps, uint32_t up, double cutoff)
{
    m_nTaps = taps;
    m_nUp = up;
    m_dCutoff = cutoff;
    try {
        m_sinA.resize(size_t(taps));
        m_cosA.resize(size_t(taps));
        m_sinW.resize(size_t(taps));
        m_cosW.resize(size_t(taps));
        m_offset.resize(size_t(taps));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int j = 0; j < taps; ++j) {
        const double m = double(j - taps / 2 + 1);
        m_offset[size_t(j)] = m;
        m_sinA[size_t(j)] = std::sin(2.0 * kPi * cutoff * m);
        m_cosA[size_t(j)] = std::cos(2.0 * kPi * cutoff * m);
        m_sinW[size_t(j)] = std::sin(2.0 * kPi * m / taps + kPi);
        m_cosW[size_t(j)] = std::cos(2.0 * kPi * m / taps + kPi);
    }
    return true;
}

double CSincFormula::Coefficient(int64_t k) const
{
    if (k == 0)
        return 2.0 * m_dCutoff;
    const double t = double(k) / double(m_nUp);
    const double x = 2.0 * kPi * m_dCutoff * t;
    const double sinc = std::fabs(x) < 1e-10 ? 1.0 : std::sin(x) / x;
    const double u = t / m_nTaps + 0.5;
    const double w = 0.42 - 0.5 * std::cos(2.0 * kPi * u) + 0.08 * std::cos(4.0 * kPi * u);
    return 2.0 * m_dCutoff * sinc * w;
}

void CSincFormula::Row(double f, double* row) const
{
    const TapTables taps{m_sinA.data(), m_cosA.data(), m_sinW.data(), m_cosW.data(), m_offset.data()};
    BuildRow(taps, m_nTaps, m_dCutoff, f, row);
}
