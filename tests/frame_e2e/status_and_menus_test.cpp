// What the menus and the status bar carry: only the program's own accelerators
// and prompt strings, a message pane that shows those prompts, panes that stay
// valid rectangles at the smallest window size, and an About box whose link
// shows nothing of its own when no browser opens it.
#include <fcntl.h>
#include <unistd.h>

#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include "frame_e2e/program_fixture.h"
#include "tvk/app/ui/about_dlg.h"
#include "tvk/res/string_table.h"

namespace {

using e2e::WriteToneWav;

// Everything the process writes to its standard error between construction
// and Finish (GTK, cairo and pixman report there).
class StderrCapture {
public:
    explicit StderrCapture(std::string path) : m_path(std::move(path))
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() { Finish(); }
    std::string Finish()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, 2);
            ::close(m_saved);
            m_saved = -1;
        }
        const std::vector<uint8_t> bytes = e2e::ReadBytes(m_path);
        return std::string(bytes.begin(), bytes.end());
    }

private:
    std::string m_path;
    int m_saved = -1;
};

class StatusAndMenus : public e2e::ProgramTest {
protected:
    wxStatusBar* Bar() { return Frame().GetStatusBar(); }
    void Highlight(int id)
    {
        wxMenuEvent event(wxEVT_MENU_HIGHLIGHT, id);
        event.SetEventObject(&Frame());
        Frame().GetEventHandler()->ProcessEvent(event);
    }
    void CloseMenu()
    {
        wxMenuEvent event(wxEVT_MENU_CLOSE, wxID_ANY);
        event.SetEventObject(&Frame());
        Frame().GetEventHandler()->ProcessEvent(event);
    }
};

TEST_F(StatusAndMenus, MenusCarryOnlyTheirOwnAcceleratorsAndPrompts)
{
    wxMenuBar* bar = Frame().GetMenuBar();
    int lines = 0;
    for (const MenuDef& def : kMainMenu)
        for (int i = 0; i < def.count; ++i) {
            const MenuLine& line = def.lines[i];
            if (line.id == 0)
                continue;
            ++lines;
            wxMenuItem* item = bar->FindItem(line.id);
            ASSERT_NE(item, nullptr) << line.text;
            // The label as written, no stock text, and an accelerator only where it names one.
            EXPECT_EQ(item->GetItemLabel().utf8_string(), line.text);
            std::unique_ptr<wxAcceleratorEntry> accel(item->GetAccel());
            EXPECT_EQ(accel != nullptr, std::string(line.text).find('\t') != std::string::npos) << line.text;
            const std::string prompt = MenuLinePrompt(line);
            EXPECT_EQ(item->GetHelp().utf8_string(), prompt) << line.text;
            // Highlighting the line shows its prompt in the message pane.
            Highlight(line.id);
            EXPECT_EQ(Frame().PaneText(0).utf8_string(), prompt) << line.text;
            CloseMenu();
            EXPECT_EQ(Frame().PaneText(0), tvkres::LoadString(tvkres::AFX_IDS_IDLEMESSAGE)) << line.text;
        }
    EXPECT_EQ(lines, 14);
    // Exit and About prompt with a single blank; no stock text appears.
    EXPECT_EQ(bar->FindItem(kCmdExit)->GetHelp(), " ");
    EXPECT_EQ(bar->FindItem(kCmdAbout)->GetHelp(), " ");
    EXPECT_EQ(bar->FindItem(kCmdExit)->GetItemLabel(), "E&xit");
}

// Pane 0 stretches over what the fixed panes leave; at the window's smallest
// width they would leave less than nothing, and GTK refuses (on stderr) every
// repaint of a pane of negative width.
TEST_F(StatusAndMenus, PanesStayValidRectanglesAtTheSmallestWindow)
{
    StderrCapture errors(Path("stderr.txt"));
    for (const wxSize size : {Frame().GetMinSize(), wxSize(786, 486), Frame().GetMinSize()}) {
        Frame().SetSize(size);
        guitest::Pump(10);
        ASSERT_EQ(Frame().GetSize(), size);
        const int barWidth = Bar()->GetClientSize().x;
        int right = 0;
        for (int pane = 0; pane < Bar()->GetFieldsCount(); ++pane) {
            wxRect r;
            ASSERT_TRUE(Bar()->GetFieldRect(pane, r));
            EXPECT_GT(r.width, 0) << pane << " at " << size.x;
            EXPECT_GT(r.height, 0) << pane << " at " << size.x;
            EXPECT_GE(r.x, right) << pane << " at " << size.x;
            right = r.GetRight();
        }
        EXPECT_LE(right, barWidth) << size.x;
        // The message pane is repainted for every prompt and toolbar hover.
        Highlight(kCmdAbout);
        CloseMenu();
        wxUIActionSimulator pointer;
        const wxRect tools = Frame().ToolBar()->GetScreenRect();
        for (int x = tools.x + 2; x < tools.GetRight(); x += 12) {
            pointer.MouseMove(x, tools.y + tools.height / 2);
            guitest::Pump(1);
        }
        pointer.MouseMove(tools.x + tools.width / 2, tools.GetBottom() + 150);
        guitest::Pump(5);
    }
    WriteToneWav(Path("narrow.wav"), 8000, 2, 1.0);
    ASSERT_TRUE(Drop({Path("narrow.wav")}));
    Wave().SetSelection(800, 4000);
    Frame().UpdateSelectionPanes(800, 4000);
    EXPECT_FALSE(guitest::Screenshot(&Frame(), "main_window_smallest").empty());
    const std::string printed = errors.Finish();
    EXPECT_EQ(printed.find("Invalid rectangle"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("pixman"), std::string::npos) << printed;
}

// What wx logs; a GUI program shows logged errors in a box of wx's own
// ("TVK Error") when it next goes idle.
class LogRecorder : public wxLog {
public:
    LogRecorder() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~LogRecorder() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<std::string> lines;

protected:
    void DoLogTextAtLevel(wxLogLevel level, const wxString& text) override
    {
        if (level <= wxLOG_Warning)
            lines.push_back(text.utf8_string());
    }

private:
    wxLog* m_previous;
};

class AboutBox : public e2e::ProgramTest {};

// The link asks the desktop for a browser; where there is none the About box
// stays as it was, and wx is left nothing to show a box of its own about.
TEST_F(AboutBox, LinkWithoutABrowserShowsNothingOfItsOwn)
{
    const std::string nowhere = Path("no-programs");
    wxFileName::Mkdir(nowhere);
    const std::string path = getenv("PATH") ? getenv("PATH") : "";
    const char* browser = getenv("BROWSER");
    const std::string savedBrowser = browser ? browser : "";
    setenv("PATH", nowhere.c_str(), 1);
    unsetenv("BROWSER");

    auto* about = new CAboutDlg(&Frame());
    about->Show();
    guitest::Pump(5);
    {
        LogRecorder log;
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetEventObject(about->Link());
        about->Link()->GetEventHandler()->ProcessEvent(click);
        wxTheApp->ProcessIdle();
        guitest::Pump(5);
        wxLog::FlushActive();
        EXPECT_TRUE(log.lines.empty()) << log.lines.front();
    }
    setenv("PATH", path.c_str(), 1);
    if (browser)
        setenv("BROWSER", savedBrowser.c_str(), 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(about->IsShown());
    EXPECT_EQ(wxTopLevelWindows.size(), 2u);   // the frame and the About box
    about->Destroy();
    guitest::Pump(2);
}

}  // namespace
