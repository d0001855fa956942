#include "chipsim/core/sequencer.h"

#include "chipsim/voice/register_images.h"

namespace {

seq_channel channels[seq_channel_count];

constexpr uint64_t ns_per_ms = 1000000;
constexpr uint32_t reg_seq_run = 11;       // control: bit ch runs channel ch
constexpr uint32_t reg_seq_hold_end = 20;  // control: bit ch keeps running at the end
constexpr uint32_t reg_seq_stop = 38;      // voice: the stop register

seq_channel* channel_of(uint32_t ch) { return ch < seq_channel_count ? &channels[ch] : nullptr; }

uint32_t slots_of(uint32_t ch) { return ch == 0 ? seq_fifo_slots_0 : seq_fifo_slots_1; }

uint32_t next_slot(uint32_t ch, uint32_t i) { return i + 1 < slots_of(ch) ? i + 1 : 0; }

bool fifo_empty(const seq_channel& c) { return c.read_index == c.write_index; }

uint32_t fifo_count(uint32_t ch, const seq_channel& c)
{
    return c.write_index >= c.read_index ? c.write_index - c.read_index
                                         : c.write_index + slots_of(ch) - c.read_index;
}

uint8_t without_bit(uint8_t image, uint32_t ch) { return static_cast<uint8_t>(image & ~(1u << ch)); }

void mark_stopped(uint32_t ch)
{
    channels[ch].running = 0;
    voice_reg_write(reg_seq_stop, without_bit(voice_reg_read(reg_seq_stop), ch));
}

// One step of the stream parser over the next FIFO byte. Answers false when the
// next event's time has not come: the byte stays in the FIFO.
bool parse_step(uint32_t ch, seq_channel& c)
{
    const uint8_t b = c.fifo[c.read_index];
    const bool last = (b & 0x80) != 0;
    switch (c.parse_state) {
    case seq_delta1:
        c.delta = b & 0x7Fu;
        c.parse_state = last ? seq_event : seq_delta2;
        break;
    case seq_delta2:
        c.delta |= (b & 0x7Fu) << 7;
        c.parse_state = last ? seq_event : seq_delta3;
        break;
    case seq_delta3:
        c.delta |= (b & 0x7Fu) << 14;
        c.parse_state = seq_event;
        break;
    case seq_event: {
        const uint64_t t = c.event_time + c.delta;
        if (t > c.position)
            return false;
        c.event_time = t;
        c.parse_state = seq_command;
        [[fallthrough]];   // this byte is the command's first
    }
    case seq_command:
        // The byte leaves the FIFO before it takes effect: a voice register write
        // may stop this very channel (voice register 38).
        c.read_index = next_slot(ch, c.read_index);
        if (burst_command_step(c.command, b))
            c.parse_state = seq_delta1;
        return true;
    default:
        c.parse_state = seq_delta1;
        return true;  // an unknown state takes no byte
    }
    c.read_index = next_slot(ch, c.read_index);
    return true;
}

// One block of one running channel; answers its low and end reports in bits 0, 1.
uint32_t run_channel(uint32_t ch, uint64_t ms)
{
    seq_channel& c = channels[ch];
    const uint64_t now = ms * ns_per_ms;
    // The clock never runs backwards; if it did, no time has passed.
    const uint64_t elapsed = now > c.last_ns ? now - c.last_ns : 0;
    c.last_ns = now;
    if (fifo_empty(c))
        return 1;  // empty is always low, and the position waits for data

    if (c.tick_ns != 0) {
        c.position_acc += (elapsed << 16) / c.tick_ns;
        c.position = c.position_acc >> 16;
    }

    uint32_t report = 0;
    if (c.end_position != 0 && c.position >= c.end_position) {
        report |= 2;
        if ((control_reg_read(reg_seq_hold_end) >> ch & 1u) == 0) {
            control_reg_write(reg_seq_run, without_bit(control_reg_read(reg_seq_run), ch));
            mark_stopped(ch);
        }
    }

    while (!fifo_empty(c) && c.running)
        if (!parse_step(ch, c))
            break;

    if (fifo_count(ch, c) <= c.threshold)
        report |= 1;
    return report;
}

}  // namespace

const seq_channel* seq_channel_state(uint32_t ch) { return channel_of(ch); }

void seq_write_port(uint32_t ch, uint8_t byte)
{
    seq_channel* c = channel_of(ch);
    if (c == nullptr)
        return;
    const uint32_t next = next_slot(ch, c->write_index);
    if (next == c->read_index)
        return;  // full: the byte is lost
    c->fifo[c->write_index] = byte;
    c->write_index = next;
}

uint32_t seq_fifo_count(uint32_t ch)
{
    const seq_channel* c = channel_of(ch);
    return c ? fifo_count(ch, *c) : 0;
}

uint32_t seq_fifo_status(uint32_t ch)
{
    const seq_channel* c = channel_of(ch);
    if (c == nullptr)
        return 0;
    const uint32_t count = fifo_count(ch, *c);
    uint32_t status = 0;
    if (count == 0)
        status |= seq_fifo_empty_bit;
    if (next_slot(ch, c->write_index) == c->read_index)
        status |= seq_fifo_full_bit;
    if (c->running && count <= c->threshold)
        status |= seq_fifo_low_bit;
    return status;
}

void seq_fifo_reset(uint32_t ch)
{
    seq_channel* c = channel_of(ch);
    if (c == nullptr)
        return;
    c->read_index = 0;
    c->write_index = 0;
    c->parse_state = seq_delta1;
    c->delta = 0;
    c->command = burst_command{};
}

void seq_set_threshold(uint32_t ch, uint32_t level)
{
    if (seq_channel* c = channel_of(ch))
        c->threshold = (level & 7u) * (ch == 0 ? 128u : 16u);
}

void seq_set_tempo(uint32_t ch, uint32_t tempo)
{
    seq_channel* c = channel_of(ch);
    if (c == nullptr || c->tempo == tempo)
        return;
    c->tempo = tempo;
    if (c->running)
        c->tick_ns = uint64_t{tempo} * seq_tick_unit_ns;
}

void seq_set_end(uint32_t ch, uint32_t position)
{
    if (seq_channel* c = channel_of(ch))
        c->end_position = position;
}

uint32_t seq_read_position(uint32_t ch)
{
    const seq_channel* c = channel_of(ch);
    return c ? static_cast<uint32_t>(c->position) : 0;
}

void seq_start_stop(uint32_t ch, uint32_t start, uint32_t clear, uint64_t ms)
{
    seq_channel* c = channel_of(ch);
    if (c == nullptr)
        return;
    if (clear == 1) {
        c->position = 0;
        c->position_acc = 0;
        c->event_time = 0;
    }
    if (start == 1) {
        if (c->running)
            return;
        c->running = 1;
        c->tick_ns = uint64_t{c->tempo} * seq_tick_unit_ns;
        c->last_ns = ms * ns_per_ms;
    } else {
        mark_stopped(ch);
    }
}

uint32_t seq_run(uint64_t ms)
{
    uint32_t report = 0;
    for (uint32_t ch = 0; ch < seq_channel_count; ++ch)
        if (channels[ch].running)
            report |= run_channel(ch, ms) << (8 * ch);
    return report;
}

void seq_stop_all()
{
    for (uint32_t ch = 0; ch < seq_channel_count; ++ch)
        mark_stopped(ch);
}

void seq_init()
{
    for (seq_channel& c : channels)
        c = seq_channel{};
}
