/*
 * Checks the in-place range edits (normalize, fades, trim) and the stereo-to-mono mix against
 * exact sample values. OwnedClip turns integer lists into an allocated clip and back, so a case is
 * a row of input, range, result code and wanted samples. The range edits share one signature and
 * run through a single table. Other tests confirm that refused input returns -998 and leaves the
 * samples as they were.
 */
#include "tvk/clip/edit_ops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using Samples = std::vector<int>;

// A clip that frees itself; 16-bit unless told otherwise.
struct OwnedClip {
    WaveClip clip{};
    // An empty right list makes a mono clip. Channels and width are set before AllocClip, which is
    // given no more than a frame count. The buffers are sized by left, so right must not be
    // longer, or Fill would write past its channel.
    OwnedClip(const Samples& left, const Samples& right = {}, uint8_t bits = 16)
    {
        clip.channels = right.empty() ? 1 : 2;
        clip.bitsPerSample = bits;
        clip.sampleRate = 8000;
        EXPECT_EQ(AllocClip(&clip, uint32_t(left.size())), 1);
        Fill(0, left);
        if (!right.empty())
            Fill(1, right);
    }
    // The destructor frees the buffers, hence the deleted copies: two owners would free the same
    // memory twice.
    ~OwnedClip() { FreeClip(&clip); }
    OwnedClip(const OwnedClip&) = delete;
    OwnedClip& operator=(const OwnedClip&) = delete;

    // Values are narrowed to the clip's width without a range check, so a case must use values
    // that fit it.
    void Fill(int channel, const Samples& values)
    {
        for (size_t i = 0; i < values.size(); ++i) {
            if (clip.bitsPerSample == 16)
                ClipSamples16(&clip, channel)[i] = int16_t(values[i]);
            else
                ClipSamples8(&clip, channel)[i] = int8_t(values[i]);
        }
    }
    // Reads with the clip's present frame count and width, so it shows the length after a trim. A
    // channel without a buffer gives an empty list, which lets a mono case expect {} on the right.
    Samples Channel(int channel) const
    {
        Samples out;
        const int n = ClipFrameCount(&clip);
        if (!(channel == 0 ? clip.channel0 : clip.channel1))
            return out;
        for (int i = 0; i < n; ++i)
            out.push_back(clip.bitsPerSample == 16 ? ClipSamples16(&clip, channel)[i] : ClipSamples8(&clip, channel)[i]);
        return out;
    }
};

using Edit = std::function<int(WaveClip*, int, int)>;

// Both start and end belong to the range, and an end of -1 stands for the last frame. The wanted
// lists describe the whole clip after the edit, including samples outside the range.
struct RangeEditCase {
    std::string name;
    Edit edit;
    Samples left, right;
    uint8_t bits;
    int start, end;
    int result;
    Samples wantLeft, wantRight;
};

