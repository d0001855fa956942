// A running chip for tests that drive it through the exported functions, with
// helpers that speak the port protocols (control index/data pair, burst streams).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>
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

// A two-operator FM tone in RAM: a silent modulator and a full-level sine carrier
// with the fastest attack, keyed on FM register set 0 at about 440 Hz, with the FM
// engine and master levels at unity.
inline void key_fm_sine()
{
    std::vector<uint8_t> tone = {0x81, 0x00,                                       // centre pan, algorithm 0
                                 0, 0, 0xF0, 0xFC, 0, 0x08, 0, 0, 0, 0x10,         // operator 1: level 63
                                 0, 0, 0xF0, 0x00, 0, 0x08, 0, 0, 0, 0x10};        // operator 2: level 0
    tone.resize(38, 0);                                                            // filter block
    write_memory(0x10000, tone);
    write_control(26, 0x7C);   // FM engine level 31
    write_control(24, 0x7C);   // master levels 31: unity gain
    write_control(25, 0x7C);
    for (auto [reg, value] : {std::pair{0, 0x00}, {1, 0x02}, {2, 0x00}, {3, 0x00}, {6, 0x7C}, {7, 0x24}, {8, 0x40},
                              {9, 0x00}, {10, 0x40}})
        write_voice(static_cast<uint8_t>(reg), static_cast<uint8_t>(value));
}

class running_chip : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Hw_Initialize(48000, 0, quiet_callback), 0); }
    void TearDown() override { Hw_Terminate(); }
};

} // namespace chip_test
