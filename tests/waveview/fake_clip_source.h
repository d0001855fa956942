// A clip in test memory behind a plain data-source function, as the
// application's callback would answer for it, recording selection reports.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tvk/app/audio_data_source.h"

// The clip the fake data source answers for; one at a time.
struct FakeClip {
    std::vector<int16_t> left;
    std::vector<int16_t> right;  // empty for mono
    intptr_t rate = 8000;
    intptr_t bytesOverride = -1;     // when >= 0, what code 1 answers
    intptr_t channelsOverride = -1;  // when >= 0, what code 4 answers
    bool nullSamples = false;
    std::vector<std::pair<intptr_t, intptr_t>> selections;  // every code 0x200 report
};

inline FakeClip*& CurrentFakeClip()
{
    static FakeClip* clip = nullptr;
    return clip;
}

inline intptr_t FakeDataSource(int32_t code, intptr_t, intptr_t b, intptr_t c)
{
    FakeClip* clip = CurrentFakeClip();
    if (!clip)
        return kDataNoAnswer;
    switch (code & 0xFFFF) {
    case kDataChannelBytes:
        return clip->bytesOverride >= 0 ? clip->bytesOverride : intptr_t(clip->left.size() * 2);
    case kDataChannelCount:
        return clip->channelsOverride >= 0 ? clip->channelsOverride : (clip->right.empty() ? 1 : 2);
    case kDataSampleRate:
        return clip->rate;
    case kDataChannelSamples:
        if (clip->nullSamples)
            return 0;
        if ((b & 0xFF) == 1)
            return reinterpret_cast<intptr_t>(clip->left.data());
        if ((b & 0xFF) == 2 && !clip->right.empty())
            return reinterpret_cast<intptr_t>(clip->right.data());
        return 0;
    case kDataSelection:
        clip->selections.emplace_back(b, c);
        return kDataNoAnswer;
    default:
        return kDataNoAnswer;
    }
}
