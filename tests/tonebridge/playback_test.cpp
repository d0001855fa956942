// What a stream plays: the WAV output against the decode of the ring's bytes
// in the order played, the boundary events against the ring order, and the
// elapsed time against the frames played.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "tonebridge/tonebridge_api.h"
#include "tvk/clip/adpcm_decoder.h"
#include "tvk/clip/audio_loader.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int32_t kRingBytes = 0x1000;
constexpr int32_t kBlockBytes = 0x400;
const std::vector<int32_t> kBlockEnds = {0x3FF, 0x7FF, 0xBFF, 0xFFF};

std::string TempPath(const char* name)
{
    return testing::TempDir() + "tonebridge_" + std::to_string(getpid()) + "_" + name;
}

// Interleaved samples of a WAV file, with its format.
struct WavContents {
    int channels = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;
};

WavContents ReadWav(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    WavContents wav;
    WaveClip clip{};
    if (LoadWavImage(image.data(), uint32_t(image.size()), &clip) != 0) {
        ADD_FAILURE() << path << " is not a readable WAV file";
        return wav;
    }
    wav.channels = clip.channels;
    wav.rate = clip.sampleRate;
    const int frames = ClipFrameCount(&clip);
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < clip.channels; ++c)
            wav.samples.push_back(ClipSamples16(&clip, c)[i]);
    FreeClip(&clip);
    return wav;
}

// The decode of a byte stream as the stand-in plays it.
std::vector<int16_t> Decode(const std::vector<uint8_t>& bytes, int channels)
{
    std::vector<int16_t> out(bytes.size() * 2);
    CAdpcmDecoder left, right;
    if (channels == 1)
        left.DecodeMono(bytes.data(), uint32_t(bytes.size()), out.data());
    else
        left.DecodeStereo(right, bytes.data(), uint32_t(bytes.size()), out.data());
    return out;
}

// A player like TVK's: refills each block after its boundary event with fresh
// bytes, keeps the whole byte stream in the order it will be played, and after
// `stopAfter` events stops, closes and unloads the stream from inside the
// callback. It records what it saw at each event.
struct RefillingPlayer {
    TonebridgeApi* api = nullptr;
    std::vector<uint8_t> ring = std::vector<uint8_t>(kRingBytes);
    std::vector<uint8_t> stream;   // every byte ever put in the ring, in play order
    int stopAfter = 0;
    std::mt19937 random{1234};

    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    int events = 0;
    int stoppedEvents = 0;
    std::vector<int32_t> indexes;
    std::vector<int32_t> elapsed;
    std::vector<std::thread::id> threads;
    std::vector<int32_t> results;   // of Stop, Close and Unload from inside

    RefillingPlayer()
    {
        for (uint8_t& b : ring)
            b = uint8_t(random());
        stream = ring;
    }

    void OnEvent(intptr_t handle, int32_t event)
    {
        const int32_t h = int32_t(handle);
        if (event == TNB_EVENT_STOPPED) {
            std::lock_guard<std::mutex> hold(lock);
            ++stoppedEvents;
            return;
        }
        int32_t index = -2;
        api->Control(h, TNB_STM_BOUNDARY_INDEX, &index);
        const int32_t ms = api->Control(h, TNB_STM_ELAPSED_MS, nullptr);
        if (index >= 0 && index < 4) {
            for (int32_t i = 0; i < kBlockBytes; ++i)
                ring[size_t(index * kBlockBytes + i)] = uint8_t(random());
            stream.insert(stream.end(), ring.begin() + index * kBlockBytes,
                          ring.begin() + (index + 1) * kBlockBytes);
        }
        std::lock_guard<std::mutex> hold(lock);
        ++events;
        indexes.push_back(index);
        elapsed.push_back(ms);
        threads.push_back(std::this_thread::get_id());
        if (events == stopAfter) {
            results = {api->Stop(h), api->Close(h), api->Unload(h)};
            finished = true;
            done.notify_all();
        }
    }

    bool WaitFinished(std::chrono::seconds limit)
    {
        std::unique_lock<std::mutex> hold(lock);
        return done.wait_for(hold, limit, [this] { return finished; });
    }

    // Starts the ready stream `handle` and waits until the player has stopped
    // it after `events` boundary events; the seconds that took, or -1.
    double Play(TonebridgeApi& bridge, int32_t handle, int events)
    {
        api = &bridge;
        stopAfter = events;
        Listeners::Install(handle, [this](intptr_t h, int32_t e) { OnEvent(h, e); });
        const auto began = Clock::now();
        if (bridge.Start(handle) != 0 || !WaitFinished(std::chrono::seconds(30)))
            return -1;
        return std::chrono::duration<double>(Clock::now() - began).count();
    }
};

struct PlayCase {
    int channels;
    int32_t rate;
};

