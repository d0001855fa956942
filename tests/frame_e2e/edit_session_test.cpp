// A user's session from opening a clip to saving it for each target: open by
// the file dialog and by a drop, select with the mouse, edit, convert, fill
// in the contents information, save, and check the saved file's bytes.
#include "frame_e2e/program_fixture.h"

#include <wx/choice.h>
#include <wx/textctrl.h>

#include "kvel/kvel_test_util.h"
#include "tvk/app/ui/contents_info_dlg.h"
#include "tvk/app/ui/sample_type_dlg.h"

namespace {

using e2e::ReadBytes;
using e2e::WriteToneWav;

class EditSession : public e2e::ProgramTest {};

int16_t Peak(const std::vector<int16_t>& s, size_t from, size_t to)
{
    int peak = 0;
    for (size_t i = from; i < to && i < s.size(); ++i)
        peak = std::max(peak, std::abs(int(s[i])));
    return int16_t(peak);
}

TEST_F(EditSession, OpenSelectEditConvertAndSaveForEveryTarget)
{
    const std::string wav = WriteToneWav(Path("take1.wav"), 44100, 2, 2.0);
    OpenThroughDialog(Path("take1"));   // typed without extension: the dialog adds .wav
    ASSERT_EQ(Frame().SourcePath(), wav);
    EXPECT_EQ(Frame().GetTitle(), "TVK - take1.wav");
    EXPECT_EQ(Frame().PaneText(5), "44100Hz 16Bit Stereo");
    EXPECT_EQ(Frame().PaneText(4), "");   // stereo 44.1 kHz does not fit VR-1
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(dialogs[0].open);
    EXPECT_EQ(dialogs[0].filter, "WAV Files(*.wav)|*.wav|AIFF Files(*.aif; *.aiff)|*.aif;*.aiff");

    // A selection over the middle half, made with the mouse.
    DragSelect(0.25, 0.75);
    const int first = App().SelectionStart(), last = App().SelectionEnd();
    ASSERT_GE(first, 0);
    EXPECT_GT(last - first, 44100 / 2);
    EXPECT_TRUE(App().CanEdit());
    EXPECT_NE(Frame().PaneText(1).Find("Start 00:00."), wxNOT_FOUND);
    EXPECT_NE(Frame().PaneText(3).Find("Range 00:0"), wxNOT_FOUND);
    EXPECT_FALSE(guitest::Screenshot(&Frame(), "main_window_with_selection").empty());

    Command(kCmdNormalize);
    std::vector<int16_t> s = Samples();
    EXPECT_GE(Peak(s, size_t(first), size_t(last)), 32000);   // brought up to full scale
    EXPECT_LE(Peak(s, 0, size_t(first) - 10), 8200);          // outside stays at a quarter
    EXPECT_FALSE(Frame().IsSaved());

    Command(kCmdFadeIn);
    s = Samples();
    EXPECT_LT(Peak(s, size_t(first), size_t(first) + 200), 2000);   // starts from silence
    Command(kCmdFadeOut);
    s = Samples();
    EXPECT_LT(Peak(s, size_t(last) - 200, size_t(last) + 1), 2000);

    Command(kCmdTrimming);
    EXPECT_EQ(Samples().size(), size_t(last - first + 1));

    // Sample Type: mono and 8000 Hz, which every target takes.
    guitest::WhenDialogOpens([](wxDialog* d) {
        EXPECT_EQ(d->GetTitle(), "Sample Type");
        auto* list = dynamic_cast<wxChoice*>(d->FindWindow(kIdRateList));
        list->SetSelection(list->FindString("8000"));
        guitest::Press(d, wxID_OK);
    });
    Command(kCmdSampleType);
    EXPECT_EQ(App().GetSampleRate(), 8000);
    EXPECT_EQ(App().GetChannels(), 1);
    EXPECT_EQ(Frame().PaneText(5), "8000Hz 16Bit Mono");
    EXPECT_NE(Frame().PaneText(4), "");
    // The tone keeps its pitch at the new rate: count its zero crossings over
    // the middle half, between the fades.
    s = Samples();
    const size_t from = s.size() / 4, to = 3 * s.size() / 4;
    int crossings = 0;
    for (size_t i = from + 1; i < to; ++i)
        crossings += (s[i - 1] < 0) != (s[i] < 0);
    const double hz = crossings / 2.0 / (double(to - from) / 8000.0);
    EXPECT_NEAR(hz, 440.0, 5.0);

    // Contents Infomation, from the toolbar's Information button.
    guitest::WhenDialogOpens([](wxDialog* d) {
        dynamic_cast<wxTextCtrl*>(d->FindWindow(ContentsTextControlId(kTextSongTitle)))->SetValue("Morning Bell");
        dynamic_cast<wxTextCtrl*>(d->FindWindow(ContentsTextControlId(kTextArtist)))->SetValue("Quorlan Band");
        guitest::Press(d, wxID_OK);
    });
    Command(kCmdInformation);

    for (int target = 0; target < 4; ++target) {
        ChooseTarget(target);
        EXPECT_EQ(Frame().GetTarget(), target);
        const std::string out = Path("take1_vr" + std::to_string(target + 1) + ".kvx");
        chosen.push_back(out);
        Command(kCmdFileSaveAs);
        ASSERT_EQ(Frame().SavedPath(), out) << target;
        EXPECT_TRUE(Frame().IsSaved());
        const std::vector<uint8_t> file = ReadBytes(out);
        EXPECT_EQ(kveltest::VerifyFile(file, target), "") << target;
        EXPECT_NE(kveltest::Find(file, "Morning Bell"), std::string::npos) << target;
        EXPECT_NE(kveltest::Find(file, "Quorlan Band"), std::string::npos) << target;
        // The size pane told the length before the save.
        EXPECT_EQ(Frame().PaneText(4), wxString::Format("%.2fKB", file.size() / 1024.0)) << target;
    }
    // The save-as dialog proposed the clip's name with .kvx.
    EXPECT_EQ(dialogs[1].name, "take1.kvx");
    EXPECT_FALSE(dialogs[1].open);
    EXPECT_TRUE(messages.empty());
}

TEST_F(EditSession, DropOpensTheFirstFileOnly)
{
    const std::string a = WriteToneWav(Path("a.wav"), 8000, 1, 0.5);
    const std::string b = WriteToneWav(Path("b.wav"), 16000, 1, 0.5);
    const std::string c = WriteToneWav(Path("c.wav"), 22050, 1, 0.5);
    EXPECT_TRUE(Drop({a, b, c}));
    EXPECT_EQ(Frame().SourcePath(), a);
    EXPECT_EQ(Frame().GetTitle(), "TVK - a.wav");
    EXPECT_EQ(App().GetSampleRate(), 8000);
    EXPECT_EQ(Frame().PaneText(5), "8000Hz 16Bit Mono");
    EXPECT_EQ(Frame().PaneText(4), wxString::Format("%.2fKB", App().EstimateFileSize(0) / 1024.0));
}

TEST_F(EditSession, DropOfANameThatIsNoUtf8OpensThatFile)
{
    // File names here are bytes: one written in Latin-1 is no UTF-8, and the
    // toolkit hands it over in its own file-name form.
    const std::string wav = WriteToneWav(Path("caf\xE9.wav"), 8000, 1, 0.5);
    wxArrayString names;
    names.Add(wxString(wav.c_str(), *wxConvFileName));
    ASSERT_FALSE(names[0].empty());
    auto* target = dynamic_cast<wxFileDropTarget*>(Frame().GetDropTarget());
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(target->OnDropFiles(10, 10, names));
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Frame().SourcePath(), wav);
    EXPECT_EQ(App().GetSampleRate(), 8000);
    EXPECT_EQ(Frame().GetTitle(), "TVK - " + wxString("caf\xE9.wav", *wxConvFileName));
}

