/*
 * Turns the contents of program memory into variant numbers: each recogniser compares stretches
 * with templates and stores the first match, or a number one past the valid ones when nothing
 * matches. The class comes first, because blocks 2 and 3 are compared only for class 0. Once the
 * recognised set is filled, the ramp groups are refreshed from it and the runnable and active
 * flags follow. The committed set is left alone, so the core step keeps its old networks until a
 * commit copies the new set.
 */
#include "chipsim/effects/effect_recognition.h"

#include "chipsim/effects/effect_param_maps.h"
#include "chipsim/effects/effect_ramps.h"
#include "chipsim/tables/effect_sheet.h"

namespace {

// Whether the program words at the template's place equal it, low and high parts.
bool matches(const effect_core& core, int id)
{
    const effect_template& t = effect_templates[id];
    for (int k = 0; k < t.count; ++k) {
        const effect_program_word& w = core.program[t.first_word + k];
        if (w.low != t.words[k].low || w.high != t.words[k].high)
            return false;
    }
    return true;
}

int32_t& recognised(effect_core& core, effect_variant v) { return core.recognised.v[v]; }

// Rejects the no-match number of each block. Blocks 2 and 3 count only in class 0: for class 1
// their recognisers are skipped and the entries may still hold an earlier program's result.
bool runnable(const effect_variant_set& r)
{
    if (r.v[variant_class] == 2)
        return false;
    if (r.v[variant_class] == 0 && (r.v[variant_block2] == 3 || r.v[variant_block3] == 9))
        return false;
    return r.v[variant_block5] != 5 && r.v[variant_block1] != 2;
}

} // namespace

void effect_recognise_class(effect_core& core)
{
    recognised(core, variant_class) = matches(core, effect_t0) ? 1 : matches(core, effect_s0) ? 0 : 2;
}

void effect_recognise_block2(effect_core& core)
{
    int32_t v = 3;
    if (matches(core, effect_t0 + 1))
        v = 0;
    else if (matches(core, effect_t0 + 2))
        v = 1;
    else if (matches(core, effect_s1))
        v = 2;
    recognised(core, variant_block2) = v;
}

void effect_recognise_block3(effect_core& core)
{
    int32_t v = 9;
    // The value 9 doubles as the loop's still-unmatched test, so the lowest matching template
    // wins: a match at k = 2 gives variant 2 and ends the loop.
    for (int k = 0; k < 8 && v == 9; ++k)
        if (matches(core, effect_t0 + 3 + k))
            v = k;
    if (v == 9 && matches(core, effect_s2))
        v = 8;
    recognised(core, variant_block3) = v;
}

void effect_recognise_block5(effect_core& core)
{
    // T11 to T15 give 0 to 4, tried in order.
    int32_t v = 5;
    for (int k = 0; k < 5 && v == 5; ++k)
        if (matches(core, effect_t0 + 11 + k))
            v = k;
    recognised(core, variant_block5) = v;
}

void effect_recognise_block1(effect_core& core)
{
    if (matches(core, effect_t0 + 16)) {
        recognised(core, variant_block1) = 0;
        recognised(core, variant_block1_sub) = 0;
    } else if (matches(core, effect_t0 + 17)) {
        recognised(core, variant_block1) = 0;
        recognised(core, variant_block1_sub) = 1;
    } else {
        recognised(core, variant_block1_sub) = 2;
        recognised(core, variant_block1) = matches(core, effect_t0 + 18) ? 1 : 2;
    }
}

void effect_core_recognise(effect_core& core)
{
    effect_recognise_class(core);
    if (core.recognised.v[variant_class] == 0) {
        effect_recognise_block2(core);
        effect_recognise_block3(core);
    }
    effect_recognise_block5(core);
    effect_recognise_block1(core);
    // Has to follow all the recognisers, since the groups are chosen from the finished set.
    effect_refresh_ramp_groups(core);
    core.runnable = runnable(core.recognised) ? 1 : 0;
    if (core.runnable && core.complete) {
        core.active = 1;
        effect_map_whole_program(core);
    } else {
        core.active = 0;
    }
}
