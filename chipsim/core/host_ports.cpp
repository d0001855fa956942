// The host ports: status and interrupt master enable, the control register index
// and data pair, the burst ports, the FIFO ports and the interrupt words.
#include "chipsim/core/host_ports.h"

#include "chipsim/core/burst.h"
#include "chipsim/core/control_regs.h"
#include "chipsim/core/device_state.h"
#include "chipsim/core/engines.h"
#include "chipsim/core/event_fifo.h"
#include "chipsim/core/sequencer.h"
#include "chipsim/voice/register_images.h"

namespace {

constexpr uint8_t chip_id = 0x71;

struct stream_format {
    uint32_t format;   // 0 ADPCM, 1 16-bit, 2 and 3 8-bit
    bool stereo;
    bool keyed;        // register 100: key set and stop clear
};

// The register image starts at register 94, so register 100 is regs[6]. For example, r94 = 0x41 is
// 16-bit stereo, and r100 = 0x50 is not keyed because the stop bit outweighs the key bit. A
// channel without registers counts as unkeyed, so it can't raise a request.
stream_format stream_channel_format(uint32_t k)
{
    const uint8_t* regs = fifo_stream_regs(k);
    if (!regs)
        return {0, false, false};
    const uint8_t r94 = regs[0];
    const uint8_t r100 = regs[100 - 94];
    return {r94 & 3u, (r94 & 0x40) != 0, (r100 & 0x40) != 0 && (r100 & 0x10) == 0};
}

void set_irq_bit(uint32_t bit, bool on)
{
    const uint16_t mask = static_cast<uint16_t>(1u << bit);
    device.irq_status = static_cast<uint16_t>(on ? device.irq_status | mask : device.irq_status & ~mask);
}

// A stream channel asks for data while its FIFO holds no more than the request
// level allows; the bit stays set until the FIFO has been refilled above it.
void refresh_stream_irq(uint32_t k)
{
    const stream_format f = stream_channel_format(k);
    // A level of 2 in register 41 gives 2 x 2 x 128 = 512 bytes for a stereo stream and 256 for
    // mono.
    uint32_t threshold = control_reg_read(41) * (f.stereo ? 2u : 1u) * 128u;
    if (threshold == 0) {
        // Level 0 still needs a floor, or a request would wait for a completely empty FIFO. The
        // PCM floors are two sample frames: 16-bit stereo takes 2 x 4 = 8 bytes.
        if (f.format == 0)
            threshold = 2;
        else if (f.format == 1)
            threshold = f.stereo ? 8 : 4;
        else
            threshold = f.stereo ? 4 : 2;
    }
    const uint32_t count = engine_fifo_stream_level(k);
    // A low FIFO on an unkeyed channel changes nothing, so a request raised before the key went
    // off stays pending.
    if (count > threshold)
        set_irq_bit(k, false);
    else if (f.keyed)
        set_irq_bit(k, true);

    // A stereo pair's odd channel never requests on its own.
    device.request_mask = static_cast<uint16_t>(0xFFF0u | (stream_channel_format(0).stereo ? 0x1u : 0x3u) |
                                                (stream_channel_format(2).stereo ? 0x4u : 0xCu));
}

// Ports 6 to 9: bit 7 when the FIFO runs nearly dry, bits 6-0 the fill in units
// of 8 bytes (16 for a stereo FIFO).
uint8_t stream_fill_byte(uint32_t k)
{
    const stream_format f = stream_channel_format(k);
    // Each minimum is one above the matching floor in refresh_stream_irq, so bit 7 appears at or
    // below that floor.
    uint32_t minimum = 3;
    if (f.format == 1)
        minimum = f.stereo ? 9 : 5;
    else if (f.format >= 2)
        minimum = f.stereo ? 5 : 3;
    const uint32_t count = engine_fifo_stream_level(k);
    // With 16-bit stereo, 100 bytes read as 100 >> 4 = 0x06, while 8 bytes read as 0x80. The mask
    // keeps the fill out of bit 7.
    return static_cast<uint8_t>((count < minimum ? 0x80u : 0u) | ((f.stereo ? count >> 4 : count >> 3) & 0x7Fu));
}

uint8_t request_summary()
{
    const uint16_t s = device.irq_status;
    // Built from the raw status, so a polling host also sees sources it has not enabled. Bit 7
    // moves to bit 6 and bit 14 to bit 7: 0x4081 reads as 0xC1. The timer bits 5 and 6 are left
    // out.
    return static_cast<uint8_t>((s & 0x1Fu) | ((s & 0x80u) ? 0x40u : 0u) | ((s & 0x4000u) ? 0x80u : 0u));
}

} // namespace

