#include "chipsim/voice/noise_source.h"

namespace {
// One seed for the whole process: zero at load, never reset.
uint32_t g_noise_seed = 0;
}

noise_source::noise_source(uint32_t seed, int32_t set) { noise_source_init(this, seed, set); }

void noise_source_init(noise_source*, uint32_t seed, int32_t set) {
    if (set != 0) {
        g_noise_seed = seed;
    }
}

int32_t noise_next() {
    const uint32_t s = g_noise_seed;
    // A zero seed would stay zero; the low bit forced in then starts the sequence.
    const uint32_t feed = ((s >> 2) ^ (s >> 31)) | (s == 0 ? 1u : 0u);
    g_noise_seed = 2u * s + feed;
    return static_cast<int16_t>(static_cast<uint16_t>(s >> 16));
}

uint32_t noise_seed() { return g_noise_seed; }
