// The application's commands on real files: the codes each reported condition
// gives, the message shown for it (caption "TVK"), and what the edits ask of
// the view.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>

#include "tests/app/app_test_support.h"
#include "tests/clip/audio_image_builder.h"
#include "tvk/app/error_codes.h"
#include "tvk/app/tvk_app.h"

namespace {

using apptest::MessageRecorder;
using apptest::RecordingShell;
using apptest::TempFolder;
using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

// A 16-bit PCM WAV of `frames` frames of a steady tone.
Bytes Wav(uint32_t channels, uint32_t rate, uint32_t frames, uint32_t bits = 16, uint32_t format = 1)
{
    testimg::WavLayout wav;
    wav.formatTag = format;
    wav.channels = channels;
    wav.rate = rate;
    wav.bits = bits;
    const uint32_t bytesPerSample = (bits + 7) / 8;
    wav.data.resize(size_t(frames) * channels * bytesPerSample);
    // Only the top byte of each sample is filled. With 16 bits the samples step from 0 to 1792 by
    // 256, each level held for 64 bytes, and the pattern repeats every 512 bytes.
    for (size_t i = 0; i < wav.data.size(); ++i)
        wav.data[i] = uint8_t(i % bytesPerSample == bytesPerSample - 1 ? (i / 64) % 8 : 0);
    return testimg::MakeWav(wav);
}

// A clip whose samples are given.
Bytes Wav16(uint32_t rate, const std::vector<int16_t>& samples)
{
    testimg::WavLayout wav;
    wav.rate = rate;
    for (int16_t s : samples) {
        // Low byte first, as WAV stores samples: -500 is 0xFE0C and goes out as 0C, FE.
        wav.data.push_back(uint8_t(s));
        wav.data.push_back(uint8_t(uint16_t(s) >> 8));
    }
    return testimg::MakeWav(wav);
}

// Gives each test an application attached to a recording shell that reports a main window, which
// the counts of Packs() rely on.
class CommandTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell.mainWindow = true;
        app.AttachShell(&shell);
    }
    // The message the frame would show for a result.
    Strings MessagesFor(int code)
    {
        // The record is shared through a static call, so it is emptied first and the answer holds
        // this code's message alone.
        MessageRecorder::Shown().clear();
        ShowErrorMessage(code);
        for (const apptest::ShownMessage& m : MessageRecorder::Shown()) {
            EXPECT_EQ(m.caption, "TVK");
            EXPECT_EQ(m.icon, MessageIcon::kError);
        }
        return messages.Texts();
    }

    // Counts over the shell's whole log, so a test compares running totals, not the calls since
    // its last check.
    int Packs() const
    {
        const Strings log = shell.Log();
        return int(std::count(log.begin(), log.end(), "PackContentsInfo"));
    }

    // Members are destroyed in reverse order, so the application goes before the shell it points
    // to and before the folder its files are in.
    TempFolder folder;
    RecordingShell shell;
    MessageRecorder messages;
    CTVKApp app;
};

// One file to open and what must come of it; a code of 0 goes with a null message.
struct OpenCase {
    const char* name;
    Bytes bytes;
    int code;
    const char* message;   // null: none
};

