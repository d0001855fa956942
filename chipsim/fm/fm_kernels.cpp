// The 16 render kernels: one sample loop per algorithm and filter bit, each with
// one variant per feedback combination, so that the per-sample path holds no test
// of algorithm or feedback.
#include "chipsim/fm/fm_operator_run.h"

namespace {

// Pre-shift of the carrier sum, by algorithm: keeps the level products in range.
constexpr int carrier_shift[8] = {0, 1, 2, 1, 0, 1, 2, 1};
constexpr bool four_ops(int alg) { return alg >= 2; }
// Operator 3 feeds back on itself only in algorithms 2 and 5.
constexpr bool op3_feeds_back(int alg) { return alg == 2 || alg == 5; }

// The operators of one sample, stepped in the order 1, 2, 3, 4 per the algorithm;
// returns the carrier sum. All operators of a sample share one loop body, so the
// serial chain of a feedback operator overlaps with the work of the others.
template <int Alg, bool Fb1, bool Fb3>
inline int32_t step_operators(fm_op_run* o, int32_t* h1, int32_t* h3, uint32_t sh1, uint32_t sh3)
{
    const int32_t o1 = fm_op_sample<Fb1>(o[0], Fb1 ? (h1[0] + h1[1]) >> sh1 : 0);
    if constexpr (Fb1) {
        h1[0] = h1[1];
        h1[1] = o1;
    }
    if constexpr (Alg == 0) {
        return fm_op_sample<true>(o[1], o1);
    } else if constexpr (Alg == 1) {
        return o1 + fm_op_sample<false>(o[1], 0);
    } else if constexpr (Alg == 2 || Alg == 5) {
        int32_t o2;
        if constexpr (Alg == 2) {
            o2 = fm_op_sample<false>(o[1], 0);
        } else {
            o2 = fm_op_sample<true>(o[1], o1);
        }
        const int32_t o3 = fm_op_sample<Fb3>(o[2], Fb3 ? (h3[0] + h3[1]) >> sh3 : 0);
        if constexpr (Fb3) {
            h3[0] = h3[1];
            h3[1] = o3;
        }
        if constexpr (Alg == 2) {
            return o1 + o2 + o3 + fm_op_sample<false>(o[3], 0);
        } else {
            return o2 + fm_op_sample<true>(o[3], o3);
        }
    } else if constexpr (Alg == 3) {
        const int32_t o2 = fm_op_sample<false>(o[1], 0);
        const int32_t o3 = fm_op_sample<true>(o[2], o2);
        return fm_op_sample<true>(o[3], o1 + o3);
    } else if constexpr (Alg == 4) {
        const int32_t o2 = fm_op_sample<true>(o[1], o1);
        const int32_t o3 = fm_op_sample<true>(o[2], o2);
        return fm_op_sample<true>(o[3], o3);
    } else if constexpr (Alg == 6) {
        const int32_t o2 = fm_op_sample<false>(o[1], 0);
        const int32_t o3 = fm_op_sample<true>(o[2], o2);
        return o1 + fm_op_sample<true>(o[3], o3);
    } else {
        const int32_t o2 = fm_op_sample<false>(o[1], 0);
        const int32_t o3 = fm_op_sample<true>(o[2], o2);
        return o1 + o3 + fm_op_sample<false>(o[3], 0);
    }
}

template <int Alg, bool Filtered, bool Fb1, bool Fb3>
void render_kernel(fm_voice* v, int32_t* dry, int32_t* send_a, int32_t* send_b, uint32_t count)
{
    constexpr int n_ops = four_ops(Alg) ? 4 : 2;
    fm_op_run o[4];
    for (int i = 0; i < n_ops; ++i) {
        o[i] = fm_op_load(v->ops[i]);
    }
    int32_t h1[2] = {v->feedback_history[0][0], v->feedback_history[0][1]};
    int32_t h3[2] = {v->feedback_history[1][0], v->feedback_history[1][1]};
    const uint32_t sh1 = v->feedback_shift[0];
    const uint32_t sh3 = v->feedback_shift[1];

    int32_t sum[fm_chunk_max];
    if (count > fm_chunk_max) {
        count = fm_chunk_max;
    }
    for (uint32_t i = 0; i < count; ++i) {
        sum[i] = step_operators<Alg, Fb1, Fb3>(o, h1, h3, sh1, sh3);
    }

    const uint32_t ld = (v->dry_level * v->volume_gain) >> 15;
    const uint32_t la = (v->send_a_level * v->volume_gain) >> 15;
    const uint32_t lb = (v->send_b_level * v->volume_gain) >> 15;
    const int32_t* gains = v->level_gains;
    if constexpr (Filtered) {
        voice_filter* f = v->filter.get();
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t y = voice_filter_process(f, sum[i]);
            // The filter output spans 24 bits: every product is formed in 64 bits.
            const int64_t g = (static_cast<int64_t>(y) * gains[i]) >> 15;
            dry[i] = static_cast<int32_t>((g * ld) >> 15);
            send_a[i] = static_cast<int32_t>((g * la) >> 15);
            send_b[i] = static_cast<int32_t>((g * lb) >> 15);
        }
    } else {
        constexpr int s = carrier_shift[Alg];
        const int32_t d = static_cast<int32_t>(ld);
        const int32_t a = static_cast<int32_t>(la);
        const int32_t b = static_cast<int32_t>(lb);
        for (uint32_t i = 0; i < count; ++i) {
            const int32_t h = ((sum[i] >> s) * gains[i]) >> 15;
            dry[i] = (d * h) >> (15 - s);
            send_a[i] = (a * h) >> (15 - s);
            send_b[i] = (b * h) >> (15 - s);
        }
    }

