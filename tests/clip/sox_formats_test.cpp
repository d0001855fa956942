// WAV and AIFF files in every variant sox writes: the accepted ones must load
// into exactly the 16-bit samples sox itself decodes from them, the others
// must be refused with their error code.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tvk/clip/audio_loader.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct SoxCase {
    const char* name;      // also the file's stem
    const char* ext;       // "wav", "aiff" or "aifc"
    const char* options;   // sox output options
    int result;
    int channels = 1;
    int rate = 8000;
    int wavTag = 0;        // the WAV format tag sox is expected to write (0: not checked)
};

const SoxCase kCases[] = {
    {"wav_s16_mono", "wav", "-b 16 -e signed-integer", 0, 1, 8000, 1},
    {"wav_s16_stereo", "wav", "-b 16 -e signed-integer", 0, 2, 44100, 1},
    {"wav_u8_mono", "wav", "-b 8 -e unsigned-integer", 0, 1, 11025, 1},
    {"wav_u8_stereo", "wav", "-b 8 -e unsigned-integer", 0, 2, 22050, 1},
    {"wav_3999", "wav", "-b 16", -992, 1, 3999, 1},
    {"wav_4000", "wav", "-b 16", 0, 1, 4000, 1},
    {"wav_48000", "wav", "-b 16", 0, 2, 48000, 1},
    {"wav_48001", "wav", "-b 16", -992, 2, 48001, 1},
    {"wav_pcm24", "wav", "-t wavpcm -b 24", -991, 1, 8000, 1},
    {"wav_pcm32", "wav", "-t wavpcm -b 32 -e signed-integer", -991, 2, 8000, 1},
    {"wav_pcm_3ch", "wav", "-t wavpcm -b 16", -990, 3, 8000, 1},
    {"wav_float32", "wav", "-e floating-point -b 32", -993, 1, 8000, 3},
    {"wav_ulaw", "wav", "-e u-law", -993, 1, 8000, 7},
    {"wav_alaw", "wav", "-e a-law", -993, 1, 8000, 6},
    {"wav_ima_adpcm", "wav", "-e ima-adpcm", -993, 1, 8000, 0x11},
    {"wav_ms_adpcm", "wav", "-e ms-adpcm", -993, 2, 8000, 2},
    // Extensible headers (format tag 0xFFFE) are refused like every tag but 1.
    {"wav_ext_24", "wav", "-b 24", -993, 2, 8000, 0xFFFE},
    {"wav_ext_3ch", "wav", "-b 16", -993, 3, 8000, 0xFFFE},
    {"aiff_s16_mono", "aiff", "-b 16", 0, 1, 8000},
    {"aiff_s16_stereo", "aiff", "-b 16", 0, 2, 44100},
    {"aiff_s8_mono", "aiff", "-b 8", 0, 1, 11025},
    {"aiff_s8_stereo", "aiff", "-b 8", 0, 2, 22050},
    {"aiff_3999", "aiff", "-b 16", -992, 1, 3999},
    {"aiff_4000", "aiff", "-b 16", 0, 1, 4000},
    {"aiff_48000", "aiff", "-b 16", 0, 2, 48000},
    {"aiff_48001", "aiff", "-b 16", -992, 1, 48001},
    {"aiff_24", "aiff", "-b 24", -991, 1, 8000},
    {"aiff_32", "aiff", "-b 32", -991, 2, 8000},
    {"aiff_3ch", "aiff", "-b 16", -990, 3, 8000},
    {"aifc_pcm", "aifc", "-b 16", -993, 2, 8000},
    {"aifc_float", "aifc", "-e floating-point -b 32", -993, 1, 8000},
};

Bytes ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SoxFormats : public ::testing::TestWithParam<SoxCase> {
protected:
    // The temporary folder is made once per suite; each file is made by sox
    // the first time a case needs it, so a run of one case makes one file.
    static void SetUpTestSuite()
    {
        std::string tmpl = (fs::temp_directory_path() / "tvk_sox_XXXXXX").string();
        if (mkdtemp(tmpl.data()))
            s_dir = tmpl;
    }
    static fs::path Make(const SoxCase& c)
    {
        const fs::path file = s_dir / (std::string(c.name) + "." + c.ext);
#ifdef TVK_SOX
        if (fs::exists(file))
            return file;
        // Noise covers every sample value; a tone in the second channel tells
        // the channels apart.
        const std::string make = std::string(TVK_SOX) + " -V1 -D -n -r " + std::to_string(c.rate) + " -c " +
                                 std::to_string(c.channels) + " " + c.options + " '" + file.string() +
                                 "' synth 0.25 whitenoise sine 1234 sine 321";
        if (std::system(make.c_str()) == 0 && c.result == 0) {
            const std::string decode = std::string(TVK_SOX) + " -V1 -D '" + file.string() +
                                       "' -t raw -e signed-integer -b 16 -L '" + file.string() + ".raw'";
            if (std::system(decode.c_str()) != 0)
                fs::remove(file.string() + ".raw");
        }
#endif
        return file;
    }
    static void TearDownTestSuite()
    {
        if (!s_dir.empty())
            fs::remove_all(s_dir);
        s_dir.clear();
    }
    static fs::path s_dir;
};

fs::path SoxFormats::s_dir;

TEST_P(SoxFormats, LoadsWhatSoxDecodesOrRefuses)
{
#ifndef TVK_SOX
    GTEST_SKIP() << "sox not available";
#endif
    ASSERT_FALSE(s_dir.empty());
    const SoxCase& c = GetParam();
    const fs::path file = Make(c);
    const Bytes image = ReadFile(file);
    ASSERT_GT(image.size(), 44u) << "sox did not write the file";
    if (c.wavTag) {
        ASSERT_EQ(image[20] | (image[21] << 8), c.wavTag) << "sox wrote another format";
    }
    const int kind = c.ext[0] == 'w' ? kAudioKindWav : kAudioKindAiff;
    WaveClip clip{};
    ASSERT_EQ(LoadAudioImage(kind, image.data(), uint32_t(image.size()), &clip), c.result);
    if (c.result != 0)
        return;
    const Bytes raw = ReadFile(file.string() + ".raw");
    EXPECT_EQ(clip.channels, c.channels);
    EXPECT_EQ(clip.sampleRate, uint32_t(c.rate));
    EXPECT_EQ(clip.bitsPerSample, 16);
    const size_t frames = clip.bytesPerChannel / 2;
    ASSERT_EQ(raw.size(), frames * 2 * c.channels);
    ASSERT_GT(frames, 900u);
    size_t mismatches = 0, channelsDiffer = 0;
    for (size_t f = 0; f < frames; ++f) {
        for (int ch = 0; ch < c.channels; ++ch) {
            const size_t at = (f * c.channels + ch) * 2;
            const int16_t want = int16_t(uint16_t(raw[at] | (raw[at + 1] << 8)));
            mismatches += ClipSamples16(&clip, ch)[f] != want;
        }
        if (c.channels == 2)
            channelsDiffer += ClipSamples16(&clip, 0)[f] != ClipSamples16(&clip, 1)[f];
    }
    EXPECT_EQ(mismatches, 0u);
    if (c.channels == 2) {
        EXPECT_GT(channelsDiffer, frames / 2);
    }
    FreeClip(&clip);
}

INSTANTIATE_TEST_SUITE_P(Files, SoxFormats, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SoxCase>& info) { return std::string(info.param.name); });

}  // namespace
