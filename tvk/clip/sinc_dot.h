// The inner product of the resampler: coefficients (single precision from the
// table, double precision from the formula) times samples held as doubles,
// summed in double precision.
//
// The order of the additions is fixed for every machine: term j goes to partial
// sum j mod 16, and the 16 partial sums are added in one fixed tree. The vector
// paths (AVX, SSE2) and the plain one give the same bits. With single-precision
// coefficients every product of a coefficient and a 16-bit sample is exact, so
// the result differs from the sequential sum only by the order of additions.
#pragma once

// count must be a multiple of 16.
double SincDot(const float* coefficients, const double* samples, int count);
double SincDot(const double* coefficients, const double* samples, int count);
// Two independent sums at once (two output samples), each in the order above;
// interleaving them keeps the adders busy.
void SincDotPair(const float* coefficientsA, const double* samplesA, const float* coefficientsB,
                 const double* samplesB, int count, double sums[2]);
void SincDotPair(const double* coefficientsA, const double* samplesA, const double* coefficientsB,
                 const double* samplesB, int count, double sums[2]);
// Two sums with the same coefficients (two outputs of the same phase), which
// loads the coefficients once for both.
void SincDotSharedRow(const float* coefficients, const double* samplesA, const double* samplesB, int count,
                      double sums[2]);
void SincDotSharedRow(const double* coefficients, const double* samplesA, const double* samplesB, int count,
                      double sums[2]);
// The plain paths, for comparison.
double SincDotPlain(const float* coefficients, const double* samples, int count);
double SincDotPlain(const double* coefficients, const double* samples, int count);
