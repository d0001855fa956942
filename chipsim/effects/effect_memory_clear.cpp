/*
 * Zeroes the rings and delay lines of the effect networks, for one block variant, for the variants
 * that a commit is about to switch to, or for everything. Each block function clears the variant's
 * own state together with the shared step rings that belong to it. Variant numbers without memory
 * of their own fall through and clear nothing.
 */
#include "chipsim/effects/effect_memory_clear.h"

#include <cstring>

namespace {

// The argument has to be the object itself, since sizeof then covers its whole arrays; a pointer
// would clear only the pointer. The state types hold plain integers, for which zero bytes mean 0.
template <typename T>
void zero(T& state)
{
    std::memset(&state, 0, sizeof state);
}

void zero_pair(effect_ring& a, effect_ring& b)
{
    zero(a);
    zero(b);
}

} // namespace

void effect_clear_step_rings(effect_core& core) { zero(core.net.step); }

void effect_clear_block1_v0(effect_core& core) { zero_pair(core.net.step.fL, core.net.step.fR); }

void effect_clear_block1_v1(effect_core& core) { zero_pair(core.net.step.k2, core.net.step.k3); }

// Both variants return through r2L and r2R, so these are cleared with either; variants 2 and 3
// touch nothing.
void effect_clear_block2(effect_core& core, int32_t variant)
{
    effect_step_rings& s = core.net.step;
    if (variant == 0) {
        zero_pair(s.r2L, s.r2R);
        zero(core.net.block2_v0);
    } else if (variant == 1) {
        zero_pair(s.r2L, s.r2R);
        zero(core.net.block2_v1);
    }
}

void effect_clear_block3(effect_core& core, int32_t variant)
{
    effect_networks& n = core.net;
    // Variant 7 has no returns of its own to clear: it writes them every step.
    if (variant >= 0 && variant <= 6)
        zero_pair(n.step.r3L, n.step.r3R);
    switch (variant) {
    case 0: zero(n.block3_v0); break;
    case 1: zero(n.block3_v1); break;
    case 2: zero(n.block3_v2); break;
    case 3: zero(n.block3_v3); break;
    case 4: zero(n.block3_v4); break;
    case 5: zero(n.block3_v5); break;
    case 6: zero(n.block3_v6); break;
    case 7: zero(n.block3_v7); break;
    default: break;
    }
}

void effect_clear_block5(effect_core& core, int32_t variant)
{
    effect_networks& n = core.net;
    // Only the third and fourth outputs are cleared here; q[0] and q[1] keep their entries.
    if (variant >= 0 && variant <= 4)
        zero_pair(n.step.q[2], n.step.q[3]);
    switch (variant) {
    case 0: zero(n.block5_v0); break;
    case 1: zero(n.block5_v1); break;
    case 2: zero(n.block5_v2); break;
    case 3: zero(n.block5_v3); break;
    case 4: zero(n.block5_v4); break;
    default: break;
    }
}

// Covers every variant, chosen or not. Some step rings are zeroed twice, which changes nothing.
void effect_clear_all_memory(effect_core& core)
{
    effect_clear_step_rings(core);
    effect_clear_block1_v0(core);
    effect_clear_block1_v1(core);
    for (int32_t v = 0; v <= 1; ++v)
        effect_clear_block2(core, v);
    for (int32_t v = 0; v <= 7; ++v)
        effect_clear_block3(core, v);
    for (int32_t v = 0; v <= 4; ++v)
        effect_clear_block5(core, v);
}

void effect_clear_changed_memory(effect_core& core)
{
    const effect_variant_set& r = core.recognised;
    const effect_variant_set& c = core.committed;
    // Blocks 2 and 3 are compared only for class 0, so with another class their memory is left as
    // it is.
    if (r.v[variant_class] == 0) {
        if (r.v[variant_block2] != c.v[variant_block2])
            effect_clear_block2(core, r.v[variant_block2]);
        if (r.v[variant_block3] != c.v[variant_block3])
            effect_clear_block3(core, r.v[variant_block3]);
    }
    // A change of the sub-variant alone is enough: with block 1 staying at 0 and the sub-variant
    // going from 0 to 1, fL and fR are still cleared.
    if (r.v[variant_block1] != c.v[variant_block1] || r.v[variant_block1_sub] != c.v[variant_block1_sub]) {
        if (r.v[variant_block1] == 0)
            effect_clear_block1_v0(core);
        else if (r.v[variant_block1] == 1)
            effect_clear_block1_v1(core);
    }
    if (r.v[variant_block5] != c.v[variant_block5])
        effect_clear_block5(core, r.v[variant_block5]);
}