    for (int i = 0; i < n_ops; ++i) {
        fm_op_store(v->ops[i], o[i]);
    }
    v->feedback_history[0][0] = Fb1 ? h1[0] : 0;
    v->feedback_history[0][1] = Fb1 ? h1[1] : 0;
    v->feedback_history[1][0] = Fb3 ? h3[0] : 0;
    v->feedback_history[1][1] = Fb3 ? h3[1] : 0;
}

// Picks the feedback variant once per call.
template <int Alg, bool Filtered>
void render_alg(fm_voice* v, int32_t* dry, int32_t* send_a, int32_t* send_b, uint32_t count)
{
    const bool fb1 = v->feedback_shift[0] != 0;
    if constexpr (op3_feeds_back(Alg)) {
        const bool fb3 = v->feedback_shift[1] != 0;
        if (fb1) {
            fb3 ? render_kernel<Alg, Filtered, true, true>(v, dry, send_a, send_b, count)
                : render_kernel<Alg, Filtered, true, false>(v, dry, send_a, send_b, count);
        } else {
            fb3 ? render_kernel<Alg, Filtered, false, true>(v, dry, send_a, send_b, count)
                : render_kernel<Alg, Filtered, false, false>(v, dry, send_a, send_b, count);
        }
    } else {
        fb1 ? render_kernel<Alg, Filtered, true, false>(v, dry, send_a, send_b, count)
            : render_kernel<Alg, Filtered, false, false>(v, dry, send_a, send_b, count);
    }
}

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

fm_render_fn fm_kernel_for(uint32_t algorithm, uint32_t filtered)
{
    static constexpr fm_render_fn kernels[16] = {
        fm_render_alg0, fm_render_alg1, fm_render_alg2, fm_render_alg3,
        fm_render_alg4, fm_render_alg5, fm_render_alg6, fm_render_alg7,
        fm_render_alg0_filtered, fm_render_alg1_filtered, fm_render_alg2_filtered,
        fm_render_alg3_filtered, fm_render_alg4_filtered, fm_render_alg5_filtered,
        fm_render_alg6_filtered, fm_render_alg7_filtered,
    };
    return kernels[(algorithm & 7) + 8 * (filtered & 1)];
}

int32_t fm_operator_step(fm_operator* op, int32_t modulation)
{
    fm_op_run r = fm_op_load(*op);
    const int32_t out = fm_op_sample<true>(r, modulation);
    fm_op_store(*op, r);
    return out;
}
