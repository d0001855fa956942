#include "chipsim/effects/rate_converter.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <utility>

#include "chipsim/tables/rate_conv_tables.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define RATE_CONV_LANES 1
#else
#define RATE_CONV_LANES 0
#endif

namespace {

constexpr uint32_t ring = rate_conv_ring_size;

bool narrow(int32_t v) { return v >= -32768 && v <= 32767; }

// The counts of zero and of 16-bit samples a ring ends with.
struct ring_runs {
    uint32_t& zero;
    uint32_t& narrow;
};

uint32_t extend_run(uint32_t run, uint32_t n, uint32_t trailing)
{
    return trailing == n ? std::min<uint32_t>(run + n, ring) : trailing;
}

// Writes n samples of src (silence when null) into ring r from position write,
// each at its position and at its twin one ring further on, and updates the
// counts of zeros and of 16-bit samples the ring ends with.
void ring_push(int32_t* r, uint32_t write, uint32_t n, const int32_t* src, ring_runs runs)
{
    // Plain reductions first (they vectorise); the backward scans then stop at
    // once in the usual case of a sound ending in sound and fitting 16 bits.
    uint32_t bits = 0, wide = 0;
    if (src)
        for (uint32_t i = 0; i < n; ++i)
            bits |= static_cast<uint32_t>(src[i]);
    const bool silent = bits == 0;
    uint32_t trailing_zero = n, trailing_narrow = n;
    if (!silent) {
        for (uint32_t i = 0; i < n; ++i)
            wide |= static_cast<uint32_t>(static_cast<uint32_t>(src[i]) + 32768u > 0xFFFFu);
        trailing_zero = 0;
        while (src[n - 1 - trailing_zero] == 0)
            ++trailing_zero;
        if (wide) {
            trailing_narrow = 0;
            while (narrow(src[n - 1 - trailing_narrow]))
                ++trailing_narrow;
        }
    }
    if (silent) {
        if (runs.zero >= ring)
            return; // silence into a silent ring: nothing changes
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
    runs.zero = extend_run(runs.zero, n, trailing_zero);
    runs.narrow = extend_run(runs.narrow, n, trailing_narrow);
}

// Whether every ring entry that a run of filter windows reads lies in the run
// of samples the ring ends with (zeros, or 16-bit samples): the windows end at
// positions first_end .. last_end (last_end reached from first_end by moving
// forward) and reach taps - 1 entries further back; the run ends just before
// position write.
bool windows_within(uint32_t run, uint32_t write, uint32_t first_end, uint32_t last_end, int32_t taps)
{
    if (run >= ring)
        return true;
    const uint64_t span = (last_end + ring - first_end) % ring + static_cast<uint64_t>(taps);
    const uint64_t newest_age = (write + 2 * ring - 1 - last_end) % ring; // 0: the newest entry
    return newest_age + span <= run;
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

#if RATE_CONV_LANES
// The same sum four taps side by side, for windows of 16-bit samples: each
// 32-bit lane holds a sample whose high half is its sign, against a lane whose
// high half is 0, so one multiply-add gives the exact product of the sample and
// the coefficient. Windows are read oldest first, from padded - 1 entries
// before the newest; the lanes are laid out to match. Two windows share the
// coefficient loads.
// The lane sums of two accumulators at once, each shifted by 7.
inline void lane_totals(__m128i a, __m128i b, int32_t& out_a, int32_t& out_b)
{
    __m128i s = _mm_add_epi32(_mm_unpacklo_epi32(a, b), _mm_unpackhi_epi32(a, b)); // a0+a2 b0+b2 a1+a3 b1+b3
    s = _mm_add_epi32(s, _mm_shuffle_epi32(s, 0x4E));
    out_a = _mm_cvtsi128_si32(s) >> 7;
    out_b = _mm_cvtsi128_si32(_mm_shuffle_epi32(s, 0x55)) >> 7;
}

inline __m128i lane_terms(const int32_t* window, __m128i coefs)
{
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(window));
    return _mm_srai_epi32(_mm_madd_epi16(x, coefs), 8);
}

template <int32_t padded>
inline void filter_lanes(const int32_t* wa, const int32_t* wb, const int32_t* lanes, int32_t& out_a, int32_t& out_b)
{
    __m128i acc_a = _mm_setzero_si128(), acc_b = _mm_setzero_si128();
    for (int32_t k = 0; k < padded; k += rate_conv_lane_group) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + k));
        acc_a = _mm_add_epi32(acc_a, lane_terms(wa + k, c));
        acc_b = _mm_add_epi32(acc_b, lane_terms(wb + k, c));
    }
    lane_totals(acc_a, acc_b, out_a, out_b);
}
#endif

