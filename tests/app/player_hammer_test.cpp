// Start and Stop from the user-interface thread racing boundary events that the
// middleware fires as fast as it can: every stream is released exactly once,
// every reported start is followed by exactly one reported stop, and nothing is
// left loaded. Run under ThreadSanitizer by the tsan preset.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "tests/app/app_test_support.h"
#include "tests/clip/audio_image_builder.h"
#include "tvk/app/audition_player.h"
#include "tvk/app/tvk_app.h"

namespace {

// Follows the reports: start and stop must alternate, beginning with a start.
struct ReportChecker {
    std::atomic<int> playing{0};
    std::atomic<int> started{0}, stopped{0}, outOfTurn{0}, fills{0};
};

ReportChecker* g_checker = nullptr;
std::atomic<intptr_t> g_dataBytes{0};

intptr_t CheckingSource(int32_t code, intptr_t a, intptr_t b, intptr_t c)
{
    ReportChecker& r = *g_checker;
    switch (code) {
    case kDataChannelCount:
        return 1;
    case kDataSampleRate:
        return 8000;
    case kDataFillAdpcm:
        ++r.fills;
        std::memset(reinterpret_cast<void*>(a), 0x11, size_t(b));
        return std::max<intptr_t>(0, std::min<intptr_t>(b, g_dataBytes.load() - c));
    case kDataPlayStarted:
        ++r.started;
        if (r.playing.exchange(1) != 0)
            ++r.outOfTurn;
        return -1;
    case kDataPlayStopped:
        ++r.stopped;
        if (r.playing.exchange(0) != 1)
            ++r.outOfTurn;
        return -1;
    default:
        return -1;
    }
}

class PlayerHammerTest : public ::testing::TestWithParam<intptr_t> {};

TEST_P(PlayerHammerTest, StartAndStopRacingEventsReleaseAndReportOnce)
{
    apptest::FakeMiddleware fake;
    ReportChecker checker;
    g_checker = &checker;
    g_dataBytes = GetParam();
    TnbFunctions all{};
    ASSERT_EQ(BindTnbFunctions(fake.Handle(), &all), nullptr);
    const TnbStreamFunctions stream = all.stream;
    CAuditionPlayer player;
    ASSERT_EQ(player.Bind(&stream), 1);
    player.SetDataSource(&CheckingSource);
    fake.AutoFire(true);

    const auto fired = fake.Get<FakeTnbCountFn>("FakeTnb_EventsFired");
    int starts = 0;
    constexpr int kRounds = 400;
    for (int round = 0; round < kRounds; ++round) {
        const int32_t before = fired();
        starts += player.Start();
        // Let some streams run into their own end or at least into an event,
        // stop others at once, and start some again while they still play.
        if (round % 3 == 0) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
            while (fired() < before + 1 + round % 4 && player.StreamHandle() >= 0 &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }
        if (round % 5 == 4)
            continue;
        player.Stop();
    }
    player.Unbind();
    fake.AutoFire(false);

    EXPECT_EQ(starts, kRounds);
    EXPECT_EQ(checker.started.load(), starts);
    EXPECT_EQ(checker.stopped.load(), starts);
    EXPECT_EQ(checker.outOfTurn.load(), 0);
    EXPECT_EQ(checker.playing.load(), 0);
    EXPECT_EQ(fake.LiveStreams(), 0);
    EXPECT_EQ(fake.Count("Tnb_Stm_Load"), fake.Count("Tnb_Stm_Unload"));
    // Events did arrive while the streams played.
    EXPECT_GT(fired(), kRounds / 2);
    g_checker = nullptr;
}

// Streams that end after a few events by themselves, and streams that only a
// Stop ends.
INSTANTIATE_TEST_SUITE_P(DataLengths, PlayerHammerTest, ::testing::Values(intptr_t(3000), intptr_t(1) << 30));

// Play pressed again while a clip plays, each time with another selection: the
// new play range must not be set while the middleware's thread still fills the
// old stream from it. Under ThreadSanitizer a range set too early is a race.
TEST(PlayerRestartTest, PlayingAgainWhilePlayingChangesTheRangeOnlyOnceTheOldStreamIsGone)
{
    apptest::FakeMiddleware fake;
    apptest::TempFolder folder;
    apptest::RecordingShell shell;
    shell.mainWindow = true;
    CTVKApp app;
    app.AttachShell(&shell);
    app.SetMiddlewareLibrary(fake.Path());
    app.SetInstanceFolder(folder.Path());
    ASSERT_TRUE(app.InitInstance());
    testimg::WavLayout wav;
    wav.rate = 8000;
    wav.data.assign(2 * 80000, 0x21);
    ASSERT_EQ(app.OpenAudioFile(folder.Write("a.wav", testimg::MakeWav(wav)).c_str()), 0);
    fake.AutoFire(true);

    const auto fired = fake.Get<FakeTnbCountFn>("FakeTnb_EventsFired");
    int starts = 0;
    constexpr int kRounds = 200;
    for (int round = 0; round < kRounds; ++round) {
        app.OnDataCallback(kDataSelection, 0, round * 100, round * 100 + 40000);
        const int32_t before = fired();
        starts += app.StartAudition();
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        while (fired() < before + 2 && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        shell.RunPosted();
    }
    app.StopAudition();
    fake.AutoFire(false);
    shell.RunPosted();

    EXPECT_EQ(starts, kRounds);
    EXPECT_EQ(app.IsPlaying(), 0);
    EXPECT_EQ(fake.LiveStreams(), 0);
    EXPECT_EQ(fake.Count("Tnb_Stm_Load"), fake.Count("Tnb_Stm_Unload"));
    app.ExitInstance();
}

}  // namespace
