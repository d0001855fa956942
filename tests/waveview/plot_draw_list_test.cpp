// The pixels lines, dotted lines, frames and clipping cover in a draw list.
#include <algorithm>
#include <array>
#include <utility>

#include "waveview/plot_fixture.h"
#include "waveview/reference_lines.h"

namespace {

constexpr PlotColor kInk = PlotRgb(1, 2, 3);

// The painted pixels of a small image as rows of '#' and '.'.
std::vector<std::string> Rows(const PlotDrawList& list, int32_t w = 12, int32_t h = 12)
{
    PixelImage image(w, h);
    image.Execute(list, FixedTextMeasure());
    std::vector<std::string> rows;
    for (int32_t y = 0; y < h; ++y) {
        std::string row;
        for (int32_t x = 0; x < w; ++x)
            row += image.At(x, y) == kInk ? '#' : '.';
        rows.push_back(row);
    }
    return rows;
}

TEST(PlotDrawList, LinesLeaveOutTheirEndPoint)
{
    PlotDrawList list;
    list.Line({1, 1}, {6, 1}, kInk);   // right
    list.Line({10, 6}, {10, 2}, kInk); // up
    list.Line({1, 4}, {5, 8}, kInk);   // diagonal
    list.Line({8, 9}, {8, 9}, kInk);   // a point: nothing
    const std::vector<std::string> expected = {
        "............",
        ".#####......",
        "............",
        "..........#.",
        ".#........#.",
        "..#.......#.",
        "...#......#.",
        "....#.......",
        "............",
        "............",
        "............",
        "............",
    };
    EXPECT_EQ(Rows(list), expected);
}

TEST(PlotDrawList, SteepLinesPaintOnePixelPerRow)
{
    PlotDrawList list;
    list.Line({2, 0}, {4, 10}, kInk);
    const std::vector<std::string> rows = Rows(list);
    for (int y = 0; y < 12; ++y) {
        const auto count = std::count(rows[size_t(y)].begin(), rows[size_t(y)].end(), '#');
        EXPECT_EQ(count, y < 10 ? 1 : 0) << y;
    }
    EXPECT_EQ(rows[0][2], '#');
    EXPECT_EQ(rows[9][4], '#');
    // Whole runs per column: three rectangles for three columns.
    ASSERT_EQ(list.Ops().size(), 1u);
    EXPECT_EQ(list.Ops()[0].rects.size(), 3u);
}

TEST(PlotDrawList, DotsOfThreeWithUnpaintedGapsFromTheStart)
{
    PlotDrawList list;
    list.StyledLine({0, 0}, {12, 0}, kInk, kPenDot);
    list.StyledLine({11, 11}, {11, 1}, kInk, kPenDot);
    const std::vector<std::string> rows = Rows(list);
    EXPECT_EQ(rows[0], "###...###...");
    std::string column;
    for (int y = 11; y >= 1; --y)
        column += rows[size_t(y)][11];
    EXPECT_EQ(column, "###...###..");
    PlotDrawList solid;
    solid.StyledLine({0, 0}, {12, 0}, kInk, kPenSolid);
    EXPECT_EQ(Rows(solid)[0], "############");
}

TEST(PlotDrawList, FramesAndClipping)
{
    PlotDrawList list;
    list.Frame({1, 1, 5, 4}, kInk);
    list.SetClip({7, 0, 10, 3});
    list.Fill({6, 1, 12, 12}, kInk);
    list.RemoveClip();
    list.Fill({6, 10, 8, 11}, kInk);
    const std::vector<std::string> expected = {
        "............",
        ".####..###..",
        ".#..#..###..",
        ".####.......",
        "............",
        "............",
        "............",
        "............",
        "............",
        "............",
        "......##....",
        "............",
    };
    EXPECT_EQ(Rows(list), expected);
}

// A column stroke and the joins on either side come out as one rectangle.
TEST(PlotDrawList, WaveColumnsMergeIntoOneRunEach)
{
    std::vector<PlotPoint> points;
    for (int32_t x = 0; x < 10; ++x) {
        points.push_back({x, 8});
        points.push_back({x, 2});
    }
    PlotDrawList list;
    CWavePlotPainter::DrawPolyline(list, points, kInk, true);
    ASSERT_EQ(list.Ops().size(), 1u);
    EXPECT_LE(list.Ops()[0].rects.size(), 11u);
    const std::vector<std::string> rows = Rows(list);
    for (int y = 3; y < 8; ++y)
        EXPECT_EQ(rows[size_t(y)].substr(0, 9), "#########") << y;
}

// Every rectangle of every op, as {left, top, right, bottom}.
std::vector<std::array<int32_t, 4>> RectsOf(const PlotDrawList& list)
{
    std::vector<std::array<int32_t, 4>> out;
    for (const PlotDrawOp& op : list.Ops())
        for (const PlotRect& r : op.rects)
            out.push_back({r.left, r.top, r.right, r.bottom});
    return out;
}

using Pixels = std::vector<std::pair<int64_t, int64_t>>;

// The pixels a list paints, sorted: all of every fill, and of every dotted
// rectangle the dots kPlotDotLength long with gaps as long, from its left or
// top end.
Pixels PixelsOf(const PlotDrawList& list)
{
    Pixels out;
    for (const PlotDrawOp& op : list.Ops())
        for (const PlotRect& r : op.rects) {
            const bool across = RectHeight(r) == 1;
            for (int64_t y = r.top; y < r.bottom; ++y)
                for (int64_t x = r.left; x < r.right; ++x)
                    if (op.kind != PlotDrawOp::Kind::Dots || reference::IsDotPainted(across ? x - r.left : y - r.top))
                        out.push_back({x, y});
        }
    std::sort(out.begin(), out.end());
    return out;
}

// The pixels of the line by the reference, solid or dotted, cut to the clip.
Pixels ReferencePixels(PlotPoint from, PlotPoint to, const PlotRect* clip, int32_t pen)
{
    Pixels out;
    reference::LinePixels(from, to, [&](int64_t i, int64_t x, int64_t y) {
        if ((pen != kPenDot || reference::IsDotPainted(i)) &&
            (!clip || RectContains(*clip, PlotPoint{int32_t(x), int32_t(y)})))
            out.push_back({x, y});
    });
    std::sort(out.begin(), out.end());
    return out;
}

// One line (solid or dotted, clipped or not) drawn by the list and by the
// reference: the same pixels.
void ExpectSameAsReference(PlotPoint from, PlotPoint to, const PlotRect* clip = nullptr, int32_t pen = kPenSolid)
{
    PlotDrawList list;
    if (clip)
        list.SetClip(*clip);
    list.StyledLine(from, to, kInk, pen);
    ASSERT_EQ(PixelsOf(list), ReferencePixels(from, to, clip, pen))
        << "(" << from.x << "," << from.y << ") to (" << to.x << "," << to.y << ") pen " << pen
        << (clip ? " clipped" : "");
}

TEST(PlotDrawList, LinesCoverThePixelsOfTheReference)
{
    // Steep, shallow, diagonal, every direction, lengths from 1 to millions of
    // pixels, and ends near the +-1e9 the plot's coordinates are held within.
    constexpr int32_t kFar = 1000000000;
    const std::vector<std::pair<PlotPoint, PlotPoint>> lines = {
        {{0, 0}, {1, 0}},
        {{0, 0}, {0, -1}},
        {{3, 3}, {4, 4}},
        {{2, 0}, {4, 10}},
        {{4, 10}, {2, 0}},
        {{0, 0}, {10, 3}},
        {{0, 0}, {-10, 3}},
        {{0, 0}, {10, -3}},
        {{0, 0}, {-10, -3}},
        {{0, 0}, {3, 10}},
        {{0, 0}, {-3, -10}},
        {{5, 5}, {-5, -5}},
        {{0, 0}, {7, 2}},      // runs of ceil and floor of n / m
        {{0, 0}, {9, 6}},      // halves rounded away from the start
        {{0, 0}, {1999999, 1}},
        {{0, 0}, {1, -2000001}},
        {{-17, 40}, {1234567, -65432}},
        {{900, -3}, {-2345678, 123457}},
        {{0, 0}, {300000, 299999}},
        {{-kFar, -kFar}, {-kFar + 40000, -kFar + 3}},
        {{kFar, kFar}, {kFar - 3, kFar - 777777}},
        {{-kFar, 7}, {-kFar + 1048576, 300}},
        {{kFar, -kFar}, {kFar - 200001, -kFar + 200000}},
        {{-kFar, 0}, {-kFar + 2, 1000003}},
    };
    const PlotRect clip{-40, -30, 900, 500};
    for (const auto& [from, to] : lines) {
        ExpectSameAsReference(from, to);
        ExpectSameAsReference(from, to, &clip);
        // Dotted lines become a rectangle per dot: only the shorter ones.
        if (std::max(std::llabs(int64_t(to.x) - from.x), std::llabs(int64_t(to.y) - from.y)) < 50000)
            ExpectSameAsReference(from, to, nullptr, kPenDot);
    }
    // Every short line from two starting points, solid and dotted, clipped
    // and not.
    const PlotRect tight{-20, -5, 3, 25};
    for (PlotPoint from : {PlotPoint{0, 0}, PlotPoint{-7, 13}})
        for (int32_t dy = -24; dy <= 24; ++dy)
            for (int32_t dx = -24; dx <= 24; ++dx) {
                const PlotPoint to{from.x + dx, from.y + dy};
                for (const PlotRect* c : {static_cast<const PlotRect*>(nullptr), &tight})
                    for (int32_t pen : {kPenSolid, kPenDot})
                        ExpectSameAsReference(from, to, c, pen);
            }
    // Lines of random ends within a few thousand pixels.
    uint32_t state = 12345;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return int32_t(state >> 20) - 2048;
    };
    for (int i = 0; i < 2000; ++i) {
        const PlotPoint from{next(), next()};
        const PlotPoint to{next(), next()};
        ExpectSameAsReference(from, to);
        ExpectSameAsReference(from, to, &clip);
    }
}

// Drawing again after Clear keeps the kept ops from mixing into the new list.
TEST(PlotDrawList, ClearedListsDrawAfreshWithTheirKeptStorage)
{
    PlotDrawList list;
    list.Line({0, 0}, {0, 8}, kInk);
    list.Text({1, 1}, "a label that is long enough", kInk);
    list.Invert({2, 2, 5, 5});
    list.Clear();
    list.Line({3, 0}, {3, 4}, kInk);
    list.Text({4, 4}, "b", kInk);
    ASSERT_EQ(list.Ops().size(), 2u);
    EXPECT_EQ(RectsOf(list), (std::vector<std::array<int32_t, 4>>{{3, 0, 4, 4}}));
    EXPECT_EQ(list.Ops()[1].kind, PlotDrawOp::Kind::Text);
    EXPECT_EQ(list.Ops()[1].text, "b");
    EXPECT_TRUE(list.Ops()[1].rects.empty());
}

}  // namespace
