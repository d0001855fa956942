/*
 * Computes window sizes, pane widths and pane texts from plain numbers, without calling the
 * toolkit. Both window sizes come from SizeAt with different shares of the screen height. The
 * selection texts turn sample positions into milliseconds, which SplitMilliseconds divides for
 * display.
 */
#include "tvk/app/frame_panes.h"

#include <algorithm>
#include <cstdio>

namespace {

constexpr double kGolden = 1.618;

FrameSize SizeAt(int screenHeight, double share)
{
    const double height = screenHeight * share;
    // The width comes from the height before truncation: 1080 pixels at 0.45 give 486 high and 786
    // wide.
    return {int(height * kGolden), int(height)};
}

std::string TimeText(const char* label, double ms)
{
    const SplitTime t = SplitMilliseconds(uint32_t(int64_t(ms)));
    char text[64];
    std::snprintf(text, sizeof text, "%s %02u:%02u.%03u", label, t.minutes, t.seconds, t.milliseconds);
    return text;
}

}  // namespace

std::vector<int> FitPaneWidths(const std::vector<int>& wanted, int barWidth, int minPane)
{
    std::vector<int> widths;
    int64_t fixedTotal = 0;
    int stretching = 0;
    for (int w : wanted) {
        widths.push_back(w < 0 ? -1 : std::max(w, minPane));
        if (w < 0)
            ++stretching;
        else
            fixedTotal += widths.back();
    }
    // Each stretching pane has minPane set aside for it. Wanted widths -1, 100, 100 on a bar of
    // 200 with minPane 50 leave 150 for the fixed panes, an excess of 50, and the result is -1,
    // 100, 50. A negative excess is spare room and changes nothing.
    int64_t excess = fixedTotal - (int64_t(barWidth) - int64_t(stretching) * minPane);
    // The rightmost panes give up room first, so that the selection's times
    // on the left stay whole as long as they can.
    for (auto it = widths.rbegin(); it != widths.rend() && excess > 0; ++it) {
        if (*it < 0)
            continue;
        const int64_t take = std::min<int64_t>(excess, *it - minPane);
        *it -= int(take);
        excess -= take;
    }
    // Excess remains only when every fixed pane is already down to minPane.
    if (excess > 0)
        for (int& width : widths)
            if (width < 0)
                width = minPane;
    return widths;
}

FrameSize InitialFrameSize(int screenHeight)
{
    return SizeAt(screenHeight, 0.45);
}

FrameSize MinimumFrameSize(int screenHeight)
{
    return SizeAt(screenHeight, 0.35);
}

SplitTime SplitMilliseconds(uint32_t ms)
{
    // Minutes do not carry into hours, so 3600000 ms gives 60 minutes.
    return {ms / 60000, ms % 60000 / 1000, ms % 1000};
}

SelectionTexts SelectionPaneTexts(int32_t start, int32_t end, uint32_t sampleRate)
{
    if ((start < 0 && end < 0) || sampleRate == 0)
        return {"Start", "End", "Range"};
    const double r = double(sampleRate);
    // Each time is truncated to whole milliseconds on its own; the range is
    // the difference before truncation.
    const double s = double(start) / r * 1000.0;
    // The end sample is included, so its time is where the next sample begins: 0 to 7999 at 8000
    // Hz ends at 1000 ms. Widening first keeps the largest int32_t from overflowing.
    const double e = double(int64_t(end) + 1) / r * 1000.0;
    return {TimeText("Start", s), TimeText("End", e), TimeText("Range", e - s)};
}

std::string SizePaneText(int bytes)
{
    if (bytes < 0)
        return {};
    char text[32];
    std::snprintf(text, sizeof text, "%.2fKB", double(bytes) / 1024.0);
    return text;
}

bool FormatPaneText(int rate, int bits, int channels, std::string& text)
{
    if (channels != 1 && channels != 2)
        return false;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%dHz %dBit %s", rate, bits, channels == 1 ? "Mono" : "Stereo");
    text = buffer;
    return true;
}
