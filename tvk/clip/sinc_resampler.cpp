#include "tvk/clip/sinc_resampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <numeric>

#include "tvk/clip/sinc_dot.h"

namespace {

// Output sums taken two at a time, which keeps the adders busy (and, for two
// outputs of one phase, loads the row once).
template <typename C>
class PairedSums {
public:
    PairedSums(int stride, int16_t* out) : m_nStride(stride), m_pOut(out) {}

    // Output `index` is row · window plus `extra`. The row must stay valid until
    // the next Flush.
    void Add(const C* row, const double* window, int64_t index, double extra)
    {
        if (!m_bPending) {
            m_pending = {row, window, index, extra};
            m_bPending = true;
            return;
        }
        double sums[2];
        if (row == m_pending.row)
            SincDotSharedRow(row, m_pending.window, window, m_nStride, sums);
        else
            SincDotPair(m_pending.row, m_pending.window, row, window, m_nStride, sums);
        m_pOut[m_pending.index] = CSincResampler::RoundSample(sums[0] + m_pending.extra);
        m_pOut[index] = CSincResampler::RoundSample(sums[1] + extra);
        m_bPending = false;
    }
    void Flush()
    {
        if (m_bPending)
            m_pOut[m_pending.index] =
                CSincResampler::RoundSample(SincDot(m_pending.row, m_pending.window, m_nStride) + m_pending.extra);
        m_bPending = false;
    }

private:
    struct Job {
        const C* row;
        const double* window;
        int64_t index;
        double extra;
    };
    int m_nStride;
    int16_t* m_pOut;
    Job m_pending{};
    bool m_bPending = false;
};

}  // namespace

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

    const int64_t inputFrames = std::max<int32_t>(m_nFrames, 0);
    m_nSampleRate = outputRate;
    m_nFrames = int32_t(frames);
    m_nDataBytes = m_nFrames * 2;
    m_nTaps = n;

    const double cutoff = inputRate > outputRate ? 0.5 * outputRate / inputRate : 0.5;
    const int32_t g = std::gcd(outputRate, inputRate);
    const auto up = uint32_t(outputRate / g), down = uint32_t(inputRate / g);
    m_nTableRateLimit = tableRateLimit;
    m_nTableSizeLimit = tableSizeLimit;
    if (shared && shared->Taps() == n && shared->Up() == up && shared->Down() == down && shared->Cutoff() == cutoff) {
        m_pKernel = shared;
    } else if (!m_kernel.Design(n, up, down, cutoff, tableRateLimit, tableSizeLimit)) {
        // The values were checked above: the design fails only for want of memory.
        NoteOutOfMemory();
        return -1;
    }

    // Periods per block: enough outputs to share each row widely, no more input
    // than kMaxBlockInput (one period at least), and no more than the source
    // announces, so that a short clip does not take a long clip's buffers.
    const int64_t periodInput = down;
    int64_t periods = std::max<int64_t>(kMinPeriods, (kBlockOutputs + up - 1) / up);
    periods = std::min(periods, std::max<int64_t>(1, kMaxBlockInput / periodInput));
    periods = std::min(periods, std::max<int64_t>(1, (inputFrames + n + periodInput - 1) / periodInput));
    m_nPeriods = periods;
    m_nBlock = 0;
    m_nFilled = 0;
    m_nRead = 0;
    m_nOutputs = m_nDelivered = 0;
    // Buffers for what the source announces, so that they need not grow.
    const int64_t stride = m_pKernel->RowStride();
    const int64_t blockInput = std::min(periods * periodInput, inputFrames + 1) + n - 1;
    const int64_t blockOutput = std::min(periods * int64_t(up), int64_t(frames) + 1);
    try {
        m_rows.assign(size_t(kSlotGroup * stride), 0.0);
        m_input.assign(size_t(blockInput + stride), 0.0);
        if (!m_pKernel->KeepsRows())
            m_reversed.assign(size_t(blockInput + 2 * stride), 0.0);
        m_output.assign(size_t(blockOutput), 0);
    } catch (const std::bad_alloc&) {
        NoteOutOfMemory();
        return -1;
    }
    m_bConfigured = true;
    return 0;
}

