// Hw_Generate and Hw_GenerateEx: a request is rendered in blocks of one
// millisecond of output, each under the lock, with the host's interrupt callback
// called between blocks, outside the lock.
#include "chipsim/core/render_driver.h"

#include <algorithm>
#include <cstring>

#include "chipsim/core/control_regs.h"
#include "chipsim/core/device_state.h"
#include "chipsim/core/engines.h"
#include "chipsim/core/event_fifo.h"
#include "chipsim/core/host_ports.h"
#include "chipsim/core/indicators.h"
#include "chipsim/core/sequencer.h"
#include "chipsim/core/timers.h"
#include "chipsim/voice/mix_param_table.h"
#include "chipsim/voice/register_images.h"

namespace {

// Where the host wants the output. Entries are advanced block by block.
struct host_output {
    int16_t* pcm[2] = {};      // Hw_Generate
    int32_t* wide[8] = {};     // Hw_GenerateEx
    int wide_count = 0;        // 0 for Hw_Generate, else 2 or 8
    int multi = 0;
};

// The bus each Hw_GenerateEx entry receives.
constexpr int wide_bus[8] = {bus_main_left, bus_main_right, bus_direct_0, bus_direct_1,
                             bus_direct_2,  bus_direct_3,   bus_alt_left, bus_alt_right};

struct peak_tracker {
    int32_t left = 0;
    int32_t right = 0;
};

int32_t master_gain(uint8_t level_reg)
{
    const uint8_t r = control_reg_read(level_reg);
    return register_level_gain(r) << register_level_shift(r);
}

void raise_irq(uint32_t bit) { device.irq_status = static_cast<uint16_t>(device.irq_status | (1u << bit)); }

void run_timers_and_sequencer()
{
    const uint32_t expired = timers_run(device.ms_count);
    if (expired & 1)
        raise_irq(5);
    if (expired & 2)
        raise_irq(6);

    const uint32_t seq = seq_run(device.ms_count);
    if (seq & 0x001)
        raise_irq(14);
    if (seq & 0x100)
        raise_irq(7);
    if (seq & 0x002) {
        device.status |= event_fifo_push(event_seq0_end);
        gate_tempo_timers();   // the end may have stopped channel 0
    }
    if (seq & 0x200)
        device.status |= event_fifo_push(event_seq1_end);
}

// Magnitude as the meters see it: x for x >= 0, -x-1 (that is ~x) below.
int32_t meter_magnitude(int32_t x) { return x >= 0 ? x : ~x; }

void update_peak_meter(const int32_t* bus, uint32_t n, int32_t& peak, uint8_t reg)
{
    for (uint32_t i = 0; i < n; ++i)
        peak = std::max(peak, meter_magnitude(bus[i]));
    const uint8_t level = static_cast<uint8_t>((peak >> 7) & 0xFF);
    if (level > control_reg_read(reg))
        control_reg_write(reg, level);
}

void copy_out(host_output& out, uint32_t n)
{
    mix_bus* buses = device.buses;
    if (out.wide_count == 0) {
        for (int c = 0; c < 2; ++c) {
            if (!out.pcm[c])
                continue;
            const int32_t* bus = buses[c];
            for (uint32_t i = 0; i < n; ++i)
                out.pcm[c][i] = static_cast<int16_t>(bus[i]);   // low 16 bits
            out.pcm[c] += n;
        }
        return;
    }
    for (int e = 0; e < out.wide_count; ++e) {
        if (!out.wide[e])
            continue;
        std::memcpy(out.wide[e], buses[wide_bus[e]], n * sizeof(int32_t));
        out.wide[e] += n;
    }
}

// The rest of a request that the chip can no longer render reads as silence.
void zero_rest(host_output& out, uint32_t remaining)
{
    for (int16_t* p : out.pcm)
        if (p)
            std::fill_n(p, remaining, int16_t{0});
    for (int e = 0; e < out.wide_count; ++e)
        if (out.wide[e])
            std::fill_n(out.wide[e], remaining, int32_t{0});
}

// One block of n samples (n may be 0). Answers the callback to call after the
// lock is released, or null.
irq_callback render_block(host_output& out, uint32_t n, peak_tracker& peaks)
{
    device.sample_count += n;
    device.ms_count = device.sample_count * 1000u / device.rate;

    run_timers_and_sequencer();

    mix_bus* buses = device.buses;
    for (int b = 0; b < mix_bus_count; ++b)
        std::fill_n(buses[b], n, int32_t{0});

    const uint32_t requests = engines_render_sources(n, buses);
    device.irq_status = static_cast<uint16_t>(device.irq_status | (requests & 0xFu));

    engines_render_output(n, buses, out.multi, master_gain(24), master_gain(25));

    update_peak_meter(buses[bus_main_left], n, peaks.left, 252);
    update_peak_meter(buses[bus_main_right], n, peaks.right, 253);

    copy_out(out, n);
    blink_advance(n);

    if ((device.status & 0x80) == 0)
        return nullptr;
    refresh_event_irq();
    return pending_irqs() != 0 ? device.callback : nullptr;
}

void render(host_output& out, uint32_t count)
{
    peak_tracker peaks;
    uint32_t remaining = count;
    uint32_t session = 0;
    bool first = true;
    do {
        std::unique_lock<device_mutex> lock(device_lock());
        // A callback may have terminated or restarted the chip between blocks.
        if (!device_running() || (!first && device.session != session)) {
            lock.unlock();
            zero_rest(out, remaining);
            return;
        }
        if (first) {
            session = device.session;
            first = false;
        }
        const uint32_t n = std::min(remaining, device.block_size);
        const irq_callback callback = render_block(out, n, peaks);
        lock.unlock();
        if (callback)
            callback();
        remaining -= n;
    } while (remaining > 0);
}

} // namespace

extern "C" void Hw_Generate(int16_t* left, int16_t* right, uint32_t count)
{
    if (!device_running())
        return;
    host_output out;
    if (count != 0) {
        if (!left || !right)
            return;
        out.pcm[0] = left;
        out.pcm[1] = right;
    }
    render(out, count);
}

extern "C" void Hw_GenerateEx(int32_t* out[8], uint32_t count, int multi)
{
    if (!device_running())
        return;
    host_output target;
    target.multi = multi;
    target.wide_count = multi ? 8 : 2;
    if (count != 0) {
        if (!out)
            return;
        for (int e = 0; e < target.wide_count; ++e) {
            if (!out[e])
                return;
            target.wide[e] = out[e];
        }
    }
    render(target, count);
}
