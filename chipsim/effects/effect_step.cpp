// The effect core step: once per 48 kHz sample, in place of one pass of the
// downloaded program. It reads eleven mix buses at 24-bit scale, runs the
// networks of the committed variant set, mixes sends and returns and writes the
// result back into the buses.
#include "chipsim/effects/effect_blocks.h"
#include "chipsim/effects/effect_ramps.h"
#include "chipsim/effects/effect_unit.h"

using namespace effect_math;

namespace {

void advance_time(effect_time_base& t)
{
    t.i0 = (t.i0 + 1) & effect_ring_mask;
    t.full_pos = (t.full_pos + 1) & effect_line_mask;
    // The counter runs from 0 to 0xFFFFFFFE, which is 4294967295 values and a multiple of 3, so
    // the one-in-three rhythm survives the wrap. Letting it reach 0xFFFFFFFF, itself divisible by
    // 3, would give two third steps in a row with the following 0.
    t.counter = t.counter >= 0xFFFFFFFEu ? 0 : t.counter + 1;
    t.third_step = t.counter % 3 == 0;
    if (t.third_step)
        t.third_pos = (t.third_pos + 1) & effect_line_mask;
}

struct step_inputs {
    int32_t in[mix_bus_count]; // bus x 256; buses 9 and 10 unused
};

// Copies every bus before the step writes any, so the mixes can overwrite the buses without
// changing their own inputs. A missing bus stays at the zero set here.
step_inputs fetch_inputs(const effect_unit& unit)
{
    step_inputs v{};
    const mix_bus* set = unit.current_set;
    for (int b = 0; b < mix_bus_count; ++b)
        if (set && set[b])
            v.in[b] = wrap32(static_cast<int64_t>(set[b][unit.sample_index]) * 256);
    return v;
}

void write_bus(const effect_unit& unit, int bus, int32_t value)
{
    const mix_bus* set = unit.current_set;
    if (set && set[bus])
        set[bus][unit.sample_index] = value;
}

// Variant 1 is the recognised one left out: q[2] and q[3] then stay out of the two-output mix, and
// the eight-output mix takes its main pair from mL and mR.
bool block5_has_own_outputs(int32_t v) { return v == 0 || v == 2 || v == 3 || v == 4; }

// The order follows the data: the block processes receive only the core, so the scaled sends go
// into rings first, r3L and r3R are read after block 3 has run, and z2 is stored before the block
// 2 switch.
void class0_path(effect_core& core, const step_inputs& in, ring_view x)
{
    effect_step_rings& r = core.net.step;
    const int32_t* P = core.current;
    x(r.bL) = wrap32(mul(P[0], in.in[bus_send_b_left]));
    x(r.bR) = wrap32(mul(P[1], in.in[bus_send_b_right]));
    effect_block3_process(core);
    x(r.z2) = wrap32(mul(P[2], in.in[bus_send_a]) + mul(P[3], x(r.r3L)) + mul(P[4], x(r.r3R)));
    switch (core.committed.v[variant_block2]) {
    case 0: effect_block2_network(core); break;
    case 1: effect_block2_v1_network(core); break;
    case 2:
        x(r.r2L) = x(r.z2);
        x(r.r2R) = x(r.z2);
        break;
    default: break;
    }
}

// Sums in 64 bits and wraps once on storing. Outside class 0 the mixes hold only the scaled input
// buses, because class0_path has not filled r2 and r3 for this sample.
void main_mixes(effect_core& core, const step_inputs& in, ring_view x)
{
    effect_step_rings& r = core.net.step;
    const int32_t* P = core.current;
    int64_t a = mul(P[7], in.in[bus_main_left]);
    int64_t b = mul(P[8], in.in[bus_main_right]);
    int64_t d[4];
    for (int k = 0; k < 4; ++k)
        d[k] = mul(P[9 + k], in.in[bus_direct_0 + k]);
    if (core.committed.v[variant_class] == 0) {
        const int32_t l = wrap32(mul(P[13], x(r.r2L)) + mul(P[14], x(r.r3L)));
        const int32_t rr = wrap32(mul(P[15], x(r.r2R)) + mul(P[16], x(r.r3R)));
        // Each side is halved before the addition, so both low bits are dropped: 3 and 5 give 1 +
        // 2 = 3, not 4.
        const int32_t m = wrap32(static_cast<int64_t>(l >> 1) + (rr >> 1));
        a += mul(P[17], l);
        b += mul(P[18], rr);
        for (int k = 0; k < 4; ++k)
            d[k] += mul(P[19 + k], m);
    }
    x(r.mL) = wrap32(a);
    x(r.mR) = wrap32(b);
    for (int k = 0; k < 4; ++k)
        x(r.d[k]) = wrap32(d[k]);
}

void two_output_mix(effect_unit& unit, const step_inputs& in, ring_view x)
{
    effect_core& core = unit.core;
    effect_step_rings& r = core.net.step;
    const int32_t* P = core.current;
    const int32_t* C = core.committed.v;
    // Each h is a recursive filter over one direct mix, fed back from its own earlier value; k = 3
    // uses P[707] and P[708].
    for (int k = 0; k < 4; ++k)
        x(r.h[k]) = wrap32(mul(P[701 + 2 * k], x(r.d[k])) + mul(P[702 + 2 * k], x(r.h[k], 1)));
    const int32_t u = wrap32(mul(P[441], in.in[bus_alt_left]));
    const int32_t w = wrap32(mul(P[442], in.in[bus_alt_right]));
    // These sums continue from the rings, not from zero. effect_core_step clears them before
    // effect_block5_process, so whatever is added in between is kept.
    int64_t oL = x(r.oL), oR = x(r.oR), fb = x(r.fb), fa = x(r.fa);
    for (int k = 0; k < 4; ++k) {
        oL += mul(P[443 + 2 * k], x(r.d[k]));
        oR += mul(P[444 + 2 * k], x(r.d[k]));
        fb += x(r.h[k]);
        fa += mul(P[24 + k], x(r.d[k]));
    }
    x(r.oL) = wrap32(oL + u);
    x(r.oR) = wrap32(oR + w);
    x(r.fb) = wrap32(fb);
    x(r.fa) = wrap32(fa + mul(P[30], u) + mul(P[31], w));
    // Comes before the block 1 part because k1 takes c3 in class 1.
    if (C[variant_class] == 1) {
        x(r.c1) = x(r.fb);
        x(r.c2) = x(r.fb);
        x(r.c3) = x(r.fb);
    }
    if (C[variant_block1] == 1) {
        x(r.k1) = wrap32(x(r.fa) + (C[variant_class] == 1 ? mul(P[23], x(r.c3)) : 0));
        x(r.k2) = x(r.k1);
        x(r.k3) = x(r.k1);
    }
    int64_t pL = x(r.oL), pR = x(r.oR);
    if (C[variant_block1] == 1) {
        pL += x(r.k2);
        pR += x(r.k3);
    }
    if (C[variant_class] == 1) {
        pL += mul(P[5], x(r.c1));
        pR += mul(P[6], x(r.c2));
    }
    x(r.pL) = wrap32(pL);
    x(r.pR) = wrap32(pR);
    x(r.fL) = x(r.pL);
    x(r.fR) = x(r.pR);
    int64_t left = mul(P[1118], x(r.q[0])) + x(r.fL);
    int64_t right = mul(P[1119], x(r.q[1])) + x(r.fR);
    if (block5_has_own_outputs(C[variant_block5])) {
        left += mul(P[1120], x(r.q[2]));
        right += mul(P[1121], x(r.q[3]));
    }
    // Multiplying before the shift keeps two bits that to_bus drops: 100 gives 400 >> 8 = 1 here
    // but 0 there. A sum of 2^29 or more wraps to the other sign; nothing is clipped at this
    // point.
    write_bus(unit, bus_main_left, wrap32(4 * static_cast<int64_t>(wrap32(left))) >> 8);
    write_bus(unit, bus_main_right, wrap32(4 * static_cast<int64_t>(wrap32(right))) >> 8);
}

// (v >> 8) x 4, wrapping.
int32_t to_bus(int32_t v) { return wrap32(static_cast<int64_t>(v >> 8) * 4); }

void eight_output_mix(effect_unit& unit, const step_inputs& in, ring_view x)
{
    effect_core& core = unit.core;
    effect_step_rings& r = core.net.step;
    const int32_t* P = core.current;
    int32_t left = x(r.mL), right = x(r.mR);
    // Here q replaces the main pair, while two_output_mix adds it to the rest.
    if (block5_has_own_outputs(core.committed.v[variant_block5])) {
        left = wrap32(mul(P[1118], x(r.q[0])) + mul(P[1120], x(r.q[2])));
        right = wrap32(mul(P[1119], x(r.q[1])) + mul(P[1121], x(r.q[3])));
    }
    write_bus(unit, bus_main_left, to_bus(left));
    write_bus(unit, bus_main_right, to_bus(right));
    for (int k = 0; k < 4; ++k)
        write_bus(unit, bus_direct_0 + k, to_bus(x(r.d[k])));
    // Undoes the factor 256 of fetch_inputs: a value within 24 signed bits returns unchanged, a
    // wider one is cut to its low 24 bits with sign extension.
    write_bus(unit, bus_alt_left, in.in[bus_alt_left] >> 8);
    write_bus(unit, bus_alt_right, in.in[bus_alt_right] >> 8);
}

} // namespace

void effect_core_step(effect_unit& unit)
{
    effect_core& core = unit.core;
    if (!effect_core_live(core))
        return;
    // Ramps move before any coefficient is read, so the whole sample is computed with one set of
    // values.
    if (core.any_ramp)
        effect_ramp_step(core);
    // Must come before the ring view is made, which takes its position from i0.
    advance_time(core.net.time);
    const step_inputs in = fetch_inputs(unit);
    const ring_view x{core.net.time.i0};
    effect_step_rings& r = core.net.step;
    // The rings still hold values from their previous turn at this position. Clearing them gives
    // the sums a zero start and keeps a q that is not written this sample silent.
    x(r.oL) = x(r.oR) = x(r.fa) = x(r.fb) = 0;
    for (effect_ring& q : r.q)
        x(q) = 0;
    if (core.committed.v[variant_class] == 0)
        class0_path(core, in, x);
    main_mixes(core, in, x);
    effect_block5_process(core);
    if (unit.multi_output)
        eight_output_mix(unit, in, x);
    else
        two_output_mix(unit, in, x);
}