int32_t CSincResampler::FillInput(int64_t need)
{
    const int64_t pad = m_pKernel->RowStride();
    while (!m_bSourceExhausted && m_nFilled < need) {
        // Room grows with what arrives, so a source shorter than a block never
        // makes the buffer a block long.
        const int64_t want = std::min({need - m_nFilled, std::max<int64_t>(4096, m_nFilled), int64_t(INT32_MAX / 2)});
        try {
            if (int64_t(m_input.size()) < m_nFilled + want + pad)
                m_input.resize(size_t(m_nFilled + want + pad));
            if (int64_t(m_incoming.size()) < want)
                m_incoming.resize(size_t(want));
        } catch (const std::bad_alloc&) {
            NoteOutOfMemory();
            return -1;
        }
        int32_t got = m_pSource->Read(m_incoming.data(), int32_t(want));
        if (got < 0)
            return got;
        if (got == 0) {
            m_bSourceExhausted = true;
            break;
        }
        got = int32_t(std::min<int64_t>(got, want));
        double* to = m_input.data() + m_nFilled;
        for (int32_t i = 0; i < got; ++i)
            to[i] = m_incoming[size_t(i)];
        m_nFilled += got;
        m_nRead += got;
    }
    return 0;
}

int32_t CSincResampler::NextBlock()
{
    const int64_t up = m_pKernel->Up(), down = m_pKernel->Down();
    const int64_t span = m_nPeriods * down;
    const int64_t pad = m_pKernel->RowStride();
    if (m_nBlock == 0) {
        // Zeros stand for the N/2 - 1 samples before the first one.
        m_nFilled = m_nTaps / 2 - 1;
        std::fill(m_input.begin(), m_input.begin() + m_nFilled, 0.0);
    } else {
        // The last N - 1 samples of this block's input begin the next one's.
        const int64_t keep = std::max<int64_t>(m_nFilled - span, 0);
        if (keep > 0)
            std::memmove(m_input.data(), m_input.data() + span, size_t(keep) * sizeof(double));
        m_nFilled = keep;
    }
    const int32_t rc = FillInput(span + m_nTaps - 1);
    if (rc < 0) {
        m_bFailed = true;
        return rc;
    }
    // Windows near the end reach past the input (and the padded rows past the
    // window); they read zeros there.
    try {
        if (int64_t(m_input.size()) < m_nFilled + pad)
            m_input.resize(size_t(m_nFilled + pad));
    } catch (const std::bad_alloc&) {
        NoteOutOfMemory();
        m_bFailed = true;
        return -1;
    }
    std::fill(m_input.begin() + m_nFilled, m_input.begin() + m_nFilled + pad, 0.0);
    m_nExtent = m_nFilled + pad;
    if (!m_pKernel->KeepsRows()) {
        try {
            if (int64_t(m_reversed.size()) < m_nExtent + pad)
                m_reversed.resize(size_t(m_nExtent + pad));
        } catch (const std::bad_alloc&) {
            NoteOutOfMemory();
            m_bFailed = true;
            return -1;
        }
        std::reverse_copy(m_input.begin(), m_input.begin() + m_nExtent, m_reversed.begin());
        std::fill(m_reversed.begin() + m_nExtent, m_reversed.begin() + m_nExtent + pad, 0.0);
    }

    // Output n exists while its position n × M / L lies before the end of the input.
    const int64_t first = m_nBlock * m_nPeriods * up;
    int64_t count = m_nPeriods * up;
    if (m_bSourceExhausted) {
        const int64_t total = (m_nRead * up + down - 1) / down;
        count = std::clamp<int64_t>(total - first, 0, count);
    }
    ++m_nBlock;
    m_nOutputs = m_nDelivered = 0;
    if (count == 0) {
        m_bEnded = true;
        return 0;
    }
    try {
        if (int64_t(m_output.size()) < count)
            m_output.resize(size_t(count));
    } catch (const std::bad_alloc&) {
        NoteOutOfMemory();
        m_bFailed = true;
        return -1;
    }
    Convolve(count);
    m_nOutputs = count;
    return 0;
}

