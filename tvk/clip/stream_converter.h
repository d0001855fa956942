// The sample-rate conversion chain over a mono or stereo sample stream: one
// CSincResampler for a mono source; for a stereo source a channel splitter, a
// resampler per channel and a stereo merger. The converter owns its stages.
#pragma once

#include <cstdint>
#include <memory>

#include "tvk/clip/channel_splitter.h"
#include "tvk/clip/sinc_resampler.h"
#include "tvk/clip/stereo_merger.h"

class CStreamConverter : public CSampleStream {
public:
    // The source is not owned. A source with other than 1 or 2 channels gives a
    // converter with 0 channels.
    explicit CStreamConverter(CSampleStream* source);
    ~CStreamConverter() override;

    // Configures the resamplers alike (see CSincResampler::Configure); on failure
    // the converter's channel count becomes 0. 0 or -1.
    int Configure(int32_t outputRate, int32_t taps, uint32_t tableRateLimit, uint32_t tableSizeLimit);

    int32_t Read(int16_t* samples, int32_t frames) override;
    int32_t ReadRaw(void*, int32_t) override { return -1; }
    int32_t Rewind() override { return -1; }
    int32_t Seek(int32_t) override { return 0; }
    bool RanOutOfMemory() const override;

    // The resampler of channel 0 or 1 (null where there is none).
    const CSincResampler* Resampler(int channel) const { return channel == 0 ? m_left.get() : m_right.get(); }

private:
    CSampleStream* LastStage() const;

    std::unique_ptr<CChannelSplitter> m_splitter;
    std::unique_ptr<CSincResampler> m_left;
    std::unique_ptr<CSincResampler> m_right;
    std::unique_ptr<CStereoMerger> m_merger;
};

// The converter that ResampleClip builds.
class CResampleConverter : public CStreamConverter {
public:
    explicit CResampleConverter(CSampleStream* source) : CStreamConverter(source) {}
};
