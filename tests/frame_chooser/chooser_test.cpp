// The file commands through GTK's own file chooser, driven by keys as a user
// drives it: a path typed in full into the location field (Ctrl+L) for Open
// and into the name box for Save As, a file picked from the chooser's Recent
// list, and a name typed without extension over an existing file, where the
// program asks before it replaces that file. Keys go to the window with the
// display's input focus, so this program runs on a display of its own.
// The focus is read from the X server rather than with a helper program: a
// child started outside wx would end into wx's handler for ended children,
// left behind by an earlier run of the program in this process.

#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>

#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/generic/msgdlgg.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "frame_chooser/focused_window.h"
#include "frame_e2e/program_fixture.h"
#include "tvk/app/ui/path_text.h"

namespace {

using e2e::ReadBytes;
using e2e::WriteToneWav;
using Clock = std::chrono::steady_clock;

// GTK reads where the user's files, settings and recently used list live once
// per process, so the test's own home is set before anything of GTK starts:
// nothing here reads or writes the real one. It goes when the program ends.
struct HomeFolder {
    std::string path;
    ~HomeFolder() { std::filesystem::remove_all(path); }
};

const std::string& PrivateHome()
{
    static const HomeFolder home = [] {
        char folder[] = "/tmp/tvkhomeXXXXXX";
        const std::string made = mkdtemp(folder) ? folder : "";
        setenv("HOME", made.c_str(), 1);
        setenv("XDG_DATA_HOME", (made + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (made + "/cache").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (made + "/config").c_str(), 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
        std::filesystem::create_directories(made + "/data");
        std::filesystem::create_directories(made + "/recent");
        return HomeFolder{made};
    }();
    return home.path;
}
const bool kHomeIsPrivate = !PrivateHome().empty();

// The clip the Recent list offers, and the list as GtkRecentManager keeps it
// in its file (written before the manager first reads it).
std::string RecentClip()
{
    return PrivateHome() + "/recent/take2.wav";
}
const bool kRecentListSeeded = [] {
    // GTK leaves out entries older than its maximum age: stamped now.
    char stamp[32];
    const time_t now = time(nullptr);
    strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", gmtime(&now));
    std::ofstream list(PrivateHome() + "/data/recently-used.xbel");
    list << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\""
            " xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    list << "<bookmark href=\"file://" << RecentClip() << "\" added=\"" << stamp << "\" modified=\"" << stamp
         << "\" visited=\"" << stamp << "\"><info><metadata owner=\"http://freedesktop.org\">"
            "<mime:mime-type type=\"audio/x-wav\"/><bookmark:applications><bookmark:application name=\"tvk\""
            " exec=\"&apos;tvk %f&apos;\" modified=\""
         << stamp << "\" count=\"1\"/></bookmark:applications></metadata></info></bookmark>\n</xbel>\n";
    return bool(list);
}();

// A user's hand on GTK's chooser: for each chooser the program shows, a list
// of steps run from a timer inside the chooser's own loop. A step answers
// true when it is done; each waits on what it needs to see, with a bound.
class ChooserHand : public wxTimer {
public:
    using Step = std::function<bool(wxFileDialog&)>;

    ChooserHand()
    {
        SetPlatformFileDialogWatcher([this](wxFileDialog& chooser) { Take(chooser); });
        Start(20);
    }
    ~ChooserHand() override
    {
        Stop();
        SetPlatformFileDialogWatcher(nullptr);
    }

    // The steps for the next chooser that opens.
    void Then(std::vector<Step> steps) { m_scripts.push_back(std::move(steps)); }
    // Runs the next steps on `chooser`, which is about to be shown.
    void Take(wxFileDialog& chooser)
    {
        m_chooser = &chooser;
        m_steps = m_scripts.empty() ? std::vector<Step>() : m_scripts.front();
        if (!m_scripts.empty())
            m_scripts.erase(m_scripts.begin());
        m_next = 0;
        m_shown = Clock::now();
        ++choosers;
    }

    int choosers = 0;

    // Runs again inside loops that a step's keys start (the key simulator
    // yields, GTK runs its own question's loop): a step then finds the state
    // it waits on, and only the outermost run moves on to the next step.
    void Notify() override
    {
        if (!m_chooser)
            return;
        if (Clock::now() - m_shown > std::chrono::seconds(30)) {
            if (m_chooser->IsModal()) {
                ADD_FAILURE() << "chooser " << choosers << " did not finish step " << m_next << ", showing "
                              << PlatformDialogPath(*m_chooser);
                m_chooser->EndModal(wxID_CANCEL);
            } else if (Clock::now() - m_shown > std::chrono::seconds(60)) {
                // Closed but never returned: a loop inside it is stuck.
                ADD_FAILURE() << "chooser " << choosers << " closed but does not return";
                std::abort();
            }
            return;
        }
        const size_t step = m_next;
        const int chooser = choosers;
        if (step < m_steps.size() && m_steps[step](*m_chooser) && m_next == step && choosers == chooser)
            ++m_next;
    }

private:
    wxWeakRef<wxFileDialog> m_chooser;
    std::vector<std::vector<Step>> m_scripts;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    Clock::time_point m_shown;
};

// Steps.

// The chooser has the input focus: without a window manager it takes it when
// raised, once it is on screen.
ChooserHand::Step Focused()
{
    auto raised = std::make_shared<Clock::time_point>();
    return [raised](wxFileDialog& chooser) {
        // The chooser's title is the message it was made with.
        if (FocusedWindowTitle() == chooser.GetMessage().utf8_string())
            return true;
        if (Clock::now() - *raised > std::chrono::milliseconds(500)) {
            chooser.Raise();
            *raised = Clock::now();
        }
        return false;
    };
}

ChooserHand::Step Keys(std::function<void(wxUIActionSimulator&)> press)
{
    return [press](wxFileDialog&) {
        wxUIActionSimulator keys;
        press(keys);
        return true;
    };
}

ChooserHand::Step Look(std::function<void(wxFileDialog&)> look)
{
    return [look](wxFileDialog& chooser) {
        look(chooser);
        return true;
    };
}

// Presses `key` every quarter second until `seen` holds.
ChooserHand::Step PressUntil(int key, std::function<bool(wxFileDialog&)> seen)
{
    auto last = std::make_shared<Clock::time_point>();
    return [=](wxFileDialog& chooser) {
        if (seen(chooser))
            return true;
        if (Clock::now() - *last > std::chrono::milliseconds(250)) {
            wxUIActionSimulator().Char(key);
            *last = Clock::now();
        }
        return false;
    };
}

// What the user answers when GTK asks about replacing a file itself.
enum class GtkQuestion { kNotExpected, kReplace };

// Enter, as the user presses it to accept `path`, again every two seconds
// while the chooser stays open: GTK takes a moment after typing before Enter
// in the location field answers. When GTK's own question about replacing a
// file has the focus, Enter answers it Replace where the test expects it,
// Escape (back to the chooser) otherwise. Nothing is pressed while the
// chooser reads another path.
ChooserHand::Step Accept(const std::string& path, GtkQuestion question = GtkQuestion::kNotExpected)
{
    auto last = std::make_shared<Clock::time_point>();
    return [path, question, last](wxFileDialog& chooser) {
        if (Clock::now() - *last < std::chrono::seconds(2))
            return false;
        int key = 0;
        if (FocusedWindowTitle() != chooser.GetMessage().utf8_string())
            key = question == GtkQuestion::kReplace ? WXK_RETURN : WXK_ESCAPE;
        else if (PlatformDialogPath(chooser) == path)
            key = WXK_RETURN;
        if (key) {
            *last = Clock::now();
            // The simulator runs the event loop, where GTK may ask its question.
            wxUIActionSimulator().Char(key);
        }
        return false;
    };
}

// The program's own message boxes answered from their modal loop: for each
// box, a look at it and the button to press.
class BoxHand : public wxTimer {
public:
    using Answer = std::function<int(wxGenericMessageDialog&)>;   // the button id to press

    BoxHand() { Start(20); }
    void Then(Answer answer) { m_answers.push_back(std::move(answer)); }
    int boxes = 0;

    void Notify() override
    {
        auto* box = dynamic_cast<wxGenericMessageDialog*>(guitest::OpenDialog());
        if (!box || box == m_last || m_busy)
            return;
        // A few ticks on screen, so that it has painted.
        if (++m_ticks < 8)
            return;
        m_busy = true;
        m_ticks = 0;
        m_last = box;
        ++boxes;
        if (m_answers.empty()) {
            ADD_FAILURE() << "unexpected message: " << box->GetMessage();
            guitest::Press(box, wxID_CANCEL);
        } else {
            const Answer answer = m_answers.front();
            m_answers.erase(m_answers.begin());
            guitest::Press(box, answer(*box));
        }
        m_busy = false;
    }

private:
    std::vector<Answer> m_answers;
    wxWeakRef<wxGenericMessageDialog> m_last;
    int m_ticks = 0;
    bool m_busy = false;
};

class GtkChooser : public e2e::ProgramTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kHomeIsPrivate && kRecentListSeeded);
        e2e::ProgramTest::SetUp();
        // GTK's chooser instead of the scripted answers.
        SetFileDialogRunner(nullptr);
    }

