// The native networks that stand in for the recognised blocks of an effect
// program, and the ring and delay-line addressing they share. Each runs once
// per core step on the core's current parameters (P), scaled parameters (S) and
// delay lengths (L).
#pragma once

#include "chipsim/effects/effect_arith.h"
#include "chipsim/effects/effect_core.h"

// Ring entries relative to the ring position: x(r) is this step's entry, x(r, k)
// the one written k steps earlier.
struct ring_view {
    uint32_t i0;
    int32_t& operator()(effect_ring& r) const { return r.v[i0 & effect_ring_mask]; }
    int32_t operator()(const effect_ring& r) const { return r.v[i0 & effect_ring_mask]; }
    int32_t operator()(const effect_ring& r, uint32_t k) const { return r.v[(i0 - k) & effect_ring_mask]; }
};

// A 16-bit delay value as a non-negative distance: a negative value is raised
// by the size of delay area A until it is not negative (0 while area A is empty).
// Inline: every delay read of every step asks.
inline int32_t effect_raise_delay(const effect_core& core, int32_t v)
{
    if (v >= 0)
        return v;
    const int32_t a = core.delay_a_size;
    if (a <= 0)
        return 0; // an empty area A cannot raise it: read the newest entry
    return v + a * ((-v + a - 1) / a);
}

// Read positions for the delay value v on the full-rate and third-rate lines.
inline uint32_t effect_full_read(const effect_core& core, int32_t v)
{
    return (core.net.time.full_pos - static_cast<uint32_t>(effect_raise_delay(core, v))) & effect_line_mask;
}
inline uint32_t effect_third_read(const effect_core& core, int32_t v)
{
    return (core.net.time.third_pos - static_cast<uint32_t>(effect_raise_delay(core, v))) & effect_line_mask;
}
inline uint32_t effect_line_back(uint32_t p, uint32_t k) { return (p - k) & effect_line_mask; }

// Block [2] variant 0 and variant 1: z2 in, r2L and r2R out.
void effect_block2_network(effect_core& core);
void effect_block2_v1_network(effect_core& core);
// Block [3] for the committed variant: bL and bR in, r3L and r3R out.
void effect_block3_process(effect_core& core);
// Block [5] for the committed variant: mL and mR in, q1 to q4 out, adding into
// oL, oR, fa and fb.
void effect_block5_process(effect_core& core);
