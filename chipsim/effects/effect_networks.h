// State of the effect networks: the shared time base, the rings of the core
// step and the rings and delay lines of every block variant. Each variant owns
// its memory, so a variant that is left keeps its contents until it is chosen
// again and cleared. Rings hold 32 entries indexed by the ring position; delay
// lines hold 32768 entries indexed by the full-rate or third-rate position.
#pragma once

#include <cstdint>

inline constexpr uint32_t effect_ring_size = 32;
inline constexpr uint32_t effect_ring_mask = effect_ring_size - 1;
inline constexpr uint32_t effect_line_size = 32768;
inline constexpr uint32_t effect_line_mask = effect_line_size - 1;

struct effect_ring {
    int32_t v[effect_ring_size];
};

using effect_line = int32_t[effect_line_size];

struct effect_time_base {
    uint32_t i0;         // ring position, 0-31
    uint32_t full_pos;   // full-rate line position, 0-32767
    uint32_t counter;    // steps, 0 to 0xFFFFFFFE
    uint32_t third_pos;  // third-rate line position, advanced when the counter is a multiple of 3
    bool third_step;     // this step is a third-rate step
};

// The rings of the core step itself.
struct effect_step_rings {
    effect_ring bL, bR;   // send-B pair into block [3]
    effect_ring r3L, r3R; // returns of block [3]
    effect_ring z2;       // mono input of block [2]
    effect_ring r2L, r2R; // returns of block [2]
    effect_ring mL, mR;   // main mix pair
    effect_ring d[4];     // direct mixes
    effect_ring oL, oR;   // output sums
    effect_ring fa, fb;   // feeds of block [1] variant 1 and of the class-1 path
    effect_ring k1, k2, k3;
    effect_ring c1, c2, c3;
    effect_ring pL, pR;
    effect_ring q[4]; // the four outputs of block [5]: q1 to q4
    effect_ring fL, fR;
    effect_ring h[4]; // one-pole sections of the direct mixes
};

struct effect_block2_v0_state {
    effect_ring s1, s2, s3, t1, t2, t3, hL, hR;
    effect_line G[8]; // third-rate
};

struct effect_block2_v1_state {
    effect_ring b0, t4, t5, e, g;
    effect_line E[3]; // third-rate
};

// Block [3] variants 0 to 2: modulated delays over two full-rate lines.
template <int rings>
struct effect_delay_network_state {
    effect_ring r[rings];
    effect_line Y[2];
};

template <int rings>
struct effect_ring_network_state {
    effect_ring r[rings];
};

struct effect_block5_v0_state {
    effect_ring y[8]; // y1 to y7 at 1 to 7
    effect_ring w[8]; // w1 to w7 at 1 to 7
    effect_line K[2];
};

struct effect_networks {
    effect_time_base time;
    effect_step_rings step;
    effect_block2_v0_state block2_v0;
    effect_block2_v1_state block2_v1;
    effect_delay_network_state<16> block3_v0; // a0 to a15
    effect_delay_network_state<16> block3_v1; // b0 to b15
    effect_delay_network_state<17> block3_v2; // c0 to c16
    effect_ring_network_state<14> block3_v3;  // d0 to d13
    effect_ring_network_state<10> block3_v4;  // e0 to e9
    effect_ring_network_state<14> block3_v5;  // f0 to f13
    effect_ring_network_state<4> block3_v6;   // g0 to g3
    effect_ring_network_state<7> block3_v7;   // h0 to h6
    effect_block5_v0_state block5_v0;
    effect_ring_network_state<2> block5_v1;   // u1, u2
    effect_ring_network_state<2> block5_v2;   // u3, u6
    effect_ring_network_state<2> block5_v3;   // u4, u5
    effect_ring_network_state<7> block5_v4;   // j0 to j6
};