class WavPlayback : public TonebridgeTest, public testing::WithParamInterface<PlayCase> {
protected:
    void SetUp() override
    {
        path = TempPath("play.wav");
        StartWith("wav:" + path);
    }
    void TearDown() override
    {
        TonebridgeTest::TearDown();
        std::remove(path.c_str());
    }
    std::string path;
};

TEST_P(WavPlayback, FileHoldsExactlyTheDecodeOfTheBytesPlayed)
{
    const PlayCase& c = GetParam();
    RefillingPlayer player;
    const int32_t h = ReadyStream(player.ring, c.channels, c.rate, kBlockEnds);
    ASSERT_GE(h, 0);
    const double seconds = player.Play(api, h, 10);
    ASSERT_GT(seconds, 0);

    EXPECT_EQ(player.results, (std::vector<int32_t>{0, 0, 0})) << "Stop, Close, Unload from inside";
    const std::vector<uint8_t> played(player.stream.begin(), player.stream.begin() + 10 * kBlockBytes);
    const WavContents wav = ReadWav(path);
    EXPECT_EQ(wav.channels, c.channels);
    EXPECT_EQ(wav.rate, uint32_t(c.rate));
    ASSERT_EQ(wav.samples.size(), played.size() * 2) << "ten blocks, not a frame more or less";
    const std::vector<int16_t> expected = Decode(played, c.channels);
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(wav.samples[i], expected[i]) << "sample " << i;

    // Paced by the clock: ten blocks take their playing time.
    const double framesPerBlock = c.channels == 1 ? 2.0 * kBlockBytes : kBlockBytes;
    EXPECT_GT(seconds, 0.95 * 10 * framesPerBlock / c.rate);
    EXPECT_EQ(player.stoppedEvents, 0) << "no stop event in reply to Stop";
}

TEST_P(WavPlayback, EventsComeInRingOrderOnTheStreamsThreadWithTheirElapsedTime)
{
    const PlayCase& c = GetParam();
    RefillingPlayer player;
    const int32_t h = ReadyStream(player.ring, c.channels, c.rate, kBlockEnds);
    ASSERT_GE(h, 0);
    ASSERT_GT(player.Play(api, h, 9), 0);

    const uint64_t framesPerBlock = c.channels == 1 ? 2 * kBlockBytes : kBlockBytes;
    ASSERT_EQ(player.indexes.size(), 9u);
    for (size_t k = 0; k < 9; ++k) {
        EXPECT_EQ(player.indexes[k], int32_t(k % 4)) << "event " << k;
        // The clock-paced output has played exactly up to the boundary.
        EXPECT_EQ(player.elapsed[k], int32_t((k + 1) * framesPerBlock * 1000 / uint64_t(c.rate))) << "event " << k;
        EXPECT_EQ(player.threads[k], player.threads[0]);
    }
    EXPECT_NE(player.threads[0], std::this_thread::get_id());
}

INSTANTIATE_TEST_SUITE_P(Formats, WavPlayback,
                         testing::Values(PlayCase{1, 48000}, PlayCase{2, 48000}, PlayCase{2, 22050},
                                         PlayCase{1, 32000}),
                         [](const testing::TestParamInfo<PlayCase>& info) {
                             return (info.param.channels == 1 ? std::string("Mono") : std::string("Stereo")) +
                                    std::to_string(info.param.rate);
                         });

class NullPlayback : public TonebridgeTest {
protected:
    void SetUp() override { StartWith("null"); }
};

TEST_F(NullPlayback, ElapsedTimeNeverDecreasesAndStandbyStartsOver)
{
    std::vector<uint8_t> ring(kRingBytes, 0x77);
    std::atomic<int> events{0};
    const int32_t h = ReadyStream(ring, 2, 48000, kBlockEnds);
    ASSERT_GE(h, 0);
    Listeners::Install(h, [&](intptr_t, int32_t) { ++events; });
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(api.Control(h, TNB_STM_ELAPSED_MS, nullptr), 0);
        const auto began = Clock::now();
        ASSERT_EQ(api.Start(h), 0);
        int32_t last = 0;
        while (Clock::now() - began < std::chrono::milliseconds(250)) {
            const int32_t ms = api.Control(h, TNB_STM_ELAPSED_MS, nullptr);
            ASSERT_GE(ms, last);
            last = ms;
        }
        ASSERT_EQ(api.Stop(h), 0);
        const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
        const int32_t atStop = api.Control(h, TNB_STM_ELAPSED_MS, nullptr);
        EXPECT_GE(atStop, last);
        // Played in real time: never ahead of the clock, and not far behind it.
        EXPECT_LE(atStop, wallMs + 1);
        EXPECT_GT(atStop, 0.6 * 250) << "about 250 ms were played";
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(api.Control(h, TNB_STM_ELAPSED_MS, nullptr), atStop) << "stopped streams stay put";
        int32_t index = -2;
        ASSERT_EQ(api.Control(h, TNB_STM_BOUNDARY_INDEX, &index), 0);
        EXPECT_GE(index, 0);
        ASSERT_EQ(api.Standby(h), 0);
        ASSERT_EQ(api.Control(h, TNB_STM_BOUNDARY_INDEX, &index), 0);
        EXPECT_EQ(index, -1);
    }
    EXPECT_GT(events.load(), 8);
}

}  // namespace

