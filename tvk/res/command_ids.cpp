/*
 * Holds the main window's menus, accelerators and toolbar as constant tables, with two lookups
 * that turn a menu line or a target index into text. The tables are tied to each other only by
 * command id, so a command offered in several places must carry the same id in each.
 */
#include "tvk/res/command_ids.h"

#include "tvk/kvel/kvel_targets.h"
#include "tvk/res/string_table.h"

namespace {

constexpr MenuLine kFileMenu[] = {
    {"&Open...\tCtrl+O", kCmdFileOpen, 0},
    {"&Save\tCtrl+S", kCmdFileSave, 0},
    {"Save &As...", kCmdFileSaveAs, 0},
    {nullptr, 0, 0},
    {"E&xit", kCmdExit, tvkres::ID_APP_EXIT_PROMPT},
};
constexpr MenuLine kEditMenu[] = {
    {"Select &All\tCtrl+A", kCmdSelectAll, 0},
    {nullptr, 0, 0},
    {"&Normalize", kCmdNormalize, 0},
    {"&Trimming", kCmdTrimming, 0},
    {"Fade &In", kCmdFadeIn, 0},
    {"Fade &Out", kCmdFadeOut, 0},
    {nullptr, 0, 0},
    {"&Sample Type...", kCmdSampleType, 0},
};
constexpr MenuLine kViewMenu[] = {
    {"Zoom &In", kCmdZoomIn, 0},
    {"Zoom &Out", kCmdZoomOut, 0},
};
constexpr MenuLine kHelpMenu[] = {
    {"&Sample Type Spec Sheet...", kCmdSpecSheet, 0},
    {nullptr, 0, 0},
    {"&About TVK...", kCmdAbout, tvkres::ID_APP_ABOUT_PROMPT},
};

// N is deduced from the array, so a line added to a menu is counted without a second edit. The
// MenuDef keeps a pointer to the lines, which must therefore have static storage.
template <size_t N>
constexpr MenuDef Menu(const char* title, const MenuLine (&lines)[N])
{
    return {title, lines, int(N)};
}

constexpr const char* kTargetNames[kKvelTargetCount] = {"VR-1", "VR-2", "VR-3", "VR-4"};

}  // namespace

const MenuDef kMainMenu[kMenuCount] = {
    Menu("&File", kFileMenu),
    Menu("&Edit", kEditMenu),
    Menu("&View", kViewMenu),
    Menu("&Help", kHelpMenu),
};

// The "Ctrl+O" in a menu text is only a label; the key works through its entry here, so change
// both together.
const AcceleratorDef kAccelerators[kAcceleratorCount] = {
    {'O', kCmdFileOpen},
    {'S', kCmdFileSave},
    {'A', kCmdSelectAll},
};

// The last figure indexes the image strip, not the slot order; -1 marks slots without an image.
const ToolbarSlot kToolbarSlots[kToolbarSlotCount] = {
    {ToolbarSlot::kList, kTargetListId, -1},
    {ToolbarSlot::kSeparator, 0, -1},
    {ToolbarSlot::kButton, kCmdFileOpen, 0},
    {ToolbarSlot::kButton, kCmdFileSave, 1},
    {ToolbarSlot::kSeparator, 0, -1},
    {ToolbarSlot::kButton, kCmdZoomIn, 4},
    {ToolbarSlot::kButton, kCmdZoomOut, 5},
    {ToolbarSlot::kSeparator, 0, -1},
    {ToolbarSlot::kButton, kCmdPlay, 6},
    {ToolbarSlot::kButton, kCmdStop, 7},
    {ToolbarSlot::kSeparator, 0, -1},
    {ToolbarSlot::kButton, kCmdInformation, 9},
    {ToolbarSlot::kSeparator, 0, -1},
};

const char* MenuLinePrompt(const MenuLine& line)
{
    // Prompt 0 skips the lookup, and an id missing from the table also ends as "", so callers
    // never get null.
    const char* text = line.prompt ? tvkres::LoadString(line.prompt) : nullptr;
    return text ? text : "";
}

const char* TargetName(int target)
{
    return target >= 0 && target < kKvelTargetCount ? kTargetNames[target] : nullptr;
}
