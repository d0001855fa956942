// Interleaves two mono streams (left, right) into one stereo stream.
#pragma once

#include <cstdint>
#include <vector>

#include "tvk/clip/sample_stream.h"

class CStereoMerger : public CSampleStream {
public:
    // Frames read per pass: each pass reads the left stream, then the same number
    // of samples from the right one. Small passes let the right resampler find
    // the coefficient rows the left one has just read still in the cache.
    static constexpr int32_t kPassFrames = 256;

    // Neither stream is owned.
    CStereoMerger(CSampleStream* left, CSampleStream* right);

    // Takes the header from the two streams again (after they were configured).
    void UpdateHeader();

    // Frames delivered: as many as both streams gave; a negative result of either
    // stream is passed on.
    int32_t Read(int16_t* samples, int32_t frames) override;
    int32_t ReadRaw(void*, int32_t) override { return -1; }
    int32_t Rewind() override { return -1; }
    int32_t Seek(int32_t) override { return 0; }
    bool RanOutOfMemory() const override;

private:
    CSampleStream* m_pLeft;
    CSampleStream* m_pRight;
    std::vector<int16_t> m_scratch;
};
