// Audition end to end through the tonebridge stand-in writing what it plays to a
// WAV file: the sound is exactly the decode of the selection's ADPCM followed by
// coded silence up to the block boundary where the player stops; the cursor
// follows the reported milliseconds; the play flag follows start and stop; and
// Stop ends playback within one block.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "tests/app/app_test_support.h"
#include "tests/clip/audio_image_builder.h"
#include "tvk/app/tvk_app.h"
#include "tvk/clip/adpcm.h"
#include "tvk/clip/adpcm_decoder.h"

#ifdef TVK_TONEBRIDGE_FILE

namespace {

using apptest::RecordingShell;
using apptest::TempFolder;
using Clock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

// Interleaved 16-bit samples of a WAV file as the stand-in writes it.
struct PlayedWav {
    uint32_t channels = 0, rate = 0;
    std::vector<int16_t> samples;
};

PlayedWav ReadPlayed(const std::string& path)
{
    const std::vector<uint8_t> b = apptest::ReadFile(path);
    PlayedWav wav;
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0) {
        ADD_FAILURE() << "no WAV at " << path;
        return wav;
    }
    wav.channels = b[22] | b[23] << 8;
    wav.rate = b[24] | b[25] << 8 | b[26] << 16 | uint32_t(b[27]) << 24;
    for (size_t i = 44; i + 1 < b.size(); i += 2)
        wav.samples.push_back(int16_t(b[i] | b[i + 1] << 8));
    return wav;
}

// What the chip plays for `frames` frames of the selection followed by silence,
// coded from the initial state as one stream (interleaved when stereo).
std::vector<int16_t> ExpectedDecode(const std::vector<std::vector<int16_t>>& selection, uint32_t rate,
                                    uint32_t frames)
{
    const uint8_t channels = uint8_t(selection.size());
    WaveClip clip{};
    clip.channels = channels;
    clip.bitsPerSample = 16;
    clip.sampleRate = rate;
    EXPECT_EQ(AllocClip(&clip, frames), 1);
    for (uint8_t ch = 0; ch < channels; ++ch)
        std::copy(selection[ch].begin(), selection[ch].end(), ClipSamples16(&clip, ch));
    std::vector<uint8_t> coded(size_t(ClipAdpcmBytes(&clip)));
    AdpcmStreamState state{};
    state.bitsPerSample = 4;
    state.channels = channels;
    state.output = coded.data();
    state.outputSize = uint32_t(coded.size());
    EXPECT_EQ(EncodeClipAdpcm(&clip, &state), int(coded.size()));
    FreeClip(&clip);
    std::vector<int16_t> decoded(size_t(frames) * channels);
    CAdpcmDecoder left, right;
    if (channels == 1)
        left.DecodeMono(coded.data(), uint32_t(coded.size()), decoded.data());
    else
        left.DecodeStereo(right, coded.data(), uint32_t(coded.size()), decoded.data());
    return decoded;
}

class PlayerEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sound libraries below the stand-in allocate when they are loaded
        // and do not free it when unloaded; kept loaded, those allocations stay
        // reachable instead of showing up as leaks of each test.
        static void* const portAudio = ::dlopen("libportaudio.so.2", RTLD_NOW | RTLD_NODELETE);
        (void)portAudio;
        wavPath = folder.File("played.wav");
        ::setenv("TONEBRIDGE_OUTPUT", ("wav:" + wavPath).c_str(), 1);
        shell.mainWindow = true;
        app.AttachShell(&shell);
        app.SetMiddlewareLibrary(TVK_TONEBRIDGE_FILE);
        app.SetInstanceFolder(folder.Path());
        ASSERT_TRUE(app.InitInstance());
    }
    void TearDown() override
    {
        app.ExitInstance();
        ::unsetenv("TONEBRIDGE_OUTPUT");
    }
    // A tone per channel, each channel its own pitch.
    std::vector<std::vector<int16_t>> Load(uint32_t channels, uint32_t rate, uint32_t frames)
    {
        std::vector<std::vector<int16_t>> tone(channels, std::vector<int16_t>(frames));
        testimg::WavLayout wav;
        wav.channels = channels;
        wav.rate = rate;
        for (uint32_t i = 0; i < frames; ++i)
            for (uint32_t ch = 0; ch < channels; ++ch) {
                const int16_t s = int16_t(9000 * std::sin(2 * M_PI * (440.0 + 220.0 * ch) * i / rate));
                tone[ch][i] = s;
                wav.data.push_back(uint8_t(s));
                wav.data.push_back(uint8_t(uint16_t(s) >> 8));
            }
        EXPECT_EQ(app.OpenAudioFile(folder.Write("tone.wav", testimg::MakeWav(wav)).c_str()), 0);
        return tone;
    }
    // Runs the windows' share of the reports until playback has ended.
    bool WaitForEnd(std::chrono::milliseconds limit)
    {
        const auto until = Clock::now() + limit;
        while (app.IsPlaying() && Clock::now() < until) {
            shell.RunPosted();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        shell.RunPosted();
        return !app.IsPlaying();
    }

    TempFolder folder;
    std::string wavPath;
    RecordingShell shell;
    CTVKApp app;
};

struct SelectionCase {
    uint32_t channels, rate, frames;
    int first, last;          // the selection, -1 -1 for the whole clip
    int blocksWithData;
};

class PlayerEndToEndSelectionTest : public PlayerEndToEndTest,
                                    public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(PlayerEndToEndSelectionTest, PlaysTheDecodeOfTheSelectionThenCodedSilenceToTheBoundary)
{
    const SelectionCase& c = GetParam();
    const auto tone = Load(c.channels, c.rate, c.frames);
    app.OnDataCallback(kDataSelection, 0, c.first, c.last);
    ASSERT_EQ(app.StartAudition(), 1);
    EXPECT_EQ(app.IsPlaying(), 1);
    ASSERT_TRUE(WaitForEnd(std::chrono::seconds(10)));
    app.ExitInstance();   // the stand-in finishes its file

    const int first = c.first < 0 ? 0 : c.first;
    const int last = c.last < 0 ? int(c.frames) - 1 : c.last;
    std::vector<std::vector<int16_t>> selection;
    for (const auto& channel : tone)
        selection.emplace_back(channel.begin() + first, channel.begin() + last + 1);
    // The blocks with data, then one block of coded silence.
    const uint32_t framesPerBlock = 1024 * 2 / c.channels;
    const uint32_t playedFrames = uint32_t(c.blocksWithData + 1) * framesPerBlock;

    const PlayedWav played = ReadPlayed(wavPath);
    EXPECT_EQ(played.channels, c.channels);
    EXPECT_EQ(played.rate, c.rate);
    const std::vector<int16_t> expected = ExpectedDecode(selection, c.rate, playedFrames);
    ASSERT_EQ(played.samples.size(), expected.size());
    EXPECT_TRUE(played.samples == expected);
    // The tail really is silence: after the selection the decode stays near 0.
    const size_t tailStart = (size_t(last - first + 1) + 64) * c.channels;
    for (size_t i = tailStart; i < played.samples.size(); ++i)
        ASSERT_LT(std::abs(played.samples[i]), 300) << "sample " << i;

    // The flag followed the reports; the frame saw start then stop.
    EXPECT_EQ(shell.playingStates, (std::vector<bool>{true, false}));
    // One cursor move per boundary, by the reported milliseconds from the
    // selection's start: (rate / 1000) whole samples per millisecond.
    const std::vector<int>& cursor = shell.view.cursor;
    ASSERT_EQ(cursor.size(), size_t(c.blocksWithData + 1));
    const int perMs = int(c.rate / 1000);
    const double blockMs = 1000.0 * framesPerBlock / c.rate;
    for (size_t k = 0; k < cursor.size(); ++k) {
        EXPECT_EQ((cursor[k] - first) % perMs, 0) << k;
        const double ms = double(cursor[k] - first) / perMs;
        EXPECT_NEAR(ms, blockMs * double(k + 1), 2.0) << "boundary " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Clips, PlayerEndToEndSelectionTest,
                         ::testing::Values(SelectionCase{1, 16000, 16000, 1000, 4999, 2},
                                           SelectionCase{1, 32000, 5000, -1, -1, 3},
                                           SelectionCase{2, 22050, 8000, 300, 1799, 2},
                                           SelectionCase{1, 48000, 12000, 0, 8191, 4},
                                           SelectionCase{1, 48000, 12000, 0, 8192, 5}));

TEST_F(PlayerEndToEndTest, StopDuringPlayStopsWithinOneBlock)
{
    // 10 s at 16000 Hz: 40 blocks of 128 ms.
    const auto tone = Load(1, 16000, 160000);
    ASSERT_EQ(app.StartAudition(), 1);
    const auto started = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    const auto stopAsked = Clock::now();
    EXPECT_EQ(app.StopAudition(), 1);
    const auto stopped = Clock::now();
    EXPECT_EQ(app.IsPlaying(), 0);
    EXPECT_LT(Ms(stopped - stopAsked).count(), 128.0);
    app.ExitInstance();

    const PlayedWav played = ReadPlayed(wavPath);
    const double playedMs = 1000.0 * double(played.samples.size()) / 16000.0;
    const double untilStop = Ms(stopped - started).count();
    EXPECT_GT(playedMs, 128.0);
    EXPECT_LT(playedMs, untilStop + 128.0);
    // What was played is the start of the clip's decode.
    const std::vector<int16_t> expected = ExpectedDecode(tone, 16000, 160000);
    ASSERT_LE(played.samples.size(), expected.size());
    EXPECT_TRUE(std::equal(played.samples.begin(), played.samples.end(), expected.begin()));
    shell.RunPosted();
    EXPECT_EQ(shell.playingStates, (std::vector<bool>{true, false}));
}

TEST_F(PlayerEndToEndTest, PlayingAgainRestartsTheStreamFromTheSelectionsStart)
{
    const auto tone = Load(1, 32000, 3000);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(app.StartAudition(), 1);
        ASSERT_TRUE(WaitForEnd(std::chrono::seconds(5)));
    }
    app.ExitInstance();
    const PlayedWav played = ReadPlayed(wavPath);   // the second stream's file
    const std::vector<int16_t> expected = ExpectedDecode(tone, 32000, 3 * 2048);
    EXPECT_TRUE(played.samples == expected);
    EXPECT_EQ(shell.playingStates, (std::vector<bool>{true, false, true, false}));
}

