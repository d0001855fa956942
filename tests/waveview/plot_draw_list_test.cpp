// The pixels lines, dotted lines, frames and clipping cover in a draw list.
#include "waveview/plot_fixture.h"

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

}  // namespace
