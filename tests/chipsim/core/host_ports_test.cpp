// The host ports: the status byte, fixed reads, and the interrupt status,
// enable and mask words with their refresh.
#include "chip_fixture.h"

#include "chipsim/core/device_state.h"

using namespace chip_test;

namespace {

using host_ports = running_chip;

// Port 5 answers 0x71 on a running chip, and ports 16 to 255 have nothing behind them and read
// 0xFF.
TEST_F(host_ports, fixed_reads)
{
    EXPECT_EQ(Hw_ReadReg(5), 0x71);
    EXPECT_EQ(Hw_ReadReg(10), 0x00);
    for (int port = 16; port < 256; ++port)
        EXPECT_EQ(Hw_ReadReg(static_cast<uint8_t>(port)), 0xFF) << "port " << port;
    Hw_WriteReg(1, 0x9C);
    EXPECT_EQ(Hw_ReadReg(1), 0x9C) << "the index reads back";
}

// Bit 7 of port 0 stores what is written, while bit 6 is cleared by writing 1 to it. So 0x80 sets
// the enable and keeps the overflow, and 0x40 clears both: bit 6 because it is named, bit 7
// because it is written as 0.
TEST_F(host_ports, status_master_enable_and_sticky_bits)
{
    // Fill the event FIFO past its end to set the overflow bit.
    for (int i = 0; i < 65; ++i)
        write_voice(25, 0);
    EXPECT_EQ(Hw_ReadReg(0) & 0xC0, 0x40);
    Hw_WriteReg(0, 0x80);
    EXPECT_EQ(Hw_ReadReg(0) & 0xC0, 0xC0) << "enable set, overflow kept";
    Hw_WriteReg(0, 0x40);
    EXPECT_EQ(Hw_ReadReg(0) & 0xC0, 0x00) << "overflow and enable cleared together";
    EXPECT_EQ(Hw_ReadReg(0) & 0x3C, 0x00) << "bits 5-2 always read 0";
}

TEST_F(host_ports, status_bit0_tells_whether_an_enabled_interrupt_is_pending)
{
    write_voice(25, 0x11);
    EXPECT_EQ(Hw_ReadReg(0) & 1, 0) << "event interrupt not enabled";
    Hw_WriteReg(13, 0x10);
    EXPECT_EQ(Hw_ReadReg(0) & 1, 1);
    EXPECT_EQ(Hw_ReadReg(11), 0x10);
    // Taking the one queued event empties the FIFO. Bit 4 then drops without a write to port 11,
    // because the refresh follows the state of the FIFO.
    read_event();
    EXPECT_EQ(Hw_ReadReg(0) & 1, 0) << "the refresh clears bit 4 when the FIFO is empty";
}

TEST_F(host_ports, interrupt_enables_read_back)
{
    Hw_WriteReg(13, 0xA5);
    Hw_WriteReg(14, 0x5A);
    EXPECT_EQ(Hw_ReadReg(13), 0xA5);
    EXPECT_EQ(Hw_ReadReg(14), 0x5A);
}

TEST_F(host_ports, pending_bits_clear_only_while_enabled)
{
    // Both timer bits are set straight in the status word, so no timer has to run. A write to port
    // 11 clears the bits that are named and also enabled: 0xFF with enable 0x20 takes 0x60 down to
    // 0x40.
    device.irq_status = 0x0060;   // both timers expired
    Hw_WriteReg(13, 0x20);
    Hw_WriteReg(11, 0xFF);
    EXPECT_EQ(device.irq_status, 0x0040) << "timer 1 is not enabled: its bit stays";
    Hw_WriteReg(13, 0x40);
    EXPECT_EQ(Hw_ReadReg(11), 0x40) << "enabling it later makes it pending at once";
    Hw_WriteReg(11, 0x20);
    EXPECT_EQ(device.irq_status, 0x0040) << "a bit not named in the write stays";
    Hw_WriteReg(11, 0x40);
    EXPECT_EQ(device.irq_status, 0x0000);
}

// Bit 14 lies in the upper byte of the status word, so it shows as bit 6 (0x40) of port 12 and is
// enabled by the same bit of port 14.
TEST_F(host_ports, sequencer0_fifo_low_is_bit14_cleared_through_port12)
{
    write_control(11, 0x01);   // channel 0 runs with an empty FIFO: low
    EXPECT_EQ(Hw_ReadReg(15) & 0x80, 0x80) << "summary bit 7 is bit 14, unmasked";
    EXPECT_EQ(Hw_ReadReg(12), 0x00) << "not enabled";
    Hw_WriteReg(14, 0x40);
    EXPECT_EQ(Hw_ReadReg(12), 0x40);
    Hw_WriteReg(12, 0x40);
    // Looks at the word itself, since reading port 12 would refresh it and set the bit again.
    EXPECT_EQ(device.irq_status & 0x4000, 0);
    EXPECT_EQ(Hw_ReadReg(12), 0x40) << "the refresh sets it again while the FIFO stays low";
    write_control(11, 0x00);
    EXPECT_EQ(Hw_ReadReg(12), 0x00) << "a stopped channel is never low";
}

// This request lies in the low byte, so it uses ports 11 and 13, and the summary carries it in bit
// 6.
TEST_F(host_ports, sequencer1_fifo_low_is_bit7)
{
    write_control(11, 0x02);
    EXPECT_EQ(Hw_ReadReg(15) & 0x40, 0x40);
    Hw_WriteReg(13, 0x80);
    EXPECT_EQ(Hw_ReadReg(11), 0x80);
}

// A keyed stream channel with an empty FIFO asks for data; the odd channel of a
// stereo pair is masked out.
TEST_F(host_ports, stream_requests_follow_key_and_stereo_pairing)
{
    Hw_WriteReg(13, 0x0F);
    for (uint8_t k = 0; k < 4; ++k) {
        write_voice(93, k);
        write_voice(100, 0x40);   // key on
    }
    EXPECT_EQ(Hw_ReadReg(11), 0x0F);
    EXPECT_EQ(Hw_ReadReg(15) & 0x0F, 0x0F);

    // Register 93 selects the channel that register 94 then sets. With channels 0 and 2 stereo,
    // the requests of 1 and 3 drop out: 0x0F without 0x0A is 0x05.
    write_voice(93, 0);
    write_voice(94, 0x40);   // channel 0 plays a stereo pair with channel 1
    write_voice(93, 2);
    write_voice(94, 0x40);
    EXPECT_EQ(Hw_ReadReg(11), 0x05) << "channels 1 and 3 masked";
    EXPECT_EQ(Hw_ReadReg(15) & 0x0F, 0x0F) << "the summary is not masked";

    // Channel 2 is still selected from above, so this makes it mono and brings bit 3 back: 0x05
    // plus 0x08 is 0x0D.
    write_voice(94, 0x00);
    EXPECT_EQ(Hw_ReadReg(11), 0x0D) << "channel 2 mono again: channel 3 asks; channel 1 still masked";

    write_voice(93, 3);
    write_voice(100, 0x50);   // stop
    // Clears the request of channel 3 by hand; the refresh does not raise it again for a stopped
    // channel.
    Hw_WriteReg(11, 0x08);
    EXPECT_EQ(Hw_ReadReg(11), 0x05) << "a stopped channel asks for nothing";
}

TEST_F(host_ports, empty_stream_fifo_reads_nearly_dry)
{
    for (uint8_t port = 6; port <= 9; ++port)
        EXPECT_EQ(Hw_ReadReg(port), 0x80) << "port " << int{port};
}

} // namespace
