/*
 * Prepares the filter's coefficients and decides where they come from. Design stores a small
 * filter as a half table plus one padded float row per phase; for a larger one it keeps only the
 * formula and, where it pays, an interpolant, from which FormulaRow computes rows on demand.
 * Coefficient answers single offsets from the table if there is one. Design has to succeed before
 * either is used.
 */
#include "tvk/clip/sinc_kernel.h"

#include <cstdlib>
#include <new>

namespace {

bool Reserve(std::vector<float>& v, size_t n)
{
    try {
        v.assign(n, 0.0f);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

// Pairs with the std::malloc in AllocateRows; delete would not match it.
void CSincKernel::FreeRows::operator()(float* rows) const { std::free(rows); }

// The memory comes back uninitialised, so Design has to write every value, padding included.
bool CSincKernel::AllocateRows(uint64_t values)
{
    m_rows.reset(static_cast<float*>(std::malloc(size_t(values) * sizeof(float))));
    return m_rows != nullptr;
}

// False means that memory ran out. Earlier tables are dropped first, so a failed call does not
// bring back the previous design.
bool CSincKernel::Design(int taps, uint32_t up, uint32_t down, double cutoff, uint32_t tableRateLimit,
                         uint32_t tableSizeLimit)
{
    m_nTaps = taps;
    m_nStride = (taps + kRowAlign - 1) / kRowAlign * kRowAlign;
    m_nUp = up;
    m_nDown = down;
    m_dCutoff = cutoff;
    const double center = 2.0 * cutoff;
    // What the centre coefficient loses when a row stores it as float.
    m_dCenterCorrection = center - double(float(center));
    m_bInterpolate = false;
    m_table.clear();
    m_rows.reset();
    if (!m_formula.Setup(taps, up, cutoff))
        return false;
    const uint64_t rowValues = uint64_t(up) * uint64_t(m_nStride);
    // The filter is symmetric, so one half is enough: 640 phases of 256 taps need 81920 values.
    const uint64_t tableValues = uint64_t(up) * uint64_t(taps) / 2;
    if (up <= tableRateLimit && tableValues <= tableSizeLimit) {
        std::vector<double> exact;
        try {
            exact.resize(size_t(taps));
        } catch (const std::bad_alloc&) {
            return false;
        }
        if (!Reserve(m_table, size_t(tableValues)) || !AllocateRows(rowValues))
            return false;
        // Every positive offset k = L m - φ (m = 1 .. N/2) lies in exactly one
        // phase's row: the formula's rows give the table its values, and the table
        // then gives every row, both halves, what the table holds.
        for (uint32_t phase = 0; phase < up; ++phase) {
            m_formula.Row(double(phase) / double(up), exact.data());
            for (int j = taps / 2; j < taps; ++j) {
                // With up = 4 and 8 taps, phase 1 at j = 4 gives k = 3 and slot 2, while phase 0
                // at j = 7 gives k = 16 and the last slot, 15.
                const uint64_t k = uint64_t(up) * uint64_t(j - taps / 2 + 1) - phase;
                m_table[size_t(k - 1)] = float(exact[size_t(j)]);
            }
        }
        for (uint32_t phase = 0; phase < up; ++phase) {
            float* row = m_rows.get() + size_t(phase) * size_t(m_nStride);
            for (int j = 0; j < taps; ++j)
                row[j] = float(Coefficient(int64_t(up) * int64_t(j - taps / 2 + 1) - phase));
            for (int j = taps; j < m_nStride; ++j)
                row[j] = 0.0f;
        }
        return true;
    }
    if (up > kInterpolateAbove && CSincPhaseInterpolant::BytesFor(taps) <= kInterpolantBytes)
        m_bInterpolate = m_interpolant.Build(m_formula);  // without it rows take longer, nothing else
    return true;
}

double CSincKernel::Coefficient(int64_t k) const
{
    if (k == 0)
        return 2.0 * m_dCutoff;
    if (!m_table.empty()) {
        // Offsets k and -k share a slot, and slot 0 holds k = 1 because the centre is answered
        // above. Past the table the filter has ended, hence zero.
        const uint64_t index = uint64_t(k < 0 ? -k : k) - 1;
        return index < m_table.size() ? double(m_table[size_t(index)]) : 0.0;
    }
    return FormulaCoefficient(k);
}

void CSincKernel::FormulaRow(uint32_t phase, double* row) const
{
    if (m_bInterpolate && phase != 0)
        m_interpolant.Row(phase, m_nUp, row);
    else
        m_formula.Row(double(phase) / double(m_nUp), row);  // phase 0 so: its centre is 2 fc exactly
    // The caller's buffer must hold m_nStride values, not just m_nTaps; the zeros keep the padding
    // from adding to a sum.
    for (int j = m_nTaps; j < m_nStride; ++j)
        row[j] = 0.0;
}
