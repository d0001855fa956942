// The Contents Infomation, Sample Type and About dialogs as a user meets them:
// what they show on opening, what their clicks do, what OK and Cancel keep,
// and a screenshot of each.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "frame_gui/gui_env.h"
#include "tvk/app/ui/about_dlg.h"
#include "tvk/app/ui/contents_info_dlg.h"
#include "tvk/app/ui/sample_type_dlg.h"
#include "tvk/app/ui/shell_open.h"

namespace {

using guitest::Press;
using guitest::Pump;
using guitest::WhenDialogOpens;

// Looks a control up by id and checks its class at once: a missing id and a control of another
// class both give null. The failure is recorded with the id but does not end the test, since
// gtest's ASSERT macros cannot be used in a function that returns a value.
template <class T>
T* Find(wxWindow* dialog, int id)
{
    T* control = dynamic_cast<T*>(dialog->FindWindow(id));
    EXPECT_NE(control, nullptr) << id;
    return control;
}

// Clicks a check box: toggles it and sends the click its dialog handles.
void Click(wxDialog* dialog, int id)
{
    auto* box = Find<wxCheckBox>(dialog, id);
    // Setting a wx check box from code sends no event, so the click is sent by hand below. The
    // toggle comes first, so that the dialog's handler finds the box in its new state.
    box->SetValue(!box->GetValue());
    wxCommandEvent click(wxEVT_CHECKBOX, id);
    click.SetEventObject(box);
    click.SetInt(box->GetValue());
    box->GetEventHandler()->ProcessEvent(click);
}

// A snapshot of the EDIT, SAVE and TRANS. boxes. It does not follow later clicks, so tests read it
// again after each step they check.
struct Boxes {
    bool edit, editEnabled, save, trans;
};

Boxes Read(wxDialog* d)
{
    // Filled by position: the order here must match the order of the fields in Boxes.
    return {Find<wxCheckBox>(d, kIdCopyEdit)->GetValue(), Find<wxCheckBox>(d, kIdCopyEdit)->IsEnabled(),
            Find<wxCheckBox>(d, kIdCopySave)->GetValue(), Find<wxCheckBox>(d, kIdCopyTrans)->GetValue()};
}

// What a control shows: a static text covers only its text, the rest of its
// rectangle stays empty.
wxRect Shown(wxWindow* child)
{
    wxRect r = child->GetRect();
    // For example, a text control 200 wide whose text needs 120 counts as 120 wide, so a neighbour
    // may lie over its empty 80.
    if (dynamic_cast<wxStaticText*>(child))
        r.SetWidth(std::min(r.width, child->GetBestSize().x));
    return r;
}

// Every child lies inside the dialog's client area, its text is not cut off,
// and no two controls show over each other.
void ExpectTidyLayout(wxWindow* dialog)
{
    const wxSize client = dialog->GetClientSize();
    std::vector<std::pair<wxRect, wxString>> shown;
    for (wxWindow* child : dialog->GetChildren()) {
        const wxRect r = Shown(child);
        const wxString label = child->GetLabel();
        // GetRight and GetBottom name the last pixel inside the rectangle, hence the strict
        // comparison: in a client area 300 wide, a control at x 200 and 100 wide ends at 299 and
        // still fits.
        EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.GetRight() < client.x && r.GetBottom() < client.y) << label;
        if (!label.empty() && !dynamic_cast<wxTextCtrl*>(child)) {
            EXPECT_LE(child->GetBestSize().x, child->GetSize().x) << "cut off: " << label;
        }
        // Compared only with the controls before it, so each pair is tested once and no control is
        // tested against itself.
        for (const auto& [other, otherLabel] : shown)
            EXPECT_FALSE(r.Intersects(other)) << label << " over " << otherLabel;
        shown.emplace_back(r, label);
    }
}

// What the dialog object holds once its window has closed. The record is cleared first, so any
// byte PackRecord leaves alone reads as zero.
ContentsInfoRecord Packed(const CContentsInfoDlg& dlg)
{
    ContentsInfoRecord record;
    std::memset(&record, 0, sizeof record);
    dlg.PackRecord(record);
    return record;
}