TEST(EditOps, RangeEditsGiveTheFormulasSamples)
{
    const Edit normalize = NormalizeClip, fadeIn = FadeInClip, fadeOut = FadeOutClip, trim = TrimClip;
    // Normalize multiplies by full scale over peak and drops the fraction: with peak 2000, 1000 *
    // 32767 / 2000 = 16383.5 gives 16383. A fade over n samples weights sample i by i/n going in
    // and (n - i)/n going out, so four samples of 1000 fade in as 0, 250, 500, 750 and the last
    // one stays below full level. An unusable range is a successful no-op for normalize and the
    // fades, but -998 for trim, which would have nothing to keep.
    const RangeEditCase cases[] = {
        {"normalize scales to full scale", normalize, {1000, -2000, 500}, {}, 16, 0, -1, 0, {16383, -32767, 8191}, {}},
        {"normalize peak 49 falls just short", normalize, {49, -7}, {}, 16, 0, 1, 0, {32766, -4681}, {}},
        {"normalize -32768 is not inverted", normalize, {-32768, 16384}, {}, 16, 0, 1, 0, {-32767, 16383}, {}},
        {"normalize at full scale unchanged", normalize, {32767, -5, 3}, {}, 16, 0, 2, 0, {32767, -5, 3}, {}},
        {"normalize silence unchanged", normalize, {0, 0, 0}, {}, 16, 0, 2, 0, {0, 0, 0}, {}},
        {"normalize reversed range is a no-op", normalize, {1000, 2000}, {}, 16, 10, 5, 0, {1000, 2000}, {}},
        {"normalize start past the clip is a no-op", normalize, {1000, 2000}, {}, 16, 2, 7, 0, {1000, 2000}, {}},
        {"normalize touches only the range", normalize, {9000, 100, -200, 9000}, {}, 16, 1, 2, 0,
         {9000, 16383, -32767, 9000}, {}},
        {"normalize shares one peak across channels", normalize, {1000, 0}, {0, -4000}, 16, 0, -1, 0,
         {8191, 0}, {0, -32767}},
        {"normalize end beyond the clip means last", normalize, {0, 100, 200}, {}, 16, 1, 99, 0,
         {0, 16383, 32767}, {}},
        {"normalize 8-bit peak -128", normalize, {-128, 64}, {}, 8, 0, 1, 0, {-127, 63}, {}},
        {"normalize 8-bit", normalize, {10, -20}, {}, 8, 0, 1, 0, {63, -127}, {}},
        {"fade in", fadeIn, {1000, 1000, 1000, 1000}, {}, 16, 0, 3, 0, {0, 250, 500, 750}, {}},
        {"fade out", fadeOut, {1000, 1000, 1000, 1000}, {}, 16, 0, 3, 0, {1000, 750, 500, 250}, {}},
        {"fade in truncates toward zero", fadeIn, {-999, -999, -999, -999}, {}, 16, 0, 3, 0, {0, -249, -499, -749}, {}},
        {"fade in over one sample", fadeIn, {1234}, {}, 16, 0, 0, 0, {0}, {}},
        {"fade out over one sample", fadeOut, {1234}, {}, 16, 0, 0, 0, {1234}, {}},
        {"fade in stereo, inner range", fadeIn, {8, 8, 8, 8}, {-8, -8, -8, -8}, 16, 1, 2, 0,
         {8, 0, 4, 8}, {-8, 0, -4, -8}},
        {"fade out end -1 means last", fadeOut, {5, 800, 800}, {}, 16, 1, -1, 0, {5, 800, 400}, {}},
        {"fade in 8-bit", fadeIn, {100, 100}, {}, 8, 0, 1, 0, {0, 50}, {}},
        {"fade reversed range is a no-op", fadeOut, {1, 2, 3}, {}, 16, 2, 1, 0, {1, 2, 3}, {}},
        {"trim inner range", trim, {1, 2, 3, 4, 5}, {}, 16, 1, 3, 0, {2, 3, 4}, {}},
        {"trim clamps a wide range", trim, {1, 2, 3}, {}, 16, -3, 100, 0, {1, 2, 3}, {}},
        {"trim to the last sample", trim, {1, 2, 3}, {}, 16, 2, -1, 0, {3}, {}},
        {"trim stereo keeps channels apart", trim, {1, 2, 3}, {-1, -2, -3}, 16, 0, 1, 0, {1, 2}, {-1, -2}},
        {"trim 8-bit", trim, {7, -8, 9}, {}, 8, 1, 2, 0, {-8, 9}, {}},
        {"trim reversed range fails", trim, {1, 2, 3}, {}, 16, 2, 1, -998, {1, 2, 3}, {}},
        {"trim start past the clip fails", trim, {1, 2, 3}, {}, 16, 3, -1, -998, {1, 2, 3}, {}},
    };
    for (const auto& c : cases) {
        OwnedClip clip(c.left, c.right, c.bits);
        EXPECT_EQ(c.edit(&clip.clip, c.start, c.end), c.result) << c.name;
        EXPECT_EQ(clip.Channel(0), c.wantLeft) << c.name;
        // For mono cases this also confirms that the edit did not give the clip a second channel.
        EXPECT_EQ(clip.Channel(1), c.wantRight) << c.name;
        EXPECT_EQ(clip.clip.bitsPerSample, c.bits) << c.name;
        EXPECT_EQ(clip.clip.sampleRate, 8000u) << c.name;
    }
}

TEST(EditOps, NormalizeReachesFullScaleOnRealisticSignal)
{
    Samples ramp;
    // The first value is already -1000, and the remainder stays within 0 to 2000, so no magnitude
    // exceeds 1000.
    for (int i = 0; i < 2000; ++i)
        ramp.push_back((i * 37) % 2001 - 1000);  // peak magnitude 1000
    OwnedClip clip(ramp);
    ASSERT_EQ(NormalizeClip(&clip.clip, 0, -1), 0);
    int peak = 0;
    for (int s : clip.Channel(0))
        peak = std::max(peak, std::abs(s));
    // Dropping the fraction can leave the peak one step short, as in the case with peak 49, so
    // 32766 is accepted too.
    EXPECT_GE(peak, 32766);
    EXPECT_LE(peak, 32767);
}

