// The file dialogs' loop around the platform dialog: the name the user typed
// gets the filter's extension, a path over 260 UTF-8 bytes is refused with the
// length warning (with or without a parent window) and the dialog comes back
// with the corrected name; Cancel ends it.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

#include <string>
#include <vector>

#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include "gui_env.h"
#include "tvk/app/ui/file_dialog_ex.h"
#include "tvk/app/ui/message_window.h"

namespace {

const std::string kOpenFilter = "WAV Files(*.wav)|*.wav|AIFF Files(*.aif; *.aiff)|*.aif; *.aiff|";
const std::string kSaveFilter = "KVEL Files(*.kvx)|*.kvx|";

// Answers the platform dialog's turns from a script and records what it was shown.
class ScriptedDialog : public testing::Test {
protected:
    struct Turn {
        bool ok;
        FileDialogAnswer answer;
    };

    void SetUp() override
    {
        SetFileDialogRunner([this](const FileDialogRequest& request, FileDialogAnswer& answer, wxWindow*) {
            shown.push_back(request);
            if (turns.empty())
                return false;
            const Turn turn = turns.front();
            turns.erase(turns.begin());
            answer = turn.answer;
            return turn.ok;
        });
        SetMessageBoxHook([this](const wxString& text, long style, const wxString& caption) {
            messages.push_back(text.utf8_string());
            styles.push_back(style);
            EXPECT_FALSE(caption.empty());
            if (answers.empty())
                return wxOK;
            const int answer = answers.front();
            answers.erase(answers.begin());
            return answer;
        });
    }
    void TearDown() override
    {
        SetFileDialogRunner(nullptr);
        SetMessageBoxHook(nullptr);
    }

    std::vector<Turn> turns;
    std::vector<FileDialogRequest> shown;
    std::vector<std::string> messages;
    std::vector<long> styles;
    std::vector<int> answers;   // replies to message boxes, in order; then OK
};

TEST_F(ScriptedDialog, TypedNameGetsTheSelectedFiltersExtension)
{
    turns = {{true, {"/clips/take1", 1}}};
    CFileDialogEx dialog(true, std::string(), kOpenFilter, nullptr);
    ASSERT_EQ(dialog.DoModal(), wxID_OK);
    EXPECT_EQ(dialog.GetPathName(), "/clips/take1.wav");
    turns = {{true, {"/clips/notes.txt", 2}}};
    ASSERT_EQ(dialog.DoModal(), wxID_OK);
    EXPECT_EQ(dialog.GetPathName(), "/clips/notes.txt.aif");
    turns = {{true, {"/clips/take1.WAV", 1}}};
    ASSERT_EQ(dialog.DoModal(), wxID_OK);
    EXPECT_EQ(dialog.GetPathName(), "/clips/take1.WAV");
    EXPECT_TRUE(messages.empty());
}

TEST_F(ScriptedDialog, SaveDialogStartsWithTheKvelName)
{
    turns = {{false, {}}};
    CFileDialogEx dialog(false, "song", kSaveFilter, nullptr);
    EXPECT_EQ(dialog.DoModal(), wxID_CANCEL);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].name, "song.kvx");
    EXPECT_FALSE(shown[0].open);
    // The pairs go to the platform without the closing bar.
    EXPECT_EQ(shown[0].filter, "KVEL Files(*.kvx)|*.kvx");
    CFileDialogEx keeps(false, "song.kvx", kSaveFilter, nullptr);
    EXPECT_EQ(keeps.GetInitialName(), "song.kvx");
}

TEST_F(ScriptedDialog, LongPathIsRefusedWithTheWarningAndAskedAgain)
{
    const std::string folder = "/" + std::string(249, 'f');   // 250 bytes
    // 251 + 10 > 260: refused; 9 bytes fit.
    turns = {{true, {folder + "/abcdef.kvx", 1}}, {true, {folder + "/abcde.kvx", 1}}};
    CFileDialogEx dialog(false, "x", kSaveFilter, nullptr);   // no parent: the rule holds all the same
    ASSERT_TRUE(dialog.SetLengthWarning("Filename length exceeds limit"));
    ASSERT_EQ(dialog.DoModal(), wxID_OK);
    EXPECT_EQ(dialog.GetPathName(), folder + "/abcde.kvx");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Filename length exceeds limit");
    EXPECT_EQ(styles[0], wxOK | wxICON_EXCLAMATION);
    ASSERT_EQ(shown.size(), 2u);
    // The dialog comes back in the same folder with the refused name.
    EXPECT_EQ(shown[1].folder, folder);
    EXPECT_EQ(shown[1].name, "abcdef.kvx");
}

TEST_F(ScriptedDialog, PathLengthCountsUtf8Bytes)
{
    const std::string folder = "/" + std::string(249, 'f');
    // Three characters, nine bytes, plus ".kvx": 251 + 13 > 260.
    turns = {{true, {folder + "/\xe3\x82\xa2\xe3\x82\xa2\xe3\x82\xa2", 1}}, {false, {}}};
    CFileDialogEx dialog(false, std::string(), kSaveFilter, nullptr);
    dialog.SetLengthWarning("too long");
    EXPECT_EQ(dialog.DoModal(), wxID_CANCEL);
    EXPECT_EQ(messages.size(), 1u);
    // The corrected name stood in the box when the dialog came back.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].name, "\xe3\x82\xa2\xe3\x82\xa2\xe3\x82\xa2.kvx");
}

