// The wx application with real windows: start-up shows the main window titled
// "TVK"; a second copy of the program restores and raises it and shows nothing
// itself; a missing middleware shows one message and ends; closing the window
// while a clip plays stops the audition first. Each test starts the toolkit
// once: CTest runs them one process each.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/evtloop.h>
#include <wx/image.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

#include "tests/app/app_test_support.h"
#include "tests/clip/audio_image_builder.h"
#include "tvk/app/ui/main_frame.h"
#include "tvk/app/ui/tvk_wx_app.h"
#include "tvk/waveview/ui/wave_view_ctrl.h"

namespace {

using apptest::FakeMiddleware;
using apptest::MessageRecorder;
using apptest::TempFolder;
using Clock = std::chrono::steady_clock;

class WxAppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_app = new CTVKWxApp;
        wxApp::SetInstance(m_app);
        static int argc = 1;
        static char name[] = "tvk";
        static char* argv[] = {name, nullptr};
        ASSERT_TRUE(wxEntryStart(argc, argv));
        m_loop = new wxGUIEventLoop;
        m_activator = new wxEventLoopActivator(m_loop);
        theApp.SetInstanceFolder(folder.Path());
    }
    void TearDown() override
    {
        if (wxFrame* frame = m_app->MainWindow())
            frame->Destroy();
        Pump(std::chrono::milliseconds(50));
        if (m_started)
            m_app->OnExit();
        delete m_activator;
        delete m_loop;
        wxEntryCleanup();
    }
    bool Start()
    {
        m_started = m_app->CallOnInit();
        return m_started;
    }
    // Lets the toolkit and the posted work run for a while.
    void Pump(std::chrono::milliseconds span)
    {
        const auto until = Clock::now() + span;
        do {
            while (m_loop->Pending())
                m_loop->Dispatch();
            m_app->ProcessPendingEvents();
            m_app->ProcessIdle();   // windows closed meanwhile are destroyed here
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        } while (Clock::now() < until);
    }
    // The window as it is on the screen, saved under the build's screenshots.
    void Screenshot(wxWindow* window, const std::string& name)
    {
        Pump(std::chrono::milliseconds(200));
        std::filesystem::create_directories(TVK_SCREENSHOT_DIR);
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
            wxImage::AddHandler(new wxPNGHandler);
        EXPECT_TRUE(OnScreen(window).SaveFile(std::string(TVK_SCREENSHOT_DIR) + "/" + name, wxBITMAP_TYPE_PNG));
    }
    // What the display shows of a window now.
    static wxImage OnScreen(wxWindow* window)
    {
        const wxRect rect = window->GetScreenRect();
        wxBitmap bitmap(rect.width, rect.height, 24);
        wxMemoryDC memory(bitmap);
        wxScreenDC screen;
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
        memory.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    }

    TempFolder folder;
    MessageRecorder messages;
    CTVKWxApp* m_app = nullptr;
    wxGUIEventLoop* m_loop = nullptr;
    wxEventLoopActivator* m_activator = nullptr;
    bool m_started = false;
};

TEST_F(WxAppTest, ASecondCopyRaisesTheFirstWindowAndShowsNothing)
{
    FakeMiddleware fake;
    theApp.SetMiddlewareLibrary(fake.Path());
    ASSERT_TRUE(Start());
    wxFrame* frame = m_app->MainWindow();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_EQ(frame->GetTitle(), "TVK");
    frame->Iconize(true);
    Pump(std::chrono::milliseconds(100));

    // The program itself, finding this copy through the same runtime folder.
    const std::string output = folder.File("second.out");
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::setenv("XDG_RUNTIME_DIR", folder.Path().c_str(), 1);
        ::execl(TVK_PROGRAM_FILE, TVK_PROGRAM_FILE, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    const auto until = Clock::now() + std::chrono::seconds(20);
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && Clock::now() < until)
        Pump(std::chrono::milliseconds(10));
    ASSERT_EQ(ended, pid) << "the second copy did not end";
    EXPECT_TRUE(WIFEXITED(status));
    Pump(std::chrono::milliseconds(200));
    EXPECT_EQ(m_app->RaiseCount(), 1);
    EXPECT_FALSE(frame->IsIconized());
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(apptest::ReadFile(output).empty()) << "the second copy printed something";
    EXPECT_TRUE(messages.Shown().empty());
    // Nothing of the middleware was touched by the second copy: only our start-up.
    EXPECT_EQ(fake.Count("Tnb_EmuInitialize"), 1);
    Screenshot(frame, "tvk_main_window_raised.png");
}

