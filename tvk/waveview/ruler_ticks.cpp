// Where the grid lines and ruler labels go: time ticks at round steps of
// milliseconds, nine fixed amplitude levels.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tvk/waveview/wave_plot.h"

namespace {

// Mantissas of a tick step, ended by -1.
constexpr double kMantissas[] = {0.1, 0.2, 0.25, 0.5, -1};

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
    const int count = MantissaCount();
    const double t = double(n) + 1;
    const double span = hi - lo;
    // A range that is empty, or one no finite step divides, gets one tick.
    if (!(lo < hi) || !std::isfinite(span) || !(t >= 1)) {
        first = lo;
        step = DegenerateStep(lo, hi);
        return;
    }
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
    step = std::pow(10.0, k) * kMantissas[b];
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
    NiceTickStep(0, duration, n, firstLabelMs, stepMs);
    const double firstMs = firstLabelMs;
    firstLabelMs = 0;
    int64_t ds = 0;
    if (!MillisecondsToSamples(ds, stepMs) || ds <= 0)
        return 0;
    points.clear();
    // Each tick's time and sample come from its index, so labels and
    // positions agree however many ticks precede them.
    // Ticks well before the view are not visited.
    int64_t i = 0;
    if (m_dViewStart > 0)
        i = std::max<int64_t>(0, int64_t((m_dViewStart / m_nSampleRate * 1000 - firstMs) / stepMs) - 1);
    for (;; ++i) {
        const double ms = firstMs + double(i) * stepMs;
        int64_t s;
        MillisecondsToSamples(s, ms);
        if (double(s) > m_dViewEnd)
            break;
        if (double(s) < m_dViewStart)
            continue;
        if (points.empty())
            firstLabelMs = ms;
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
