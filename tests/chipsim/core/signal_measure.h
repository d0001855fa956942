// Measurements on rendered output shared by the end-to-end tests: pitch from
// zero crossings and the peak magnitude, over the samples [from, to) (to = 0:
// up to the end).
#pragma once

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace chip_test {

// Frequency from the upward zero crossings, each placed by linear interpolation.
template <class T>
double zero_crossing_hz(const std::vector<T>& x, size_t from, size_t to, double rate)
{
    to = to == 0 ? x.size() : to;
    double first = -1, last = -1;
    int count = 0;
    for (size_t i = from + 1; i < to; ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) {
            const double t = static_cast<double>(i - 1) + -x[i - 1] / double(x[i] - x[i - 1]);
            if (first < 0) {
                first = t;
            }
            last = t;
            ++count;
        }
    }
    return count < 2 ? 0 : (count - 1) * rate / (last - first);
}

template <class T>
int peak(const std::vector<T>& x, size_t from, size_t to = 0)
{
    to = to == 0 ? x.size() : to;
    int p = 0;
    for (size_t i = from; i < to; ++i) {
        p = std::max(p, std::abs(static_cast<int>(x[i])));
    }
    return p;
}

} // namespace chip_test
