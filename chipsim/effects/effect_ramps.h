// How a commit moves the ramped parameters to their targets: while the core
// runs, the groups of the variants that stay glide by 1/256 of the difference per
// core step; others, and every group while stopped, jump at once.
#pragma once

#include "chipsim/effects/effect_core.h"

// The parameter groups of the recognised variant set, cached for the ramp step;
// called whenever the recognised set changes.
void effect_refresh_ramp_groups(effect_core& core);
// The ramp start of a commit (before the committed set takes the recognised one).
void effect_start_ramps(effect_core& core);
// One group: ramp true starts a glide of every parameter off its target, false
// sets them at once.
void effect_ramp_range(effect_core& core, int32_t first, int32_t last, bool ramp);
// One step of every ramp; clears the any-ramp flag when the last one lands.
void effect_ramp_step(effect_core& core);
// Parameter p has a new target: a glide under way now heads for it.
void effect_ramp_retarget(effect_core& core, int32_t p);
