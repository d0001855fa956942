// The resampler's filter as a formula: a Blackman-windowed sinc of N taps, cut off
// at fc (a fraction of the input rate). With t an offset in input samples,
//   h(t) = 2 fc × sinc(2π fc t) × w(t / N + 1/2),
//   w(u) = 0.42 - 0.5 cos(2π u) + 0.08 cos(4π u),
// and sinc(x) = 1 where |x| < 1e-10. The coefficient h(k) of the resampler is
// h(t) at t = k / L.
#pragma once

#include <cstdint>
#include <vector>

class CSincFormula {
public:
    // taps even and positive. false when memory runs out.
    bool Setup(int taps, uint32_t up, double cutoff);

    // h(k / L) evaluated as written above, in double precision; h(0) is 2 fc.
    double Coefficient(int64_t k) const;

    // The N coefficients of one output time: tap j at t = j - N/2 + 1 - f, for a
    // fraction f of an input sample (0 <= f < 1).
    void Row(double f, double* row) const;

    int Taps() const { return m_nTaps; }

private:
    int m_nTaps = 0;
    uint32_t m_nUp = 1;
    double m_dCutoff = 0.5;
    // Per tap j, with m = j - N/2 + 1: sin and cos of 2π fc m and of 2π m / N + π,
    // from which the row of any f follows by angle addition.
    std::vector<double> m_sinA, m_cosA, m_sinW, m_cosW, m_offset;
};