TEST_F(WxAppTest, AMissingMiddlewareShowsOneMessageAndEnds)
{
    theApp.SetMiddlewareLibrary("libtonebridge-not-installed.so");
    EXPECT_FALSE(Start());
    ASSERT_EQ(messages.Texts(), std::vector<std::string>{"Cannot load DLL"});
    EXPECT_EQ(MessageRecorder::Shown()[0].caption, "TVK");
    EXPECT_EQ(m_app->MainWindow(), nullptr);
    EXPECT_TRUE(wxTopLevelWindows.IsEmpty());
    EXPECT_FALSE(theApp.MiddlewareLoaded());
}

TEST_F(WxAppTest, ClosingTheWindowWhileAClipPlaysStopsTheAuditionFirst)
{
    FakeMiddleware fake;
    theApp.SetMiddlewareLibrary(fake.Path());
    ASSERT_TRUE(Start());
    // A tone, opened through the frame as the Open command opens it, so that
    // the waveform control is given the clip and refreshed.
    testimg::WavLayout wav;
    wav.data.resize(32000);
    for (size_t i = 0; i < wav.data.size() / 2; ++i) {
        const auto v = int16_t(std::lround(12000 * std::sin(2 * M_PI * 3 * double(i) / 8000)));
        wav.data[2 * i] = uint8_t(v & 0xFF);
        wav.data[2 * i + 1] = uint8_t(uint16_t(v) >> 8);
    }
    auto* frame = dynamic_cast<CMainFrame*>(m_app->MainWindow());
    ASSERT_NE(frame, nullptr);
    frame->OpenFile(folder.Write("a.wav", testimg::MakeWav(wav)));
    ASSERT_EQ(frame->SourcePath(), folder.File("a.wav"));
    CWaveViewCtrl* wave = frame->WaveControl();
    ASSERT_NE(wave, nullptr);
    ASSERT_EQ(theApp.StartAudition(), 1);
    EXPECT_EQ(theApp.IsPlaying(), 1);
    wave->SetCursorPos(4000);
    Pump(std::chrono::milliseconds(100));
    // The window shows the clip's wave, not an empty plot: what the control
    // paints holds the wave colour in its plot area, and so, once the toolkit
    // has drawn it (which takes a while on a busy machine), does the display.
    PlotRect plot;
    ASSERT_TRUE(wave->GetPlot().GetChannelRect(plot, wave->GetPlot().GetClientRect(), kChannelMono));
    const PlotColor waveColor = wave->GetPlot().GetWaveColor();
    const auto inked = [&](const wxImage& shown) {
        int n = 0;
        for (int y = plot.top; y < plot.bottom; ++y)
            for (int x = plot.left; x < plot.right; ++x)
                n += PlotRgb(shown.GetRed(x, y), shown.GetGreen(x, y), shown.GetBlue(x, y)) == waveColor;
        return n;
    };
    EXPECT_GT(inked(wave->ComposeFrame().ConvertToImage()), RectWidth(plot));
    // Other tests' windows share the display and open at its top left corner:
    // this one moves to the bottom right and stays above them.
    wxFrame* window = m_app->MainWindow();
    const wxRect screen = wxGetClientDisplayRect();
    window->Move(screen.GetRight() - window->GetSize().x, screen.GetBottom() - window->GetSize().y);
    bool drawn = false;
    for (const auto until = Clock::now() + std::chrono::seconds(10); !drawn && Clock::now() < until;) {
        window->Raise();
        Pump(std::chrono::milliseconds(50));
        drawn = inked(OnScreen(wave)) > RectWidth(plot);
    }
    EXPECT_TRUE(drawn) << "the display never showed the wave";
    Screenshot(m_app->MainWindow(), "tvk_main_window_playing.png");
    m_app->MainWindow()->Close();
    Pump(std::chrono::milliseconds(100));
    EXPECT_EQ(m_app->MainWindow(), nullptr);
    EXPECT_EQ(theApp.IsPlaying(), 0);
    EXPECT_EQ(fake.LiveStreams(), 0);
    EXPECT_EQ(fake.Count("Tnb_Stm_Stop"), 1);
    // Shut-down then finds no stream left and terminates the middleware.
    m_app->OnExit();
    m_started = false;
    EXPECT_EQ(fake.Count("Tnb_Stm_Stop"), 1);
    EXPECT_EQ(fake.Count("Tnb_Terminate"), 1);
    EXPECT_EQ(fake.Count("Tnb_EmuTerminate"), 1);
}

}  // namespace
