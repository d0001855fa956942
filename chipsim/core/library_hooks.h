// Library load and unload: the mix buses live from load to unload.
#pragma once

// True when all 13 mix buses were allocated at load; Hw_Initialize refuses to
// start a chip without them.
bool mix_buses_ready();
