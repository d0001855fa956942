#include "chipsim/effects/rate_converter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <utility>

#include "chipsim/tables/rate_conv_tables.h"

namespace {

constexpr uint32_t ring = rate_conv_ring_size;

// Writes n samples of src (silence when null) into ring r from position write,
// each at its position and at its twin one ring further on, and updates the
// count of zeros the ring ends with.
void ring_push(int32_t* r, uint32_t write, uint32_t n, const int32_t* src, uint32_t& zero_run)
{
    uint32_t bits = 0;
    if (src)
        for (uint32_t i = 0; i < n; ++i)
            bits |= static_cast<uint32_t>(src[i]);
    uint32_t trailing = n;
    if (bits != 0) {
        trailing = 0;
        while (src[n - 1 - trailing] == 0)
            ++trailing;
    } else if (zero_run >= ring) {
        return; // silence into a silent ring: nothing changes
    } else {
        src = nullptr;
    }
    for (uint32_t done = 0; done < n;) {
        const uint32_t len = std::min(n - done, ring - write);
        const size_t bytes = len * sizeof(int32_t);
        if (src) {
            std::memcpy(r + write, src + done, bytes);
            std::memcpy(r + write + ring, src + done, bytes);
        } else {
            std::memset(r + write, 0, bytes);
            std::memset(r + write + ring, 0, bytes);
        }
        done += len;
        write = write + len == ring ? 0 : write + len;
    }
    zero_run = trailing == n ? std::min<uint32_t>(zero_run + n, ring) : trailing;
}

// Whether every ring entry that a run of filter windows reads is zero: the
// windows end at positions first_end .. last_end (last_end reached from
// first_end by moving forward) and reach taps - 1 entries further back; the ring
// ends with zero_run zeros just before position write.
bool windows_silent(uint32_t zero_run, uint32_t write, uint32_t first_end, uint32_t last_end,
                    int32_t taps)
{
    if (zero_run >= ring)
        return true;
    const uint64_t span = (last_end + ring - first_end) % ring + static_cast<uint64_t>(taps);
    const uint64_t newest_age = (write + 2 * ring - 1 - last_end) % ring; // 0: the newest entry
    return newest_age + span <= zero_run;
}

// One output sample of a polyphase filter: the window whose newest entry is at
// position end, against one phase row. Products are 64-bit, each shifted by 8 and
// truncated to 32 bits; the sum wraps in 32 bits; the result is shifted by 7.
// Taps is a constant for the common tables (so the loop unrolls), or 0 to use
// the run-time count.
template <int32_t fixed_taps>
inline int32_t filter_at(const int32_t* r, uint32_t end, const int32_t* coefs, int32_t taps)
{
    const int32_t* newest = r + end + ring;
    auto term = [&](int32_t j) {
        return static_cast<uint32_t>(static_cast<int32_t>((static_cast<int64_t>(newest[-j]) * coefs[j]) >> 8));
    };
    uint32_t acc = 0;
    if constexpr (fixed_taps > 0) {
        [&]<int32_t... j>(std::integer_sequence<int32_t, j...>) {
            acc = (term(j) + ...);
        }(std::make_integer_sequence<int32_t, fixed_taps>{});
    } else {
        for (int32_t j = 0; j < taps; ++j)
            acc += term(j);
    }
    return static_cast<int32_t>(acc) >> 7;
}

// The filter walk over the rings that are not silent.
template <int32_t fixed_taps>
void filter_rings(int32_t* const* rings, int32_t* const* outs, const int* active, int active_count, uint32_t read,
                  int32_t phase, uint32_t count, int32_t step, int32_t modulus, const int32_t* table, int32_t taps)
{
    uint32_t a = read;
    int32_t p = phase;
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t* coefs = table + static_cast<std::ptrdiff_t>(p) * taps;
        for (int k = 0; k < active_count; ++k) {
            const int c = active[k];
            outs[c][i] = filter_at<fixed_taps>(rings[c], a, coefs, taps);
        }
        p += step;
        while (p >= modulus) {
            p -= modulus;
            if (++a == ring)
                a = 0;
        }
    }
}

// A read position and phase of one filter direction.
struct filter_walk {
    uint32_t read;
    int32_t phase;
};

// Runs one polyphase filter over count outputs for a set of rings, from the read
// position and phase given, stepping step/modulus of a ring entry per output, and
// writes each ring's results to its output (skipped when null). Answers the final
// position and phase.
filter_walk walk_filter(int32_t* const* rings, const uint32_t* zero_runs, int32_t* const* outs, int count_rings,
                        uint32_t write, filter_walk at, uint32_t count, int32_t step, int32_t modulus,
                        const int32_t* table, int32_t taps)
{
    if (count == 0)
        return at;
    // Where the last window ends, to tell whether a ring's reads are all silent.
    const uint64_t last_advance = (static_cast<uint64_t>(at.phase) + static_cast<uint64_t>(step) * (count - 1)) /
                                  static_cast<uint64_t>(modulus);
    const uint32_t last_end = static_cast<uint32_t>((at.read + last_advance) % ring);
    // Silent rings give silence without filtering; the others share the walk.
    int active[mix_bus_count];
    int active_count = 0;
    for (int c = 0; c < count_rings; ++c) {
        if (!outs[c])
            continue;
        if (windows_silent(zero_runs[c], write, at.read, last_end, taps))
            std::memset(outs[c], 0, count * sizeof(int32_t));
        else
            active[active_count++] = c;
    }
    if (active_count > 0) {
        auto run = [&](auto walk) {
            walk(rings, outs, active, active_count, at.read, at.phase, count, step, modulus, table, taps);
        };
        switch (taps) { // the tap counts of the 22050 and 44100 Hz tables
        case 15: run(filter_rings<15>); break;
        case 16: run(filter_rings<16>); break;
        case 29: run(filter_rings<29>); break;
        default: run(filter_rings<0>); break;
        }
    }
    const uint64_t advance = (static_cast<uint64_t>(at.phase) + static_cast<uint64_t>(step) * count) /
                             static_cast<uint64_t>(modulus);
    filter_walk end;
    end.read = static_cast<uint32_t>((at.read + advance) % ring);
    end.phase = static_cast<int32_t>((static_cast<uint64_t>(at.phase) + static_cast<uint64_t>(step) * count) %
                                     static_cast<uint64_t>(modulus));
    return end;
}