TEST(EditOps, BadClipsAreRefusedAndLeftAlone)
{
    const Edit edits[] = {NormalizeClip, FadeInClip, FadeOutClip, TrimClip};
    for (const auto& edit : edits) {
        EXPECT_EQ(edit(nullptr, 0, -1), -998);
        // All fields are zero, so there is neither a width nor a buffer to work on.
        WaveClip empty{};
        EXPECT_EQ(edit(&empty, 0, -1), -998);
        OwnedClip wide({1, 2});
        wide.clip.bitsPerSample = 24;  // not a width the edits know
        EXPECT_EQ(edit(&wide.clip, 0, -1), -998);
        // The width has to be restored before Channel is called, since Channel picks the sample
        // type by it.
        wide.clip.bitsPerSample = 16;
        EXPECT_EQ(wide.Channel(0), (Samples{1, 2}));
    }
}

// One frame of input on both sides and its mixed value.
struct MixCase {
    int left, right, mono;
};

TEST(EditOps, MixToMonoHalvesEachSideFirst)
{
    // Each side is halved toward zero before the sum, so the sum cannot overflow 16 bits. 3 and 3
    // give 1 + 1 = 2, not 3; 32767 and -32768 give 16383 - 16384 = -1; 1 and -1 give 0 + 0.
    const MixCase cases[] = {
        {3, 3, 2}, {-3, -3, -2}, {32767, 32767, 32766}, {32767, -32768, -1}, {-32768, -32768, -32768}, {1, -1, 0},
    };
    Samples left, right, want;
    for (const auto& c : cases) {
        left.push_back(c.left);
        right.push_back(c.right);
        want.push_back(c.mono);
    }
    OwnedClip source(left, right);
    // Differs from the 8000 that OwnedClip sets, so the check below proves the rate comes from the
    // source.
    source.clip.sampleRate = 22050;
    // The destination starts with ten frames against the source's six, so leftover length or
    // samples would show up in the comparison.
    OwnedClip dest({9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    ASSERT_EQ(MixClipToMono(&source.clip, &dest.clip), 0);
    EXPECT_EQ(dest.clip.channels, 1);
    EXPECT_EQ(dest.clip.channel1, nullptr);
    EXPECT_EQ(dest.clip.sampleRate, 22050u);
    EXPECT_EQ(dest.clip.bitsPerSample, 16);
    EXPECT_EQ(dest.Channel(0), want);
    EXPECT_EQ(source.Channel(0), left);  // the source is not touched

    OwnedClip eight({127, -128, 5}, {127, -128, -5}, 8);
    // Starts as a 16-bit clip of one frame; the mix must replace its width as well as its length.
    OwnedClip eightMono({0});
    ASSERT_EQ(MixClipToMono(&eight.clip, &eightMono.clip), 0);
    EXPECT_EQ(eightMono.clip.bitsPerSample, 8);
    EXPECT_EQ(eightMono.Channel(0), (Samples{126, -128, 0}));
}

TEST(EditOps, MixToMonoIntoItself)
{
    // Source and destination are the same clip, so both channels must be read before the old
    // buffers go. The results are 50 + 150 = 200 and -50 + 50 = 0.
    OwnedClip clip({100, -100}, {300, 100});
    ASSERT_EQ(MixClipToMono(&clip.clip, &clip.clip), 0);
    EXPECT_EQ(clip.clip.channels, 1);
    EXPECT_EQ(clip.Channel(0), (Samples{200, 0}));
}

TEST(EditOps, MixToMonoRefusesWhatItCannotMix)
{
    // A mono source is refused instead of being copied, and the destination keeps its samples.
    OwnedClip mono({1, 2, 3});
    OwnedClip dest({4, 5});
    EXPECT_EQ(MixClipToMono(&mono.clip, &dest.clip), -998);
    EXPECT_EQ(dest.Channel(0), (Samples{4, 5}));
    EXPECT_EQ(MixClipToMono(nullptr, &dest.clip), -998);
    OwnedClip stereo({1}, {2});
    EXPECT_EQ(MixClipToMono(&stereo.clip, nullptr), -998);
    uint8_t* right = stereo.clip.channel1;
    // The clip still claims two channels but has no right buffer. The pointer is put back
    // afterwards so that the destructor hands FreeClip the clip as it was allocated.
    stereo.clip.channel1 = nullptr;
    EXPECT_EQ(MixClipToMono(&stereo.clip, &dest.clip), -998);
    stereo.clip.channel1 = right;
    EXPECT_EQ(dest.Channel(0), (Samples{4, 5}));
}

}  // namespace