    // Types into the location field of an open chooser.
    static ChooserHand::Step TypeLocation(const std::string& path)
    {
        return Keys([path](wxUIActionSimulator& keys) {
            keys.Char('l', wxMOD_CONTROL);
            keys.Text(path.c_str());
        });
    }
    // Types over the whole name box of a save chooser.
    static ChooserHand::Step TypeName(const std::string& text)
    {
        return Keys([text](wxUIActionSimulator& keys) {
            keys.Char('a', wxMOD_CONTROL);
            keys.Text(text.c_str());
        });
    }
    // Waits until the chooser's name reads `path`.
    static ChooserHand::Step Reads(const std::string& path)
    {
        return [path](wxFileDialog& chooser) { return PlatformDialogPath(chooser) == path; };
    }

    void ExpectOpened(const std::string& path, uint32_t rate)
    {
        EXPECT_TRUE(messages.empty()) << (messages.empty() ? "" : messages[0].text);
        EXPECT_EQ(Frame().SourcePath(), path);
        EXPECT_EQ(App().GetSampleRate(), int(rate));
        EXPECT_EQ(Frame().GetTitle(), "TVK - " + wxString::FromUTF8(FileNameOf(path)));
    }
};

TEST_F(GtkChooser, OpenByAFullPathTypedIntoTheLocationField)
{
    std::filesystem::create_directories(Path("elsewhere"));
    const std::string wav = WriteToneWav(Path("elsewhere/take1.wav"), 22050, 1, 1.0);
    ChooserHand hand;
    hand.Then({Focused(), TypeLocation(wav), Accept(wav)});
    Command(kCmdFileOpen);
    EXPECT_EQ(hand.choosers, 1);
    ExpectOpened(wav, 22050);
    EXPECT_FALSE(guitest::Screenshot(&Frame(), "chooser_open_typed_path").empty());
}