void refresh_event_irq()
{
    // The bit follows the FIFO, so acknowledging it while events remain lasts only until the next
    // refresh.
    set_irq_bit(4, (event_fifo_status() & 1) == 0);
}

void refresh_irqs()
{
    refresh_event_irq();
    set_irq_bit(14, (seq_fifo_status(0) & 4) != 0);
    for (uint32_t k = 0; k < 4; ++k)
        refresh_stream_irq(k);
    set_irq_bit(7, (seq_fifo_status(1) & 4) != 0);
}

uint16_t pending_irqs()
{
    return static_cast<uint16_t>(device.irq_status & device.irq_enable & device.request_mask);
}

void port_write(uint8_t port, uint8_t value)
{
    switch (port) {
    case 0: {
        // Bit 7 is copied from the value, while bits 6 and 1 are cleared by writing ones. Writing
        // 0x40 to a status of 0xC2 leaves 0x02, so a host that wants to keep the master enable
        // must write 0xC0.
        uint8_t s = static_cast<uint8_t>((device.status & 0x7F) | (value & 0x80));
        if (value & 0x40)
            s &= static_cast<uint8_t>(~0x40);
        if (value & 0x02)
            s &= static_cast<uint8_t>(~0x02);
        device.status = s;
        break;
    }
    case 1: device.index = value; break;
    case 2: handle_control_write(device.index, value); break;
    case 3: burst_write_step(value); break;
    case 4:
    // Writes here feed sequencers 0 and 1; reads of the same ports give the event FIFO and the
    // chip id.
    case 5: seq_write_port(port - 4u, value); break;
    case 6:
    case 7:
    case 8:
    case 9: engine_fifo_stream_port(port - 6u, value); break;
    case 10: burst_read_step(value); break;
    case 11:
        // Only enabled bits can be acknowledged: with status 0x30 and enable 0x10, writing 0x30
        // leaves 0x20 set.
        device.irq_status &= static_cast<uint16_t>(~(value & device.irq_status & device.irq_enable & 0xFFu));
        break;
    case 12:
        device.irq_status &=
            static_cast<uint16_t>(~((uint32_t{value} << 8) & device.irq_status & device.irq_enable & 0xFF00u));
        break;
    case 13:
        device.irq_enable = static_cast<uint16_t>((device.irq_enable & 0xFF00u) | value);
        // The stream engines are told their own enable bits, so a change to the low byte must be
        // passed on. The high byte at port 14 holds no stream bits.
        for (uint32_t k = 0; k < 4; ++k)
            engine_fifo_stream_irq(k, control_reg_read(41) & 7u, (device.irq_enable >> k) & 1u);
        break;
    case 14: device.irq_enable = static_cast<uint16_t>((device.irq_enable & 0x00FFu) | (uint32_t{value} << 8)); break;
    default: break;
    }
}

uint8_t port_read(uint8_t port)
{
    switch (port) {
    case 0: {
        const uint8_t s = device.status;
        refresh_irqs();
        return static_cast<uint8_t>(s | (pending_irqs() ? 1 : 0));
    }
    case 1: return device.index;
    case 2: return handle_control_read(device.index);
    case 3:
        // Reading consumes the latched byte's flag, so this read has a side effect on port 0.
        device.status &= static_cast<uint8_t>(~0x02);
        return device.read_latch;
    case 4: return event_fifo_read();
    case 5: return chip_id;
    case 6:
    case 7:
    case 8:
    case 9: return stream_fill_byte(port - 6u);
    case 10: return 0;
    case 11: refresh_irqs(); return static_cast<uint8_t>(pending_irqs() & 0xFF);
    // request_mask can be left out because the refresh sets all of its upper bits.
    case 12: refresh_irqs(); return static_cast<uint8_t>((device.irq_status & device.irq_enable) >> 8);
    case 13: return static_cast<uint8_t>(device.irq_enable & 0xFF);
    case 14: return static_cast<uint8_t>(device.irq_enable >> 8);
    case 15: refresh_irqs(); return request_summary();
    default: return 0xFF;
    }
}
