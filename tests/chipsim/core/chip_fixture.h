// A running chip for tests that drive it through the exported functions, with
// helpers that speak the port protocols (control index/data pair, burst streams).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "chipsim/core/chipsim.h"

namespace chip_test {

inline void quiet_callback() {}

inline void write_control(uint8_t reg, uint8_t value)
{
    Hw_WriteReg(1, reg);
    Hw_WriteReg(2, value);
}

inline int read_control(uint8_t reg)
{
    Hw_WriteReg(1, reg);
    return Hw_ReadReg(2);
}

inline void write_ports(uint8_t port, std::initializer_list<uint8_t> bytes)
{
    for (uint8_t b : bytes)
        Hw_WriteReg(port, b);
}

// One voice register write as a one-register burst run; bit 7 of value ends it.
inline void write_voice(uint8_t reg, uint8_t value)
{
    Hw_WriteReg(3, static_cast<uint8_t>(reg | 0x80));
    Hw_WriteReg(3, static_cast<uint8_t>(value | 0x80));
}

// A burst read of a voice register through the port 3 latch.
inline int read_voice(uint8_t reg)
{
    Hw_WriteReg(10, static_cast<uint8_t>(reg | 0x80));
    Hw_WriteReg(10, 0);
    return Hw_ReadReg(3);
}

inline void write_memory(uint32_t address, const std::vector<uint8_t>& bytes)
{
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    write_ports(3, {static_cast<uint8_t>(address & 0x7F), static_cast<uint8_t>((address >> 7) & 0x7F),
                    static_cast<uint8_t>((address >> 14) & 7), static_cast<uint8_t>(n & 0x7F),
                    static_cast<uint8_t>((n >> 7) & 0x7F)});
    for (uint8_t b : bytes)
        Hw_WriteReg(3, b);
}

inline int read_memory(uint32_t address)
{
    write_ports(10, {static_cast<uint8_t>(address & 0x7F), static_cast<uint8_t>((address >> 7) & 0x7F),
                     static_cast<uint8_t>((address >> 14) & 0x7F), 0});
    return Hw_ReadReg(3);
}

// Reads one 16-bit event from the event FIFO (0 when empty).
inline int read_event()
{
    const int high = Hw_ReadReg(4);
    const int low = Hw_ReadReg(4);
    return (high << 8) | low;
}

class running_chip : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Hw_Initialize(48000, 0, quiet_callback), 0); }
    void TearDown() override { Hw_Terminate(); }
};

} // namespace chip_test
