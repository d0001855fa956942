/*
 * Queues 16-bit event codes in a ring and hands them out byte by byte. A push into a full ring
 * replaces the newest entry and reports overflow; a read gives the high byte first and frees the
 * slot with the low byte.
 */
#include "chipsim/core/event_fifo.h"

namespace {

struct event_fifo_state {
    uint16_t slots[event_fifo_slots];
    uint32_t write_index;
    uint32_t read_index;
    uint8_t byte_phase;  // 1 after the high byte of the oldest entry was read
};

event_fifo_state fifo;

uint32_t next_slot(uint32_t i) { return i + 1 < event_fifo_slots ? i + 1 : 0; }

bool is_empty() { return fifo.read_index == fifo.write_index; }
// One slot stays unused, or a full ring would look empty: n slots hold n - 1 codes.
bool is_full() { return next_slot(fifo.write_index) == fifo.read_index; }

}  // namespace

uint8_t event_fifo_push(uint16_t code)
{
    if (!is_full()) {
        fifo.slots[fifo.write_index] = code;
        fifo.write_index = next_slot(fifo.write_index);
        return 0;
    }
    // Full: the newest entry gives way, the older ones are kept for the host.
    const uint32_t newest = fifo.write_index == 0 ? event_fifo_slots - 1 : fifo.write_index - 1;
    fifo.slots[newest] = code;
    return event_fifo_overflow;
}

uint8_t event_fifo_read()
{
    if (is_empty())
        return 0;
    const uint16_t code = fifo.slots[fifo.read_index];
    // 0x1234 reads as 0x12, then 0x34; byte_phase remembers the half-read entry between calls.
    if (fifo.byte_phase == 0) {
        fifo.byte_phase = 1;
        return static_cast<uint8_t>(code >> 8);
    }
    fifo.read_index = next_slot(fifo.read_index);
    fifo.byte_phase = 0;
    return static_cast<uint8_t>(code & 0xFF);
}

uint32_t event_fifo_status()
{
    return (is_empty() ? event_fifo_empty_bit : 0u) | (is_full() ? event_fifo_full_bit : 0u);
}

void event_fifo_reset()
{
    fifo.write_index = 0;
    fifo.read_index = 0;
    fifo.byte_phase = 0;
}

void event_fifo_init() { event_fifo_reset(); }
