// Physical checks of the clip conversion: tone levels in the pass band, the
// rejection of tones above the new Nyquist frequency, silent channels. Where sox
// is installed, its `rate` effect does the same work and both figures are printed
// side by side.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "clip/resample_streams.h"
#include "tvk/clip/audio_loader.h"
#include "tvk/clip/resample_clip.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Clip {
    WaveClip clip{};
    Clip() = default;
    Clip(const std::vector<int16_t>& left, const std::vector<int16_t>& right, uint32_t rate)
    {
        clip.channels = right.empty() ? 1 : 2;
        clip.bitsPerSample = 16;
        clip.sampleRate = rate;
        EXPECT_EQ(AllocClip(&clip, uint32_t(left.size())), 1);
        std::copy(left.begin(), left.end(), ClipSamples16(&clip, 0));
        if (!right.empty())
            std::copy(right.begin(), right.end(), ClipSamples16(&clip, 1));
    }
    ~Clip() { FreeClip(&clip); }
    Clip(const Clip&) = delete;
    Clip& operator=(const Clip&) = delete;
    std::vector<int16_t> Channel(int c) const
    {
        const int16_t* s = ClipSamples16(&clip, c);
        return s ? std::vector<int16_t>(s, s + ClipFrameCount(&clip)) : std::vector<int16_t>{};
    }
};

// Amplitude of the component at hz, by a Hann-windowed single-bin transform over
// the middle of the signal (the ends, where the filter rings in, are left out).
double AmplitudeAt(const std::vector<int16_t>& s, double hz, double rate)
{
    const size_t skip = s.size() / 8;
    const size_t n = s.size() - 2 * skip;
    std::complex<double> acc = 0.0;
    double windowSum = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2 * kPi * double(i) / double(n));
        windowSum += w;
        acc += w * double(s[skip + i]) * std::polar(1.0, -2 * kPi * hz * double(i) / rate);
    }
    return 2.0 * std::abs(acc) / windowSum;
}

double Db(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-12)); }

// A level for the printed comparison; a component that rounded away entirely
// shows as silent.
std::string Shown(double ratio)
{
    if (ratio == 0.0)
        return "  silent";
    char text[32];
    std::snprintf(text, sizeof text, "%8.4f", Db(ratio));
    return text;
}

// Resampling by sox's `rate` effect through WAV files, without dither so that
// only the filters are compared; false when sox is not there or fails.
bool SoxResample(const WaveClip& in, uint32_t rate, WaveClip* out)
{
#ifdef TVK_SOX
    const std::string base = ::testing::TempDir() + "tvk_rate_" + std::to_string(getpid());
    const std::string inPath = base + "_in.wav", outPath = base + "_out.wav";
    std::vector<uint8_t> image(size_t(in.channels) * in.bytesPerChannel + 44);
    const int length = WriteWavImage(image.data(), uint32_t(image.size()), &in);
    if (length <= 0)
        return false;
    std::ofstream(inPath, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), length);
    const std::string command = std::string(TVK_SOX) + " -q -D \"" + inPath + "\" -b 16 \"" + outPath + "\" rate " +
                                std::to_string(rate);
    const bool ran = std::system(command.c_str()) == 0;
    std::ifstream file(outPath, std::ios::binary);
    const std::vector<char> result((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::remove(inPath.c_str());
    std::remove(outPath.c_str());
    return ran && !result.empty() && LoadWavImage(result.data(), uint32_t(result.size()), out) == 0;
#else
    (void)in;
    (void)rate;
    (void)out;
    return false;
#endif
}

struct ToneCase {
    double hz;
    double inputRate, outputRate;
    double measureHz;  // where the tone (or its alias) lands after conversion
    double minDb, maxDb;
};

TEST(ResamplePhysics, ToneLevelsAgainstSox)
{
    const ToneCase cases[] = {
        {1000, 44100, 22050, 1000, -0.1, 0.1},
        {5000, 44100, 22050, 5000, -0.1, 0.1},
        {15000, 44100, 22050, 22050 - 15000, -400, -90},
        {12500, 44100, 22050, 22050 - 12500, -400, -90},
        {1000, 48000, 44100, 1000, -0.1, 0.1},
        {3000, 44100, 8000, 3000, -0.1, 0.1},
        {6000, 44100, 8000, 8000 - 6000, -400, -90},
        {1000, 8000, 44100, 1000, -0.1, 0.1},
        // Rate pairs the coefficient table does not serve: rows from the formula.
        {1000, 44100, 22051, 1000, -0.1, 0.1},
        {15000, 44100, 22051, 22051 - 15000, -400, -90},
        {1000, 8000, 44101, 1000, -0.1, 0.1},
    };
    const double amplitude = 30000.0;
    for (const auto& c : cases) {
        Clip in(Tone(size_t(c.inputRate), c.hz, c.inputRate, amplitude), {}, uint32_t(c.inputRate));
        Clip ours;
        ours.clip.channels = 1;
        ours.clip.bitsPerSample = 16;
        ours.clip.sampleRate = uint32_t(c.outputRate);
        ASSERT_GT(ResampleClip(&in.clip, &ours.clip), 0);
        const double ratio = AmplitudeAt(ours.Channel(0), c.measureHz, c.outputRate) / amplitude;
        const double level = Db(ratio);
        char line[160];
        Clip sox;
        if (SoxResample(in.clip, uint32_t(c.outputRate), &sox.clip)) {
            const double soxRatio = AmplitudeAt(sox.Channel(0), c.measureHz, c.outputRate) / amplitude;
            std::snprintf(line, sizeof line, "%5.0f Hz %5.0f->%5.0f: ours %s dB, sox rate %s dB", c.hz,
                          c.inputRate, c.outputRate, Shown(ratio).c_str(), Shown(soxRatio).c_str());
        } else {
            std::snprintf(line, sizeof line, "%5.0f Hz %5.0f->%5.0f: ours %s dB (no sox)", c.hz, c.inputRate,
                          c.outputRate, Shown(ratio).c_str());
        }
        std::printf("%s\n", line);
        RecordProperty("tone_" + std::to_string(int(c.hz)) + "_" + std::to_string(int(c.outputRate)), line);
        EXPECT_GE(level, c.minDb) << line;
        EXPECT_LE(level, c.maxDb) << line;
    }
}

TEST(ResamplePhysics, SilentChannelStaysSilent)
{
    // With the table, and with formula rows.
    for (const uint32_t rate : {22050u, 22051u}) {
        Clip in(Tone(44100, 1000, 44100, 32000), std::vector<int16_t>(44100, 0), 44100);
        Clip out;
        out.clip.channels = 2;
        out.clip.bitsPerSample = 16;
        out.clip.sampleRate = rate;
        ASSERT_GT(ResampleClip(&in.clip, &out.clip), 0);
        EXPECT_EQ(ClipFrameCount(&out.clip), int(rate)) << rate;
        EXPECT_EQ(out.Channel(1), std::vector<int16_t>(rate, 0)) << rate;
        EXPECT_NEAR(Db(AmplitudeAt(out.Channel(0), 1000, rate) / 32000), 0.0, 0.1) << rate;
    }
}

}  // namespace
