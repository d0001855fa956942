// The coefficients of the windowed-sinc resampler (the filter of CSincFormula),
// sampled in steps of 1/L input sample: h(k) is the coefficient at an offset of
// k/L input samples.
//
// For small L the design keeps a table of h(1) .. h(L × N / 2) in single
// precision. The convolution reads, for each phase φ of the output time, one row
// of N coefficients h(L × (j - N/2 + 1) - φ), j = 0 .. N-1; the rows depend only
// on the phase. With the table, the rows of all L phases are built once and
// kept, in single precision as the table holds them. Otherwise the resampler has
// a row built from the formula, in double precision, whenever it needs one
// (FormulaRow); such rows are never kept: for large L they would take tens of
// megabytes, and reading them back would cost more than building them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "tvk/clip/sinc_formula.h"
#include "tvk/clip/sinc_phase_interpolant.h"

class CSincKernel {
public:
    // Rows are padded with zero coefficients to a multiple of this many taps.
    static constexpr int kRowAlign = 16;
    // Formula rows come from the phase interpolant once there are more phases than
    // twice the formula rows that fitting it takes, and while it is this small.
    static constexpr uint32_t kInterpolateAbove =
        2 * CSincPhaseInterpolant::kPieces * (CSincPhaseInterpolant::kDegree + 1);
    static constexpr uint64_t kInterpolantBytes = 16ull << 20;

    CSincKernel() = default;
    CSincKernel(const CSincKernel&) = delete;
    CSincKernel& operator=(const CSincKernel&) = delete;

    // taps even and positive, up (L) and down (M) the reduced output and input
    // rates (no common divisor), cutoff the fraction of the input rate. false when
    // memory runs out.
    bool Design(int taps, uint32_t up, uint32_t down, double cutoff, uint32_t tableRateLimit,
                uint32_t tableSizeLimit);

    // h(k) as the resampler defines it: 2 fc at 0, the table entry |k| - 1 when
    // the table is in use, the formula in double precision otherwise.
    double Coefficient(int64_t k) const;
    // h(k) by the formula, never from the table.
    double FormulaCoefficient(int64_t k) const { return m_formula.Coefficient(k); }

    // With the table: the kept row of a phase (0 .. L-1), RowStride() values, the
    // last RowStride() - N zero.
    bool KeepsRows() const { return m_rows != nullptr; }
    const float* Row(uint32_t phase) const { return m_rows.get() + size_t(phase) * size_t(m_nStride); }
    // Without the table: the formula's row of a phase (0 .. L-1), RowStride()
    // values, the last RowStride() - N zero. The row of phase L - φ is the row of
    // φ backwards: h(L (j - N/2 + 1) - (L - φ)) = h(L (N/2 - j) - φ), h being even.
    void FormulaRow(uint32_t phase, double* row) const;
    // Whether formula rows come from the phase interpolant.
    bool Interpolates() const { return m_bInterpolate; }
    // A kept row holds h(0) rounded to single precision at tap N/2 - 1 of phase 0;
    // adding this times the sample under that tap restores the exact 2 fc.
    double CenterCorrection() const { return m_dCenterCorrection; }

    int Taps() const { return m_nTaps; }
    int RowStride() const { return m_nStride; }
    uint32_t Up() const { return m_nUp; }
    uint32_t Down() const { return m_nDown; }
    double Cutoff() const { return m_dCutoff; }
    bool UsesTable() const { return !m_table.empty(); }
    uint32_t TableSize() const { return uint32_t(m_table.size()); }

private:
    struct FreeRows {
        void operator()(float* rows) const;
    };
    // L rows of m_nStride values (uninitialised until built); false when memory runs out.
    bool AllocateRows(uint64_t values);

    int m_nTaps = 0;
    int m_nStride = 0;
    uint32_t m_nUp = 1;
    uint32_t m_nDown = 1;
    double m_dCutoff = 0.5;
    double m_dCenterCorrection = 0.0;
    bool m_bInterpolate = false;
    CSincFormula m_formula;
    CSincPhaseInterpolant m_interpolant;
    std::vector<float> m_table;  // h(i + 1) for i = 0 .. L × N / 2 - 1
    std::unique_ptr<float[], FreeRows> m_rows;
};
