// The output rate a sample engine works at: the rates the chip renders at, with
// anything else taken as 48000 Hz.
#pragma once

#include <cstdint>

inline uint32_t sample_engine_rate(uint32_t rate)
{
    return (rate == 22050 || rate == 24000 || rate == 32000 || rate == 44100) ? rate : 48000;
}
