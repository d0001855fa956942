#include "tvk/clip/sinc_resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>

#include "tvk/clip/sinc_dot.h"

CSincResampler::CSincResampler(CSampleStream* source) : m_pSource(source)
{
    if (!source)
        return;
    CopyHeader(*source);
    m_nDataOffset = 0;
    m_bUsable = source->m_nChannels == 1;
}

int CSincResampler::Configure(int32_t outputRate, int32_t taps, uint32_t tableRateLimit, uint32_t tableSizeLimit)
{
    return Setup(outputRate, taps, tableRateLimit, tableSizeLimit, nullptr);
}

int CSincResampler::ConfigureLike(const CSincResampler& other)
{
    if (!other.m_bConfigured)
        return -1;
    return Setup(other.m_nSampleRate, other.m_nTaps, other.m_nTableRateLimit, other.m_nTableSizeLimit,
                 other.m_pKernel);
}

int CSincResampler::Setup(int32_t outputRate, int32_t taps, uint32_t tableRateLimit, uint32_t tableSizeLimit,
                          CSincKernel* shared)
{
    const int32_t n = taps >= 0 ? taps & ~1 : 0;
    const int32_t inputRate = m_nSampleRate;
    if (outputRate < 1 || outputRate > 1000000 || n <= 0 || n > kMaxTaps || !m_bUsable || m_bConfigured ||
        inputRate <= 0)
        return -1;
    // The output length must fit the header (and twice it the data bytes).
    const double frames = std::ceil(double(m_nFrames) * outputRate / inputRate);
    if (frames > double(std::numeric_limits<int32_t>::max() / 2))
        return -1;

    m_nSampleRate = outputRate;
    m_nFrames = int32_t(frames);
    m_nDataBytes = m_nFrames * 2;

    m_nTaps = n;
    m_nHistory = 4 * int64_t(n);
    try {
        m_history.assign(size_t(m_nHistory + CSincKernel::kRowAlign), 0.0);
        m_incoming.assign(size_t(3 * n), 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    m_nPosition = m_nHistory;
    m_nValidEnd = m_nHistory;
    m_nPhase = 0;

    const double cutoff = inputRate > outputRate ? 0.5 * outputRate / inputRate : 0.5;
    const int32_t g = std::gcd(outputRate, inputRate);
    const auto up = uint32_t(outputRate / g), down = uint32_t(inputRate / g);
    m_nTableRateLimit = tableRateLimit;
    m_nTableSizeLimit = tableSizeLimit;
    if (shared && shared->Taps() == n && shared->Up() == up && shared->Down() == down && shared->Cutoff() == cutoff) {
        m_pKernel = shared;
    } else if (!m_kernel.Design(n, up, down, cutoff, tableRateLimit, tableSizeLimit)) {
        return -1;
    }
    m_bConfigured = true;
    return 0;
}

int16_t CSincResampler::RoundSample(double sum)
{
    const double r = sum >= 0.0 ? sum + 0.5 : sum - 0.5;
    if (r > 32767.0)
        return 32767;
    if (r < -32767.0)
        return -32767;
    return int16_t(r);
}

int32_t CSincResampler::Refill()
{
    const int64_t n = m_nTaps;
    const int64_t size = m_nHistory;
    double* history = m_history.data();
    // Normally one pass suffices; a position that has run several windows ahead
    // (a ratio far below 1) takes several, so the taps never reach past the end.
    while (m_nPosition + n / 2 >= size) {
        std::memmove(history, history + 3 * n, size_t(n) * sizeof(double));
        m_nPosition -= 3 * n;
        m_nValidEnd = std::max<int64_t>(m_nValidEnd - 3 * n, 0);
        int64_t filled = n;
        while (!m_bSourceExhausted && filled < size) {
            const int32_t want = int32_t(size - filled);
            int32_t got = m_pSource->Read(m_incoming.data(), want);
            if (got < 0) {
                m_bFailed = true;
                return got;
            }
            if (got == 0) {
                m_bSourceExhausted = true;
                break;
            }
            got = std::min(got, want);
            for (int32_t i = 0; i < got; ++i)
                history[filled + i] = m_incoming[size_t(i)];
            filled += got;
            m_nValidEnd += got;
        }
        std::fill(history + filled, history + size, 0.0);
        if (m_bSourceExhausted && m_nPosition >= m_nValidEnd)
            break;
    }
    return 0;
}

int32_t CSincResampler::Read(int16_t* samples, int32_t count)
{
    if (!m_bConfigured || m_bFailed || !samples || count < 0)
        return -1;
    const int64_t half = m_nTaps / 2;
    const int stride = m_pKernel->RowStride();
    const uint32_t up = m_pKernel->Up();
    const uint32_t wholeSteps = m_pKernel->Down() / up;
    const uint32_t phaseStep = m_pKernel->Down() % up;
    const double correction = m_pKernel->CenterCorrection();
    const bool pairs = m_pKernel->KeepsRows();
    const bool prefetch = !m_pKernel->UsesTable();
    const uint64_t aheadStep = uint64_t(kPrefetchPairs) * 2 * phaseStep % up;
    int32_t produced = 0;
    while (produced < count && !m_bEnded) {
        if (m_nPosition + half >= m_nHistory) {
            const int32_t rc = Refill();
            if (rc < 0)
                return rc;
        }
        if (m_nPosition >= m_nValidEnd) {
            m_bEnded = true;
            break;
        }
        // Where the output after this one lies.
        int64_t nextPosition = m_nPosition + wholeSteps;
        uint32_t nextPhase = m_nPhase + phaseStep;
        if (nextPhase >= up) {
            nextPhase -= up;
            nextPosition += 1;
        }
        const double* window = m_history.data() + (m_nPosition - half + 1);
        if (pairs && produced + 1 < count && nextPosition + half < m_nHistory && nextPosition < m_nValidEnd) {
            // Two outputs from the same history, summed side by side.
            double sums[2];
            SincDotPair(m_pKernel->Row(m_nPhase), window, m_pKernel->Row(nextPhase),
                        m_history.data() + (nextPosition - half + 1), stride, sums);
            if (m_nPhase == 0)
                sums[0] += correction * m_history[size_t(m_nPosition)];
            if (nextPhase == 0)
                sums[1] += correction * m_history[size_t(nextPosition)];
            samples[produced++] = RoundSample(sums[0]);
            samples[produced++] = RoundSample(sums[1]);
            m_nPosition = nextPosition + wholeSteps;
            m_nPhase = nextPhase + phaseStep;
            if (prefetch) {
                // The rows kPrefetchPairs pairs ahead, which a large row cache may not hold
                // close by: reading them from memory overlaps the sums.
                const uint32_t now = m_nPhase >= up ? m_nPhase - up : m_nPhase;
                const uint32_t ahead = uint32_t((uint64_t(now) + aheadStep) % up);
                m_pKernel->Prefetch(ahead);
                m_pKernel->Prefetch(ahead + phaseStep >= up ? ahead + phaseStep - up : ahead + phaseStep);
            }
        } else {
            double sum = SincDot(m_pKernel->Row(m_nPhase), window, stride);
            if (m_nPhase == 0)
                sum += correction * m_history[size_t(m_nPosition)];
            samples[produced++] = RoundSample(sum);
            m_nPosition = nextPosition;
            m_nPhase = nextPhase;
            continue;
        }
        if (m_nPhase >= up) {
            m_nPhase -= up;
            m_nPosition += 1;
        }
    }
    return produced;
}

int32_t CSincResampler::ReadRaw(void* bytes, int32_t length)
{
    return m_pSource ? m_pSource->ReadRaw(bytes, length) : -1;
}
