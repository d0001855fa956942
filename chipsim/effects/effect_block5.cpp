// Block [5] (program words 548-639), present in every program class: variant 0
// is a pair of full-rate delay lines with filter sections, variant 4 a filter
// bank on the pair and its difference, variants 1 to 3 pass the pair on with
// one-pole sections for the class-1 feed.
#include "chipsim/effects/effect_blocks.h"

using namespace effect_math;

namespace {

// k := P[a]·in + P[a + 1]·k[-1]
int32_t feed_pole(const int32_t* P, int a, int32_t in, ring_view x, const effect_ring& k)
{
    // Only computes the value; the caller stores it in k, where the next step finds it as k[-1].
    return wrap32(mul(P[a], in) + mul(P[a + 1], x(k, 1)));
}

int32_t biquad(const int32_t* P, int k, ring_view x, const effect_ring& in, const effect_ring& out)
{
    return wrap32(mul(P[k], x(in)) + mul(P[k + 1], x(in, 1)) + mul(P[k + 2], x(in, 2)) + mul(P[k + 3], x(out, 1)) +
                  mul(P[k + 4], x(out, 2)));
}

int32_t one_pole(const int32_t* P, int k, ring_view x, const effect_ring& in, const effect_ring& out)
{
    return wrap32(mul(P[k], x(in)) + mul(P[k + 1], x(in, 1)) + mul(P[k + 2], x(out, 1)));
}

// Accumulates into the current slot, so that slot must already hold this step's value; otherwise
// the sum builds on an old ring entry.
void add(ring_view x, effect_ring& r, int64_t v) { x(r) = wrap32(x(r) + v); }

// One channel of variant 0: the line K written with t, a filtered short tap,
// the filtered long tap at p, and the class-1 pole. Parameters from k.
struct channel5 {
    int32_t t, near, far;
};

// Uses 22 consecutive parameters from k_in: 451 to 472 for the left channel and 478 to 499 for the
// right, each followed by four mix weights and an output gain. The array y keeps the filter memory
// of one channel, so the channels must not share it.
channel5 delay_channel(effect_core& core, ring_view x, int32_t in, int k_in, effect_line& K, effect_ring* y,
                       uint32_t p, int k_feed)
{
    const int32_t* P = core.current;
    const uint32_t fp = core.net.time.full_pos;
    const int32_t t = wrap32(mul(P[k_in], in));
    K[fp] = t;
    // The line itself supplies the input history of this filter, which is why t is written to K
    // first.
    x(y[1]) = wrap32(mul(P[k_in + 1], t) + mul(P[k_in + 2], K[effect_line_back(fp, 1)]) +
                     mul(P[k_in + 3], K[effect_line_back(fp, 2)]) + mul(P[k_in + 4], x(y[1], 1)) +
                     mul(P[k_in + 5], x(y[1], 2)));
    x(y[2]) = one_pole(P, k_in + 6, x, y[1], y[2]);
    // The long tap is copied into a ring so that the biquad finds its two previous inputs even
    // when p moves.
    x(y[3]) = K[p];
    x(y[4]) = biquad(P, k_in + 9, x, y[3], y[4]);
    x(y[5]) = biquad(P, k_in + 14, x, y[4], y[5]);
    x(y[6]) = one_pole(P, k_in + 19, x, y[5], y[6]);
    x(y[7]) = feed_pole(P, k_feed, t, x, y[7]);
    return {t, x(y[2]), x(y[6])};
}

void variant0(effect_core& core, ring_view x)
{
    effect_step_rings& r = core.net.step;
    effect_block5_v0_state& s = core.net.block5_v0;
    const int32_t* P = core.current;
    const uint32_t pA = effect_full_read(core, core.delay_current[63]);
    const uint32_t pB = effect_full_read(core, core.delay_current[64]);
    const channel5 left = delay_channel(core, x, x(r.mL), 451, s.K[0], s.y, pA, 709);
    const channel5 right = delay_channel(core, x, x(r.mR), 478, s.K[1], s.w, pB, 711);
    // The sides are cross-mixed: the left output takes the far tap of the right channel and the
    // right output that of the left. Both channels therefore have to run before either mix.
    x(r.q[2]) = wrap32(mul(P[477], wrap32(mul(P[473], left.t) + mul(P[474], left.near) + mul(P[475], right.near) +
                                          mul(P[476], right.far))));
    x(r.q[3]) = wrap32(mul(P[504], wrap32(mul(P[500], right.t) + mul(P[501], right.near) + mul(P[502], left.near) +
                                          mul(P[503], left.far))));
    x(r.q[0]) = x(r.mL);
    x(r.q[1]) = x(r.mR);
    // These sums use the scaled input t, while q[0] and q[1] pass on the unscaled pair.
    add(x, r.fa, mul(P[28], left.t) + mul(P[29], right.t));
    add(x, r.fb, static_cast<int64_t>(x(s.y[7])) + x(s.w[7]));
}

// Variants 1 to 3: the pair passes on, with the class-1 feed poles u and v.
void pass_on(effect_core& core, ring_view x, effect_ring& u, effect_ring& v)
{
    effect_step_rings& r = core.net.step;
    const int32_t* P = core.current;
    // Shares parameters 709 to 712 with variant 0, but feeds the poles from the pair directly,
    // without an input gain.
    x(u) = feed_pole(P, 709, x(r.mL), x, u);
    x(v) = feed_pole(P, 711, x(r.mR), x, v);
    x(r.q[0]) = x(r.mL);
    x(r.q[1]) = x(r.mR);
    add(x, r.fa, mul(P[28], x(r.mL)) + mul(P[29], x(r.mR)));
    add(x, r.fb, static_cast<int64_t>(x(u)) + x(v));
}

// The filtered difference j[2] goes to both sides with separate weights, next to two parallel
// biquads per side. Unlike the other variants, this one adds nothing to r.fa and r.fb.
void variant4(effect_core& core, ring_view x)
{
    effect_step_rings& r = core.net.step;
    effect_ring* j = core.net.block5_v4.r;
    const int32_t* P = core.current;
    x(j[0]) = wrap32(static_cast<int64_t>(x(r.mL)) - x(r.mR));
    x(j[1]) = one_pole(P, 1154, x, j[0], j[1]);
    x(j[2]) = one_pole(P, 1157, x, j[1], j[2]);
    x(j[3]) = biquad(P, 1160, x, r.mL, j[3]);
    x(j[4]) = biquad(P, 1165, x, r.mL, j[4]);
    x(j[5]) = biquad(P, 1170, x, r.mR, j[5]);
    x(j[6]) = biquad(P, 1175, x, r.mR, j[6]);
    x(r.q[2]) = wrap32(mul(P[1180], x(j[2])) + mul(P[1181], x(j[3])) + mul(P[1182], x(j[4])));
    x(r.q[3]) = wrap32(mul(P[1183], x(j[2])) + mul(P[1184], x(j[5])) + mul(P[1185], x(j[6])));
    x(r.q[0]) = x(r.mL);
    x(r.q[1]) = x(r.mR);
}

} // namespace

