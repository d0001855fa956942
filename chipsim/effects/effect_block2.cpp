// Block [2] (program words 118-204): variant 0 is a reverb of four all-pass
// stages feeding four combs on third-rate lines, variant 1 a pair of all-pass
// stages into a line with two taps, both behind input filters.
#include "chipsim/effects/effect_blocks.h"

using namespace effect_math;

// Turns the single stream r.z2 into the pair r.r2L and r.r2R through one of two networks, each
// with its own state struct. The input filters run on every step, while the delay lines advance
// only when time.third_step is set. The line results are written ahead into held rings, which the
// closing sections read on every step. Statement order matters, because later stages read what
// earlier ones stored in the same step.
void effect_block2_network(effect_core& core)
{
    effect_block2_v0_state& s = core.net.block2_v0;
    effect_step_rings& r = core.net.step;
    const int32_t* P = core.current;
    const int16_t* L = core.delay_current;
    const ring_view x{core.net.time.i0};

    x(s.s1) = wrap32(mul(P[742], x(r.z2)) + mul(P[743], x(r.z2, 1)) + mul(P[744], x(s.s1, 1)));
    x(s.s2) = wrap32(mul(P[745], x(s.s1)) + mul(P[746], x(s.s1, 1)) + mul(P[747], x(s.s2, 1)));
    x(s.s3) = wrap32(mul(P[748], x(s.s2)) + mul(P[749], x(s.s2, 1)) + mul(P[750], x(s.s2, 2)) +
                     mul(P[751], x(s.s2, 3)) + mul(P[752], x(s.s3, 1)) + mul(P[753], x(s.s3, 2)));

    if (core.net.time.third_step) {
        const uint32_t tp = core.net.time.third_pos;
        auto d = [&](int k) { return effect_third_read(core, L[k]); };
        effect_line* G = s.G;
        G[0][tp] = wrap32(x(s.s3) + mul(P[754], G[0][d(0)]));
        G[1][tp] = wrap32(mul(P[755], G[0][d(0)]) + mul(P[756], G[1][d(1)]));
        // A stage builds its line input and its output from the same two values, the stage input
        // and the delayed sample: parameters 755 and 756 write G[1], 757 and 758 make t1, which
        // then feeds G[2].
        x(s.t1) = wrap32(mul(P[757], G[0][d(0)]) + mul(P[758], G[1][d(1)]));
        G[2][tp] = wrap32(mul(P[759], x(s.t1)) + mul(P[760], G[2][d(2)]));
        x(s.t2) = wrap32(mul(P[761], x(s.t1)) + mul(P[762], G[2][d(2)]));
        G[3][tp] = wrap32(mul(P[763], x(s.t2)) + mul(P[764], G[3][d(3)]));
        x(s.t3) = wrap32(mul(P[765], x(s.t2)) + mul(P[766], G[3][d(3)]));
        // The four combs, each with a two-tap feedback.
        const int32_t t3_back = x(s.t3, 1);
        for (int c = 0; c < 4; ++c) {
            // Three parameters per comb: c = 0 takes 767 to 769 and c = 3 takes 776 to 778, just
            // before the output taps at 779.
            const int p = 767 + 3 * c;
            const uint32_t at = d(4 + c);
            effect_line& g = G[4 + c];
            g[tp] = wrap32(mul(P[p], t3_back) + mul(P[p + 1], g[at]) + mul(P[p + 2], g[effect_line_back(at, 1)]));
        }
        // Delays 8 to 12 serve the left side and 13 to 17 the right, on the same lines, so the
        // sides differ only in tap positions and weights.
        const int32_t hL = wrap32(mul(P[779], G[0][effect_line_back(d(8), 1)]) + mul(P[780], G[4][d(9)]) +
                                  mul(P[781], G[5][d(10)]) + mul(P[782], G[6][d(11)]) + mul(P[783], G[7][d(12)]));
        const int32_t hR = wrap32(mul(P[784], G[0][effect_line_back(d(13), 1)]) + mul(P[785], G[4][d(14)]) +
                                  mul(P[786], G[5][d(15)]) + mul(P[787], G[6][d(16)]) + mul(P[788], G[7][d(17)]));
        // Held for the three steps until the next third-rate step.
        for (uint32_t k = 0; k < 3; ++k) {
            // The filters below read these rings on every step, so without the entries at i0 + 1
            // and i0 + 2 they would pick up stale slots.
            s.hL.v[(x.i0 + k) & effect_ring_mask] = hL;
            s.hR.v[(x.i0 + k) & effect_ring_mask] = hR;
        }
    }

    x(r.r2L) = wrap32(mul(P[789], x(s.hL)) + mul(P[790], x(s.hL, 1)) + mul(P[791], x(r.r2L, 1)));
    x(r.r2R) = wrap32(mul(P[792], x(s.hR)) + mul(P[793], x(s.hR, 1)) + mul(P[794], x(r.r2R, 1)));
}

