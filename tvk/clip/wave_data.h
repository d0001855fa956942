// The audio model: the one object through which the editor reaches the clip. It
// owns the clip, the ADPCM stream state used for audition and saving, the contents
// information of the next save and the audition's play range.
#pragma once

#include <cstdint>

#include "tvk/clip/adpcm.h"
#include "tvk/clip/wave_clip.h"
#include "tvk/kvel/contents_info.h"

class CWaveData {
public:
    CWaveData();
    virtual ~CWaveData();
    CWaveData(const CWaveData&) = delete;
    CWaveData& operator=(const CWaveData&) = delete;

    // kind 0 WAV, 1 AIFF.
    int Load(int kind, const void* image, uint32_t size);

    int GetBitsPerSample() const;
    int GetChannels() const;
    int GetSampleRate() const;
    // channel 1 or 2 (low 8 bits used); null for 2 on a mono clip and any other number.
    void* GetChannelData(int channel) const;
    int GetByteCount() const;
    int GetFrameCount() const;

    int SetContentsInfo(const ContentsInfoRecord* record);
    void SetPlayRange(int start, int end);
    // Codes the play range as ADPCM from `offset` coded bytes on; answers how many
    // of the bytes carry clip data (0 once the range is exhausted).
    int FillStream(void* buffer, uint32_t bytes, uint32_t offset);

    int Normalize(int start, int end);
    int FadeIn(int start, int end);
    int FadeOut(int start, int end);
    int Trim(int start, int end);
    int ConvertToMono();
    int Resample(uint32_t rate);

    int ComputeKvelFileSize(int target);
    int BuildKvelFile(int target, void* destination, uint32_t capacity);

protected:
    WaveClip m_clip;
    AdpcmStreamState m_stream;
    ContentsInfoRecord m_contents;
    int32_t m_nPlayStart;
    int32_t m_nPlayEnd;
};
