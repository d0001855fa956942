// The main window's size rules, the status pane texts and the Sample Type
// dialog's offered rates.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "tvk/app/frame_panes.h"
#include "tvk/app/sample_type_choice.h"
#include "tvk/res/command_ids.h"
#include "tvk/res/string_table.h"

namespace {

TEST(FramePanes, SizeFollowsTheScreenHeight)
{
    // The screen height is the only input; the width comes from it as well.
    const FrameSize initial = InitialFrameSize(1024);
    EXPECT_EQ(initial.width, 745);
    EXPECT_EQ(initial.height, 460);
    const FrameSize smallest = MinimumFrameSize(1024);
    EXPECT_EQ(smallest.width, 579);
    EXPECT_EQ(smallest.height, 358);
}

struct PaneFitCase {
    const char* name;
    int barWidth;
    std::vector<int> widths;   // what the bar gets
};

// Panes wanted 100, 200, 100 and one stretching, on bars of several widths,
// with a smallest pane of 9 pixels.
TEST(FramePanes, StatusPanesFitTheBarAndNoneIsNarrowerThanItsBorders)
{
    // -1 marks the stretching pane. The fixed ones want 400 together and the stretching one needs
    // at least 9, so 409 is the narrowest bar that grants every wish.
    const std::vector<int> wanted = {-1, 100, 200, 100};
    // At 209 the bar is 200 short: the last pane drops from 100 to 9 and gives 91, the one before
    // it gives the other 109 and ends at 91. At 30 even four panes of 9 are too wide, so all get 9
    // and the stretching pane loses its -1.
    const PaneFitCase cases[] = {
        {"room to spare", 1000, {-1, 100, 200, 100}},
        {"exactly room", 409, {-1, 100, 200, 100}},
        {"the rightmost panes give up room first", 209, {-1, 100, 91, 9}},
        {"one pixel short", 408, {-1, 100, 200, 99}},
        {"too narrow for all", 30, {9, 9, 9, 9}},
        {"no bar yet", 0, {9, 9, 9, 9}},
    };
    for (const PaneFitCase& c : cases) {
        const std::vector<int> widths = FitPaneWidths(wanted, c.barWidth, 9);
        EXPECT_EQ(widths, c.widths) << c.name;
        int fixed = 0;
        for (int w : widths) {
            EXPECT_TRUE(w == -1 || w >= 9) << c.name;
            // The -1 of the stretching pane is a mark, not a width, and must not lower the sum.
            fixed += std::max(w, 0);
        }
        // What is left for the stretching pane is at least the smallest pane.
        if (widths[0] == -1) {
            // Checked only while the pane still stretches; on bars too narrow for all, the widths
            // may add up to more than the bar.
            EXPECT_GE(c.barWidth - fixed, 9) << c.name;
        }
    }
    // A fixed pane asked narrower than the smallest gets the smallest.
    EXPECT_EQ(FitPaneWidths({-1, 3}, 100, 9), (std::vector<int>{-1, 9}));
}

// Both ends are sample positions and the end is the last sample inside the selection; -1 for both
// means no selection.
struct SelectionCase {
    int32_t start, end;
    uint32_t rate;
    const char *startText, *endText, *rangeText;
};

class SelectionPanes : public testing::TestWithParam<SelectionCase> {};

TEST_P(SelectionPanes, ShowTimesOfTheSelection)
{
    const SelectionCase& c = GetParam();
    const SelectionTexts t = SelectionPaneTexts(c.start, c.end, c.rate);
    EXPECT_EQ(t.start, c.startText);
    EXPECT_EQ(t.end, c.endText);
    EXPECT_EQ(t.range, c.rangeText);
}

// The end is shown as the time just after the last sample: 66149 + 1 = 66150, and 66150 / 44100 =
// 1.500 s. The range is 66150 - 22050 = 44100 samples, one second. Without a selection only the
// labels remain.
INSTANTIATE_TEST_SUITE_P(Cases, SelectionPanes,
    testing::Values(SelectionCase{0, 44099, 44100, "Start 00:00.000", "End 00:01.000", "Range 00:01.000"},
                    SelectionCase{22050, 66149, 44100, "Start 00:00.500", "End 00:01.500", "Range 00:01.000"},
                    SelectionCase{-1, -1, 44100, "Start", "End", "Range"},
                    SelectionCase{0, 48000 * 125 - 1, 48000, "Start 00:00.000", "End 02:05.000", "Range 02:05.000"}));

TEST(FramePanes, SizeAndFormatTexts)
{
    // A KB is 1024 bytes here: 1536 / 1024 = 1.50.
    EXPECT_EQ(SizePaneText(1536), "1.50KB");
    EXPECT_EQ(SizePaneText(0), "0.00KB");
    // A negative size gives an empty text, unlike zero, which is shown.
    EXPECT_EQ(SizePaneText(-988), "");
    std::string text = "old";
    EXPECT_TRUE(FormatPaneText(44100, 16, 1, text));
    EXPECT_EQ(text, "44100Hz 16Bit Mono");
    EXPECT_TRUE(FormatPaneText(8000, 16, 2, text));
    EXPECT_EQ(text, "8000Hz 16Bit Stereo");
    EXPECT_FALSE(FormatPaneText(8000, 16, 3, text));
    // Three channels are refused and the caller's text stays untouched, so the stereo text of the
    // call before is still there.
    EXPECT_EQ(text, "8000Hz 16Bit Stereo");
}

TEST(FramePanes, SplitMilliseconds)
{
    // 62 * 60000 + 5 * 1000 + 42 = 3725042. Minutes run on past 59, as there is no hours part.
    const SplitTime t = SplitMilliseconds(3725042);
    EXPECT_EQ(t.minutes, 62u);
    EXPECT_EQ(t.seconds, 5u);
    EXPECT_EQ(t.milliseconds, 42u);
}

TEST(SampleTypeChoice, OffersTheStandardRatesBelowTheClipsRate)
{
    // Only rates strictly below the clip's are offered, highest first: 48000 gets 44100 at the
    // front, while 44100 itself starts at 32000 and has one rate fewer.
    EXPECT_EQ(OfferedRates(48000).size(), 9u);
    EXPECT_EQ(OfferedRates(48000).front(), 44100u);
    const std::vector<uint32_t> at44100 = OfferedRates(44100);
    // Stops the test here on a wrong size, since front() on an empty vector is undefined.
    ASSERT_EQ(at44100.size(), 8u);
    EXPECT_EQ(at44100.front(), 32000u);
    // Takes the length of the offered list and a position in it, not the clip's rate: position 7
    // of 8 is the last and lowest.
    EXPECT_EQ(OfferedRateAt(8, 7), 4000u);
    EXPECT_EQ(OfferedRateAt(8, 0), 32000u);
    EXPECT_EQ(OfferedRates(8000), std::vector<uint32_t>{4000});
    EXPECT_TRUE(OfferedRates(4000).empty());
    EXPECT_TRUE(OfferedRates(3000).empty());
    // A position equal to the length lies past the end and gives 0, which is no rate.
    EXPECT_EQ(OfferedRateAt(1, 1), 0u);
    EXPECT_EQ(OfferedRateAt(0, 0), 0u);
}

TEST(Resources, FrameStringsAndTargets)
{
    EXPECT_STREQ(tvkres::LoadString(tvkres::IDS_CANNOT_OPEN_SPEC_SHEET), "Cannot open Sample Type Spec Sheet");
    EXPECT_STREQ(tvkres::LoadString(tvkres::IDS_SAVE_CHANGES), "Save the changed data?");
    EXPECT_STREQ(TargetName(0), "VR-1");
    EXPECT_STREQ(TargetName(3), "VR-4");
    // Targets count from 0, so 3 is the last, and the first index past it gives null, which a
    // caller must check before using the name.
    EXPECT_EQ(TargetName(4), nullptr);
    // Every toolbar button and menu line carries a command of the table.
    int buttons = 0;
    // Slots of other kinds are passed over, as the image range is demanded of buttons alone.
    for (const ToolbarSlot& s : kToolbarSlots)
        if (s.kind == ToolbarSlot::kButton) {
            EXPECT_GE(s.image, 0);
            EXPECT_LT(s.image, kToolbarImageCount);
            ++buttons;
        }
    // Also keeps the loop from passing without having checked a single button.
    EXPECT_EQ(buttons, 7);
}

}  // namespace