void effect_block2_v1_network(effect_core& core)
{
    effect_block2_v1_state& s = core.net.block2_v1;
    effect_step_rings& r = core.net.step;
    const int32_t* P = core.current;
    const ring_view x{core.net.time.i0};

    x(s.b0) = wrap32(mul(P[795], x(r.z2)) + mul(P[796], x(r.z2, 1)) + mul(P[797], x(r.z2, 2)) +
                     mul(P[798], x(r.z2, 3)) + mul(P[799], x(s.b0, 1)) + mul(P[800], x(s.b0, 2)));

    if (core.net.time.third_step) {
        const uint32_t tp = core.net.time.third_pos;
        // Two tap positions of E2 come from the scaled parameters 22 and 23, one
        // sample of delay per 8 units of the coefficient.
        auto tap = [&](int k) { return static_cast<int16_t>((core.scaled_current[k] >> 11) + 1); };
        const uint32_t dA = effect_third_read(core, core.delay_current[18]);
        const uint32_t dB = effect_third_read(core, core.delay_current[19]);
        // For example, a scaled value of 20480 gives (20480 >> 11) + 1 = 11, and 0 to 2047 gives
        // 1.
        const uint32_t dC = effect_third_read(core, tap(22));
        const uint32_t dD = effect_third_read(core, tap(23));
        effect_line* E = s.E;
        E[0][tp] = wrap32(mul(P[801], x(s.b0)) + mul(P[802], E[0][dA]));
        x(s.t4) = wrap32(mul(P[803], x(s.b0)) + mul(P[804], E[0][dA]));
        E[1][tp] = wrap32(mul(P[805], x(s.t4)) + mul(P[806], E[1][dB]));
        x(s.t5) = wrap32(mul(P[807], x(s.t4)) + mul(P[808], E[1][dB]));
        // Both taps are mixed and truncated first, then scaled by P[809] as the feedback; t5
        // enters without a coefficient.
        E[2][tp] = wrap32(mul(P[809], wrap32(mul(P[810], E[2][dC]) + mul(P[811], E[2][dD]))) + x(s.t5));
        // Only the second tap is heard; the first one acts through the feedback alone.
        const int32_t e = E[2][dD];
        for (uint32_t k = 0; k < 3; ++k)
            s.e.v[(x.i0 + k) & effect_ring_mask] = e;
    }

    x(s.g) = wrap32(mul(P[812], x(s.e)) + mul(P[813], x(s.e, 1)) + mul(P[814], x(s.g, 1)));
    // Both sides mix the unfiltered input with the same g, so they differ only by their
    // coefficients.
    x(r.r2L) = wrap32(mul(P[815], x(r.z2)) + mul(P[816], x(s.g)));
    x(r.r2R) = wrap32(mul(P[817], x(r.z2)) + mul(P[818], x(s.g)));
}