TEST_F(CommandTest, OpenReportsEachConditionWithItsMessage)
{
    const Bytes good = Wav(1, 8000, 400);
    testimg::AiffLayout aiff;
    aiff.frames = 400;
    aiff.data.assign(800, 1);
    // The good clip lasts 50 ms, so in the first three rows only the name can be at fault. The
    // float row has an unsupported bit depth too, yet expects the format code, which fixes the
    // order of those two checks. The last rows show that the case of the extension does not
    // matter.
    const std::vector<OpenCase> cases = {
        {"clip.txt", good, kErrExtension, "Extension is not .wav/.aif/.aiff"},
        {"clip.wave", good, kErrExtension, "Extension is not .wav/.aif/.aiff"},
        {"noextension", good, kErrExtension, "Extension is not .wav/.aif/.aiff"},
        {"empty.wav", {}, kErrCannotOpen, "Cannot open WAV/AIFF file"},
        {"short.wav", Wav(1, 8000, 152), kErrTooShort, "Inadequate playback time"},   // 19 ms
        {"deep.wav", Wav(1, 8000, 400, 24), kErrBitsPerSample, "Bits per sample not supported"},
        {"three.wav", Wav(3, 8000, 400), kErrChannels, "Channel count not supported"},
        {"slow.wav", Wav(1, 3999, 400), kErrSampleRate, "Sampling frequency not supported"},
        {"float.wav", Wav(1, 8000, 400, 32, 3), kErrAudioFormat, "Audio format not supported"},
        {"text.wav", Bytes(100, 'x'), kErrAudioFormat, "Audio format not supported"},
        {"exact.wav", Wav(1, 8000, 160), 0, nullptr},   // 20 ms
        {"UPPER.WAV", good, 0, nullptr},
        {"mixed.Aiff", testimg::MakeAiff(aiff), 0, nullptr},
        {"short.aif", testimg::MakeAiff(aiff), 0, nullptr},
    };
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Write(c.name, c.bytes);
        const int code = app.OpenAudioFile(path.c_str());
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(MessagesFor(code), c.message ? Strings{c.message} : Strings{});
        // The depth must be back at zero after a refusal as well as after a success.
        EXPECT_EQ(shell.waitDepth, 0);
    }
}

TEST_F(CommandTest, OpenOfAnUnreadablePathKeepsTheClip)
{
    // Two channels at 11025 Hz make the clip easy to tell from the mono 8000 Hz ones, so the
    // checks at the end show that no failed open replaced it.
    ASSERT_EQ(app.OpenAudioFile(folder.Write("a.wav", Wav(2, 11025, 500)).c_str()), 0);
    std::filesystem::create_directory(folder.File("folder.wav"));
    // The name has 304 characters, more than the 255 bytes that common file systems allow for one
    // name.
    const std::string overLong = folder.File(std::string(300, 'n') + ".wav");
    for (const std::string& path : {folder.File("absent.wav"), folder.File("folder.wav"), overLong}) {
        SCOPED_TRACE(path);
        const int code = app.OpenAudioFile(path.c_str());
        EXPECT_EQ(code, kErrCannotOpen);
        EXPECT_EQ(MessagesFor(code), Strings{"Cannot open WAV/AIFF file"});
    }
    // A missing path is a caller's mistake, not a file that fails to open: it has a code of its
    // own, for which no message is shown.
    EXPECT_EQ(app.OpenAudioFile(""), kErrBadArgument);
    EXPECT_EQ(app.OpenAudioFile(nullptr), kErrBadArgument);
    EXPECT_TRUE(MessagesFor(kErrBadArgument).empty());
    EXPECT_EQ(app.GetChannels(), 2);
    EXPECT_EQ(app.GetSampleRate(), 11025);
    EXPECT_EQ(app.GetBitsPerSample(), 16);
}

TEST_F(CommandTest, APipeWithAnAudioFilesNameIsRefusedWithoutWaitingForAWriter)
{
    // Opening a pipe for reading waits until something writes to it; the
    // program must answer at once instead of hanging.
    const std::string path = folder.File("pipe.wav");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    // The open runs on a second thread so that this one can give up after five seconds; a direct
    // call that waited for a writer would hang the whole test.
    std::future<int> open = std::async(std::launch::async, [&] { return app.OpenAudioFile(path.c_str()); });
    const bool answered = open.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!answered)
        ::close(::open(path.c_str(), O_WRONLY));   // lets the waiting open go, so that the test ends
    EXPECT_TRUE(answered);
    EXPECT_EQ(open.get(), kErrCannotOpen);
}

