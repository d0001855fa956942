// The busy FM scene's output, pinned. Every build of the library runs this same
// test: the Linux shared library here, and chipsim.dll for 32- and 64-bit
// Windows under wine, so that all of them render the same samples.
#include <gtest/gtest.h>

#include "busy_fm_scene.h"

TEST(BusyScene, EveryBuildRendersTheRecordedSamples)
{
    struct golden_case {
        uint32_t rate;
        uint64_t hash;
    } const cases[] = {
        {48000, 0xAD47829D93E807DBull},
        {44100, 0x015B21A1FD9F8893ull},
        {22050, 0xDC0295F275717763ull},
    };
    for (const auto& c : cases) {
        const busy_scene::scene_result r = busy_scene::busy_fm_scene(c.rate);
        EXPECT_EQ(r.hash, c.hash) << c.rate << " Hz: 0x" << std::hex << r.hash;
        // The scene is heard: most output samples carry signal.
        EXPECT_GT(r.samples, 50000u) << c.rate;
        EXPECT_GT(r.sounding, r.samples / 2) << c.rate;
    }
}