int output_ring_count(int multi) { return multi ? rate_conv_output_rings : 2; }

} // namespace

void rate_converter_init(rate_converter& rc)
{
    rate_converter_setup(rc, 48000);
}

void rate_converter_setup(rate_converter& rc, int32_t rate)
{
    rc.rate = rate;
    const rate_conv_table_set* set = rate_conv_tables_for(rate);
    if (set) {
        rc.up_step = set->up_step;
        rc.up_modulus = set->up_modulus;
        rc.down_step = set->down_step;
        rc.down_modulus = set->down_modulus;
        rc.up_taps = set->up.taps;
        rc.down_taps = set->down.taps;
        rc.up_table = set->up.coefs;
        rc.down_table = set->down.coefs;
    } else {
        rc.up_step = rc.up_modulus = rc.down_step = rc.down_modulus = 1;
        rc.up_taps = rc.down_taps = 0;
        rc.up_table = rc.down_table = nullptr;
    }
    rate_converter_reset(rc);
}

void rate_converter_reset(rate_converter& rc)
{
    std::memset(rc.in_ring, 0, sizeof rc.in_ring);
    std::memset(rc.out_ring, 0, sizeof rc.out_ring);
    rc.in_write = rc.up_read = rc.out_write = rc.down_read = 0;
    rc.up_phase = rc.down_phase = 0;
    rc.count_remainder = 0;
    std::fill(std::begin(rc.in_zero_run), std::end(rc.in_zero_run), ring);
    std::fill(std::begin(rc.out_zero_run), std::end(rc.out_zero_run), ring);
}

uint32_t rate_converter_count48(rate_converter& rc, uint32_t n)
{
    const uint64_t total = static_cast<uint64_t>(n) * static_cast<uint64_t>(rc.up_modulus) +
                           static_cast<uint64_t>(rc.count_remainder);
    const uint64_t step = static_cast<uint64_t>(rc.up_step);
    rc.count_remainder = static_cast<int32_t>(total % step);
    return static_cast<uint32_t>(total / step);
}

void rate_converter_push_in(rate_converter& rc, uint32_t n, const mix_bus* buses)
{
    for (int b = 0; b < mix_bus_count; ++b)
        ring_push(rc.in_ring[b], rc.in_write, n, buses ? buses[b] : nullptr, rc.in_zero_run[b]);
    rc.in_write = static_cast<uint32_t>((rc.in_write + static_cast<uint64_t>(n)) % ring);
}

void rate_converter_up(rate_converter& rc, uint32_t m, const mix_bus* out)
{
    if (rc.up_taps == 0)
        return;
    int32_t* rings[mix_bus_count];
    int32_t* outs[mix_bus_count];
    for (int b = 0; b < mix_bus_count; ++b) {
        rings[b] = rc.in_ring[b];
        outs[b] = out ? out[b] : nullptr;
    }
    const filter_walk end = walk_filter(rings, rc.in_zero_run, outs, mix_bus_count, rc.in_write,
                                        {rc.up_read, rc.up_phase}, m, rc.up_step, rc.up_modulus, rc.up_table,
                                        rc.up_taps);
    rc.up_read = end.read;
    rc.up_phase = end.phase;
}

void rate_converter_push_out(rate_converter& rc, uint32_t m, const mix_bus* buses, int multi)
{
    const int used = output_ring_count(multi);
    for (int r = 0; r < rate_conv_output_rings; ++r) {
        if (r < used) {
            const int32_t* src = buses ? buses[rate_conv_output_buses[r]] : nullptr;
            ring_push(rc.out_ring[r], rc.out_write, m, src, rc.out_zero_run[r]);
        } else {
            // Not written: the ring keeps older samples where the positions pass.
            rc.out_zero_run[r] = 0;
        }
    }
    rc.out_write = static_cast<uint32_t>((rc.out_write + static_cast<uint64_t>(m)) % ring);
}

void rate_converter_down(rate_converter& rc, uint32_t n, const mix_bus* out, int multi)
{
    if (rc.down_taps == 0)
        return;
    const int used = output_ring_count(multi);
    int32_t* rings[rate_conv_output_rings];
    int32_t* outs[rate_conv_output_rings];
    for (int r = 0; r < used; ++r) {
        rings[r] = rc.out_ring[r];
        outs[r] = out ? out[rate_conv_output_buses[r]] : nullptr;
    }
    const filter_walk end = walk_filter(rings, rc.out_zero_run, outs, used, rc.out_write,
                                        {rc.down_read, rc.down_phase}, n, rc.down_step, rc.down_modulus,
                                        rc.down_table, rc.down_taps);
    rc.down_read = end.read;
    rc.down_phase = end.phase;
}