TEST(ContentsInfoDialog, OpensWithTheValuesAndStoresThemOnOk)
{
    CContentsInfoDlg dlg;
    // The handler is registered before DoModal because that call returns only when the dialog
    // closes, and it is the handler's Press that closes it. An ASSERT failing in here leaves the
    // handler, not the test.
    WhenDialogOpens([](wxDialog* d) {
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetTitle(), "Contents Infomation");
        const Boxes b = Read(d);
        EXPECT_TRUE(b.edit && b.editEnabled && b.save && b.trans);
        EXPECT_EQ(Find<wxChoice>(d, kIdCodeType)->GetSelection(), 1);
        EXPECT_EQ(Find<wxChoice>(d, kIdCodeType)->GetString(3), "UTF-8");
        auto* vendor = Find<wxTextCtrl>(d, ContentsTextControlId(kTextVendor));
        // The literal is split because a hex escape takes in every hex digit that follows:
        // unsplit, the d of "ditions" would become part of \x89.
        vendor->SetValue(wxString::FromUTF8("Quorlan \xc3\x89" "ditions"));
        Find<wxTextCtrl>(d, ContentsTextControlId(kTextSongTitle))->SetValue("Morning Bell");
        Find<wxChoice>(d, kIdCodeType)->SetSelection(3);
        ExpectTidyLayout(d);
        EXPECT_FALSE(guitest::Screenshot(d, "contents_infomation_dialog").empty());
        Press(d, wxID_OK);
    });
    EXPECT_EQ(dlg.DoModal(nullptr), wxID_OK);
    const ContentsInfoRecord r = Packed(dlg);
    EXPECT_EQ(r.codeType, 0x23);
    EXPECT_EQ(r.copyStatus, 0xF8);
    EXPECT_STREQ(r.text[kTextVendor], "Quorlan \xc3\x89" "ditions");
    EXPECT_STREQ(r.text[kTextSongTitle], "Morning Bell");
}

TEST(ContentsInfoDialog, CancelKeepsThePreviousOk)
{
    CContentsInfoDlg dlg;
    WhenDialogOpens([](wxDialog* d) {
        Find<wxTextCtrl>(d, ContentsTextControlId(kTextArtist))->SetValue("First");
        Press(d, wxID_OK);
    });
    dlg.DoModal(nullptr);
    // The same dialog object opens a second time, so the text accepted by the first OK must be
    // there again.
    WhenDialogOpens([](wxDialog* d) {
        EXPECT_EQ(Find<wxTextCtrl>(d, ContentsTextControlId(kTextArtist))->GetValue(), "First");
        Find<wxTextCtrl>(d, ContentsTextControlId(kTextArtist))->SetValue("Second");
        Click(d, kIdCopyTrans);
        Press(d, wxID_CANCEL);
    });
    EXPECT_EQ(dlg.DoModal(nullptr), wxID_CANCEL);
    const ContentsInfoRecord r = Packed(dlg);
    EXPECT_STREQ(r.text[kTextArtist], "First");
    // 0xF8 is the value with all three boxes checked; the TRANS. click before Cancel left no
    // trace.
    EXPECT_EQ(r.copyStatus, 0xF8);
}

TEST(ContentsInfoDialog, TheEditBoxTakesAtMost256Characters)
{
    CContentsInfoDlg dlg;
    WhenDialogOpens([](wxDialog* d) {
        auto* vendor = Find<wxTextCtrl>(d, ContentsTextControlId(kTextVendor));
        vendor->SetFocus();
        // Typed, as a user would: the box stops taking characters at 256.
        vendor->WriteText(wxString(256, 'v'));
        // The 257th character, which must be dropped. Each v is one byte in UTF-8, so the strlen
        // below counts characters as well as bytes.
        vendor->WriteText("w");
        Press(d, wxID_OK);
    });
    dlg.DoModal(nullptr);
    EXPECT_EQ(std::strlen(Packed(dlg).text[kTextVendor]), 256u);
}

