// The chip reset (Hw_Initialize and a rising bit 7 of control register 0) and the
// reset of every voice register (also a rising bit 5 of control register 0).
#pragma once

void chip_reset();
void reset_voice_registers();