TEST_F(CommandTest, AFileOfTwoGibibytesIsRefusedWithoutBeingRead)
{
    // Sparse: its length is 2 GiB, its blocks nearly none. Reading it would
    // parse zeros and answer "not a readable file" instead.
    const std::string path = folder.File("huge.wav");
    { std::ofstream(path, std::ios::binary).write("RIFF", 4); }
    // 2147483648 bytes is one more than a signed 32-bit length can hold.
    std::filesystem::resize_file(path, uint64_t(1) << 31);
    EXPECT_EQ(app.OpenAudioFile(path.c_str()), kErrCannotOpen);
}

TEST_F(CommandTest, SaveWritesTheFileTheEstimateAnnounces)
{
    ASSERT_EQ(app.OpenAudioFile(folder.Write("a.wav", Wav(1, 8000, 4000)).c_str()), 0);
    const int estimate = app.EstimateFileSize(0);
    ASSERT_GT(estimate, 0);
    const std::string path = folder.File("out.kvx");
    EXPECT_EQ(app.SaveKvelFile(0, path.c_str()), estimate);
    EXPECT_EQ(apptest::ReadFile(path).size(), size_t(estimate));
    // One packing for the estimate and one for the save.
    EXPECT_EQ(Packs(), 2);
    // Nothing but the file is left in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);
    // Without a main window the contents are not packed.
    shell.mainWindow = false;
    // The estimate stays the same without packing, and the total of 2 shows that no call was
    // added.
    EXPECT_EQ(app.EstimateFileSize(0), estimate);
    EXPECT_EQ(Packs(), 2);
}

TEST_F(CommandTest, SaveToABadPathFailsWithItsMessage)
{
    ASSERT_EQ(app.OpenAudioFile(folder.Write("a.wav", Wav(1, 8000, 4000)).c_str()), 0);
    EXPECT_EQ(app.SaveKvelFile(0, ""), kErrBadArgument);
    EXPECT_TRUE(MessagesFor(kErrBadArgument).empty());
    // Three ways for a path to fail: a parent folder that does not exist, a name too long for the
    // file system, and a path that is itself a folder.
    for (const std::string& path : {folder.File("no/such/folder/out.kvx"), folder.File(std::string(300, 'k') + ".kvx"),
                                    folder.Path()}) {
        SCOPED_TRACE(path);
        const int code = app.SaveKvelFile(0, path.c_str());
        EXPECT_EQ(code, kErrCannotSave);
        EXPECT_EQ(MessagesFor(code), Strings{"Cannot save KVEL file"});
    }
}

// One clip and the target it is saved for. A code of 0 means that the target takes the clip; any
// other code must come from both the save and the estimate.
struct LimitCase {
    int target;
    uint32_t channels, rate, frames;
    int code;
    const char* message;
};

