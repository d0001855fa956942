// Where the block boundaries fall must not change a ramp's output or the state it
// leaves: a glide cut into blocks of any size, with the landing at a block's first
// sample, last sample or somewhere inside, gives the same gains as one long block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "chipsim/voice/level_ramp.h"
#include "chipsim/voice/pan_ramp.h"

namespace {

constexpr int32_t smooth = INT32_MIN; // bit 31: the change glides
constexpr uint32_t total = 1100;      // a full 1024-sample glide, then steady

// Block sizes to cut the glide into; the landing is glide sample 1024.
const std::vector<std::vector<uint32_t>> splits = {
    {1024, 76},          // lands on the last sample of a block
    {1023, 77},          // lands on the first sample of a block
    {1000, 32, 68},      // lands inside a block
    {1, 1, 1021, 1, 76}, // one-sample blocks around the landing
    {32},                // the engines' block, repeated
    {7},                 // lands inside a block, repeated
    {0, 5, 0, 1095},     // empty blocks take the request and write nothing
};

// Calls render(count, offset) block by block until total samples are out.
template <typename Render>
void cut(const std::vector<uint32_t>& sizes, Render render) {
    uint32_t done = 0;
    for (size_t k = 0; done < total; ++k) {
        const uint32_t n = std::min(sizes[k % sizes.size()], total - done);
        render(n, done);
        done += n;
    }
}

TEST(RampBlockSplit, LevelGlideIsTheSameWhereverTheBlocksEnd) {
    const level_ramp_params start{31, 31, 0, 1};
    const level_ramp_params fall{8 | smooth, 31 | smooth, 0, 1};
    level_ramp whole(48000);
    std::vector<int32_t> one(1);
    level_ramp_process(&whole, start, one.data(), 1);
    std::vector<int32_t> expected(total);
    level_ramp_process(&whole, fall, expected.data(), total);
    ASSERT_GT(expected[1022], expected[1023]); // still moving just before landing
    ASSERT_EQ(expected[1023], level_to_gain(8));
    ASSERT_EQ(expected.back(), level_to_gain(8));

    for (const auto& sizes : splits) {
        level_ramp ramp(48000);
        level_ramp_process(&ramp, start, one.data(), 1);
        std::vector<int32_t> got(total + 1, -1);
        cut(sizes, [&](uint32_t n, uint32_t at) { level_ramp_process(&ramp, fall, got.data() + at, n); });
        EXPECT_EQ(got.back(), -1) << "first block " << sizes[0];
        got.pop_back();
        EXPECT_EQ(got, expected) << "first block " << sizes[0];
        EXPECT_EQ(ramp.ramping, whole.ramping);
        EXPECT_EQ(ramp.current, whole.current);
        EXPECT_EQ(ramp.target, whole.target);
        EXPECT_EQ(ramp.step, whole.step);
    }
}

TEST(RampBlockSplit, PanGlideIsTheSameWhereverTheBlocksEnd) {
    // Hard left to right of centre, with and without the 3 dB pan-mode boost.
    for (const int32_t mode : {0, 1}) {
        const pan_ramp_params start{0, 0 | smooth, 16 | smooth, 0, 1, mode};
        const pan_ramp_params move{16, 24 | smooth, 16 | smooth, 0, 1, mode};
        pan_ramp whole(48000);
        std::vector<int32_t> l1(1), r1(1);
        pan_ramp_render(&whole, start, l1.data(), r1.data(), 1);
        std::vector<int32_t> left(total), right(total);
        pan_ramp_render(&whole, move, left.data(), right.data(), total);
        ASSERT_NE(left[1000], left.back()) << "mode " << mode; // still moving late in the glide
        ASSERT_EQ(right[1023], right.back()) << "mode " << mode;
        ASSERT_EQ(left[1023], left.back()) << "mode " << mode;

        for (const auto& sizes : splits) {
            pan_ramp ramp(48000);
            pan_ramp_render(&ramp, start, l1.data(), r1.data(), 1);
            std::vector<int32_t> gl(total + 1, -1), gr(total + 1, -1);
            cut(sizes, [&](uint32_t n, uint32_t at) {
                pan_ramp_render(&ramp, move, gl.data() + at, gr.data() + at, n);
            });
            EXPECT_EQ(gl.back(), -1);
            EXPECT_EQ(gr.back(), -1);
            gl.pop_back();
            gr.pop_back();
            EXPECT_EQ(gl, left) << "mode " << mode << ", first block " << sizes[0];
            EXPECT_EQ(gr, right) << "mode " << mode << ", first block " << sizes[0];
            EXPECT_EQ(ramp.ramping, whole.ramping);
            EXPECT_EQ(ramp.current_left, whole.current_left);
            EXPECT_EQ(ramp.current_right, whole.current_right);
            EXPECT_EQ(ramp.target_left, whole.target_left);
            EXPECT_EQ(ramp.target_right, whole.target_right);
        }
    }
}

} // namespace
