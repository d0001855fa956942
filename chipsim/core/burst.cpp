// Burst streams. Numbers travel in 7-bit groups, least significant group first;
// bit 7 of an address or count byte marks its last group.
#include "chipsim/core/burst.h"

#include "chipsim/core/device_state.h"
#include "chipsim/core/voice_regs.h"
#include "chipsim/voice/sound_memory.h"

void burst_reset()
{
    device.writer = burst_command{};
    device.rd_state = burst_read_state::addr1;
    device.rd_address = 0;
}

bool burst_command_step(burst_command& c, uint8_t b)
{
    using s = burst_write_state;
    const bool last = (b & 0x80) != 0;
    switch (c.state) {
    case s::addr1:
        c.address = b & 0x7Fu;
        c.state = last ? s::reg_run : s::addr2;
        break;
    case s::addr2:
        c.address |= (b & 0x7Fu) << 7;
        c.state = last ? s::reg_run : s::addr3;
        break;
    case s::addr3:
        // The third byte supplies address bits 16-14 from its bits 2-0.
        c.address = (c.address | (uint32_t{b} << 14)) & 0x1FFFFu;
        c.state = s::count1;
        break;
    case s::count1:
        c.count = b & 0x7Fu;
        if (last)
            c.state = c.count == 0 ? s::addr1 : s::mem_run;
        else
            c.state = s::count2;
        break;
    case s::count2:
        c.count |= (b & 0x7Fu) << 7;
        c.state = c.count == 0 ? s::addr1 : s::mem_run;
        break;
    case s::reg_run:
        // The byte with bit 7 set is still written; it ends the run.
        handle_voice_write(c.address & 0xFFu, b, 0);
        c.address += 1;
        if (last)
            c.state = s::addr1;
        break;
    case s::mem_run:
        // Bytes outside the writable area are dropped by the memory but counted.
        sound_memory_write(c.address, b);
        c.address += 1;
        c.count -= 1;
        if (c.count == 0)
            c.state = s::addr1;
        break;
    }
    return c.state == s::addr1;
}

void burst_write_step(uint8_t b) { burst_command_step(device.writer, b); }

void burst_read_step(uint8_t b)
{
    using s = burst_read_state;
    const bool last = (b & 0x80) != 0;
    switch (device.rd_state) {
    case s::addr1:
        device.rd_address = b & 0x7Fu;
        device.rd_state = last ? s::reg_read : s::addr2;
        break;
    case s::addr2:
        device.rd_address |= (b & 0x7Fu) << 7;
        device.rd_state = last ? s::reg_read : s::addr3;
        break;
    case s::addr3:
        // 21 bits in all; addresses beyond sound memory read 0xFF.
        device.rd_address |= (b & 0x7Fu) << 14;
        device.rd_state = s::mem_read;
        break;
    case s::reg_read:
    case s::mem_read:
        // Trigger bytes with bit 0 set are ignored while the machine waits.
        if (b & 1)
            break;
        device.read_latch = device.rd_state == s::reg_read ? handle_voice_read(device.rd_address & 0xFFu)
                                                           : sound_memory_read(device.rd_address);
        device.status |= 0x02;
        device.rd_state = s::addr1;
        break;
    }
}
