// The application's data source: each code's answer, the reports from the
// player's thread reaching the windows only on the user-interface thread, and
// the play cursor's arithmetic.
#include <gtest/gtest.h>

#include <thread>

#include "tests/app/app_test_support.h"
#include "tests/clip/audio_image_builder.h"
#include "tvk/app/tvk_app.h"

namespace {

using apptest::RecordingShell;
using apptest::TempFolder;

// Each test calls the application's data callback directly, with a recording shell in place of
// windows and no player or middleware. The member order matters: app is declared last and so
// destroyed first, while the shell it was attached to still exists.
class DataSourceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell.mainWindow = true;
        app.AttachShell(&shell);
    }
    // Writes 16-bit samples whose two bytes are both 3, so each sample reads 0x0303. A failed
    // ASSERT_EQ in here leaves this helper, not the test that called it.
    void Load(uint32_t channels, uint32_t rate, uint32_t frames)
    {
        testimg::WavLayout wav;
        wav.channels = channels;
        wav.rate = rate;
        wav.data.assign(size_t(frames) * channels * 2, 3);
        ASSERT_EQ(app.OpenAudioFile(folder.Write("c.wav", testimg::MakeWav(wav)).c_str()), 0);
    }
    intptr_t Ask(int32_t code, intptr_t a = 0, intptr_t b = 0, intptr_t c = 0)
    {
        return app.OnDataCallback(code, a, b, c);
    }

    TempFolder folder;
    RecordingShell shell;
    CTVKApp app;
};

TEST_F(DataSourceTest, AnswersTheClipsFacts)
{
    EXPECT_EQ(Ask(kDataChannelCount), 0);   // nothing loaded
    EXPECT_EQ(Ask(kDataChannelSamples, 0, 1), 0);
    Load(1, 22050, 1000);
    // 1000 mono frames of two bytes each.
    EXPECT_EQ(Ask(kDataChannelBytes), 2000);
    EXPECT_EQ(Ask(kDataUnused), 0);
    EXPECT_NE(Ask(kDataChannelSamples, 0, 1), 0);
    // Bits above the low byte of the channel number make no difference.
    EXPECT_EQ(Ask(kDataChannelSamples, 0, 0x101), Ask(kDataChannelSamples, 0, 1));
    EXPECT_EQ(Ask(kDataChannelSamples, 0, 2), 0);   // mono: no second channel
    EXPECT_EQ(Ask(kDataChannelCount), 1);
    EXPECT_EQ(Ask(kDataSampleRate), 22050);
    // Only the low 16 bits of the code count.
    EXPECT_EQ(Ask(0x70005), 22050);
    // Code 0x102 and unknown codes answer -1 and change nothing.
    EXPECT_EQ(Ask(0x102, 0, 5, 6), -1);
    EXPECT_EQ(Ask(0x7777), -1);
    EXPECT_EQ(app.SelectionStart(), -1);
    EXPECT_EQ(app.IsPlaying(), 0);
    Load(2, 8000, 500);
    const int16_t* left = reinterpret_cast<const int16_t*>(Ask(kDataChannelSamples, 0, 1));
    const int16_t* right = reinterpret_cast<const int16_t*>(Ask(kDataChannelSamples, 0, 2));
    ASSERT_NE(right, nullptr);
    EXPECT_NE(left, right);
    // The last of 500 frames, so the right channel has been split out at its full length.
    EXPECT_EQ(right[499], 0x0303);
}

TEST_F(DataSourceTest, FillsAdpcmAndNeverAnswersNegative)
{
    Load(1, 8000, 3000);
    uint8_t buffer[1024];
    EXPECT_EQ(Ask(kDataFillAdpcm, reinterpret_cast<intptr_t>(buffer), 1024, 0), 1024);
    // Two samples share a byte, so 3000 samples make 1500 bytes, and from offset 1024 there are
    // 476 left. Offset 2048 lies past the end and yields 0.
    EXPECT_EQ(Ask(0x30105, reinterpret_cast<intptr_t>(buffer), 1024, 1024), 476);
    EXPECT_EQ(Ask(kDataFillAdpcm, reinterpret_cast<intptr_t>(buffer), 1024, 2048), 0);
    // A null buffer, an empty or negative length and a negative offset all count as nothing
    // written, because the answer is a byte count.
    EXPECT_EQ(Ask(kDataFillAdpcm, 0, 1024, 0), 0);
    EXPECT_EQ(Ask(kDataFillAdpcm, reinterpret_cast<intptr_t>(buffer), 0, 0), 0);
    EXPECT_EQ(Ask(kDataFillAdpcm, reinterpret_cast<intptr_t>(buffer), -5, 0), 0);
    EXPECT_EQ(Ask(kDataFillAdpcm, reinterpret_cast<intptr_t>(buffer), 16, -1), 0);
    CTVKApp empty;
    EXPECT_EQ(empty.OnDataCallback(kDataFillAdpcm, reinterpret_cast<intptr_t>(buffer), 1024, 0), 0);
}

