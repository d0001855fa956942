// The 16 render kernels: one sample loop per algorithm and filter bit, each with
// one variant per feedback combination, so that the per-sample path holds no test
// of algorithm or feedback. The same loops render two voices of one kernel side
// by side (fm_render_pair): a feedback operator's output feeds its next sample,
// and two independent voices keep the processor busy while each waits for it.
#include "chipsim/fm/fm_operator_run.h"

#include <cstring>

#include "chipsim/voice/avx2_clones.h"

namespace {

// Pre-shift of the carrier sum, by algorithm: keeps the level products in range.
constexpr int carrier_shift[8] = {0, 1, 2, 1, 0, 1, 2, 1};
constexpr bool four_ops(int alg) { return alg >= 2; }
// Operator 3 feeds back on itself only in algorithms 2 and 5.
constexpr bool op3_feeds_back(int alg) { return alg == 2 || alg == 5; }

// The operators of sample i, read in the order 1, 2, 3, 4 as the algorithm
// connects them (their envelopes and phases ran before); returns the carrier sum.
// A feedback operator's input comes from its own last two outputs (f1, f3).
template <int Alg, bool Fb1, bool Fb3>
inline int32_t step_operators(const fm_op_run* o, const fm_op_taps* t, uint32_t i,
                              fm_feedback_run& f1, fm_feedback_run& f3)
{
    int32_t o1;
    if constexpr (Fb1) {
        o1 = fm_feedback_step(o[0], t[0], i, f1);
    } else {
        o1 = fm_op_output(o[0], t[0], i);
    }
    if constexpr (Alg == 0) {
        return fm_op_output_unmasked(o[1], t[1], i, o1);
    } else if constexpr (Alg == 1) {
        return o1 + fm_op_output(o[1], t[1], i);
    } else if constexpr (Alg == 2 || Alg == 5) {
        int32_t o2;
        if constexpr (Alg == 2) {
            o2 = fm_op_output(o[1], t[1], i);
        } else {
            o2 = fm_op_output_unmasked(o[1], t[1], i, o1);
        }
        int32_t o3;
        if constexpr (Fb3) {
            o3 = fm_feedback_step(o[2], t[2], i, f3);
        } else {
            o3 = fm_op_output(o[2], t[2], i);
        }
        if constexpr (Alg == 2) {
            return o1 + o2 + o3 + fm_op_output(o[3], t[3], i);
        } else {
            return o2 + fm_op_output_unmasked(o[3], t[3], i, o3);
        }
    } else if constexpr (Alg == 3) {
        const int32_t o2 = fm_op_output(o[1], t[1], i);
        const int32_t o3 = fm_op_output(o[2], t[2], i, o2);
        return fm_op_output_unmasked(o[3], t[3], i, o1 + o3);
    } else if constexpr (Alg == 4) {
        const int32_t o2 = fm_op_output_unmasked(o[1], t[1], i, o1);
        const int32_t o3 = fm_op_output(o[2], t[2], i, o2);
        return fm_op_output_unmasked(o[3], t[3], i, o3);
    } else if constexpr (Alg == 6) {
        const int32_t o2 = fm_op_output(o[1], t[1], i);
        const int32_t o3 = fm_op_output(o[2], t[2], i, o2);
        return o1 + fm_op_output_unmasked(o[3], t[3], i, o3);
    } else {
        const int32_t o2 = fm_op_output(o[1], t[1], i);
        const int32_t o3 = fm_op_output(o[2], t[2], i, o2);
        return o1 + o3 + fm_op_output(o[3], t[3], i);
    }
}

// One voice's working state for one kernel call.
struct voice_lane {
    fm_op_run o[4];
    fm_op_taps taps[4];
    fm_feedback_run f1, f3;
    int32_t sum[fm_chunk_max];
};

// Operators whose decay, sustain or release moves, collected over the voices of
// a kernel call so that their levels step side by side.
struct movers {
    fm_op_run* o[8];
    fm_op_taps* t[8];
    uint32_t count = 0;
};

// Takes the operators' state and runs their envelopes and phases for the chunk,
// except those that it leaves to the movers.
template <int Alg>
void lane_begin(const fm_voice& v, voice_lane& l, uint32_t count, movers& m)
{
    constexpr int n_ops = four_ops(Alg) ? 4 : 2;
    for (int k = 0; k < n_ops; ++k) {
        l.o[k] = fm_op_load(v.ops[k]);
        if (!fm_op_envelope_run(l.o[k], count, l.taps[k], true)) {
            m.o[m.count] = &l.o[k];
            m.t[m.count] = &l.taps[k];
            ++m.count;
        }
    }
    l.f1 = fm_feedback_load(v.feedback_history[0], v.feedback_shift[0]);
    l.f3 = fm_feedback_load(v.feedback_history[1], v.feedback_shift[1]);
}

// Where a kernel call writes one voice's outputs.
struct lane_outputs {
    int32_t* dry;
    int32_t* send_a;
    int32_t* send_b;
};

// One output of the carrier sums S at level lv, with the pre-shift s of the
// algorithm: h = ((S >> s) x gain) >> 15, then (lv x h) >> (15 - s). A level of
// 0 (no send, or no volume) gives zeros without the products.
CHIPSIM_AVX2_CLONES void scale_carriers(const int32_t* __restrict sum, const int32_t* __restrict gains, int s,
                                        int32_t lv, int32_t* __restrict out, uint32_t count)
{
    if (lv == 0) {
        std::memset(out, 0, count * sizeof(int32_t));
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        const int32_t h = ((sum[i] >> s) * gains[i]) >> 15;
        out[i] = (lv * h) >> (15 - s);
    }
}

// Writes the dry, send A and send B outputs of the carrier sums.
template <int Alg, bool Filtered>
void lane_output(fm_voice& v, voice_lane& l, const lane_outputs& out, uint32_t count)
{
    int32_t* dry = out.dry;
    int32_t* send_a = out.send_a;
    int32_t* send_b = out.send_b;
    if constexpr (Filtered) {
        // The carrier sums go through the engine's filter batch first; the
        // outputs follow in fm_filtered_outputs.
        std::memcpy(dry, l.sum, count * sizeof(int32_t));
        (void)send_a;
        (void)send_b;
    } else {
        const uint32_t ld = (v.dry_level * v.volume_gain) >> 15;
        const uint32_t la = (v.send_a_level * v.volume_gain) >> 15;
        const uint32_t lb = (v.send_b_level * v.volume_gain) >> 15;
        constexpr int s = carrier_shift[Alg];
        scale_carriers(l.sum, v.level_gains, s, static_cast<int32_t>(ld), dry, count);
        scale_carriers(l.sum, v.level_gains, s, static_cast<int32_t>(la), send_a, count);
        scale_carriers(l.sum, v.level_gains, s, static_cast<int32_t>(lb), send_b, count);
    }
}

// Stores the operators' state and the feedback histories back. A history whose
// shift is 0 is written as zeros; operator 3's history in an algorithm that does
// not feed it back stays as it was while its shift is set.
template <int Alg, bool Fb1, bool Fb3>
void lane_end(fm_voice& v, const voice_lane& l)
{
    constexpr int n_ops = four_ops(Alg) ? 4 : 2;
    for (int k = 0; k < n_ops; ++k) {
        fm_op_store(v.ops[k], l.o[k]);
    }
    const bool keep3 = Fb3 || v.feedback_shift[1] != 0;
    v.feedback_history[0][0] = Fb1 ? l.f1.older : 0;
    v.feedback_history[0][1] = Fb1 ? l.f1.newer : 0;
    v.feedback_history[1][0] = keep3 ? l.f3.older : 0;
    v.feedback_history[1][1] = keep3 ? l.f3.newer : 0;
}

// N voices (1 or 2) of one kernel variant through one sample loop.
template <int Alg, bool Filtered, bool Fb1, bool Fb3, int N>
void render_lanes(fm_voice* const* v, const lane_outputs* out, uint32_t count)
{
    if (count > fm_chunk_max) {
        count = fm_chunk_max;
    }
    voice_lane l[N];
    // The feedback states as locals of the loop, so that they live in registers.
    fm_feedback_run f1[N], f3[N];
    movers m;
    for (int n = 0; n < N; ++n) {
        lane_begin<Alg>(*v[n], l[n], count, m);
        f1[n] = l[n].f1;
        f3[n] = l[n].f3;
    }
    if (m.count != 0) {
        fm_op_envelopes_moving(m.o, m.t, m.count, count);
    }
    for (uint32_t i = 0; i < count; ++i) {
        for (int n = 0; n < N; ++n) {
            l[n].sum[i] = step_operators<Alg, Fb1, Fb3>(l[n].o, l[n].taps, i, f1[n], f3[n]);
        }
    }
    for (int n = 0; n < N; ++n) {
        l[n].f1 = f1[n];
        l[n].f3 = f3[n];
        lane_output<Alg, Filtered>(*v[n], l[n], out[n], count);
        lane_end<Alg, Fb1, Fb3>(*v[n], l[n]);
    }
}

// The feedback variant of a voice: bit 0 operator 1, bit 1 operator 3 where the
// algorithm feeds it back.
template <int Alg>
int feedback_variant(const fm_voice& v)
{
    const int fb1 = v.feedback_shift[0] != 0 ? 1 : 0;
    const int fb3 = op3_feeds_back(Alg) && v.feedback_shift[1] != 0 ? 2 : 0;
    return fb1 | fb3;
}

// Picks the feedback variant once per call.
template <int Alg, bool Filtered, int N>
void render_variant(int variant, fm_voice* const* v, const lane_outputs* out, uint32_t count)
{
    if constexpr (op3_feeds_back(Alg)) {
        switch (variant) {
        case 0: render_lanes<Alg, Filtered, false, false, N>(v, out, count); break;
        case 1: render_lanes<Alg, Filtered, true, false, N>(v, out, count); break;
        case 2: render_lanes<Alg, Filtered, false, true, N>(v, out, count); break;
        default: render_lanes<Alg, Filtered, true, true, N>(v, out, count); break;
        }
    } else {
        variant ? render_lanes<Alg, Filtered, true, false, N>(v, out, count)
                : render_lanes<Alg, Filtered, false, false, N>(v, out, count);
    }
}

template <int Alg, bool Filtered>
void render_alg(fm_voice* v, int32_t* dry, int32_t* send_a, int32_t* send_b, uint32_t count)
{
    const lane_outputs out{dry, send_a, send_b};
    render_variant<Alg, Filtered, 1>(feedback_variant<Alg>(*v), &v, &out, count);
}

// Two voices of this kernel: side by side when their feedback variants agree.
template <int Alg, bool Filtered>
void render_alg_pair(fm_voice* a, fm_chunk_buffers& ba, fm_voice* b, fm_chunk_buffers& bb,
                     uint32_t count)
{
    const int variant = feedback_variant<Alg>(*a);
    if (variant != feedback_variant<Alg>(*b)) {
        render_alg<Alg, Filtered>(a, ba.dry, ba.send_a, ba.send_b, count);
        render_alg<Alg, Filtered>(b, bb.dry, bb.send_a, bb.send_b, count);
        return;
    }
    fm_voice* const v[2] = {a, b};
    const lane_outputs out[2] = {{ba.dry, ba.send_a, ba.send_b}, {bb.dry, bb.send_a, bb.send_b}};
    render_variant<Alg, Filtered, 2>(variant, v, out, count);
}

using pair_fn = void (*)(fm_voice*, fm_chunk_buffers&, fm_voice*, fm_chunk_buffers&, uint32_t);

} // namespace

