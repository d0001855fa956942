// The render driver behind Hw_Generate and Hw_GenerateEx: splits a request into
// blocks of one millisecond of output and runs one block of the chip at a time.
#pragma once

#include <cstdint>

// Samples per render block for an output rate: (rate + 999) / 1000.
constexpr uint32_t render_block_size(uint32_t rate) { return (rate + 999) / 1000; }