// Rings of one filter walk, sorted by the filter they take.
struct ring_sets {
    int32_t* const* rings;
    int32_t* const* outs;
    int narrow[mix_bus_count]; // 16-bit windows: the side-by-side filter
    int narrow_count = 0;
    int wide[mix_bus_count];
    int wide_count = 0;
};

// Calls body(i, a, p) for each of count outputs with its window's newest
// position a and its phase p.
template <typename Body>
inline void for_each_output(uint32_t read, int32_t phase, uint32_t count, int32_t step, int32_t modulus, Body body)
{
    uint32_t a = read;
    int32_t p = phase;
    for (uint32_t i = 0; i < count; ++i) {
        body(i, a, p);
        p += step;
        while (p >= modulus) {
            p -= modulus;
            if (++a == ring)
                a = 0;
        }
    }
}

// The filter walk over the rings that are not silent: 16-bit rings two at a
// time through the side-by-side filter, the others one at a time.
template <int32_t fixed_taps, int32_t padded>
void filter_rings(const ring_sets& sets, uint32_t read, int32_t phase, uint32_t count, int32_t step,
                  int32_t modulus, const int32_t* table, int32_t taps, const int32_t* lanes)
{
    (void)lanes;
    int plain[mix_bus_count];
    int plain_count = 0;
    int k = 0;
#if RATE_CONV_LANES
    if constexpr (padded > 0) {
        for (; k < sets.narrow_count; k += 2) {
            const int ca = sets.narrow[k];
            const int cb = sets.narrow[k + 1 < sets.narrow_count ? k + 1 : k];
            const int32_t* ra = sets.rings[ca] + ring - (padded - 1);
            const int32_t* rb = sets.rings[cb] + ring - (padded - 1);
            int32_t* oa = sets.outs[ca];
            int32_t* ob = sets.outs[cb];
            for_each_output(read, phase, count, step, modulus, [&](uint32_t i, uint32_t a, int32_t p) {
                int32_t out_a, out_b;
                filter_lanes<padded>(ra + a, rb + a, lanes + static_cast<std::ptrdiff_t>(p) * padded, out_a, out_b);
                oa[i] = out_a;
                ob[i] = out_b;
            });
        }
    }
#endif
    for (; k < sets.narrow_count; ++k)
        plain[plain_count++] = sets.narrow[k];
    for (int w = 0; w < sets.wide_count; ++w)
        plain[plain_count++] = sets.wide[w];
    for (int c = 0; c < plain_count; ++c) {
        const int32_t* r = sets.rings[plain[c]];
        int32_t* o = sets.outs[plain[c]];
        for_each_output(read, phase, count, step, modulus, [&](uint32_t i, uint32_t a, int32_t p) {
            o[i] = filter_at<fixed_taps>(r, a, table + static_cast<std::ptrdiff_t>(p) * taps, taps);
        });
    }
}

// A read position and phase of one filter direction.
struct filter_walk {
    uint32_t read;
    int32_t phase;
};

// One filter direction of the converter: its rings with their runs, its
// tables, and where it stands.
struct filter_pass {
    int32_t* const* rings;
    const uint32_t* zero_runs;
    const uint32_t* narrow_runs;
    int32_t* const* outs;
    int count_rings;
    uint32_t write;
    int32_t step, modulus;
    const int32_t* table;
    int32_t taps;
    const int32_t* lanes; // null: no side-by-side layout
    int32_t padded_taps;
};

// Runs one polyphase filter over count outputs for a set of rings, from the read
// position and phase given, stepping step/modulus of a ring entry per output, and
// writes each ring's results to its output (skipped when null). Answers the final
// position and phase.
filter_walk walk_filter(const filter_pass& f, filter_walk at, uint32_t count)
{
    if (count == 0)
        return at;
    // Where the last window ends, to tell whether a ring's reads are all silent.
    const uint64_t last_advance = (static_cast<uint64_t>(at.phase) + static_cast<uint64_t>(f.step) * (count - 1)) /
                                  static_cast<uint64_t>(f.modulus);
    const uint32_t last_end = static_cast<uint32_t>((at.read + last_advance) % ring);
    // Silent rings give silence without filtering; 16-bit ones share the
    // side-by-side filter; the rest take the plain one.
    ring_sets sets{f.rings, f.outs, {}, 0, {}, 0};
    for (int c = 0; c < f.count_rings; ++c) {
        if (!f.outs[c])
            continue;
        if (windows_within(f.zero_runs[c], f.write, at.read, last_end, f.taps))
            std::memset(f.outs[c], 0, count * sizeof(int32_t));
        else if (f.lanes && windows_within(f.narrow_runs[c], f.write, at.read, last_end, f.padded_taps))
            sets.narrow[sets.narrow_count++] = c;
        else
            sets.wide[sets.wide_count++] = c;
    }
    if (sets.narrow_count + sets.wide_count > 0) {
        auto run = [&](auto walk) { walk(sets, at.read, at.phase, count, f.step, f.modulus, f.table, f.taps, f.lanes); };
        switch (f.taps) { // the tap counts of the 22050, 32000 and 44100 Hz tables
        case 13: run(filter_rings<13, 16>); break;
        case 15: run(filter_rings<15, 16>); break;
        case 16: run(filter_rings<16, 16>); break;
        case 20: run(filter_rings<20, 20>); break;
        case 29: run(filter_rings<29, 32>); break;
        default: run(filter_rings<0, 0>); break;
        }
    }
    const uint64_t advance = (static_cast<uint64_t>(at.phase) + static_cast<uint64_t>(f.step) * count) /
                             static_cast<uint64_t>(f.modulus);
    filter_walk end;
    end.read = static_cast<uint32_t>((at.read + advance) % ring);
    end.phase = static_cast<int32_t>((static_cast<uint64_t>(at.phase) + static_cast<uint64_t>(f.step) * count) %
                                     static_cast<uint64_t>(f.modulus));
    return end;
}

