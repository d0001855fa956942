// Recognition of the downloaded program: fixed stretches of program memory are
// compared word for word with the templates of the effect data sheet, and the
// matches give the recognised variant set and whether the program can run.
#pragma once

#include "chipsim/effects/effect_core.h"

// Sets the recognised set and the runnable flag; then, for a runnable and
// complete program, active := 1 with the maps rebuilt and every coefficient
// mapped, otherwise active := 0.
void effect_core_recognise(effect_core& core);

void effect_recognise_class(effect_core& core);
void effect_recognise_block2(effect_core& core);
void effect_recognise_block3(effect_core& core);
void effect_recognise_block5(effect_core& core);
void effect_recognise_block1(effect_core& core);
