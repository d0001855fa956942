// The main window as it opens and is resized, its dialogs' effect on the file
// state and the copy lock, and what it passes on to the waveform control.
#include "frame_e2e/program_fixture.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "tvk/app/ui/contents_info_dlg.h"
#include "tvk/app/ui/sample_type_dlg.h"

namespace {

using e2e::WriteToneWav;

class MainWindow : public e2e::ProgramTest {};

TEST_F(MainWindow, SizeFollowsTheScreenAndTheControlFillsTheClientArea)
{
    // The test display is 1080 pixels high: 0.45 and 0.35 of it, 1.618 times as wide.
    const int h = wxGetDisplaySize().GetHeight();
    ASSERT_EQ(h, 1080);
    EXPECT_EQ(Frame().GetSize(), wxSize(786, 486));
    EXPECT_EQ(Frame().GetMinSize(), wxSize(611, 378));
    EXPECT_EQ(Frame().GetTitle(), "TVK");
    EXPECT_EQ(Wave().GetName(), "MINI");
    EXPECT_EQ(Wave().GetId(), kWaveControlId);
    for (const wxSize size : {wxSize(1000, 700), wxSize(640, 400)}) {
        Frame().SetSize(size);
        guitest::Pump(10);
        EXPECT_EQ(Wave().GetSize(), Frame().GetClientSize()) << size.x;
        EXPECT_EQ(Wave().GetPosition(), wxPoint(0, 0));
    }
    // The menus as the user reads them.
    wxMenuBar* bar = Frame().GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 4u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    EXPECT_EQ(bar->FindItem(kCmdFileOpen)->GetItemLabel(), "&Open...\tCtrl+O");
    EXPECT_EQ(bar->FindItem(kCmdSpecSheet)->GetItemLabel(), "&Sample Type Spec Sheet...");
    EXPECT_EQ(bar->FindItem(kCmdAbout)->GetItemLabel(), "&About TVK...");
    EXPECT_EQ(bar->FindItem(kCmdPlay), nullptr);   // Play, Stop and Information live on the toolbar only
    wxChoice* targets = Frame().ToolBar()->GetControl(kTargetListId, 0);
    ASSERT_EQ(targets->GetCount(), 4u);
    EXPECT_EQ(targets->GetString(3), "VR-4");
    EXPECT_EQ(Frame().ToolBar()->GetToolPos(kTargetListId), 0);
    EXPECT_EQ(Frame().ToolBar()->GetToolShortHelp(kCmdFileOpen), "");   // no tooltips
    // A new document through the document manager leaves the clip alone.
    WriteToneWav(Path("keep.wav"), 8000, 1, 0.5);
    ASSERT_TRUE(Drop({Path("keep.wav")}));
    const size_t samples = Samples().size();
    Frame().GetDocumentManager()->GetCurrentDocument()->OnNewDocument();
    EXPECT_EQ(Samples().size(), samples);
}

class Dialogs : public e2e::ProgramTest {};

TEST_F(Dialogs, SampleTypeWithoutAChangeKeepsTheClipSavedAndInformationOkDoesNot)
{
    WriteToneWav(Path("st.wav"), 22050, 2, 1.0);
    ASSERT_TRUE(Drop({Path("st.wav")}));
    Command(kCmdSelectAll);
    guitest::WhenDialogOpens([](wxDialog* d) {
        auto* resample = dynamic_cast<wxCheckBox*>(d->FindWindow(kIdResample));
        auto* mono = dynamic_cast<wxCheckBox*>(d->FindWindow(kIdMono));
        resample->SetValue(false);
        mono->SetValue(false);
        guitest::Press(d, wxID_OK);
    });
    Command(kCmdSampleType);
    EXPECT_TRUE(Frame().IsSaved());
    EXPECT_EQ(App().GetSampleRate(), 22050);
    EXPECT_EQ(App().GetChannels(), 2);
    EXPECT_EQ(App().SelectionStart(), -1);   // the view was refreshed all the same
    EXPECT_EQ(Frame().PaneText(5), "22050Hz 16Bit Stereo");

    // Cancel changes nothing at all.
    guitest::WhenDialogOpens([](wxDialog* d) { guitest::Press(d, wxID_CANCEL); });
    Command(kCmdSampleType);
    EXPECT_EQ(App().GetChannels(), 2);
    EXPECT_TRUE(Frame().IsSaved());

    // The contents information is part of the file: OK marks the clip changed
    // even when nothing was typed, and the size pane follows for VR-4.
    ChooseTarget(3);
    const wxString before = Frame().PaneText(4);
    guitest::WhenDialogOpens([](wxDialog* d) { guitest::Press(d, wxID_OK); });
    Command(kCmdInformation);
    EXPECT_FALSE(Frame().IsSaved());
    guitest::WhenDialogOpens([](wxDialog* d) {
        dynamic_cast<wxTextCtrl*>(d->FindWindow(ContentsTextControlId(kTextCopyright)))->SetValue("(C) 2026");
        guitest::Press(d, wxID_OK);
    });
    Command(kCmdInformation);
    EXPECT_NE(Frame().PaneText(4), before);
    EXPECT_EQ(Frame().PaneText(4), wxString::Format("%.2fKB", App().EstimateFileSize(3) / 1024.0));
}

TEST_F(Dialogs, InformationLocksCopyingForVr1Only)
{
    WriteToneWav(Path("lock.wav"), 8000, 1, 0.5);
    ASSERT_TRUE(Drop({Path("lock.wav")}));
    ChooseTarget(0);
    guitest::WhenDialogOpens([](wxDialog* d) {
        EXPECT_FALSE(d->FindWindow(kIdCopyEdit)->IsEnabled());
        EXPECT_FALSE(dynamic_cast<wxCheckBox*>(d->FindWindow(kIdCopyEdit))->GetValue());
        guitest::Press(d, wxID_OK);
    });
    Command(kCmdInformation);
    ContentsInfoRecord record{};
    Frame().PackContentsInfo(record);
    EXPECT_EQ(record.copyStatus, 0x00);
    // Switching the target alone keeps the lock until the dialog opens again.
    ChooseTarget(1);
    Frame().PackContentsInfo(record);
    EXPECT_EQ(record.copyStatus, 0x00);
    guitest::WhenDialogOpens([](wxDialog* d) {
        EXPECT_TRUE(d->FindWindow(kIdCopyEdit)->IsEnabled());
        EXPECT_TRUE(dynamic_cast<wxCheckBox*>(d->FindWindow(kIdCopyEdit))->GetValue());
        guitest::Press(d, wxID_OK);
    });
    Command(kCmdInformation);
    Frame().PackContentsInfo(record);
    EXPECT_EQ(record.copyStatus, 0xF8);
}

class FocusLoss : public e2e::ProgramTest {};

TEST_F(FocusLoss, WindowLosingTheFocusStopsTheControlsAutoscroll)
{
    WriteToneWav(Path("long.wav"), 8000, 1, 20.0);
    ASSERT_TRUE(Drop({Path("long.wav")}));
    for (int i = 0; i < 4; ++i)
        Command(kCmdZoomIn);
    // A drag held beyond the plot's right border scrolls on its own.
    const wxRect plot = Wave().GetPlotRect();
    const int y = plot.y + plot.height / 3;
    Mouse(wxEVT_LEFT_DOWN, wxPoint(plot.x + plot.width / 2, y), true);
    Mouse(wxEVT_MOTION, wxPoint(plot.GetRight() + 20, y), true);
    ASSERT_TRUE(Wave().IsAutoScrolling());
    wxActivateEvent deactivated(wxEVT_ACTIVATE, false, Frame().GetId());
    deactivated.SetEventObject(&Frame());
    Frame().GetEventHandler()->ProcessEvent(deactivated);
    EXPECT_FALSE(Wave().IsAutoScrolling());
}

}  // namespace
