// Burst streams. Numbers travel in 7-bit groups, least significant group first;
// bit 7 of an address or count byte marks its last group.
#include "chipsim/core/burst.h"

#include "chipsim/core/device_state.h"
#include "chipsim/core/voice_regs.h"
#include "chipsim/voice/sound_memory.h"

void burst_reset()
{
    device.wr_state = burst_write_state::addr1;
    device.wr_address = 0;
    device.wr_count = 0;
    device.rd_state = burst_read_state::addr1;
    device.rd_address = 0;
}

void burst_write_step(uint8_t b)
{
    using s = burst_write_state;
    const bool last = (b & 0x80) != 0;
    switch (device.wr_state) {
    case s::addr1:
        device.wr_address = b & 0x7Fu;
        device.wr_state = last ? s::reg_run : s::addr2;
        break;
    case s::addr2:
        device.wr_address |= (b & 0x7Fu) << 7;
        device.wr_state = last ? s::reg_run : s::addr3;
        break;
    case s::addr3:
        // The third byte supplies address bits 16-14 from its bits 2-0.
        device.wr_address = (device.wr_address | (uint32_t{b} << 14)) & 0x1FFFFu;
        device.wr_state = s::count1;
        break;
    case s::count1:
        device.wr_count = b & 0x7Fu;
        if (last)
            device.wr_state = device.wr_count == 0 ? s::addr1 : s::mem_run;
        else
            device.wr_state = s::count2;
        break;
    case s::count2:
        device.wr_count |= (b & 0x7Fu) << 7;
        device.wr_state = device.wr_count == 0 ? s::addr1 : s::mem_run;
        break;
    case s::reg_run:
        // The byte with bit 7 set is still written; it ends the run.
        handle_voice_write(device.wr_address & 0xFFu, b, 0);
        device.wr_address += 1;
        if (last)
            device.wr_state = s::addr1;
        break;
    case s::mem_run:
        // Bytes outside the writable area are dropped by the memory but counted.
        sound_memory_write(device.wr_address, b);
        device.wr_address += 1;
        device.wr_count -= 1;
        if (device.wr_count == 0)
            device.wr_state = s::addr1;
        break;
    }
}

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
