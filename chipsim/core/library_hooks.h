// Library load and unload: the mix buses live from load to unload. The
// platform file calls the two hooks from the system's load and unload
// notifications.
#pragma once

// Marks the chip uninitialised and allocates the 13 mix buses.
void library_attach();
// Terminates a running chip, then frees the buses.
void library_detach();

// True when all 13 mix buses were allocated at load; Hw_Initialize refuses to
// start a chip without them.
bool mix_buses_ready();
