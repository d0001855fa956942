// Command and control ids of the main window, and its menu, accelerator and
// toolbar layouts as data.
#pragma once

// The program's command numbers (32782 Open ... 32838 Spec Sheet, 57664
// About, 57665 Exit) lie above the toolkit's highest menu id (0x7FFF): the
// window ids are those numbers less 0x6000, About's and Exit's less 0xC000.
// They stay clear of the toolkit's own ids, whose stock menu items would bring
// GTK's accelerators (Ctrl+Q) and help texts with them.
inline constexpr int kCommandIdShift = 0x6000;
inline constexpr int kAppCommandIdShift = 0xC000;

enum CommandId : int {
    kCmdFileOpen = 32782 - kCommandIdShift,
    kCmdFileSave = 32783 - kCommandIdShift,
    kCmdFileSaveAs = 32784 - kCommandIdShift,
    kCmdSelectAll = 32787 - kCommandIdShift,
    kCmdNormalize = 32788 - kCommandIdShift,
    kCmdTrimming = 32789 - kCommandIdShift,
    kCmdFadeIn = 32792 - kCommandIdShift,
    kCmdFadeOut = 32793 - kCommandIdShift,
    kCmdZoomIn = 32794 - kCommandIdShift,
    kCmdZoomOut = 32795 - kCommandIdShift,
    kCmdPlay = 32812 - kCommandIdShift,
    kCmdStop = 32813 - kCommandIdShift,
    kCmdInformation = 32835 - kCommandIdShift,
    kCmdSampleType = 32837 - kCommandIdShift,
    kCmdSpecSheet = 32838 - kCommandIdShift,
    kCmdAbout = 57664 - kAppCommandIdShift,
    kCmdExit = 57665 - kAppCommandIdShift,
};

inline constexpr int kTargetListId = 1033;   // the toolbar's target list
inline constexpr int kTargetListWidth = 65;  // pixels
inline constexpr int kWaveControlId = 1234;

// One line of a menu: a command, or a separator (id 0), with the string id
// of its status-bar prompt (0: the command has none).
struct MenuLine {
    const char* text;
    int id;
    int prompt;
};
struct MenuDef {
    const char* title;
    const MenuLine* lines;
    int count;
};
inline constexpr int kMenuCount = 4;
extern const MenuDef kMainMenu[kMenuCount];

// Ctrl + key reaches id.
struct AcceleratorDef {
    char key;
    int id;
};
inline constexpr int kAcceleratorCount = 3;
extern const AcceleratorDef kAccelerators[kAcceleratorCount];

// One toolbar slot: the target list, a separator, or a button with its image
// in the toolbar strip.
struct ToolbarSlot {
    enum Kind { kList, kSeparator, kButton } kind;
    int id;
    int image;
};
inline constexpr int kToolbarSlotCount = 13;
extern const ToolbarSlot kToolbarSlots[kToolbarSlotCount];

inline constexpr int kToolbarImageCount = 10;   // 16 x 15 each, side by side in the strip
inline constexpr int kToolbarImageWidth = 16;
inline constexpr int kToolbarImageHeight = 15;

// What the message pane shows while the line is highlighted: its prompt
// string, or nothing.
const char* MenuLinePrompt(const MenuLine& line);

// "VR-1" ... "VR-4", the target list's entries at indexes 0 to 3.
const char* TargetName(int target);