TEST_F(GtkChooser, OpenFromTheRecentList)
{
    const std::string wav = WriteToneWav(RecentClip(), 16000, 2, 1.5);
    ChooserHand hand;
    // Alt+R shows the Recent place; the list fills while Down moves the
    // cursor to the clip.
    hand.Then({Focused(), Keys([](wxUIActionSimulator& keys) { keys.Char('r', wxMOD_ALT); }),
               PressUntil(WXK_DOWN, [&](wxFileDialog& chooser) { return PlatformDialogPath(chooser) == wav; }),
               Accept(wav)});
    Command(kCmdFileOpen);
    EXPECT_EQ(hand.choosers, 1);
    ExpectOpened(wav, 16000);
    EXPECT_EQ(Frame().PaneText(5), "16000Hz 16Bit Stereo");
    EXPECT_FALSE(guitest::Screenshot(&Frame(), "chooser_open_recent").empty());
}

// A folder whose name is Latin-1 (no UTF-8): wx hands the chooser's path over
// as decoded UTF-8 and loses it, the dialog's answer keeps the bytes.
TEST_F(GtkChooser, ChosenPathKeepsAFolderNameThatIsNoUtf8)
{
    std::filesystem::create_directories(Path("caf\xE9"));
    const std::string wav = WriteToneWav(Path("caf\xE9/take3.wav"), 8000, 1, 0.5);
    wxFileDialog chooser(&Frame(), "Open", WxFromPath(FolderOf(wav)), wxString(),
                         wxString::FromUTF8(CaselessPlatformFilter("WAV Files(*.wav)|*.wav|")),
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    ChooserHand hand;
    hand.Then({Focused(),
               PressUntil(WXK_DOWN, [&](wxFileDialog& shown) { return PlatformDialogPath(shown) == wav; }),
               Accept(wav)});
    hand.Take(chooser);
    EXPECT_EQ(chooser.ShowModal(), wxID_OK);
    EXPECT_EQ(PlatformDialogPath(chooser), wav);
    // wx cannot name this folder to remove it with the test's folder.
    std::filesystem::remove_all(FolderOf(wav));
}

TEST_F(GtkChooser, SaveAsToAPathTypedWithAnotherFolder)
{
    ASSERT_TRUE(Drop({WriteToneWav(Path("song.wav"), 8000, 1, 0.5)}));
    std::filesystem::create_directories(Path("other/folder"));
    const std::string out = Path("other/folder/take.kvx");
    ChooserHand hand;
    hand.Then({Focused(), TypeName(out), Reads(out), Accept(out)});
    Command(kCmdFileSaveAs);
    EXPECT_EQ(hand.choosers, 1);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Frame().SavedPath(), out);
    EXPECT_EQ(kveltest::VerifyFile(ReadBytes(out), Frame().GetTarget()), "");
    // Nothing was written into the folder the chooser was showing (with no
    // folder given, the working folder) nor beside the clip.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::current_path() / "take.kvx"));
    EXPECT_FALSE(std::filesystem::exists(Path("take.kvx")));
}