TEST_F(ScriptedDialog, AnswerKeepsTheFolderOfTheChosenPath)
{
    // A path typed in full or picked from the Recent list: its own folder,
    // whatever folder the dialog was showing.
    turns = {{true, {"/other/folder/take", 1}}, {false, {}}};
    CFileDialogEx dialog(false, "song", kSaveFilter, nullptr);
    ASSERT_EQ(dialog.DoModal(), wxID_OK);
    EXPECT_EQ(dialog.GetPathName(), "/other/folder/take.kvx");
    // The next run starts in that folder.
    EXPECT_EQ(dialog.DoModal(), wxID_CANCEL);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].folder, "/other/folder");
    EXPECT_EQ(shown[1].name, "take.kvx");
}

// With take.kvx present, "take" typed in the name box: the chooser saw no
// file of that name, so the dialog asks before the corrected name replaces
// one. Cancel keeps it and the dialog comes back with the corrected name;
// Replace accepts. A name typed in full is not asked about twice.
TEST_F(ScriptedDialog, CorrectedNameOverAnExistingFileIsAskedAbout)
{
    char folder[] = "/tmp/tvkdialogXXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string existing = std::string(folder) + "/take.kvx";
    FILE* file = fopen(existing.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fclose(file);
    // The folder's name is the one part that is not fixed: mkdtemp chose it.
    const std::string question = "A file named \u201Ctake.kvx\u201D already exists.  Do you want to replace it?\n\n"
                                 "The file already exists in \u201C" + std::string(folder + 5) +
                                 "\u201D.  Replacing it will overwrite its contents.";

    turns = {{true, {std::string(folder) + "/take", 1}}, {true, {std::string(folder) + "/take", 1}}};
    answers = {wxCANCEL, wxOK};
    CFileDialogEx dialog(false, "song", kSaveFilter, nullptr);
    ASSERT_EQ(dialog.DoModal(), wxID_OK);
    EXPECT_EQ(dialog.GetPathName(), existing);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0], question);
    EXPECT_EQ(styles[0], wxOK | wxCANCEL | wxICON_QUESTION);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].folder, folder);
    EXPECT_EQ(shown[1].name, "take.kvx");

    messages.clear();
    turns = {{true, {existing, 1}}};
    ASSERT_EQ(dialog.DoModal(), wxID_OK);
    EXPECT_EQ(dialog.GetPathName(), existing);
    EXPECT_TRUE(messages.empty());
    // The open dialog never asks: it replaces nothing.
    turns = {{true, {std::string(folder) + "/take", 1}}};
    CFileDialogEx open(true, std::string(), "KVEL Files(*.kvx)|*.kvx|", nullptr);
    ASSERT_EQ(open.DoModal(), wxID_OK);
    EXPECT_TRUE(messages.empty());
    remove(existing.c_str());
    rmdir(folder);
}

TEST_F(ScriptedDialog, EmptyNameIsRefusedSilently)
{
    turns = {{true, {"/clips/", 1}}, {true, {"/clips/a", 1}}};
    CFileDialogEx dialog(true, std::string(), kOpenFilter, nullptr);
    dialog.SetLengthWarning("too long");
    ASSERT_EQ(dialog.DoModal(), wxID_OK);
    EXPECT_EQ(dialog.GetPathName(), "/clips/a.wav");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(shown.size(), 2u);
}

// The platform's own dialog as the user meets it: the audio filters are
// offered (photographed for a person to look at) and Cancel ends the loop
// without a path.
TEST(PlatformFileDialog, OpenShowsTheAudioFiltersAndCancels)
{
    SetFileDialogRunner(nullptr);
    wxFrame* owner = new wxFrame(nullptr, wxID_ANY, "TVK", wxDefaultPosition, wxSize(900, 700));
    owner->Show();
    wxString wildcard;
    bool photographed = false;
    wxTimer closer;
    int ticks = 0;
    SetPlatformFileDialogWatcher([&](wxFileDialog& platform) {
        wildcard = platform.GetWildcard();
        closer.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
            if (++ticks < 12)
                return;
            closer.Stop();
            // GTK places its chooser itself, so the whole display is taken.
            photographed = !guitest::Screenshot(wxRect(wxPoint(0, 0), wxGetDisplaySize()), "open_file_dialog").empty();
            platform.EndModal(wxID_CANCEL);
        });
        closer.Start(50);
    });
    CFileDialogEx dialog(true, std::string(), kOpenFilter, owner);
    EXPECT_EQ(dialog.DoModal(), wxID_CANCEL);
    SetPlatformFileDialogWatcher(nullptr);
    owner->Destroy();
    EXPECT_TRUE(dialog.GetPathName().empty());
    EXPECT_TRUE(photographed);
    EXPECT_NE(wildcard.Find("*.wav"), wxNOT_FOUND);
    EXPECT_NE(wildcard.Find("*.aiff"), wxNOT_FOUND);
    // The platform's masks carry no blank, which would hide every .aiff file,
    // and take either case, as the program's extension check does.
    EXPECT_TRUE(wildcard.EndsWith("|*.[wW][aA][vV]|AIFF Files(*.aif; *.aiff)|*.[aA][iI][fF];*.[aA][iI][fF][fF]"))
        << wildcard;
}

TEST(FileDialogWarning, RefusesEmptyAndHugeTexts)
{
    CFileDialogEx dialog(true, std::string(), kOpenFilter, nullptr);
    EXPECT_FALSE(dialog.SetLengthWarning(nullptr));
    EXPECT_FALSE(dialog.SetLengthWarning(""));
    EXPECT_FALSE(dialog.SetLengthWarning(std::string(65536, 'x').c_str()));
    EXPECT_TRUE(dialog.SetLengthWarning(std::string(65535, 'x').c_str()));
}

}  // namespace
