// The main window's size rules and the texts of its status panes, apart from
// the window that shows them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FrameSize {
    int width, height;
};
// The size the main window opens with on a screen `screenHeight` pixels high:
// 0.45 of the height, and 1.618 times that as its width.
FrameSize InitialFrameSize(int screenHeight);
// The smallest size it can be made: 0.35 of the screen height, 1.618 times that wide.
FrameSize MinimumFrameSize(int screenHeight);

// The status panes' widths on a bar `barWidth` pixels wide. `wanted` holds
// each pane's width, or -1 for the one that takes what the others leave. No
// pane is ever narrower than `minPane`: when the fixed panes do not fit, the
// rightmost give up room first, and on a bar too narrow even for that every
// pane gets `minPane` as a fixed width (those beyond the bar's end are not
// seen). A pane that the toolkit would lay out with a negative width is a
// rectangle the display system refuses.
std::vector<int> FitPaneWidths(const std::vector<int>& wanted, int barWidth, int minPane);

struct SplitTime {
    unsigned minutes, seconds, milliseconds;
};
SplitTime SplitMilliseconds(uint32_t ms);

// The three selection panes; both ends negative means no selection ("Start",
// "End", "Range").
struct SelectionTexts {
    std::string start, end, range;
};
SelectionTexts SelectionPaneTexts(int32_t start, int32_t end, uint32_t sampleRate);

// "%.2fKB" of the KVEL size; empty for an error code.
std::string SizePaneText(int bytes);
// "%dHz %dBit Mono" or "... Stereo"; false (pane left as it is) for another channel count.
bool FormatPaneText(int rate, int bits, int channels, std::string& text);
