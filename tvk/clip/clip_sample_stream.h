// A 16-bit mono or stereo clip read as a sample stream of interleaved frames,
// in place: the conversion chain reads the clip's own buffers. Its header is
// what a WAV reader reports for the clip's canonical WAV image, so the chain
// behaves exactly as over that image.
#pragma once

#include <cstdint>

#include "tvk/clip/sample_stream.h"
#include "tvk/clip/wave_clip.h"

class CClipSampleStream : public CSampleStream {
public:
    // The clip is not owned and must outlive the stream. A clip that is not
    // 16-bit mono or stereo with its buffers gives a stream with 0 channels.
    explicit CClipSampleStream(const WaveClip* clip);

    int32_t Read(int16_t* samples, int32_t frames) override;
    int32_t Rewind() override;
    int32_t Seek(int32_t frame) override;

private:
    const int16_t* m_pLeft = nullptr;
    const int16_t* m_pRight = nullptr;
    int32_t m_nFramePos = 0;
};
