// Start-up and shut-down of the application against the recording middleware:
// the calls, their arguments and order, the refusal of a library lacking any of
// the 18 functions, and what the user sees.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/app/app_test_support.h"
#include "tests/clip/audio_image_builder.h"
#include "tvk/app/tvk_app.h"

namespace {

using apptest::FakeLibraryPath;
using apptest::FakeMiddleware;
using apptest::MessageRecorder;
using apptest::RecordingShell;
using apptest::TempFolder;
using Strings = std::vector<std::string>;

// The start-up calls a successful InitInstance() makes, in this order. The failure tests take a
// prefix of the list, so the order counts here: a callsMade of 3 means everything up to
// Tnb_Initialize. The contents of the record passed to the first call are compared separately,
// through EmuRecord().
const Strings kInitCalls = {
    "Tnb_EmuInitialize(0,rec,0,0,0,0)",
    "Tnb_EmuSetInfo(1,0,0)",
    "Tnb_Initialize()",
    "Tnb_DeviceControlEx(0x10000,0,0)",
};

// Each test gets its own temporary folder, so the single-instance lock taken there cannot collide
// with another test or with a running copy. The tests declare the application as a local, so it is
// destroyed before the shell it points to.
class StartupTest : public ::testing::Test {
protected:
    // Must run before InitInstance(), which uses the shell, the library name and the lock folder
    // set here.
    void Prepare(CTVKApp& app, const std::string& library)
    {
        app.AttachShell(&shell);
        app.SetMiddlewareLibrary(library);
        app.SetInstanceFolder(folder.Path());
    }
    // Starts playing a 100 ms clip.
    void Play(CTVKApp& app)
    {
        testimg::WavLayout wav;
        // 1600 bytes for 100 ms is 16000 bytes a second: 800 samples of two bytes at 8000 Hz.
        wav.data.assign(1600, 0x10);
        ASSERT_EQ(app.OpenAudioFile(folder.Write("a.wav", testimg::MakeWav(wav)).c_str()), 0);
        ASSERT_EQ(app.StartAudition(), 1);
        EXPECT_EQ(app.IsPlaying(), 1);
    }
    TempFolder folder;
    RecordingShell shell;
    MessageRecorder messages;
};

TEST_F(StartupTest, CleanStartAndExitCallTheMiddlewareInOrder)
{
    // Kept outside the block, because the last two calls are checked after the application and the
    // fake library are gone.
    Strings calls;
    {
        // Declared before the application so that it is destroyed after it; its own reference to
        // the library is then the last one to go.
        FakeMiddleware fake;
        CTVKApp app;
        Prepare(app, fake.Path());
        ASSERT_TRUE(app.InitInstance());
        EXPECT_EQ(fake.Calls(), kInitCalls);
        EXPECT_EQ(shell.Log(), (Strings{"SetRegistryKey(QUORLAN)", "CreateMainWindow", "ShowMainWindow",
                                        "SetMainWindowTitle(TVK)"}));
        EXPECT_EQ(g_pApp.load(), &app);
        EXPECT_TRUE(messages.Shown().empty());

        // The 72-byte emulation record: kind 2, 32000 Hz, flags 0x81, 5 voices.
        uint8_t expected[72] = {};
        expected[0] = 2;
        // 32000 is 0x7D00, so the low byte 0x00 comes first and 0x7D second. Bytes not set here
        // stay zero, and comparing the full 72 also proves that the application leaves them zero.
        expected[4] = 0x00, expected[5] = 0x7D;   // 32000, little-endian
        expected[8] = 0x81;
        expected[12] = 5;
        EXPECT_EQ(std::memcmp(fake.EmuRecord(), expected, sizeof expected), 0);

        app.ExitInstance();
        calls = fake.Calls();
    }
    // Four start-up calls plus two at exit. Asserted, since the lines below index into the list.
    ASSERT_EQ(calls.size(), 6u);
    EXPECT_EQ(calls[4], "Tnb_Terminate()");
    EXPECT_EQ(calls[5], "Tnb_EmuTerminate()");
    // With the test's own reference gone, nothing holds the library any more.
    EXPECT_EQ(::dlopen(FakeLibraryPath().c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST_F(StartupTest, ExitWhilePlayingReleasesTheStreamBeforeTerminating)
{
    FakeMiddleware fake;
    CTVKApp app;
    Prepare(app, fake.Path());
    ASSERT_TRUE(app.InitInstance());
    Play(app);
    // Marks where the start-up and playback calls end, so that the comparison covers just what
    // ExitInstance() adds.
    const size_t before = fake.Calls().size();
    app.ExitInstance();
    const Strings calls = fake.Calls();
    EXPECT_EQ(Strings(calls.begin() + long(before), calls.end()),
              (Strings{"Tnb_Stm_Stop(0)", "Tnb_Stm_Close(0)", "Tnb_Stm_Unload(0)", "Tnb_Terminate()",
                       "Tnb_EmuTerminate()"}));
    EXPECT_EQ(app.IsPlaying(), 0);
}

TEST_F(StartupTest, ClosingTheWindowStopsAPlayingClip)
{
    FakeMiddleware fake;
    CTVKApp app;
    Prepare(app, fake.Path());
    ASSERT_TRUE(app.InitInstance());
    Play(app);
    app.OnMainWindowClosing();
    EXPECT_EQ(app.IsPlaying(), 0);
    EXPECT_EQ(fake.LiveStreams(), 0);
    app.OnMainWindowClosing();   // nothing left to stop
    // Still one stop after two closings: the second found no stream and made no call.
    EXPECT_EQ(fake.Count("Tnb_Stm_Stop"), 1);
    app.ExitInstance();
}

TEST_F(StartupTest, ALibraryLackingAnyOneFunctionIsRefused)
{
    for (const char* name : kTnbFunctionNames) {
        SCOPED_TRACE(name);
        // The recorded messages are shared through a static accessor, so those of the previous
        // turn would otherwise be counted in this one.
        MessageRecorder::Shown().clear();
        FakeMiddleware fake(FakeLibraryPath(name));
        // Proves that this build of the library really lacks the function; without that, a refusal
        // could have another cause.
        ASSERT_EQ(::dlsym(fake.Handle(), name), nullptr);
        CTVKApp app;
        Prepare(app, fake.Path());
        EXPECT_FALSE(app.InitInstance());
        EXPECT_FALSE(app.MiddlewareLoaded());
        // Tnb_Stm_Control is the one function whose absence is also named in a warning, shown
        // before the general error. That makes two messages for it and one for the others.
        const bool control = std::strcmp(name, "Tnb_Stm_Control") == 0;
        Strings expected = {"Cannot load DLL"};
        if (control)
            expected.insert(expected.begin(), "Error : GetProcAddress [Tnb_Stm_Control]");
        EXPECT_EQ(messages.Texts(), expected);
        for (const apptest::ShownMessage& shown : MessageRecorder::Shown())
            EXPECT_EQ(shown.caption, "TVK");
        EXPECT_EQ(MessageRecorder::Shown().back().icon, MessageIcon::kError);
        if (control) {
            EXPECT_EQ(MessageRecorder::Shown().front().icon, MessageIcon::kWarning);
        }
        app.ExitInstance();
        // Even ExitInstance() must not call into a refused library, so neither terminate call
        // appears.
        EXPECT_TRUE(fake.Calls().empty());
        EXPECT_TRUE(shell.Log().empty());
    }
}

TEST_F(StartupTest, AMissingLibraryShowsOneMessage)
{
    CTVKApp app;
    Prepare(app, "libtonebridge-not-installed.so");
    EXPECT_FALSE(app.InitInstance());
    ASSERT_EQ(MessageRecorder::Shown().size(), 1u);
    EXPECT_EQ(MessageRecorder::Shown()[0].caption, "TVK");
    EXPECT_EQ(MessageRecorder::Shown()[0].text, "Cannot load DLL");
    EXPECT_EQ(MessageRecorder::Shown()[0].icon, MessageIcon::kError);
    EXPECT_TRUE(shell.Log().empty());
    app.ExitInstance();
}

struct InitFailure {
    const char* failing;        // the initialisation call answering -1
    // Includes the failing call itself: 2 for Tnb_EmuSetInfo, because Tnb_EmuInitialize went
    // before it.
    size_t callsMade;           // of kInitCalls
    // What Tnb_Terminate answers at exit. A negative answer suppresses Tnb_EmuTerminate; zero or a
    // positive one lets it follow.
    int32_t terminateResult;
    bool emuTerminated;
};

class InitFailureTest : public StartupTest, public ::testing::WithParamInterface<InitFailure> {};

TEST_P(InitFailureTest, ShowsCannotLoadAndStillTerminatesAtExit)
{
    const InitFailure& c = GetParam();
    FakeMiddleware fake;
    fake.SetResult(c.failing, -1);
    fake.SetResult("Tnb_Terminate", c.terminateResult);
    CTVKApp app;
    Prepare(app, fake.Path());
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(messages.Texts(), Strings{"Cannot load DLL"});
    // Start-up stops at the failing call, and nothing is terminated until ExitInstance().
    EXPECT_EQ(fake.Calls(), Strings(kInitCalls.begin(), kInitCalls.begin() + long(c.callsMade)));
    EXPECT_TRUE(shell.Log().empty());
    EXPECT_EQ(g_pApp.load(), nullptr);
    app.ExitInstance();
    // With Tnb_Initialize failing and Tnb_Terminate answering -1, this gives three start-up calls
    // and Tnb_Terminate, four in all; with an answer of 0, Tnb_EmuTerminate makes it five.
    Strings expected(kInitCalls.begin(), kInitCalls.begin() + long(c.callsMade));
    expected.push_back("Tnb_Terminate()");
    if (c.emuTerminated)
        expected.push_back("Tnb_EmuTerminate()");
    EXPECT_EQ(fake.Calls(), expected);
}

// Tnb_Initialize appears twice to show that the exit path depends on the result of Tnb_Terminate,
// not on which start-up call failed. The 7 shows that a positive result does not count as a
// failure there.
INSTANTIATE_TEST_SUITE_P(EachCall, InitFailureTest,
                         ::testing::Values(InitFailure{"Tnb_EmuInitialize", 1, 0, true},
                                           InitFailure{"Tnb_EmuSetInfo", 2, 0, true},
                                           InitFailure{"Tnb_Initialize", 3, -1, false},
                                           InitFailure{"Tnb_Initialize", 3, 0, true},
                                           InitFailure{"Tnb_DeviceControlEx", 4, 7, true}));

TEST_F(StartupTest, PositiveInitialisationResultsCountAsSuccess)
{
    FakeMiddleware fake;
    // Only negative results are failures: 5 passes here where -1 ends start-up in the tests above.
    for (const char* name : {"Tnb_EmuInitialize", "Tnb_EmuSetInfo", "Tnb_Initialize", "Tnb_DeviceControlEx"})
        fake.SetResult(name, 5);
    CTVKApp app;
    Prepare(app, fake.Path());
    EXPECT_TRUE(app.InitInstance());
    EXPECT_TRUE(messages.Shown().empty());
    app.ExitInstance();
}

// The data source gives nothing to the windows while they are being made.
class ProbingShell : public RecordingShell {
public:
    bool CreateMainWindow() override
    {
        answerWhileCreating = DataCallbackThunk(kDataSampleRate, 0, 0, 0);
        return RecordingShell::CreateMainWindow();
    }
    // Starts at 0, not -1, so the test fails if the probe never ran.
    intptr_t answerWhileCreating = 0;
};

TEST_F(StartupTest, DataSourceAnswersNothingUntilStartUpHasNearlyFinished)
{
    FakeMiddleware fake;
    ProbingShell probing;
    CTVKApp app;
    Prepare(app, fake.Path());
    // Replaces the fixture's shell, which Prepare() has just attached.
    app.AttachShell(&probing);
    EXPECT_EQ(DataCallbackThunk(kDataChannelCount, 0, 0, 0), -1);
    ASSERT_TRUE(app.InitInstance());
    EXPECT_EQ(probing.answerWhileCreating, -1);
    // The same source that answered -1 before now answers 0, which shows that it has been opened.
    EXPECT_EQ(DataCallbackThunk(kDataUnused, 0, 0, 0), 0);
    app.ExitInstance();
}

TEST_F(StartupTest, AMainWindowThatCannotBeMadeEndsSilently)
{
    FakeMiddleware fake;
    shell.canCreate = false;
    CTVKApp app;
    Prepare(app, fake.Path());
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(messages.Shown().empty());
    app.ExitInstance();
    // The middleware was already initialised when the window failed, so exit still has to
    // terminate it, once.
    EXPECT_EQ(fake.Count("Tnb_Terminate"), 1);
}

TEST_F(StartupTest, ASecondCopyEndsWithoutLoadingAnything)
{
    FakeMiddleware fake;
    // Plays the first copy inside this process; holding the lock is enough to make the application
    // below see another copy.
    CSingleInstance first(folder.Path(), "TVKAPPINSTANCE");
    ASSERT_TRUE(first.Acquire());
    CTVKApp app;
    Prepare(app, fake.Path());
    // The first copy is still starting: nobody answers, nothing is shown.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(fake.Calls().empty());
    EXPECT_TRUE(shell.Log().empty());
    EXPECT_TRUE(messages.Shown().empty());
    // Once its window is marked, the first copy is asked to come to the front.
    int raised = 0;
    ASSERT_TRUE(first.Listen([&raised] { ++raised; }));
    CTVKApp again;
    Prepare(again, fake.Path());
    EXPECT_FALSE(again.InitInstance());
    // The counter is a plain int written by the listener's callback, so listening stops before it
    // is read.
    first.StopListening();
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(fake.Calls().empty());
    EXPECT_TRUE(messages.Shown().empty());
}

TEST_F(StartupTest, TheRunningCopyRaisesItsWindowOnTheUserInterfaceThread)
{
    FakeMiddleware fake;
    CTVKApp app;
    Prepare(app, fake.Path());
    ASSERT_TRUE(app.InitInstance());
    CSingleInstance later(folder.Path(), "TVKAPPINSTANCE");
    EXPECT_FALSE(later.Acquire());
    EXPECT_TRUE(later.AskRunningToRaise());
    // The request arrives as posted work, and the window is raised when the shell runs it. One
    // request posts one piece of work.
    EXPECT_EQ(shell.RunPosted(), 1);
    EXPECT_EQ(shell.Log().back(), "RestoreAndRaiseMainWindow");
    app.ExitInstance();
    // After shut-down nobody answers.
    EXPECT_FALSE(later.AskRunningToRaise());
}

}  // namespace
