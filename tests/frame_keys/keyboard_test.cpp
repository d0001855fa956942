// Keys pressed on the display, as a user types them. Keys go to the window
// that has the display's input focus, so this program runs on an X display of
// its own: another test's window could take them on a shared one.
#include <wx/uiaction.h>

#include "frame_e2e/program_fixture.h"

namespace {

using e2e::WriteToneWav;

class Keyboard : public e2e::ProgramTest {};

// Keys pressed on the display reach each command once, and a key whose
// command is disabled does nothing.
TEST_F(Keyboard, AcceleratorsRunTheirCommandsOnce)
{
    Frame().Raise();
    Frame().SetFocus();
    guitest::Pump(10);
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

}  // namespace
