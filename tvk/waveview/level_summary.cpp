#include "tvk/waveview/level_summary.h"

#include <algorithm>

void ScanMinMax(const int16_t* samples, int64_t first, int64_t last, int16_t& lo, int16_t& hi)
{
    // Both ends are inclusive and samples[first] is read at once, so the range must hold at least
    // one sample.
    int16_t a = samples[first];
    int16_t b = samples[first];
    for (int64_t i = first + 1; i <= last; ++i) {
        a = std::min(a, samples[i]);
        b = std::max(b, samples[i]);
    }
    lo = a;
    hi = b;
}

void CLevelSummary::Clear()
{
    m_pSamples = nullptr;
    m_nCount = 0;
    m_min.clear();
    m_max.clear();
    // clear() alone keeps the capacity, which MemoryBytes would go on counting.
    m_min.shrink_to_fit();
    m_max.shrink_to_fit();
}

void CLevelSummary::Build(const int16_t* samples, int64_t count)
{
    Clear();
    if (!samples || count <= 0)
        return;
    // Rounded up so that a short last block gets an entry: 1000 samples give 1511 / 512 = 2
    // blocks, the second covering 512 to 999.
    const int64_t blocks = (count + kBlockSamples - 1) / kBlockSamples;
    m_min.resize(size_t(blocks));
    m_max.resize(size_t(blocks));
    for (int64_t b = 0; b < blocks; ++b) {
        const int64_t first = b * kBlockSamples;
        ScanMinMax(samples, first, std::min(first + kBlockSamples, count) - 1, m_min[size_t(b)], m_max[size_t(b)]);
    }
    // Set last, so that if a resize throws, Covers still answers false.
    m_pSamples = samples;
    m_nCount = count;
}

bool CLevelSummary::Covers(const int16_t* samples, int64_t count) const
{
    // Compares only address and count; samples edited in place still match, so an edit needs a new
    // Build.
    return m_pSamples && m_pSamples == samples && m_nCount == count;
}

namespace {

// Whole blocks inside [first, last] are firstBlock .. endBlock - 1; the cut
// ends around them are read sample by sample.
int64_t FirstWholeBlock(int64_t first) { return (first + CLevelSummary::kBlockSamples - 1) / CLevelSummary::kBlockSamples; }
// For samples 500 to 2100 the whole blocks are 1 to 3 (1011 / 512 = 1, 2101 / 512 = 4), leaving
// 500 to 511 and 2048 to 2100 as cut ends.
int64_t EndOfWholeBlocks(int64_t last) { return (last + 1) / CLevelSummary::kBlockSamples; }

}  // namespace

bool CLevelSummary::Beyond(int64_t block, int16_t lo, int16_t hi) const
{
    return m_min[size_t(block)] < lo || m_max[size_t(block)] > hi;
}

void CLevelSummary::MinMax(int64_t first, int64_t last, int16_t& lo, int16_t& hi) const
{
    const int64_t firstBlock = FirstWholeBlock(first);
    const int64_t endBlock = EndOfWholeBlocks(last);
    if (firstBlock >= endBlock) {
        ScanMinMax(m_pSamples, first, last, lo, hi);
        return;
    }
    int16_t a = m_min[size_t(firstBlock)];
    int16_t b = m_max[size_t(firstBlock)];
    for (int64_t k = firstBlock + 1; k < endBlock; ++k) {
        a = std::min(a, m_min[size_t(k)]);
        b = std::max(b, m_max[size_t(k)]);
    }
    // A cut end whose block lies within the extremes found so far holds no
    // sample beyond them, and is not read: most columns of a long view are
    // answered by their whole blocks alone.
    auto cutEnd = [&](int64_t from, int64_t to, int64_t block) {
        if (from > to || !Beyond(block, a, b))
            return;
        int16_t edgeLo;
        int16_t edgeHi;
        ScanMinMax(m_pSamples, from, to, edgeLo, edgeHi);
        a = std::min(a, edgeLo);
        b = std::max(b, edgeHi);
    };
    cutEnd(first, firstBlock * kBlockSamples - 1, firstBlock - 1);
    cutEnd(endBlock * kBlockSamples, last, endBlock);
    lo = a;
    hi = b;
}

int64_t CLevelSummary::MemoryBytes() const
{
    return int64_t(m_min.capacity() + m_max.capacity()) * int64_t(sizeof(int16_t));
}