TEST(ContentsInfoDialog, CopyLockInterlocksSaveAndTrans)
{
    CContentsInfoDlg dlg;
    // The lock is set before the dialog opens; EDIT then shows unchecked and disabled from the
    // start.
    dlg.SetCopyLock(1);
    WhenDialogOpens([](wxDialog* d) {
        Boxes b = Read(d);
        EXPECT_FALSE(b.edit);
        EXPECT_FALSE(b.editEnabled);
        EXPECT_TRUE(b.save && b.trans);
        Click(d, kIdCopySave);   // SAVE off takes TRANS. with it
        b = Read(d);
        EXPECT_FALSE(b.save);
        EXPECT_FALSE(b.trans);
        Click(d, kIdCopyTrans);  // TRANS. on brings SAVE back
        b = Read(d);
        EXPECT_TRUE(b.save && b.trans);
        Click(d, kIdCopySave);
        EXPECT_FALSE(guitest::Screenshot(d, "contents_infomation_locked").empty());
        Press(d, wxID_OK);
    });
    dlg.DoModal(nullptr);
    EXPECT_EQ(Packed(dlg).copyStatus, 0x03);
    // A later opening for another target lifts the lock and checks EDIT again.
    dlg.SetCopyLock(0);
    // SAVE and TRANS. start unchecked, as the locked run left them. The clicks turn EDIT off,
    // TRANS. on, and SAVE on and off again. With the lock, that last click would have cleared
    // TRANS. too.
    WhenDialogOpens([](wxDialog* d) {
        const Boxes b = Read(d);
        EXPECT_TRUE(b.edit && b.editEnabled);
        Click(d, kIdCopyEdit);
        Click(d, kIdCopyTrans);
        Click(d, kIdCopySave);
        Click(d, kIdCopySave);   // without the lock the boxes are independent
        EXPECT_TRUE(Read(d).trans);
        Press(d, wxID_OK);
    });
    dlg.DoModal(nullptr);
    EXPECT_EQ(Packed(dlg).copyStatus, 0xFE);
}

// One clip and the user's choices for it. The field lines is the number of rates the list must
// offer; firstLine is compared only when there is at least one.
struct SampleTypeCase {
    const char* name;
    uint32_t rate;
    uint8_t channels;
    unsigned lines;
    const char* firstLine;
    int pick;             // list line chosen, -1 to keep the first
    bool clearResample, clearMono;
    uint32_t expectedRate;
    uint8_t expectedChannels;
};

class SampleTypeDialog : public testing::TestWithParam<SampleTypeCase> {};

TEST_P(SampleTypeDialog, OffersRatesBelowTheClipAndReturnsTheChoice)
{
    const SampleTypeCase& c = GetParam();
    CSampleTypeDlg dlg(nullptr);
    dlg.SetParams(c.rate, c.channels);
    WhenDialogOpens([&c](wxDialog* d) {
        auto* list = Find<wxChoice>(d, kIdRateList);
        auto* resample = Find<wxCheckBox>(d, kIdResample);
        auto* mono = Find<wxCheckBox>(d, kIdMono);
        EXPECT_EQ(list->GetCount(), c.lines);
        EXPECT_EQ(resample->IsEnabled(), c.lines > 0);
        EXPECT_EQ(resample->GetValue(), c.lines > 0);
        EXPECT_EQ(list->IsEnabled(), c.lines > 0);
        if (c.lines > 0) {
            EXPECT_EQ(list->GetSelection(), 0);
            EXPECT_EQ(list->GetString(0), c.firstLine);
        }
        EXPECT_EQ(mono->IsEnabled(), c.channels == 2);
        EXPECT_EQ(mono->GetValue(), c.channels == 2);
        // The line is picked while the list is still enabled, since clearing the resample box
        // disables it.
        if (c.pick >= 0)
            list->SetSelection(c.pick);
        if (c.clearResample) {
            Click(d, kIdResample);
            EXPECT_FALSE(list->IsEnabled());
        }
        if (c.clearMono)
            Click(d, kIdMono);
        if (std::string(c.name) == "Stereo48k") {
            EXPECT_FALSE(guitest::Screenshot(d, "sample_type_dialog").empty());
        }
        Press(d, wxID_OK);
    });
    EXPECT_EQ(dlg.ShowModal(), wxID_OK);
    // Both start at zero, a value no case expects, so an output left unset by GetParams fails the
    // test.
    uint32_t rate = 0;
    uint8_t channels = 0;
    dlg.GetParams(rate, channels);
    EXPECT_EQ(rate, c.expectedRate);
    EXPECT_EQ(channels, c.expectedChannels);
}