namespace {

class DefaultOutput : public TonebridgeTest {};

TEST_F(DefaultOutput, PlaysOnTheDeviceOrSaysOnceThatItFellBackToNull)
{
    testing::internal::CaptureStderr();
    StartWith("portaudio");
    const std::string said = testing::internal::GetCapturedStderr();
    const bool fellBack = said.find("playing to the null output") != std::string::npos;
    if (fellBack) {
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    RefillingPlayer player;
    const int32_t h = ReadyStream(player.ring, 2, 44100, kBlockEnds);
    ASSERT_GE(h, 0);
    const double seconds = player.Play(api, h, 6);
    ASSERT_GT(seconds, 0);
    EXPECT_EQ(player.indexes, (std::vector<int32_t>{0, 1, 2, 3, 0, 1}));
    for (size_t k = 1; k < player.elapsed.size(); ++k)
        EXPECT_GE(player.elapsed[k], player.elapsed[k - 1]);
    // Six blocks of 1024 frames at 44.1 kHz, played in real time.
    EXPECT_GE(player.elapsed.back(), 6 * 1024 * 1000 / 44100);
    EXPECT_GT(seconds, 0.9 * 6 * 1024 / 44100.0);
}

}  // namespace

namespace {

// Runs in a child process whose ALSA default device is ALSA's null device,
// which takes frames as fast as they come: PortAudio's callback then drains
// the output's FIFO at full speed. Answers 0 when the events came in ring
// order, each after its frames were consumed, and none after Stop; 10 when the
// device did not open (the library fell back to its clock), others on failure.
int PlayThroughAlsaNullDevice(const std::string& home)
{
    setenv("HOME", home.c_str(), 1);
    setenv("TONEBRIDGE_OUTPUT", "portaudio", 1);
    TonebridgeApi api;
    if (!api.Bind() || api.StartUp() != 0)
        return 2;
    std::vector<uint8_t> ring(kRingBytes, 0x3C);
    int32_t format[3] = {1, 1, 32000};
    int32_t blocks[5] = {4, 0x3FF, 0x7FF, 0xBFF, 0xFFF};
    const int32_t h = api.Load(ring.data(), kRingBytes, 0);
    std::atomic<int> events{0}, misordered{0}, early{0};
    std::atomic<bool> stopped{false};
    std::atomic<int> afterStop{0};
    Listeners::Install(h, [&](intptr_t hh, int32_t event) {
        if (stopped)
            ++afterStop;
        if (event != TNB_EVENT_BOUNDARY)
            return;
        const int k = events++;
        int32_t index = -2;
        api.Control(int32_t(hh), TNB_STM_BOUNDARY_INDEX, &index);
        misordered += index != k % 4;
        // 1024 stereo frames a block at 32 kHz: 32 ms each.
        early += api.Control(int32_t(hh), TNB_STM_ELAPSED_MS, nullptr) < (k + 1) * 32;
    });
    if (api.Control(h, TNB_STM_FORMAT, format) || api.Open(h, 0, &Listeners::Callback) ||
        api.Control(h, TNB_STM_BLOCKS, blocks) || api.Standby(h) || api.Start(h))
        return 3;
    const auto began = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (api.Stop(h) != 0)
        return 4;
    stopped = true;
    const double wallMs = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
    const int32_t playedMs = api.Control(h, TNB_STM_ELAPSED_MS, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (api.Unload(h) != 0 || api.Terminate() != 0)
        return 5;
    if (playedMs < 2 * wallMs)
        return 10;   // paced like the clock: not the null device
    if (events < 20 || misordered != 0 || early != 0 || afterStop != 0)
        return 6;
    return 0;
}

TEST(PortAudioOutput, DrainsTheFifoInRingOrderAndStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string home = testing::TempDir() + "tonebridge_alsa_" + std::to_string(getpid());
    ASSERT_EQ(mkdir(home.c_str(), 0700), 0);
    {
        std::ofstream rc(home + "/.asoundrc");
        rc << "pcm.!default { type null }\n";
    }
    const auto removeHome = [&home] {
        std::remove((home + "/.asoundrc").c_str());
        rmdir(home.c_str());
    };
    // The threadsafe style runs this test again from the start in the child,
    // which makes a folder of its own: the child removes it before it exits.
    EXPECT_EXIT(
        {
            const int result = PlayThroughAlsaNullDevice(home);
            removeHome();
            std::_Exit(result);
        },
        testing::ExitedWithCode(0), "");
    removeHome();
}

}  // namespace