// The expected position is the selection start, or 0 when it is negative, plus the whole samples
// per millisecond times ms: 500 + 44 * 1000 = 44500.
struct CursorCase {
    uint32_t rate;
    intptr_t selectionStart;
    intptr_t ms;
    int position;
};

TEST_F(DataSourceTest, PositionReportsMoveTheCursorOnTheUserInterfaceThread)
{
    const CursorCase cases[] = {
        {44100, 500, 1000, 44500},   // 44 whole samples per millisecond
        {44100, -1, 1000, 44000},
        {22050, 0, 10, 220},
        {8000, 7, 0, 7},
    };
    for (const CursorCase& c : cases) {
        SCOPED_TRACE(c.rate);
        Load(1, c.rate, 50000);
        Ask(kDataSelection, 0, c.selectionStart, c.selectionStart < 0 ? -1 : 40000);
        shell.view.cursor.clear();
        // Reported from another thread, as the player does.
        std::thread([&] { EXPECT_EQ(Ask(kDataPlayPosition, 0, c.ms), -1); }).join();
        // The position is stored within the report itself, while the view hears of it when the
        // posted work runs.
        EXPECT_EQ(app.PlayCursor(), c.position);
        EXPECT_TRUE(shell.view.cursor.empty());
        EXPECT_EQ(shell.RunPosted(), 1);
        EXPECT_EQ(shell.view.cursor, std::vector<int>{c.position});
        EXPECT_EQ(shell.view.log.back(), "InvalidateView");
    }
    // Without a view the report moves nothing on screen.
    shell.hasView = false;
    shell.view.cursor.clear();
    Ask(kDataPlayPosition, 0, 5);
    shell.RunPosted();
    EXPECT_TRUE(shell.view.cursor.empty());
}

TEST_F(DataSourceTest, PlayReportsSetTheFlagAtOnceAndTheFrameInOrder)
{
    std::thread([&] {
        Ask(kDataPlayStarted);
        EXPECT_EQ(app.IsPlaying(), 1);
        Ask(kDataPlayStopped);
        Ask(kDataPlayStarted);
    }).join();
    EXPECT_EQ(app.IsPlaying(), 1);
    EXPECT_TRUE(shell.playingStates.empty());
    shell.RunPosted();
    // Each posted report carries its own state. Reading the flag at delivery would have given true
    // three times.
    EXPECT_EQ(shell.playingStates, (std::vector<bool>{true, false, true}));
    // Even from this thread the report is queued, so the missing window is noticed when the work
    // runs, not when it is posted.
    Ask(kDataPlayStopped);
    EXPECT_EQ(app.IsPlaying(), 0);
    // Once the main window is gone nothing reaches the frame.
    shell.mainWindow = false;
    shell.RunPosted();
    EXPECT_EQ(shell.playingStates.size(), 3u);
}

TEST_F(DataSourceTest, SelectionReportsAreStoredAndShown)
{
    EXPECT_EQ(Ask(kDataSelection, 0, 10, 20), -1);
    EXPECT_EQ(app.SelectionStart(), 10);
    EXPECT_EQ(app.SelectionEnd(), 20);
    shell.mainWindow = false;
    Ask(kDataSelection, 0, -1, -1);
    EXPECT_EQ(app.SelectionStart(), -1);
    // The pane is updated within the call, with no posted work to run. Without a main window the
    // selection is still stored but not shown, so the second report adds no entry.
    EXPECT_EQ(shell.panes, (std::vector<std::pair<int, int>>{{10, 20}}));
}

}  // namespace
