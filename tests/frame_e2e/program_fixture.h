// The whole program in the test process, started the way its entry point
// starts it (the wx application, single instance, the stand-in middleware on
// its null output, the main window), a user's hand on the frame
// (menu and toolbar commands, the target list, drops, mouse drags on the
// waveform), scripted answers for file dialogs and message boxes, and clips
// written as WAV files into a folder of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <deque>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/choice.h>
#include <wx/dnd.h>
#include <wx/docview.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "frame_gui/gui_env.h"
#include "kvel/kvel_test_util.h"
#include "tvk/app/tvk_app.h"
#include "tvk/app/ui/custom_toolbar.h"
#include "tvk/app/ui/file_dialog_ex.h"
#include "tvk/app/ui/main_frame.h"
#include "tvk/app/ui/message_window.h"
#include "tvk/app/ui/tvk_doc_view.h"
#include "tvk/app/ui/tvk_wx_app.h"
#include "tvk/app/whole_file.h"
#include "tvk/clip/audio_loader.h"
#include "tvk/clip/wave_clip.h"
#include "tvk/res/command_ids.h"
#include "tvk/waveview/ui/wave_view_ctrl.h"

namespace e2e {

// A clip: `seconds` of a sine at `hz` and `level` of full scale.
inline std::string WriteToneWav(const std::string& path, uint32_t rate, uint16_t channels, double seconds,
                                double hz = 440.0, double level = 0.25)
{
    WaveClip clip{};
    clip.channels = channels;
    clip.bitsPerSample = 16;
    clip.sampleRate = rate;
    const auto frames = uint32_t(seconds * rate);
    AllocClip(&clip, frames);
    for (uint32_t i = 0; i < frames; ++i)
        for (uint16_t c = 0; c < channels; ++c)
            ClipSamples16(&clip, c)[i] = int16_t(std::lround(level * 32767.0 * std::sin(2 * M_PI * hz * i / rate)));
    std::vector<uint8_t> image(size_t(frames) * channels * 2 + 64);
    const int length = WriteWavImage(image.data(), uint32_t(image.size()), &clip);
    FreeClip(&clip);
    EXPECT_GT(length, 0);
    EXPECT_TRUE(WriteWholeFile(path.c_str(), image.data(), uint32_t(length), nullptr));
    return path;
}

inline std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct Message {
    std::string text;
    long style;
};

class ProgramTest : public testing::Test {
public:
    void SetUp() override
    {
        m_folder = wxFileName::CreateTempFileName("tvke2e").utf8_string();
        wxRemoveFile(m_folder);
        wxFileName::Mkdir(m_folder + "/config", wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        setenv("XDG_CONFIG_HOME", (m_folder + "/config").c_str(), 1);
        setenv("TONEBRIDGE_OUTPUT", "null", 1);
        SetMessageBoxHook([this](const wxString& text, long style, const wxString& caption) {
            EXPECT_EQ(caption, "TVK");
            messages.push_back({text.utf8_string(), style});
            if (answers.empty())
                return (style & wxYES_NO) ? wxCANCEL : wxOK;
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
        SetFileDialogRunner([this](const FileDialogRequest& request, FileDialogAnswer& answer, wxWindow*) {
            dialogs.push_back(request);
            if (chosen.empty())
                return false;
            const std::string path = chosen.front();
            chosen.pop_front();
            if (path.empty())
                return false;
            answer = {path, request.filterIndex};
            return true;
        });
        ASSERT_TRUE(StartProgram());
    }

    void TearDown() override
    {
        StopProgram();
        SetMessageBoxHook(nullptr);
        SetFileDialogRunner(nullptr);
        wxFileName::Rmdir(m_folder, wxPATH_RMDIR_RECURSIVE);
    }

    // One run of the program, as its entry point starts it.
    bool StartProgram()
    {
        m_app = new CTVKWxApp;
        wxApp::SetInstance(m_app);
        static int argc = 1;
        static char name[] = "tvk";
        static char* argv[] = {name, nullptr};
        if (!wxEntryStart(argc, argv))
            return false;
        wxInitAllImageHandlers();
        theApp.SetInstanceFolder(m_folder);
        theApp.SetMiddlewareLibrary(TVK_TONEBRIDGE_FILE);
        m_started = m_app->CallOnInit();
        guitest::Pump();
        return m_started && m_app->MainWindow();
    }

    // Ends the run: the window closes (a save prompt is answered No), then the
    // program's shut-down.
    void StopProgram()
    {
        if (!m_app)
            return;
        if (theApp.IsPlaying()) {
            theApp.StopAudition();
            guitest::PumpUntil([] { return !theApp.IsPlaying(); });
        }
        if (m_app->MainWindow()) {
            answers = {wxNO};
            m_app->MainWindow()->Close(true);
        }
        guitest::Pump();
        if (m_started)
            m_app->OnExit();
        wxEntryCleanup();
        m_app = nullptr;
        m_started = false;
    }

    CMainFrame& Frame() { return *dynamic_cast<CMainFrame*>(m_app->MainWindow()); }
    CTVKApp& App() { return theApp; }
    CWaveViewCtrl& Wave() { return *Frame().WaveControl(); }
    std::string Path(const std::string& name) { return m_folder + "/" + name; }

    // A menu, accelerator or toolbar command as the frame receives it.
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(&Frame());
        Frame().GetEventHandler()->ProcessEvent(event);
        guitest::Pump(2);
    }

    // Whether the menu item (or, without one, the toolbar button) is enabled
    // after the frame's update of menus and toolbar.
    bool Enabled(int id)
    {
        Frame().UpdateWindowUI(wxUPDATE_UI_RECURSE);
        Frame().DoMenuUpdates();
        if (wxMenuItem* item = Frame().GetMenuBar()->FindItem(id))
            return item->IsEnabled();
        return Frame().ToolBar()->GetToolEnabled(id);
    }

    void ChooseTarget(int target)
    {
        wxChoice* list = Frame().ToolBar()->GetControl(kTargetListId, 0);
        list->SetSelection(target);
        wxCommandEvent event(wxEVT_CHOICE, kTargetListId);
        event.SetEventObject(list);
        event.SetInt(target);
        list->GetEventHandler()->ProcessEvent(event);
    }

    void OpenThroughDialog(const std::string& path)
    {
        chosen.push_back(path);
        Command(kCmdFileOpen);
    }

    bool Drop(const std::vector<std::string>& paths)
    {
        wxArrayString names;
        for (const std::string& path : paths)
            names.Add(wxString::FromUTF8(path));
        auto* target = dynamic_cast<wxFileDropTarget*>(Frame().GetDropTarget());
        EXPECT_NE(target, nullptr);
        return target && target->OnDropFiles(10, 10, names);
    }

    // A mouse event on the waveform control at `at`, the left button held or not.
    void Mouse(wxEventType type, wxPoint at, bool leftDown)
    {
        wxMouseEvent event(type);
        event.SetPosition(at);
        event.m_leftDown = leftDown;
        event.SetEventObject(&Wave());
        Wave().GetEventHandler()->ProcessEvent(event);
    }

    // Drags the mouse across the plot from fraction `from` to `to` of its width.
    void DragSelect(double from, double to)
    {
        const wxRect plot = Wave().GetPlotRect();
        const int y = plot.y + plot.height / 3;
        const int x1 = plot.x + int(plot.width * from);
        const int x2 = plot.x + int(plot.width * to);
        Mouse(wxEVT_LEFT_DOWN, wxPoint(x1, y), true);
        for (int step = 1; step <= 4; ++step)
            Mouse(wxEVT_MOTION, wxPoint(x1 + (x2 - x1) * step / 4, y), true);
        Mouse(wxEVT_LEFT_UP, wxPoint(x2, y), false);
        guitest::Pump(2);
    }

    // The first channel's samples as the data source hands them out.
    std::vector<int16_t> Samples(int channel = 1)
    {
        const auto* data = reinterpret_cast<const int16_t*>(App().OnDataCallback(kDataChannelSamples, 0, channel, 0));
        const auto count = size_t(App().OnDataCallback(kDataChannelBytes, 0, 0, 0) / 2);
        return data ? std::vector<int16_t>(data, data + count) : std::vector<int16_t>();
    }

    CTVKWxApp* m_app = nullptr;
    bool m_started = false;
    std::string m_folder;
    std::vector<Message> messages;
    std::deque<int> answers;             // replies to message boxes, in order
    std::deque<std::string> chosen;      // paths the file dialogs return; "" cancels
    std::vector<FileDialogRequest> dialogs;
};

}  // namespace e2e