// With take.kvx present, "take" typed with its folder: GTK sees no file of
// that name and asks nothing; the program adds .kvx and asks before it
// replaces take.kvx. Cancel leaves the file as it was and brings the chooser
// back with the corrected name; Replace, on the next Save As, writes it. A
// name typed in full is asked about by GTK alone. GTK completes a typed name
// to a file it lists as the keys arrive, so each file to replace appears
// once the name has been typed, before Enter.
TEST_F(GtkChooser, SaveAsANameWithoutExtensionOverAnExistingFile)
{
    ASSERT_TRUE(Drop({WriteToneWav(Path("take.wav"), 8000, 1, 0.5)}));
    const std::vector<uint8_t> old = {'o', 'l', 'd', 0, 0xFF, '\n'};
    auto place = [&old](const std::string& path) {
        return Look([&old, path](wxFileDialog&) {
            std::ofstream file(path, std::ios::binary);
            file.write(reinterpret_cast<const char*>(old.data()), std::streamsize(old.size()));
        });
    };
    const std::string first = Path("first/take.kvx");
    const std::string second = Path("second/take.kvx");
    std::filesystem::create_directories(Path("first"));
    std::filesystem::create_directories(Path("second"));
    const MessageBoxHook recorder = SetMessageBoxHook(nullptr);   // the real box, on screen
    std::string backWith;
    std::vector<uint8_t> afterCancel;
    ChooserHand hand;
    BoxHand boxes;
    hand.Then({Focused(), TypeName(Path("first/take")), Reads(Path("first/take")), place(first),
               Accept(Path("first/take"))});
    boxes.Then([&](wxGenericMessageDialog& box) {
        EXPECT_EQ(box.GetMessage().utf8_string(),
                  "A file named \u201Ctake.kvx\u201D already exists.  Do you want to replace it?\n\n"
                  "The file already exists in \u201Cfirst\u201D.  Replacing it will overwrite its contents.");
        EXPECT_EQ(box.GetTitle(), "TVK");
        EXPECT_EQ(box.FindWindow(wxID_OK)->GetLabel(), "&Replace");
        EXPECT_EQ(box.FindWindow(wxID_CANCEL)->GetLabel(), "&Cancel");
        EXPECT_FALSE(guitest::Screenshot(&box, "chooser_replace_question").empty());
        return wxID_CANCEL;
    });
    // The chooser comes back (GTK shows the folder and name it was given a
    // moment after it maps); the user looks and leaves it.
    hand.Then({Focused(),
               [&](wxFileDialog& c) {
                   backWith = PlatformDialogPath(c);
                   return backWith == first;
               },
               Look([&](wxFileDialog&) { afterCancel = ReadBytes(first); }),
               Keys([](wxUIActionSimulator& keys) { keys.Char(WXK_ESCAPE); })});
    Command(kCmdFileSaveAs);
    EXPECT_EQ(hand.choosers, 2);
    EXPECT_EQ(boxes.boxes, 1);
    EXPECT_EQ(afterCancel, old);
    EXPECT_EQ(backWith, first);
    EXPECT_EQ(ReadBytes(first), old);
    EXPECT_EQ(Frame().SavedPath(), "");

    // Again in another folder, and Replace.
    hand.Then({Focused(), TypeName(Path("second/take")), Reads(Path("second/take")), place(second),
               Accept(Path("second/take"))});
    boxes.Then([&](wxGenericMessageDialog& box) {
        EXPECT_EQ(box.GetMessage().utf8_string(),
                  "A file named \u201Ctake.kvx\u201D already exists.  Do you want to replace it?\n\n"
                  "The file already exists in \u201Csecond\u201D.  Replacing it will overwrite its contents.");
        return wxID_OK;
    });
    Command(kCmdFileSaveAs);
    EXPECT_EQ(hand.choosers, 3);
    EXPECT_EQ(boxes.boxes, 2);
    EXPECT_EQ(Frame().SavedPath(), second);
    EXPECT_EQ(kveltest::VerifyFile(ReadBytes(second), Frame().GetTarget()), "");

    // The full name typed: GTK's own question, answered with Enter (its
    // Replace), is the only one.
    const int before = boxes.boxes;
    hand.Then({Focused(), TypeName(first), Reads(first), Accept(first, GtkQuestion::kReplace)});
    Command(kCmdFileSaveAs);
    EXPECT_EQ(hand.choosers, 4);
    EXPECT_EQ(boxes.boxes, before);
    EXPECT_EQ(Frame().SavedPath(), first);
    EXPECT_EQ(kveltest::VerifyFile(ReadBytes(first), Frame().GetTarget()), "");
    SetMessageBoxHook(recorder);
}

}  // namespace
