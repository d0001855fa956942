// Port-protocol helpers of the chipsim benchmarks: everything they set up goes
// through Hw_WriteReg, as a host would.
#pragma once

#include <cstdint>
#include <vector>

#include "chipsim/core/chipsim.h"

namespace bench_ports {

inline void quiet_callback() {}

inline void control(uint8_t reg, uint8_t value)
{
    Hw_WriteReg(1, reg);
    Hw_WriteReg(2, value);
}

// A burst run of voice registers from first on; the last byte ends the run.
inline void voice_run(uint8_t first, std::vector<uint8_t> values)
{
    Hw_WriteReg(3, static_cast<uint8_t>(0x80 | first));
    values.back() |= 0x80;
    for (uint8_t v : values) {
        Hw_WriteReg(3, v);
    }
}

inline void memory_block(uint32_t address, const std::vector<uint8_t>& bytes)
{
    Hw_WriteReg(3, address & 0x7F);
    Hw_WriteReg(3, (address >> 7) & 0x7F);
    Hw_WriteReg(3, (address >> 14) & 7);
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    Hw_WriteReg(3, static_cast<uint8_t>(n & 0x7F));
    Hw_WriteReg(3, static_cast<uint8_t>(n >> 7));
    for (uint8_t b : bytes) {
        Hw_WriteReg(3, b);
    }
}

// The voice registers 1-3 of a tone address.
inline std::vector<uint8_t> address_regs(uint32_t address)
{
    return {static_cast<uint8_t>((address >> 15) & 3), static_cast<uint8_t>((address >> 8) & 0x7F),
            static_cast<uint8_t>((address >> 1) & 0x7F)};
}

} // namespace bench_ports
