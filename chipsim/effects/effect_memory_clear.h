// Clearing of the networks' rings and delay lines. A commit that switches a
// block to another network clears the memory of the newly chosen variant, so it
// never starts from what it held the last time it ran; construction and the
// hold-release reset clear everything.
#pragma once

#include "chipsim/effects/effect_core.h"

void effect_clear_all_memory(effect_core& core);
// Compares the recognised set with the committed one (before the commit copies it).
void effect_clear_changed_memory(effect_core& core);

void effect_clear_step_rings(effect_core& core);
void effect_clear_block1_v0(effect_core& core);
void effect_clear_block1_v1(effect_core& core);
void effect_clear_block2(effect_core& core, int32_t variant);
void effect_clear_block3(effect_core& core, int32_t variant);
void effect_clear_block5(effect_core& core, int32_t variant);
