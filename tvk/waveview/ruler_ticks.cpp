// Where the grid lines and ruler labels go: time ticks at round steps of
// milliseconds, nine fixed amplitude levels.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>

#include "tvk/waveview/wave_plot.h"

namespace {

// Mantissas of a tick step, ended by -1, and the same in twentieths, with
// which a step m x 10^k is held exactly.
constexpr double kMantissas[] = {0.1, 0.2, 0.25, 0.5, -1};
constexpr int64_t kMantissaTwentieths[] = {2, 4, 5, 10};

// A round step: kMantissas[mantissa] x 10^k.
struct RoundStep {
    int mantissa = 0;
    int k = 0;
};

// An exact non-negative fraction.
struct Fraction {
    int64_t num = 0;
    int64_t den = 1;
};

int MantissaCount()
{
    int count = 0;
    while (kMantissas[count] > 0)
        ++count;
    return count;
}

double DegenerateStep(double lo, double hi) { return std::max({std::fabs(lo), std::fabs(hi), 1.0}); }

// The first tick of `step` for the range starting at lo.
double FirstTick(double lo, double hi, double& step)
{
    if (lo <= 0 && 0 <= hi) {
        if (lo >= -step)
            return 0;
        double f = 0;
        while (f - step > lo)
            f -= step;
        return f;
    }
    int loExp;
    int stepExp;
    std::frexp(lo, &loExp);
    std::frexp(step, &stepExp);
    if (loExp - stepExp > 20) {
        step = DegenerateStep(lo, hi);
        return lo;
    }
    double f = 0;
    if (lo > 0) {
        while (f + 1000 * step < lo)
            f += 1000 * step;
        while (f < lo)
            f += step;
    } else {
        while (f - 1000 * step >= lo)
            f -= 1000 * step;
        while (f - step >= lo)
            f -= step;
    }
    return f;
}

// Chooses the round step that divides lo..hi into about n + 1 intervals; false
// for a range that is empty, or one no finite step divides.
bool ChooseRoundStep(double lo, double hi, int64_t n, RoundStep& chosen)
{
    const int count = MantissaCount();
    const double t = double(n) + 1;
    const double span = hi - lo;
    if (!(lo < hi) || !std::isfinite(span) || !(t >= 1))
        return false;
    int k = 0;
    double u = span;
    double v = span / 0.1;
    int b = 0;
    double c = 0;
    if (v >= t) {
        for (bool stopped = false; !stopped;) {
            for (b = 0; b < count; ++b) {
                c = u / kMantissas[b];
                if (c < t) {
                    stopped = true;
                    break;
                }
                v = c;
            }
            if (!stopped) {
                ++k;
                u *= 0.1;
            }
        }
        if (!(t - c <= v - t)) {
            if (b > 0) {
                --b;
            } else {
                b = count - 1;
                --k;
            }
        }
    } else {
        for (bool stopped = false; !stopped;) {
            --k;
            u *= 10;
            for (b = count - 1; b >= 0; --b) {
                c = u / kMantissas[b];
                if (c >= t) {
                    stopped = true;
                    break;
                }
                v = c;
            }
        }
        if (!(c - t <= t - v)) {
            if (b < count - 1) {
                ++b;
            } else {
                b = 0;
                ++k;
            }
        }
    }
    chosen = {b, k};
    return true;
}

double StepValue(const RoundStep& step) { return std::pow(10.0, step.k) * kMantissas[step.mantissa]; }

bool TimesPowerOfTen(int64_t value, int k, int64_t& product)
{
    for (; k > 0; --k)
        if (__builtin_mul_overflow(value, int64_t(10), &value))
            return false;
    product = value;
    return true;
}

// Samples per tick as a reduced fraction: step ms x rate / 1000. False when
// the fraction does not fit in 64 bits, which no clip's ticks need: the step
// would be far below one sample or above 10^14 samples.
bool SamplesPerTick(const RoundStep& step, uint32_t rate, Fraction& perTick)
{
    int64_t num;
    int64_t den;
    if (!TimesPowerOfTen(kMantissaTwentieths[step.mantissa] * int64_t(rate), std::max(step.k, 0), num) ||
        !TimesPowerOfTen(20 * 1000, std::max(-step.k, 0), den))
        return false;
    const int64_t common = std::gcd(num, den);
    perTick = {num / common, den / common};
    return true;
}

// The sample of tick `index`, rounded down; false past 64 bits.
bool TickSample(const Fraction& perTick, int64_t index, int64_t& sample)
{
    int64_t product;
    if (__builtin_mul_overflow(index, perTick.num, &product))
        return false;
    sample = product / perTick.den;
    return true;
}

}  // namespace

