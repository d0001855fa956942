#include "tvk/clip/sinc_kernel.h"

#include <cmath>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr double kPi = 3.14159265358979323846;

bool Reserve(std::vector<float>& v, size_t n)
{
    try {
        v.assign(n, 0.0f);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Per tap j, with m = j - N/2 + 1: sin and cos of 2π fc m and of 2π m / N + π, and m.
struct TapTables {
    const double* sinA;
    const double* cosA;
    const double* sinW;
    const double* cosW;
    const double* offset;
};

// The formula of FormulaCoefficient for a whole row at once: with t = m - f
// (f = phase / L), sin(2π fc t) and the window's cos(2π (t / N + 1/2)) follow
// from the per-tap values by angle addition, and cos(4π u) = 2 cos²(2π u) - 1, so
// a row costs a few multiplications per tap instead of three trigonometric calls.
// Built for AVX2 as well where the machine has it; the arithmetic is the same
// element by element, so both builds give the same bits.
__attribute__((target_clones("avx2", "default"))) void BuildRow(const TapTables& taps, int n, int stride,
                                                                 uint32_t up, double cutoff, uint32_t phase,
                                                                 float* row)
{
    const double f = double(phase) / double(up);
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
    // x and the window of tap j.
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
        row[j] = float(gain * (s / (x + centre)) * window(j));
    }
    // Only the taps at m = 0 and m = 1 have |t| < 1; every other |x| is at least
    // 2π fc, which exceeds 1e-10 for any pair of 32-bit rates.
    for (int j = n / 2 - 1; j <= n / 2; ++j)
        if (std::fabs(argument(j)) < 1e-10)
            row[j] = float(gain * window(j));
    if (phase == 0)
        row[n / 2 - 1] = float(gain);  // h(0) is 2 fc by definition
    for (int j = n; j < stride; ++j)
        row[j] = 0.0f;
}

}  // namespace

void CSincKernel::FreeRows::operator()(float* rows) const { std::free(rows); }

// A large row cache is read row after row, each output sample another row; on
// huge pages those reads do not miss the address translation cache as well.
bool CSincKernel::AllocateRows(uint64_t values)
{
    constexpr size_t kHugePage = size_t(2) << 20;
    const size_t bytes = size_t(values) * sizeof(float);
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* memory = bytes >= kHugePage ? std::aligned_alloc(kHugePage, rounded) : std::malloc(bytes);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    if (memory && bytes >= kHugePage)
        madvise(memory, rounded, MADV_HUGEPAGE);
#endif
    m_rows.reset(static_cast<float*>(memory));
    return m_rows != nullptr;
}

bool CSincKernel::Design(int taps, uint32_t up, uint32_t down, double cutoff, uint32_t tableRateLimit,
                         uint32_t tableSizeLimit)
{
    m_nTaps = taps;
    m_nStride = (taps + kRowAlign - 1) / kRowAlign * kRowAlign;
    m_nUp = up;
    m_nDown = down;
    m_dCutoff = cutoff;
    const double center = 2.0 * cutoff;
    m_dCenterCorrection = center - double(float(center));
    m_table.clear();
    m_rows.reset();
    m_rowReady.clear();
    m_scratchRow.clear();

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

    const uint64_t rowValues = uint64_t(up) * uint64_t(m_nStride);
    const uint64_t tableValues = uint64_t(up) * uint64_t(taps) / 2;
    if (up <= tableRateLimit && tableValues <= tableSizeLimit) {
        if (!Reserve(m_table, size_t(tableValues)))
            return false;
        if (!AllocateRows(rowValues))
            return false;
        // Every positive offset k = L m - φ (m = 1 .. N/2) lies in exactly one row;
        // the rows give the table its values, and the table then gives every row,
        // both halves, what the table holds.
        for (uint32_t phase = 0; phase < up; ++phase)
            ComputeRow(phase, m_rows.get() + size_t(phase) * size_t(m_nStride));
        for (uint64_t k = 1; k <= tableValues; ++k) {
            const uint64_t m = (k + up - 1) / up;
            const uint64_t phase = up * m - k;
            const uint64_t j = m + uint64_t(taps / 2) - 1;
            m_table[size_t(k - 1)] = m_rows[size_t(phase) * size_t(m_nStride) + size_t(j)];
        }
        for (uint32_t phase = 0; phase < up; ++phase) {
            float* row = m_rows.get() + size_t(phase) * size_t(m_nStride);
            for (int j = 0; j < taps; ++j)
                row[j] = float(Coefficient(int64_t(up) * int64_t(j - taps / 2 + 1) - int64_t(phase)));
        }
        return true;
    }
    if (rowValues * sizeof(float) <= kRowCacheBytes) {
        if (AllocateRows(rowValues)) {
            try {
                m_rowReady.assign(up, 0);
                return true;
            } catch (const std::bad_alloc&) {
                m_rows.reset();
            }
        }
    }
    // No room to keep the rows: each one is computed into a scratch row.
    return Reserve(m_scratchRow, size_t(m_nStride));
}

double CSincKernel::FormulaCoefficient(int64_t k) const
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

double CSincKernel::Coefficient(int64_t k) const
{
    if (k == 0)
        return 2.0 * m_dCutoff;
    if (!m_table.empty()) {
        const uint64_t index = uint64_t(k < 0 ? -k : k) - 1;
        return index < m_table.size() ? double(m_table[size_t(index)]) : 0.0;
    }
    return FormulaCoefficient(k);
}

const float* CSincKernel::Row(uint32_t phase)
{
    if (m_rows) {
        float* row = m_rows.get() + size_t(phase) * size_t(m_nStride);
        if (!m_rowReady.empty() && !m_rowReady[phase]) {
            ComputeRow(phase, row);
            m_rowReady[phase] = 1;
        }
        return row;
    }
    ComputeRow(phase, m_scratchRow.data());
    return m_scratchRow.data();
}

void CSincKernel::ComputeRow(uint32_t phase, float* row) const
{
    const TapTables taps{m_sinA.data(), m_cosA.data(), m_sinW.data(), m_cosW.data(), m_offset.data()};
    BuildRow(taps, m_nTaps, m_nStride, m_nUp, m_dCutoff, phase, row);
}
