#include "chipsim/effects/effect_ramps.h"

#include "chipsim/effects/effect_memory_clear.h"

namespace {

struct ramp_group {
    effect_param_range range;
    bool ramp;
};

// The groups of the recognised set r in the commit's order, each with its ramp
// condition against the committed set c; answers their count.
int collect_groups(const effect_variant_set& r, const effect_variant_set& c, bool running, ramp_group* out)
{
    int n = 0;
    auto add = [&](int16_t first, int16_t last, bool ramp) { out[n++] = ramp_group{{first, last}, ramp}; };
    auto same = [&](effect_variant v) { return r.v[v] == c.v[v]; };
    add(0, 6, running); // 0-1, 2-4 and 5-6
    add(1118, 1121, running);
    add(7, 22, running);
    const int32_t b5 = r.v[variant_block5];
    if (b5 != 3)
        add(245, 450, running);
    static constexpr effect_param_range block5[5] = {{451, 504}, {505, 602}, {603, 700}, {443, 450}, {1154, 1185}};
    if (b5 >= 0 && b5 <= 4)
        add(block5[b5].first, block5[b5].last, running && same(variant_block5));
    const bool b1_same = running && same(variant_block1);
    if (r.v[variant_block1] == 1)
        add(23, 32, b1_same);
    else if (r.v[variant_block1] == 0)
        r.v[variant_block1_sub] != 0 ? add(157, 244, b1_same) : add(73, 156, b1_same);
    const bool class_same = running && same(variant_class);
    if (r.v[variant_class] == 1) {
        add(701, 741, class_same);
    } else if (r.v[variant_class] == 0) {
        const int32_t b2 = r.v[variant_block2];
        if (b2 == 0)
            add(742, 794, class_same && same(variant_block2));
        else if (b2 == 1)
            add(795, 818, class_same && same(variant_block2));
        static constexpr effect_param_range block3[8] = {{819, 858},   {859, 903},   {904, 940},   {941, 976},
                                                         {977, 1017},  {1018, 1057}, {1058, 1087}, {1122, 1153}};
        const int32_t b3 = r.v[variant_block3];
        if (b3 >= 0 && b3 <= 7)
            add(block3[b3].first, block3[b3].last, class_same && same(variant_block3));
    }
    add(1088, 1117, running);
    return n;
}

// The list of flagged parameters within the cached groups, and the any-ramp flag.
void list_ramping(effect_core& core)
{
    int32_t n = 0;
    for (int g = 0; g < core.ramp_group_count; ++g)
        for (int32_t p = core.ramp_groups[g].first; p <= core.ramp_groups[g].last; ++p)
            if (core.ramp[p]) {
                core.ramping[n] = p;
                core.ramp_slot[p] = n;
                core.ramp_value[n] = core.current[p];
                core.ramp_step_of[n] = core.step[p];
                core.ramp_target[n] = core.target[p];
                ++n;
            }
    core.ramping_count = n;
    core.any_ramp = n > 0 ? 1 : 0;
}

} // namespace

void effect_refresh_ramp_groups(effect_core& core)
{
    ramp_group groups[effect_ramp_group_max];
    const int n = collect_groups(core.recognised, core.committed, false, groups);
    for (int g = 0; g < n; ++g)
        core.ramp_groups[g] = groups[g].range;
    core.ramp_group_count = n;
    list_ramping(core);
}

void effect_ramp_range(effect_core& core, int32_t first, int32_t last, bool ramp)
{
    for (int32_t p = first; p <= last; ++p) {
        if (!ramp) {
            core.current[p] = core.target[p];
            core.ramp[p] = 0;
        } else if (core.current[p] != core.target[p]) {
            const int64_t diff = static_cast<int64_t>(core.target[p]) - core.current[p];
            int64_t step = diff / 256;
            if (step == 0)
                step = diff > 0 ? 1 : -1;
            core.ramp[p] = 1;
            core.step[p] = static_cast<int32_t>(step);
        }
    }
}

void effect_start_ramps(effect_core& core)
{
    ramp_group groups[effect_ramp_group_max];
    const int n = collect_groups(core.recognised, core.committed, core.run == 1, groups);
    for (int g = 0; g < n; ++g)
        effect_ramp_range(core, groups[g].range.first, groups[g].range.last, groups[g].ramp);
    list_ramping(core); // also the any-ramp flag
}

void effect_ramp_step(effect_core& core)
{
    const int32_t n = core.ramping_count;
    int32_t* value = core.ramp_value;
    const int32_t* step = core.ramp_step_of;
    const int32_t* target = core.ramp_target;
    // Targets are coefficients shifted by at most 2 and steps at most 1/256 of
    // a difference, so the sums stay far inside 32 bits.
    int32_t landed = 0;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t v = value[k] + step[k];
        const int32_t up = step[k] >= 1;
        const int32_t done = (up & (v >= target[k])) | ((up ^ 1) & (v <= target[k]));
        value[k] = done ? target[k] : v;
        landed += done;
    }
    for (int32_t k = 0; k < n; ++k)
        core.current[core.ramping[k]] = value[k];
    if (landed == 0)
        return;
    // Drop the ramps that have landed (a ramp lands exactly on its target, and
    // one that starts there never starts): the last entry takes each one's place.
    int32_t kept = n;
    for (int32_t k = 0; k < kept;) {
        if (value[k] != target[k]) {
            ++k;
            continue;
        }
        core.ramp[core.ramping[k]] = 0;
        --kept;
        core.ramping[k] = core.ramping[kept];
        core.ramp_slot[core.ramping[k]] = k;
        value[k] = value[kept];
        core.ramp_step_of[k] = step[kept];
        core.ramp_target[k] = target[kept];
    }
    core.ramping_count = kept;
    core.any_ramp = kept > 0 ? 1 : 0;
}

void effect_ramp_retarget(effect_core& core, int32_t p)
{
    if (!core.ramp[p])
        return;
    // A glide ends where the target is when it gets there, so a coefficient
    // written between two commits moves the end of a glide still running. A
    // flagged parameter outside the groups of the recognised set is not listed:
    // it does not move.
    const int32_t k = core.ramp_slot[p];
    if (k >= 0 && k < core.ramping_count && core.ramping[k] == p)
        core.ramp_target[k] = core.target[p];
}

void effect_core_commit(effect_core& core)
{
    effect_clear_changed_memory(core);
    effect_start_ramps(core);
    for (int k = 0; k < effect_scaled_count; ++k)
        core.scaled_current[k] = core.scaled_target[k];
    for (int k = 0; k < effect_delay_length_count; ++k)
        core.delay_current[k] = core.delay_target[k];
    // The groups depend on the recognised set alone: the cached ones still hold.
    core.committed = core.recognised;
}
