#include "tvk/res/command_ids.h"

#include "tvk/kvel/kvel_targets.h"

namespace {

constexpr MenuLine kFileMenu[] = {
    {"&Open...\tCtrl+O", kCmdFileOpen},
    {"&Save\tCtrl+S", kCmdFileSave},
    {"Save &As...", kCmdFileSaveAs},
    {nullptr, 0},
    {"E&xit", kCmdExit},
};
constexpr MenuLine kEditMenu[] = {
    {"Select &All\tCtrl+A", kCmdSelectAll},
    {nullptr, 0},
    {"&Normalize", kCmdNormalize},
    {"&Trimming", kCmdTrimming},
    {"Fade &In", kCmdFadeIn},
    {"Fade &Out", kCmdFadeOut},
    {nullptr, 0},
    {"&Sample Type...", kCmdSampleType},
};
constexpr MenuLine kViewMenu[] = {
    {"Zoom &In", kCmdZoomIn},
    {"Zoom &Out", kCmdZoomOut},
};
constexpr MenuLine kHelpMenu[] = {
    {"&Sample Type Spec Sheet...", kCmdSpecSheet},
    {nullptr, 0},
    {"&About TVK...", kCmdAbout},
};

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

const AcceleratorDef kAccelerators[kAcceleratorCount] = {
    {'O', kCmdFileOpen},
    {'S', kCmdFileSave},
    {'A', kCmdSelectAll},
};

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

const char* TargetName(int target)
{
    return target >= 0 && target < kKvelTargetCount ? kTargetNames[target] : nullptr;
}
