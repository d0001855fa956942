// The chip reset and the reset of every voice register. Most defaults are set by
// writing the registers through their decoders, so that every engine hears them.
#include "chipsim/core/chip_reset.h"

#include "chipsim/core/burst.h"
#include "chipsim/core/control_regs.h"
#include "chipsim/core/device_state.h"
#include "chipsim/core/engines.h"
#include "chipsim/core/event_fifo.h"
#include "chipsim/core/sequencer.h"
#include "chipsim/core/voice_regs.h"
#include "chipsim/voice/register_images.h"

namespace {

struct reg_value {
    uint8_t reg;
    uint8_t value;
};

// Defaults stored as images only, without reaching a decoder.
constexpr reg_value image_defaults[] = {
    {3, 7},      {83, 0x40},  {90, 0x10},  {91, 0x10},  {92, 1},     {93, 1},     {95, 0x40}, {99, 0x7C},
    {100, 0x0F}, {101, 3},    {102, 0xFF}, {103, 0xC6}, {104, 0x0A}, {105, 0x48}, {130, 8},
};

// Both ends are written, in rising order, which decoders such as 10 and 15 need: they combine
// their byte with the images stored just before.
void write_control_range(uint32_t first, uint32_t last, uint8_t value)
{
    for (uint32_t reg = first; reg <= last; ++reg)
        handle_control_write(reg, value);
}

void write_voice_range(uint32_t first, uint32_t last, uint8_t value)
{
    for (uint32_t reg = first; reg <= last; ++reg)
        handle_voice_write(reg, value, 1);
}

// The control register writes of the reset, in their order.
void write_control_defaults()
{
    // Register 8 comes first and its zero bit 7 selects sequencer 0, so the tempo and end position
    // that follow go to that channel. Tempo 0 is taken as 0x10000.
    write_control_range(8, 23, 0);
    write_control_range(24, 31, 0);
    write_control_range(32, 43, 0);
    for (uint32_t reg = 44; reg <= 76; ++reg)
        handle_control_write(reg, reg == 64 ? 0x10 : 0);
    write_control_range(77, 85, 0);
    handle_control_write(83, 0x40);
    write_control_range(142, 158, 0);
    write_control_range(86, 89, 0);
    handle_control_write(90, 0x10);
    handle_control_write(91, 0x10);
    handle_control_write(92, 1);
    handle_control_write(93, 1);
    // Register 94 selects the set that 95 to 99 belong to, so it is written before them and
    // returned to 0 after the loop.
    for (uint8_t set = 0; set < 4; ++set) {
        handle_control_write(94, set);
        handle_control_write(95, 0x40);
        write_control_range(96, 98, 0);
        handle_control_write(99, 0x7C);
    }
    handle_control_write(94, 0);
    for (uint8_t channel = 0; channel < 4; ++channel) {
        handle_control_write(160, channel);
        write_control_range(161, 163, 0x7C);
    }
    handle_control_write(160, 0);
    write_control_range(165, 167, 0x7C);
    write_control_range(168, 171, 0);
    handle_control_write(41, 0);
}

} // namespace

void chip_reset()
{
    device.status &= 0x80;   // the interrupt master enable survives

    device.blink_a_length = 1333;
    device.blink_b_length = 10666;
    device.blink_a_state = 1;
    device.blink_b_state = 1;
    device.blink_a_acc = 0;
    device.blink_b_acc = 0;
    device.blink_step = 0;

    device.sample_count = 0;
    // Zeroed before the register writes, because the decoders of 11, 35 to 37 and 40 hand ms_count
    // to the sequencers and timers.
    device.ms_count = 0;
    device.irq_status = 0;
    // Must be 0 before register 41 is decoded, which passes each stream its enable bit from here.
    device.irq_enable = 0;

    // Registers 0 to 2 are left out. A reset started by register 0 thus keeps bit 7 in its image,
    // and writing it again without clearing it first is no rising edge.
    for (uint32_t reg = 3; reg <= 255; ++reg)
        control_reg_write(reg, 0);
    for (const reg_value& d : image_defaults)
        control_reg_write(d.reg, d.value);

    write_control_defaults();

    burst_reset();
    seq_fifo_reset(0);
    seq_fifo_reset(1);
    event_fifo_reset();

    reset_voice_registers();

    for (uint32_t reg = 24; reg <= 40; ++reg)
        voice_reg_write(reg, 0);
    for (uint32_t reg = 122; reg <= 127; ++reg)
        voice_reg_write(reg, 0);
}

void reset_voice_registers()
{
    // Register 0 takes 0 to 63 and then 0x40 to 0x7F, so registers 1 to 10 are reset under 128
    // selections.
    for (uint8_t bank : {uint8_t{0x00}, uint8_t{0x40}}) {
        for (uint8_t set = 0; set < 64; ++set) {
            handle_voice_write(0, static_cast<uint8_t>(bank | set), 1);
            write_voice_range(1, 9, 0);
            handle_voice_write(10, 0x10, 1);
            handle_voice_write(10, 0, 1);
        }
    }
    for (uint8_t voice = 0; voice < 64; ++voice)
        handle_voice_write(11, static_cast<uint8_t>(0x40 + voice), 1);

    for (uint32_t reg = 41; reg <= 49; ++reg)
        voice_reg_write(reg, 0);

    // Has to precede the range below, which brings 85 back to 0; 91 is the reverse and gets its
    // 0x40 after the range has cleared it.
    handle_voice_write(85, 0x10, 1);
    write_voice_range(50, 92, 0);
    handle_voice_write(91, 0x40, 1);

    for (uint8_t channel = 0; channel < 4; ++channel) {
        handle_voice_write(93, channel, 1);
        write_voice_range(94, 113, 0);
        handle_voice_write(95, 0x40, 1);
        engine_stop_fifo_stream(channel);
    }
    for (uint8_t group = 0; group < 16; ++group)
        handle_voice_write(114, static_cast<uint8_t>(0x40 + group), 1);

    // The four selectors end at 0 instead of the last value of their loops, for example 0x7F in
    // register 0.
    for (uint32_t reg : {0u, 11u, 93u, 114u})
        handle_voice_write(reg, 0, 1);
}