TEST_F(EditSession, SaveRightAfterOpenAsksForAPathThenRewritesIt)
{
    WriteToneWav(Path("song.wav"), 8000, 1, 0.5);
    ASSERT_TRUE(Drop({Path("song.wav")}));
    chosen.push_back(Path("song"));
    Command(kCmdFileSave);
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0].name, "song.kvx");
    EXPECT_EQ(Frame().SavedPath(), Path("song.kvx"));
    // The second save goes to the same file without a dialog.
    Command(kCmdFadeIn);
    Command(kCmdFileSave);
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(Frame().IsSaved());
    EXPECT_EQ(kveltest::VerifyFile(ReadBytes(Path("song.kvx")), 0), "");
}

TEST_F(EditSession, SelectAllZoomAndTheWheel)
{
    WriteToneWav(Path("z.wav"), 8000, 1, 4.0);
    ASSERT_TRUE(Drop({Path("z.wav")}));
    Command(kCmdSelectAll);
    int lo = 0, hi = 0;
    Wave().GetSelection(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 4 * 8000 - 1);
    int start = 0, end = 0;
    Wave().GetViewRange(start, end);
    const int whole = end - start;
    Command(kCmdZoomIn);
    Wave().GetViewRange(start, end);
    EXPECT_LT(end - start, whole);
    Command(kCmdZoomOut);
    Wave().GetViewRange(start, end);
    EXPECT_EQ(end - start, whole);

    auto wheel = [this](int rotation, int modifiers) {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
        event.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
        event.SetEventObject(&Wave());
        Wave().GetEventHandler()->ProcessEvent(event);
        int s = 0, e = 0;
        Wave().GetViewRange(s, e);
        return e - s;
    };
    EXPECT_EQ(wheel(120, 0), whole);                          // the wheel alone does not zoom
    EXPECT_EQ(wheel(120, wxMOD_CONTROL | wxMOD_SHIFT), whole);
    const int zoomed = wheel(120, wxMOD_CONTROL);
    EXPECT_LT(zoomed, whole);
    EXPECT_EQ(wheel(-120, wxMOD_CONTROL), whole);
}

}  // namespace