TEST_F(CommandTest, SaveAndEstimateReportEachTargetsLimits)
{
    // Rows come in pairs around a limit. For target 0, 67 s is too long and 66 s passes. For
    // target 2, two channels pass at 12000 Hz but not at 16000. For target 3, one channel passes
    // at 48000 Hz while two are refused at 32000, so the permitted rate depends on the channels.
    const std::vector<LimitCase> cases = {
        {0, 2, 8000, 4000, kErrChannels, "Channel count not supported"},
        {0, 1, 11025, 4000, kErrSampleRate, "Sampling frequency not supported"},
        {0, 1, 8000, 8000 * 67, kErrTooLong, "Playback time exceeds limit"},
        {0, 1, 4000, 4000 * 66, 0, nullptr},
        {1, 2, 8000, 4000, kErrChannels, "Channel count not supported"},
        {1, 1, 22050, 4000, kErrSampleRate, "Sampling frequency not supported"},
        {1, 1, 16000, 4000, 0, nullptr},
        {2, 2, 16000, 4000, kErrSampleRate, "Sampling frequency not supported"},
        {2, 1, 32000, 4000, kErrSampleRate, "Sampling frequency not supported"},
        {2, 2, 12000, 4000, 0, nullptr},
        {3, 2, 32000, 4000, kErrSampleRate, "Sampling frequency not supported"},
        {3, 1, 48000, 4000, 0, nullptr},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "target " << c.target << ", " << c.channels << " ch, " << c.rate
                                          << " Hz, " << c.frames << " frames");
        ASSERT_EQ(app.OpenAudioFile(folder.Write("in.wav", Wav(c.channels, c.rate, c.frames)).c_str()), 0);
        const std::string out = folder.File("out.kvx");
        // An earlier row may have written this file; left in place, it would make the check that a
        // refused save creates nothing fail.
        std::filesystem::remove(out);
        const int code = app.SaveKvelFile(c.target, out.c_str());
        if (c.code == 0) {
            EXPECT_GT(code, 0);
            EXPECT_EQ(code, app.EstimateFileSize(c.target));
            continue;
        }
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(app.EstimateFileSize(c.target), c.code);
        EXPECT_EQ(MessagesFor(code), Strings{c.message});
        EXPECT_FALSE(std::filesystem::exists(out));
    }
    // The longest clip VR-2 to VR-4 take is 2097151 ms.
    ASSERT_EQ(app.OpenAudioFile(folder.Write("in.wav", Wav(1, 4000, 4000 * 2098)).c_str()), 0);
    // 4000 x 2098 frames at 4000 Hz last 2098000 ms, 849 ms over the limit.
    for (int target = 1; target <= 3; ++target)
        EXPECT_EQ(app.SaveKvelFile(target, folder.File("long.kvx").c_str()), kErrTooLong) << target;
    // The clip is still too long here, yet the bad target is what gets reported, so the target is
    // checked before the length.
    EXPECT_EQ(app.SaveKvelFile(4, folder.File("none.kvx").c_str()), kErrBadArgument);
}

// Starts each test with a ramp of 8000 frames, a view of 100 to 7000 and a selection of 1000 to
// 2999, both ends included.
class EditTest : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        // The ramp climbs from -500 to 495 in steps of 5 and starts again every 200 samples, so
        // the selection holds ten whole periods and its peak of 500.
        std::vector<int16_t> ramp(8000);
        for (size_t i = 0; i < ramp.size(); ++i)
            ramp[i] = int16_t(int(i % 200) * 5 - 500);   // peak 500
        ASSERT_EQ(app.OpenAudioFile(folder.Write("ramp.wav", Wav16(8000, ramp)).c_str()), 0);
        shell.view.viewFirst = 100;
        shell.view.viewLast = 7000;
        shell.view.selFirst = 1000;
        shell.view.selLast = 2999;
    }
    // Asks for the samples anew on each call, so that a test never reads through a pointer taken
    // before an edit.
    int16_t Sample(int i) { return static_cast<const int16_t*>(ChannelData())[i]; }
    const void* ChannelData() { return reinterpret_cast<const void*>(app.OnDataCallback(kDataChannelSamples, 0, 1, 0)); }
};

TEST_F(EditTest, NormalizeEditsTheSelectionAndRestoresTheView)
{
    app.Normalize();
    // The ranges are read before the edit and set again after Refresh, so the order of the log
    // matters as much as its entries.
    EXPECT_EQ(shell.view.log, (Strings{"GetViewRange", "GetSelection", "Refresh", "ShowRange(100,7000)",
                                       "SetSelection(1000,2999)", "InvalidateView"}));
    int peak = 0;
    for (int i = 1000; i <= 2999; ++i)
        peak = std::max(peak, std::abs(int(Sample(i))));
    // From a peak of 500 this takes a gain of more than 60.
    EXPECT_GT(peak, 30000);
    // Frame 999 is the last before the selection; its value is 199 x 5 - 500 = 495.
    EXPECT_EQ(std::abs(int(Sample(999))), std::abs(int16_t(999 % 200 * 5 - 500)));   // outside: untouched
    EXPECT_EQ(shell.waitDepth, 0);
    EXPECT_GT(shell.waitCount, 0);
}

