// Command and control ids of the main window, and its menu, accelerator and
// toolbar layouts as data.
#pragma once

enum CommandId : int {
    kCmdFileOpen = 32782,
    kCmdFileSave = 32783,
    kCmdFileSaveAs = 32784,
    kCmdSelectAll = 32787,
    kCmdNormalize = 32788,
    kCmdTrimming = 32789,
    kCmdFadeIn = 32792,
    kCmdFadeOut = 32793,
    kCmdZoomIn = 32794,
    kCmdZoomOut = 32795,
    kCmdPlay = 32812,
    kCmdStop = 32813,
    kCmdInformation = 32835,
    kCmdSampleType = 32837,
    kCmdSpecSheet = 32838,
    kCmdAbout = 57664,
    kCmdExit = 57665,
};

inline constexpr int kTargetListId = 1033;   // the toolbar's target list
inline constexpr int kTargetListWidth = 65;  // pixels
inline constexpr int kWaveControlId = 1234;

// One line of a menu: a command, or a separator (id 0).
struct MenuLine {
    const char* text;
    int id;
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

// "VR-1" ... "VR-4", the target list's entries at indexes 0 to 3.
const char* TargetName(int target);
