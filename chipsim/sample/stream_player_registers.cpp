// Register decoders of the stream player and the buffer hand-over of Hw_SetInfo.
//
// Control registers (values as written, 8 bits):
//   86, 88  xxxxxxxx Channel 0, 1 address high byte (kept, no effect)
//   87, 89  xxxxxxxx Channel 0, 1 address low byte (kept, no effect)
//   90, 91  ----xxxx Channel 0, 1 source rate code (image keeps bits 6-0)
//   92, 93  x------- Channel 0, 1 key: a rising key takes the buffers handed over last
//           -----x-- Channel 0, 1 pause
//           ------xx kept in the image only
//   94      ------xx Register set for 95-99: 0 channel 0, 2 channel 1, 1 and 3 none
//   95      x------- Pan mode                          (read-back byte 1)
//           -xxxxx-- Pan
//   96      -xxxxx-- Volume                            (read-back byte 0)
//   97      -xxxxx-- Send A level                      (read-back byte 2)
//   98      -xxxxx-- Send B level                      (read-back byte 3)
//   99      -xxxxx-- Routed output level               (read-back byte 4)
#include "chipsim/sample/stream_player.h"

#include "chipsim/voice/register_images.h"

namespace {

// What Hw_SetInfo handed over per channel, taken at the next write of 92 or 93.
stream_buffer_info stream_buffer_slots[stream_player_channels] = {};

} // namespace

int store_stream_buffers(uint32_t channel, const stream_buffer_info* info)
{
    if (channel >= stream_player_channels)
        return -1;
    stream_buffer_slots[channel] = info ? *info : stream_buffer_info{nullptr, nullptr, 0};
    return 0;
}

void route_stream_player_regs(uint32_t reg, uint8_t v)
{
    if (reg < 86 || reg > 99)
        return;
    if (reg <= 89) {
        // The address registers are kept for reads; the player has no use for them.
        control_reg_write(reg, v);
        return;
    }
    if (reg <= 91) {
        control_reg_write(reg, v & 0x7F);
        stream_player_set_rate(reg - 90, v & 15u);
        return;
    }
    if (reg <= 93) {
        const uint32_t channel = reg - 92;
        control_reg_write(reg, v & 0x87);
        stream_player_set_buffers(channel, stream_buffer_slots[channel]);
        stream_player_key(channel, (v >> 7) & 1u, (v >> 2) & 1u);
        return;
    }
    if (reg == 94) {
        control_reg_write(reg, v & 3);
        return;
    }
    const uint32_t set = control_reg_read(94) & 3u;
    uint8_t* record = stream_readback_regs(set);
    // Sets 1 and 3 name no channel: their writes change nothing.
    if (record == nullptr || (set & 1))
        return;
    const uint32_t level = (v >> 2) & 31u;
    record[stream_readback_offset(reg)] = v & (reg == 95 ? 0xFC : 0x7C);
    switch (reg) {
    case 95: stream_player_set_pan(set, level, (v >> 7) & 1u); break;
    case 96: stream_player_set_volume(set, level); break;
    case 97: stream_player_set_send2(set, level); break;
    case 98: stream_player_set_send34(set, level); break;
    default: stream_player_set_route_level(set, level); break;
    }
}
