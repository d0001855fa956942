// The coefficients of the windowed-sinc resampler: a Blackman-windowed sinc of
// N taps, cut off at fc (a fraction of the input rate), sampled in steps of 1/L
// input sample. h(k) is the coefficient at an offset of k/L input samples.
//
// For small L the design keeps a table of h(1) .. h(L × N / 2) in single
// precision. Either way the convolution reads, for each phase φ of the output
// time, one row of N coefficients h(L × (j - N/2 + 1) - φ), j = 0 .. N-1; the rows
// depend only on the phase, so they are built once (from the table) or on first
// use (from the formula) and kept.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CSincKernel {
public:
    // Rows are padded with zero coefficients to a multiple of this many taps.
    static constexpr int kRowAlign = 16;
    // Rows computed from the formula are kept while they fit in this many bytes;
    // beyond that each row is recomputed when it is needed.
    static constexpr uint64_t kRowCacheBytes = 64ull << 20;

    CSincKernel() = default;
    CSincKernel(const CSincKernel&) = delete;
    CSincKernel& operator=(const CSincKernel&) = delete;

    // taps even and positive, up (L) and down (M) the reduced output and input
    // rates, cutoff the fraction of the input rate. false when memory runs out.
    bool Design(int taps, uint32_t up, uint32_t down, double cutoff, uint32_t tableRateLimit,
                uint32_t tableSizeLimit);

    // h(k) as the resampler defines it: 2 fc at 0, the table entry |k| - 1 when
    // the table is in use, the formula in double precision otherwise.
    double Coefficient(int64_t k) const;
    // h(k) by the formula, never from the table.
    double FormulaCoefficient(int64_t k) const;

    // The row for phase (0 .. L-1): RowStride() values, the last RowStride() - N
    // of them zero. Valid for the kernel's life when KeepsRows(), else until the
    // next call of Row.
    const float* Row(uint32_t phase);
    bool KeepsRows() const { return m_rows != nullptr; }
    // Asks the cache to bring in a kept row that will soon be read.
    void Prefetch(uint32_t phase) const
    {
        if (!m_rows || (!m_rowReady.empty() && !m_rowReady[phase]))
            return;
        const char* row = reinterpret_cast<const char*>(m_rows.get() + size_t(phase) * size_t(m_nStride));
        for (size_t line = 0; line < size_t(m_nStride) * sizeof(float); line += 64)
            __builtin_prefetch(row + line);
    }
    // The row holds h(0) rounded to single precision at tap N/2 - 1 of phase 0;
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
    void ComputeRow(uint32_t phase, float* row) const;

    int m_nTaps = 0;
    int m_nStride = 0;
    uint32_t m_nUp = 1;
    uint32_t m_nDown = 1;
    double m_dCutoff = 0.5;
    double m_dCenterCorrection = 0.0;
    std::vector<float> m_table;         // h(i + 1) for i = 0 .. L × N / 2 - 1
    struct FreeRows {
        void operator()(float* rows) const;
    };
    // L rows of m_nStride values (uninitialised until built); false when memory runs out.
    bool AllocateRows(uint64_t values);

    std::unique_ptr<float[], FreeRows> m_rows;
    std::vector<uint8_t> m_rowReady;    // per phase: row computed (formula rows only)
    std::vector<float> m_scratchRow;    // when the rows do not fit the cache
    // Per tap j, with m = j - N/2 + 1: sin and cos of 2π fc m, and of 2π m / N + π,
    // from which any phase's row follows by angle addition.
    std::vector<double> m_sinA, m_cosA, m_sinW, m_cosW, m_offset;
};
