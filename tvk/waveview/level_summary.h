// The lowest and highest sample of every block of 512 samples of one channel,
// so that the extremes of a long run of samples come from a few block entries
// and only its ragged ends are read sample by sample, and those only where
// their block reaches beyond the rest. Built once per clip and after each
// edit; it costs 4 bytes per 1024 bytes of samples.
#pragma once

#include <cstdint>
#include <vector>

class CLevelSummary {
public:
    static constexpr int64_t kBlockSamples = 512;

    // Summarises `count` samples; a null pointer or no samples leave it empty.
    void Build(const int16_t* samples, int64_t count);
    void Clear();
    // Whether it was built from exactly these samples.
    bool Covers(const int16_t* samples, int64_t count) const;
    // Lowest and highest of samples[first] to samples[last]; both must lie
    // within what was summarised. Reads the samples where a block is cut and
    // that block's extremes lie beyond those of the whole blocks.
    void MinMax(int64_t first, int64_t last, int16_t& lo, int16_t& hi) const;

    // Bytes held beyond the samples themselves.
    int64_t MemoryBytes() const;

private:
    // Whether the block holds a sample below lo or above hi.
    bool Beyond(int64_t block, int16_t lo, int16_t hi) const;

    const int16_t* m_pSamples = nullptr;
    int64_t m_nCount = 0;
    std::vector<int16_t> m_min;
    std::vector<int16_t> m_max;
};

// The lowest and highest of samples[first] to samples[last], read one by one.
void ScanMinMax(const int16_t* samples, int64_t first, int64_t last, int16_t& lo, int16_t& hi);