// Fills q[0] and q[1] with the incoming pair and q[2] and q[3] with the processed one. An unknown
// variant leaves these slots untouched.
void effect_block5_process(effect_core& core)
{
    const ring_view x{core.net.time.i0};
    effect_step_rings& r = core.net.step;
    effect_networks& n = core.net;
    switch (core.committed.v[variant_block5]) {
    case 0: variant0(core, x); break;
    case 1:
        pass_on(core, x, n.block5_v1.r[0], n.block5_v1.r[1]);
        x(r.q[2]) = wrap32(mul(core.current[552], x(r.mL)));
        x(r.q[3]) = wrap32(mul(core.current[602], x(r.mR)));
        // Variant 1 also adds its scaled pair straight into oL and oR, so q[2] and q[3] have to be
        // set first.
        add(x, r.oL, x(r.q[2]));
        add(x, r.oR, x(r.q[3]));
        break;
    case 2:
    case 3: {
        // Variants 2 and 3 compute the same thing but keep separate pole memories, so the
        // reference must follow the committed variant.
        effect_ring_network_state<2>& u = core.committed.v[variant_block5] == 2 ? n.block5_v2 : n.block5_v3;
        pass_on(core, x, u.r[0], u.r[1]);
        x(r.q[2]) = x(r.mL);
        x(r.q[3]) = x(r.mR);
        break;
    }
    case 4: variant4(core, x); break;
    default: break;
    }
}