int CWavePlot::BytesToMilliseconds(double& ms, int64_t bytes) const
{
    if (m_nSampleRate == 0 || bytes <= 0 || (m_nChannels != 1 && m_nChannels != 2) || m_nBitsPerSample == 0)
        return 0;
    const double frames = std::trunc(double(bytes) / (m_nBitsPerSample * 0.125 * m_nChannels));
    ms = frames / m_nSampleRate * 1000;
    return 1;
}

int CWavePlot::MillisecondsToSamples(int64_t& samples, double ms) const
{
    if (m_nSampleRate == 0 || (m_nChannels != 1 && m_nChannels != 2))
        return 0;
    samples = int64_t(std::clamp(std::trunc(ms * 0.001 * m_nSampleRate), -9.0e18, 9.0e18));
    return 1;
}

void CWavePlot::NiceTickStep(double lo, double hi, int64_t n, double& first, double& step)
{
    RoundStep chosen;
    if (!ChooseRoundStep(lo, hi, n, chosen)) {
        // An empty range, or one no finite step divides, gets one tick.
        first = lo;
        step = DegenerateStep(lo, hi);
        return;
    }
    step = StepValue(chosen);
    first = FirstTick(lo, hi, step);
}

int CWavePlot::BuildTimeTicks(std::vector<PlotPoint>& points, double& firstLabelMs, double& stepMs,
                              const PlotRect& rect) const
{
    if (m_nDataBytes <= 0)
        return 0;
    double duration = 0;
    if (!BytesToMilliseconds(duration, m_nDataBytes))
        duration = 0;
    const int64_t width = int64_t(std::fabs(m_dViewEnd - m_dViewStart));
    int64_t n = width > 0 ? m_nDataBytes / width : 5;
    if (n <= 5)
        n = 5;
    // The ticks start at 0 ms. A clip shorter than one frame has an empty
    // span, for which the step is 1 ms (0.1 x 10).
    RoundStep chosen{0, 1};
    ChooseRoundStep(0, duration, n, chosen);
    stepMs = StepValue(chosen);
    firstLabelMs = 0;
    // Each tick's sample comes from its index in exact arithmetic, so that it
    // is the sample its label names however many ticks precede it; a product
    // of doubles that lands just below a whole number would put it one early.
    // No ticks for a clip whose rate or channel count gives times no samples,
    // nor for a step shorter than one sample.
    int64_t ds = 0;
    Fraction perTick;
    if (!MillisecondsToSamples(ds, stepMs) || !SamplesPerTick(chosen, m_nSampleRate, perTick) ||
        perTick.num < perTick.den)
        return 0;
    points.clear();
    // Ticks well before the view are not visited.
    int64_t i = 0;
    if (m_dViewStart > 0)
        i = std::max<int64_t>(
            0, int64_t(std::min(m_dViewStart * double(perTick.den) / double(perTick.num), 9.0e18)) - 1);
    int64_t s;
    for (; TickSample(perTick, i, s); ++i) {
        if (double(s) > m_dViewEnd)
            break;
        if (double(s) < m_dViewStart)
            continue;
        if (points.empty())
            firstLabelMs = double(i) * stepMs;
        PlotPoint p;
        DataToPixel(p, double(s), 0, rect);
        points.push_back({p.x, rect.top});
        points.push_back({p.x, rect.bottom});
    }
    return 1;
}

int CWavePlot::BuildAmplitudeTicks(std::vector<PlotPoint>& points, double& first, double& step,
                                   const PlotRect& rect) const
{
    if (m_nDataBytes <= 0)
        return 0;
    step = (std::fabs(m_dAmpMin) + std::fabs(m_dAmpMax)) * 0.125;
    if (!(step > 0))
        return 0;
    points.clear();
    first = m_dAmpMin;
    for (int i = 0;; ++i) {
        const double v = m_dAmpMin + i * step;
        if (v > m_dAmpMax)
            break;
        PlotPoint p;
        DataToPixel(p, 0, v, rect);
        points.push_back({rect.left, p.y});
        points.push_back({rect.right, p.y});
    }
    return 1;
}

int CWavePlot::BuildTicks(std::vector<PlotPoint>& points, double& first, double& step, const PlotRect& rect,
                          int axis) const
{
    if (axis == 0)
        return BuildTimeTicks(points, first, step, rect);
    if (axis == 1)
        return BuildAmplitudeTicks(points, first, step, rect);
    return 0;
}