// A clip the stand-in refuses (three channels) or plays (mono), one block long.
std::atomic<intptr_t> g_channels{3};
std::atomic<int> g_stops{0};

intptr_t OneBlockSource(int32_t code, intptr_t a, intptr_t b, intptr_t c)
{
    switch (code) {
    case kDataChannelCount:
        return g_channels.load();
    case kDataSampleRate:
        return 16000;
    case kDataFillAdpcm:
        std::memset(reinterpret_cast<void*>(a), 0x11, size_t(b));
        return c == 0 ? b : 0;
    case kDataPlayStopped:
        ++g_stops;
        return -1;
    default:
        return -1;
    }
}

TEST_F(PlayerEndToEndTest, StreamsWhoseStartFailsAreReleased)
{
    void* library = ::dlopen(TVK_TONEBRIDGE_FILE, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    TnbFunctions functions{};
    ASSERT_EQ(BindTnbFunctions(library, &functions), nullptr);
    CAuditionPlayer player;
    ASSERT_EQ(player.Bind(&functions.stream), 1);
    player.SetDataSource(&OneBlockSource);
    // More refused starts than the stand-in has stream slots: each is released.
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(player.Start(), 0) << i;
    EXPECT_EQ(player.StreamHandle(), -1);
    g_channels = 1;
    ASSERT_EQ(player.Start(), 1);
    const auto until = Clock::now() + std::chrono::seconds(5);
    while (g_stops.load() == 0 && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(g_stops.load(), 1);
    player.Unbind();
    ::dlclose(library);
}

}  // namespace

#endif