#define FM_KERNEL(n)                                                                        \
    void fm_render_alg##n(fm_voice* v, int32_t* d, int32_t* a, int32_t* b, uint32_t c)      \
    {                                                                                       \
        render_alg<n, false>(v, d, a, b, c);                                                \
    }                                                                                       \
    void fm_render_alg##n##_filtered(fm_voice* v, int32_t* d, int32_t* a, int32_t* b,       \
                                     uint32_t c)                                            \
    {                                                                                       \
        render_alg<n, true>(v, d, a, b, c);                                                 \
    }
FM_KERNEL(0)
FM_KERNEL(1)
FM_KERNEL(2)
FM_KERNEL(3)
FM_KERNEL(4)
FM_KERNEL(5)
FM_KERNEL(6)
FM_KERNEL(7)
#undef FM_KERNEL

namespace {

constexpr fm_render_fn kernels[16] = {
    fm_render_alg0, fm_render_alg1, fm_render_alg2, fm_render_alg3,
    fm_render_alg4, fm_render_alg5, fm_render_alg6, fm_render_alg7,
    fm_render_alg0_filtered, fm_render_alg1_filtered, fm_render_alg2_filtered,
    fm_render_alg3_filtered, fm_render_alg4_filtered, fm_render_alg5_filtered,
    fm_render_alg6_filtered, fm_render_alg7_filtered,
};

constexpr pair_fn pair_kernels[16] = {
    render_alg_pair<0, false>, render_alg_pair<1, false>, render_alg_pair<2, false>,
    render_alg_pair<3, false>, render_alg_pair<4, false>, render_alg_pair<5, false>,
    render_alg_pair<6, false>, render_alg_pair<7, false>,
    render_alg_pair<0, true>, render_alg_pair<1, true>, render_alg_pair<2, true>,
    render_alg_pair<3, true>, render_alg_pair<4, true>, render_alg_pair<5, true>,
    render_alg_pair<6, true>, render_alg_pair<7, true>,
};

CHIPSIM_AVX2_CLONES void filtered_outputs(const fm_voice& v, fm_chunk_buffers& buf, uint32_t count)
{
    const int32_t* gains = v.level_gains;
    int64_t g[fm_chunk_max];
    for (uint32_t i = 0; i < count; ++i) {
        // The filter output spans 24 bits: every product is formed in 64 bits.
        g[i] = (static_cast<int64_t>(buf.dry[i]) * gains[i]) >> 15;
    }
    // Each output (level x g) >> 15; a level of 0 (no send, or no volume) gives
    // zeros without the products.
    auto scaled = [&](uint32_t level, int32_t* out) {
        const int64_t lv = (level * v.volume_gain) >> 15;
        if (lv == 0) {
            std::memset(out, 0, count * sizeof(int32_t));
            return;
        }
        for (uint32_t i = 0; i < count; ++i) {
            out[i] = static_cast<int32_t>((g[i] * lv) >> 15);
        }
    };
    scaled(v.dry_level, buf.dry);
    scaled(v.send_a_level, buf.send_a);
    scaled(v.send_b_level, buf.send_b);
}

} // namespace

