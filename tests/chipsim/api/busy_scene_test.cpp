// The busy FM scene's output, pinned. Every build of the library runs this same
// test: the Linux shared library here, and chipsim.dll for 32- and 64-bit
// Windows under wine, so that all of them render the same samples. The hash is
// of the whole chip's output: engines that share the noise source with the FM
// voices' filters (the synth draws from it every block) take part in it too.
// The noise source's seed lives as long as the process and is never reset, so
// the recorded values are those of a process that runs this test alone (CTest
// runs each test in a process of its own).
#include <gtest/gtest.h>

#include "busy_fm_scene.h"

TEST(BusyScene, EveryBuildRendersTheRecordedSamples)
{
    struct golden_case {
        uint32_t rate;
        uint64_t hash;
    } const cases[] = {
        {48000, 0xD199EF255610ECC2ull},
        {44100, 0xC3479547CD9319A2ull},
        {22050, 0x6DA98215BF6562AFull},
    };
    for (const auto& c : cases) {
        const busy_scene::scene_result r = busy_scene::busy_fm_scene(c.rate);
        EXPECT_EQ(r.hash, c.hash) << c.rate << " Hz: 0x" << std::hex << r.hash;
        // The scene is heard: most output samples carry signal.
        EXPECT_GT(r.samples, 50000u) << c.rate;
        EXPECT_GT(r.sounding, r.samples / 2) << c.rate;
    }
}
