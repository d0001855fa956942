// Keys pressed on the display, as a user types them. Keys go to the window
// that has the display's input focus, so this program runs on an X display of
// its own: another test's window could take them on a shared one.
#include <wx/uiaction.h>

#include "frame_e2e/program_fixture.h"

namespace {

using e2e::WriteToneWav;

class Keyboard : public e2e::ProgramTest {
protected:
    // The main window takes the display's input focus for the typed keys.
    void FocusFrame()
    {
        Frame().Raise();
        Frame().SetFocus();
        guitest::Pump(10);
    }
};

// Keys pressed on the display reach each command once, and a key whose
// command is disabled does nothing.
TEST_F(Keyboard, AcceleratorsRunTheirCommandsOnce)
{
    FocusFrame();
    wxUIActionSimulator keys;
    // Ctrl+S with no file: Save is disabled, nothing asks for a path.
    keys.Char('s', wxMOD_CONTROL);
    guitest::Pump(20);
    EXPECT_TRUE(dialogs.empty());
    WriteToneWav(Path("keys.wav"), 8000, 1, 1.0);
    chosen = {Path("keys.wav"), Path("keys.wav")};
    keys.Char('o', wxMOD_CONTROL);
    ASSERT_TRUE(guitest::PumpUntil([this] { return !Frame().SourcePath().empty(); }));
    guitest::Pump(20);
    EXPECT_EQ(dialogs.size(), 1u);
    keys.Char('a', wxMOD_CONTROL);
    guitest::Pump(20);
    EXPECT_EQ(App().SelectionStart(), 0);
    EXPECT_EQ(App().SelectionEnd(), 7999);
    // While the clip plays, Ctrl+O opens no dialog.
    Command(kCmdPlay);
    ASSERT_TRUE(guitest::PumpUntil([this] { return App().IsPlaying() != 0; }));
    keys.Char('o', wxMOD_CONTROL);
    guitest::Pump(20);
    EXPECT_EQ(dialogs.size(), 1u);
}

// Exit has no key of its own: GTK's stock Ctrl+Q for a quit item must not
// reach it (nor any other command).
TEST_F(Keyboard, CtrlQDoesNothing)
{
    FocusFrame();
    wxUIActionSimulator keys;
    keys.Char('q', wxMOD_CONTROL);
    guitest::Pump(30);
    ASSERT_NE(m_app->MainWindow(), nullptr);
    EXPECT_TRUE(Frame().IsShown());
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(dialogs.empty());
    // The keys that do carry a command still reach it.
    WriteToneWav(Path("q.wav"), 8000, 1, 1.0);
    chosen = {Path("q.wav")};
    keys.Char('o', wxMOD_CONTROL);
    ASSERT_TRUE(guitest::PumpUntil([this] { return !Frame().SourcePath().empty(); }));
}

}  // namespace