void fm_filtered_outputs(const fm_voice& v, fm_chunk_buffers& buf, uint32_t count) { filtered_outputs(v, buf, count); }

fm_render_fn fm_kernel_for(uint32_t algorithm, uint32_t filtered)
{
    return kernels[(algorithm & 7) + 8 * (filtered & 1)];
}

void fm_render_pair(fm_voice* a, fm_chunk_buffers& ba, fm_voice* b, fm_chunk_buffers& bb,
                    uint32_t count)
{
    if (a->kernel == b->kernel) {
        for (int k = 0; k < 16; ++k) {
            if (kernels[k] == a->kernel) {
                pair_kernels[k](a, ba, b, bb, count);
                return;
            }
        }
    }
    a->kernel(a, ba.dry, ba.send_a, ba.send_b, count);
    b->kernel(b, bb.dry, bb.send_a, bb.send_b, count);
}

int32_t fm_operator_step(fm_operator* op, int32_t modulation)
{
    fm_op_run r = fm_op_load(*op);
    fm_op_taps t;
    fm_op_envelope_run(r, 1, t);
    fm_op_store(*op, r);
    // The operator's own 1024-sample waveform, the index wrapped to 1023.
    const uint32_t k = (t.index[0] + (static_cast<uint32_t>(modulation >> 3) & r.mask)) & 1023;
    return (op->wave[k] * t.gain[0]) >> 15;
}
