// Rows of the windowed sinc for any phase without evaluating the formula per tap.
//
// Each tap's coefficient is a smooth function of the output time's fraction f of
// an input sample. Over each of kPieces equal pieces of f it is replaced by the
// polynomial of degree kDegree through the formula's values at the piece's
// Chebyshev points. For every cutoff that polynomial stays within 3e-10 of the
// formula (the worst case is the steepest sinc, fc = 0.5; at fc = 0.25 it is
// 1e-11): even where all 256 errors add up at full scale that is a four
// hundredth of a 16-bit step. A row then costs kDegree multiplications and
// additions per tap instead of a division and a dozen other operations.
#pragma once

#include <cstdint>
#include <vector>

#include "tvk/clip/sinc_formula.h"

class CSincPhaseInterpolant {
public:
    static constexpr int kPieces = 64;
    static constexpr int kDegree = 3;

    // Memory that the polynomials of `taps` taps take.
    static uint64_t BytesFor(int taps) { return uint64_t(kPieces) * (kDegree + 1) * uint64_t(taps) * sizeof(double); }

    // Fits the polynomials to the formula. false when memory runs out.
    bool Build(const CSincFormula& formula);

    // The N coefficients at f = phase / up (phase below up).
    void Row(uint32_t phase, uint32_t up, double* row) const;

private:
    int m_nTaps = 0;
    // Per piece, per power from the highest down to 0, per tap.
    std::vector<double> m_coefficients;
};
