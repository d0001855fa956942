// The inner product of the resampler: single-precision coefficients times
// samples held as doubles, summed in double precision.
//
// Every product of a float and a 16-bit sample is exact in double precision, so
// only the order of the additions can change the sum. That order is fixed for
// every machine: term j goes to partial sum j mod 16, and the 16 partial sums are
// added in one fixed tree. The vector paths (AVX, SSE2) and the plain one give
// the same bits.
#pragma once

// count must be a multiple of 16.
double SincDot(const float* coefficients, const double* samples, int count);
// Two independent sums at once (two output samples), each in the order above;
// interleaving them keeps the adders busy.
void SincDotPair(const float* coefficientsA, const double* samplesA, const float* coefficientsB,
                 const double* samplesB, int count, double sums[2]);
// The plain path, for comparison.
double SincDotPlain(const float* coefficients, const double* samples, int count);