void CSincResampler::Convolve(int64_t count)
{
    const CSincKernel& kernel = *m_pKernel;
    const int64_t up = kernel.Up(), down = kernel.Down();
    const int n = m_nTaps;
    const double* input = m_input.data();
    int16_t* out = m_output.data();

    // count is at most R × L: slot s has outputs s, s + L, ... below count.
    if (kernel.KeepsRows()) {
        PairedSums<float> sums(kernel.RowStride(), out);
        for (int64_t slot = 0; slot < std::min(up, count); ++slot) {
            // Outputs slot, slot + L, ... at positions p, p + M, ... within the block.
            const float* row = kernel.Row(uint32_t(slot * down % up));
            const double centre = slot == 0 ? kernel.CenterCorrection() : 0.0;
            const double* window = input + slot * down / up;
            for (int64_t index = slot; index < count; index += up, window += down)
                sums.Add(row, window, index, centre * window[n / 2 - 1]);
        }
        sums.Flush();
        return;
    }
    // Formula rows: built once per block for slot s, and used for slot L - s as
    // well (phase L - φ, position M - 1 - that of s), whose row is this one
    // backwards: row · window backwards is the same sum, read from the reversed
    // input. The rows of a few slots are built together and then applied period
    // by period, so that the windows of neighbouring slots, which overlap, are
    // read while they are still in the cache.
    const double* reversed = m_reversed.data();
    const int stride = kernel.RowStride();
    PairedSums<double> sums(stride, out);
    struct Slot {
        int64_t slot;
        int64_t position;
        bool here;
        bool there;
    };
    Slot group[kSlotGroup];
    int members = 0;
    auto applyGroup = [&] {
        for (int64_t r = 0; r < m_nPeriods; ++r) {
            const int64_t shift = r * up;
            for (int g = 0; g < members; ++g) {
                const Slot& at = group[g];
                const double* row = m_rows.data() + size_t(g) * size_t(stride);
                if (at.here && at.slot + shift < count)
                    sums.Add(row, input + r * down + at.position, at.slot + shift, 0.0);
                if (at.there && up - at.slot + shift < count)
                    sums.Add(row, reversed + (m_nExtent - (r * down + down - 1 - at.position) - n), up - at.slot + shift,
                             0.0);
            }
        }
        sums.Flush();
        members = 0;
    };
    for (int64_t slot = 0; slot <= up / 2; ++slot) {
        const int64_t mirror = up - slot;
        const bool here = slot < count;
        const bool there = slot > 0 && mirror != slot && mirror < count;
        if (!here && !there) {
            slot = std::max(slot, up - count);  // on to the first slot whose mirror has outputs
            continue;
        }
        kernel.FormulaRow(uint32_t(slot * down % up), m_rows.data() + size_t(members) * size_t(stride));
        group[members++] = {slot, slot * down / up, here, there};
        if (members == kSlotGroup)
            applyGroup();
    }
    applyGroup();
}

int32_t CSincResampler::Read(int16_t* samples, int32_t count)
{
    if (!m_bConfigured || m_bFailed || !samples || count < 0)
        return -1;
    int32_t produced = 0;
    while (produced < count) {
        if (m_nDelivered == m_nOutputs) {
            if (m_bEnded)
                break;
            const int32_t rc = NextBlock();
            if (rc < 0)
                return rc;
            continue;
        }
        const int64_t n = std::min<int64_t>(count - produced, m_nOutputs - m_nDelivered);
        std::memcpy(samples + produced, m_output.data() + m_nDelivered, size_t(n) * sizeof(int16_t));
        produced += int32_t(n);
        m_nDelivered += n;
    }
    return produced;
}

bool CSincResampler::RanOutOfMemory() const
{
    return CSampleStream::RanOutOfMemory() || (m_pSource && m_pSource->RanOutOfMemory());
}

int32_t CSincResampler::ReadRaw(void* bytes, int32_t length)
{
    return m_pSource ? m_pSource->ReadRaw(bytes, length) : -1;
}