// With 48000 and 2 channels left as opened, the first line and the checked mono box give 44100 and
// 1. At 4000 there is no lower rate to offer, so the rate stays and only mono applies. With both
// boxes cleared, 22050 and 2 come back although the list stood on 16000.
INSTANTIATE_TEST_SUITE_P(Clips, SampleTypeDialog,
    testing::Values(SampleTypeCase{"Stereo48k", 48000, 2, 9, "44100", -1, false, false, 44100, 1},
                    SampleTypeCase{"Mono44kLastLine", 44100, 1, 8, "32000", 7, false, false, 4000, 1},
                    SampleTypeCase{"Mono8k", 8000, 1, 1, "4000", -1, false, false, 4000, 1},
                    SampleTypeCase{"AtLowestRate", 4000, 2, 0, "", -1, false, false, 4000, 1},
                    SampleTypeCase{"BothCleared", 22050, 2, 5, "16000", -1, true, true, 22050, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SampleTypeDialogCancel, ReturnsTheGivenValues)
{
    CSampleTypeDlg dlg(nullptr);
    dlg.SetParams(32000, 2);
    // Mono is checked on opening for a stereo clip, and OK would return one channel; Cancel must
    // still return two.
    WhenDialogOpens([](wxDialog* d) { Press(d, wxID_CANCEL); });
    EXPECT_EQ(dlg.ShowModal(), wxID_CANCEL);
    uint32_t rate = 0;
    uint8_t channels = 0;
    dlg.GetParams(rate, channels);
    EXPECT_EQ(rate, 32000u);
    EXPECT_EQ(channels, 2);
}

TEST(AboutDialog, ShowsVersionAndOpensTheLinkInTheBrowser)
{
    std::vector<std::string> opened;
    // Stands in for the desktop's opener and reports success, so the click starts no browser and
    // the address is kept for the checks at the end.
    SetShellOpenHook([&opened](ShellOpenKind kind, const std::string& target) {
        EXPECT_EQ(kind, ShellOpenKind::kWebAddress);
        opened.push_back(target);
        return true;
    });
    CAboutDlg about(nullptr);
    WhenDialogOpens([&opened](wxDialog* d) {
        EXPECT_EQ(d->GetTitle(), "About TVK");
        bool versionShown = false;
        // The children are searched by label, so the version text needs no id; one exact match is
        // enough, including its two blanks.
        for (wxWindow* child : d->GetChildren())
            if (auto* text = dynamic_cast<wxStaticText*>(child))
                versionShown |= text->GetLabel() == "Timbrelle  Version 1.1.0";
        EXPECT_TRUE(versionShown);
        auto* link = Find<CLinkStatic>(d, kIdWebLink);
        EXPECT_TRUE(link->GetFont().GetUnderlined());
        EXPECT_EQ(link->GetForegroundColour(), wxColour(0, 0, 255));
        EXPECT_TRUE(link->GetCursor().IsOk());
        ExpectTidyLayout(d);
        EXPECT_FALSE(guitest::Screenshot(d, "about_dialog").empty());
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetEventObject(link);
        link->GetEventHandler()->ProcessEvent(click);
        // The box stays open after the click.
        EXPECT_TRUE(d->IsShown());
        Press(d, wxID_OK);
    });
    about.ShowModal();
    // The hook refers to a local of this test, so it is removed before the ASSERT below can return
    // early and leave it installed.
    SetShellOpenHook(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], MakerWebAddress());
}

}  // namespace