TEST_F(EditTest, FadesRunOnTheSelection)
{
    // Frame 1160 holds 160 x 5 - 500 = 300. The fade may only lower its size, and the added 1
    // below lets it stay equal.
    const int16_t before = Sample(1000 + 160);
    app.FadeIn();
    EXPECT_EQ(Sample(1000), 0);
    EXPECT_LT(std::abs(int(Sample(1000 + 160))), std::abs(int(before)) + 1);
    app.FadeOut();
    EXPECT_EQ(Sample(2999), 0);
    // One refresh for each of the two fades.
    EXPECT_EQ(std::count(shell.view.log.begin(), shell.view.log.end(), "Refresh"), 2);
}

TEST_F(EditTest, TrimKeepsTheSelectionAndSelectsAllOfIt)
{
    app.Trim();
    // The view range is neither read nor restored, since the trimmed clip is shorter than the old
    // range.
    EXPECT_EQ(shell.view.log, (Strings{"GetSelection", "Refresh", "SetSelection(0,-1)", "InvalidateView"}));
    // Frames 1000 to 2999 are 2000 frames of two bytes.
    EXPECT_EQ(app.OnDataCallback(kDataChannelBytes, 0, 0, 0), 2000 * 2);
}

TEST_F(EditTest, AFailedEditLeavesTheViewAlone)
{
    // A reversed range is refused by the trim, an empty clip by every edit.
    shell.view.selFirst = 3000;
    shell.view.selLast = 1000;
    app.Trim();
    EXPECT_EQ(shell.view.log, (Strings{"GetSelection"}));
    // All 8000 frames are still there, so the refused trim cut nothing.
    EXPECT_EQ(app.OnDataCallback(kDataChannelBytes, 0, 0, 0), 8000 * 2);
    // No clip is opened in this second application, but it shares the shell, so its calls land in
    // the same view log.
    CTVKApp empty;
    empty.AttachShell(&shell);
    shell.view.log.clear();
    empty.Normalize();
    empty.FadeOut();
    // Each edit asks for both ranges and then ends without a Refresh or a new selection.
    EXPECT_EQ(shell.view.log, (Strings{"GetViewRange", "GetSelection", "GetViewRange", "GetSelection"}));
    // Without a view there is no selection to edit, and the log must stay empty.
    shell.hasView = false;
    shell.view.log.clear();
    app.FadeIn();
    EXPECT_TRUE(shell.view.log.empty());
}

TEST_F(CommandTest, CanEditNeedsTwentyMillisecondsOfSelection)
{
    ASSERT_EQ(app.OpenAudioFile(folder.Write("a.wav", Wav(1, 44100, 4410)).c_str()), 0);
    EXPECT_FALSE(app.CanEdit());
    // At 44100 Hz, 20 ms is 882 frames. Both ends count, so the last frame is 10 + 882 - 1 = 891;
    // one frame fewer is refused below.
    app.OnDataCallback(kDataSelection, 0, 10, 10 + 882 - 1);
    EXPECT_TRUE(app.CanEdit());
    app.OnDataCallback(kDataSelection, 0, 10, 10 + 881 - 1);
    EXPECT_FALSE(app.CanEdit());
    // Long enough by its end, but a negative start is no selection.
    app.OnDataCallback(kDataSelection, 0, -1, 2000);
    EXPECT_FALSE(app.CanEdit());
}

TEST_F(CommandTest, ConversionsForwardToTheModel)
{
    ASSERT_EQ(app.OpenAudioFile(folder.Write("a.wav", Wav(2, 44100, 4410)).c_str()), 0);
    EXPECT_EQ(app.ConvertToMono(), 0);
    EXPECT_EQ(app.GetChannels(), 1);
    // The clip has one channel by now, so a second conversion is refused.
    EXPECT_EQ(app.ConvertToMono(), kErrBadArgument);
    EXPECT_EQ(app.Resample(22050), 0);
    EXPECT_EQ(app.GetSampleRate(), 22050);
    // Halving the rate halves the 4410 frames to 2205, at two bytes each in the single channel
    // left.
    EXPECT_EQ(app.OnDataCallback(kDataChannelBytes, 0, 0, 0), 2205 * 2);
    EXPECT_EQ(app.Resample(-1), kErrBadArgument);
}

}  // namespace
