// The burst streams of ports 3 and 10: register runs, memory blocks and reads.
#include "chip_fixture.h"

using namespace chip_test;

namespace {

struct memory_run_case {
    const char* name;
    std::vector<uint8_t> stream;             // bytes on port 3
    uint32_t first;                          // first address to check
    std::vector<int> expected;               // what reads back from first on
};

class burst_memory : public running_chip, public ::testing::WithParamInterface<memory_run_case> {};

TEST_P(burst_memory, writes_exactly_the_counted_bytes)
{
    const memory_run_case& c = GetParam();
    for (uint8_t b : c.stream)
        Hw_WriteReg(3, b);
    for (size_t i = 0; i < c.expected.size(); ++i)
        EXPECT_EQ(read_memory(c.first + static_cast<uint32_t>(i)), c.expected[i]) << "address offset " << i;
}

INSTANTIATE_TEST_SUITE_P(
    runs, burst_memory,
    ::testing::Values(
        // Three address bytes, a one-byte count ended by bit 7, then the data.
        memory_run_case{"three_bytes", {0x00, 0x00, 0x04, 0x83, 0x11, 0x22, 0x33}, 0x10000, {0x11, 0x22, 0x33, 0x00}},
        // Count 0 writes nothing; the next bytes start a new command.
        memory_run_case{"count_zero", {0x00, 0x00, 0x04, 0x80, 0x00, 0x00, 0x04, 0x81, 0x5A}, 0x10000, {0x5A, 0x00}},
        // Aimed two bytes below RAM: the read-only bytes keep their contents.
        memory_run_case{"straddles_rom_end", {0x7E, 0x7F, 0x03, 0x84, 0xA1, 0xA2, 0xA3, 0xA4}, 0x10000, {0xA3, 0xA4, 0x00}},
        // A two-byte count: 0x01 + (0x01 << 7) = 129 bytes.
        memory_run_case{"two_byte_count",
                        [] {
                            std::vector<uint8_t> s{0x00, 0x20, 0x04, 0x01, 0x01};
                            for (int i = 0; i < 129; ++i)
                                s.push_back(static_cast<uint8_t>(i + 1));
                            s.push_back(0x8C);   // a register run address follows the block
                            return s;
                        }(),
                        0x11000 + 127, {128, 129, 0x00}},
        // Only address bits 16-14 come from the third byte.
        memory_run_case{"third_byte_bits", {0x05, 0x00, 0xFC, 0x81, 0x77}, 0x10005, {0x77}}),
    [](const auto& info) { return info.param.name; });

using burst = running_chip;

TEST_F(burst, run_near_end_of_ram_drops_what_lies_beyond)
{
    // Four bytes from 0x13FFE: two land, two are counted and dropped.
    write_memory(0x13FFE, {0x01, 0x02, 0x03, 0x04});
    EXPECT_EQ(read_memory(0x13FFE), 0x01);
    EXPECT_EQ(read_memory(0x13FFF), 0x02);
    EXPECT_EQ(read_memory(0x14000), 0xFF);
    EXPECT_EQ(read_memory(0x14001), 0xFF);
    // The machine is back at the start of a command.
    write_voice(12, 0x44);
    EXPECT_EQ(read_voice(12), 0x44 & 0x7D);
}

TEST_F(burst, register_run_writes_consecutive_registers_and_its_last_byte)
{
    write_voice(11, 0x02);   // mix voice 2 for registers 12 to 23
    write_ports(3, {0x8C, 0x05, 0x84});
    EXPECT_EQ(read_voice(12), 0x05 & 0x7D);
    EXPECT_EQ(read_voice(13), 0x04);
    // The run ended: the next byte is an address again.
    write_ports(3, {0x8E, 0x81});
    EXPECT_EQ(read_voice(14), 0x01);
}

TEST_F(burst, two_byte_register_address_wraps_past_255)
{
    // Address 0x7F + (0x01 << 7) = 255: ignored, then 256 names register 0.
    write_ports(3, {0x7F, 0x81, 0x11, 0x92});
    EXPECT_EQ(read_voice(0), 0x12);
}

TEST_F(burst, read_waits_for_trigger_with_bit0_clear)
{
    write_voice(11, 0x05);
    write_ports(10, {0x8B, 0x01});
    EXPECT_EQ(Hw_ReadReg(0) & 0x02, 0) << "a trigger with bit 0 set is ignored";
    Hw_WriteReg(10, 0x00);
    EXPECT_EQ(Hw_ReadReg(0) & 0x02, 0x02) << "read data ready";
    EXPECT_EQ(Hw_ReadReg(3), 0x05);
    EXPECT_EQ(Hw_ReadReg(0) & 0x02, 0) << "the first latch read clears ready";
    EXPECT_EQ(Hw_ReadReg(3), 0x05) << "the latch keeps its byte";
}

TEST_F(burst, memory_reads_of_every_area)
{
    write_memory(0x10010, {0x9E});
    EXPECT_EQ(read_memory(0x10010), 0x9E);
    EXPECT_EQ(read_memory(0x13FFF), 0x00);
    // Beyond sound memory, including 21-bit addresses, reads 0xFF.
    EXPECT_EQ(read_memory(0x14000), 0xFF);
    EXPECT_EQ(read_memory(0x1FFFFF), 0xFF);
    // Writes to the read-only area are ignored.
    const int rom = read_memory(0x0FFFF);
    write_memory(0x0FFFF, {static_cast<uint8_t>(rom ^ 0x55)});
    EXPECT_EQ(read_memory(0x0FFFF), rom);
}

TEST_F(burst, control_register1_bit7_resynchronises_both_machines)
{
    // Leave the write machine inside a memory block and the read machine inside
    // an address.
    write_ports(3, {0x00, 0x00, 0x04, 0x85, 0x01});
    Hw_WriteReg(10, 0x00);
    write_control(1, 0x80);
    write_control(1, 0x00);
    write_voice(0, 0x2A);
    EXPECT_EQ(read_voice(0), 0x2A);
    EXPECT_EQ(read_memory(0x10001), 0x00) << "the broken block wrote nothing more";
}

TEST_F(burst, chip_reset_returns_machines_to_the_first_address_byte)
{
    write_ports(3, {0x00, 0x00});   // in the middle of an address
    write_control(0, 0x80);         // chip reset
    write_control(0, 0x00);
    write_voice(0, 0x15);
    EXPECT_EQ(read_voice(0), 0x15);
}

} // namespace