// The side-by-side layout of a table (see rate_converter); 0 padded taps when
// the table has none: a coefficient beyond 16 bits, a tap count the walk does
// not lay out, or no lane filter on this machine.
int32_t lay_out_lanes(const rate_conv_table& t, int32_t* lanes, int32_t capacity)
{
    const int32_t padded = (t.taps + rate_conv_lane_group - 1) / rate_conv_lane_group * rate_conv_lane_group;
    const bool laid_out = t.taps == 13 || t.taps == 15 || t.taps == 16 || t.taps == 20 || t.taps == 29;
    if (!RATE_CONV_LANES || !laid_out || t.phases * padded > capacity)
        return 0;
    for (int32_t k = 0; k < t.phases * t.taps; ++k)
        if (!narrow(t.coefs[k]))
            return 0;
    for (int32_t p = 0; p < t.phases; ++p)
        for (int32_t m = 0; m < padded; ++m) {
            const int32_t j = padded - 1 - m; // the tap this lane multiplies
            const int32_t c = j < t.taps ? t.coefs[p * t.taps + j] : 0;
            lanes[p * padded + m] = static_cast<int32_t>(static_cast<uint16_t>(c));
        }
    return padded;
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
        rc.up_padded_taps = lay_out_lanes(set->up, rc.up_lanes, rate_conv_up_lanes_max);
        rc.down_padded_taps = lay_out_lanes(set->down, rc.down_lanes, rate_conv_down_lanes_max);
    } else {
        rc.up_step = rc.up_modulus = rc.down_step = rc.down_modulus = 1;
        rc.up_taps = rc.down_taps = 0;
        rc.up_table = rc.down_table = nullptr;
        rc.up_padded_taps = rc.down_padded_taps = 0;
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
    std::fill(std::begin(rc.in_narrow_run), std::end(rc.in_narrow_run), ring);
    std::fill(std::begin(rc.out_narrow_run), std::end(rc.out_narrow_run), ring);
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
        ring_push(rc.in_ring[b], rc.in_write, n, buses ? buses[b] : nullptr, {rc.in_zero_run[b], rc.in_narrow_run[b]});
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
    const filter_pass f{rings,      rc.in_zero_run, rc.in_narrow_run, outs,
                        mix_bus_count, rc.in_write, rc.up_step,     rc.up_modulus,
                        rc.up_table, rc.up_taps,   rc.up_padded_taps ? rc.up_lanes : nullptr, rc.up_padded_taps};
    const filter_walk end = walk_filter(f, {rc.up_read, rc.up_phase}, m);
    rc.up_read = end.read;
    rc.up_phase = end.phase;
}

void rate_converter_push_out(rate_converter& rc, uint32_t m, const mix_bus* buses, int multi)
{
    const int used = output_ring_count(multi);
    for (int r = 0; r < rate_conv_output_rings; ++r) {
        if (r < used) {
            const int32_t* src = buses ? buses[rate_conv_output_buses[r]] : nullptr;
            ring_push(rc.out_ring[r], rc.out_write, m, src, {rc.out_zero_run[r], rc.out_narrow_run[r]});
        } else {
            // Not written: the ring keeps older samples where the positions pass.
            rc.out_zero_run[r] = 0;
            rc.out_narrow_run[r] = 0;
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
    const filter_pass f{rings,        rc.out_zero_run, rc.out_narrow_run, outs,
                        used,         rc.out_write,    rc.down_step,      rc.down_modulus,
                        rc.down_table, rc.down_taps,   rc.down_padded_taps ? rc.down_lanes : nullptr,
                        rc.down_padded_taps};
    const filter_walk end = walk_filter(f, {rc.down_read, rc.down_phase}, n);
    rc.down_read = end.read;
    rc.down_phase = end.phase;
}
