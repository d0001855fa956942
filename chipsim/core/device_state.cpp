/*
 * Holds the core's shared state, constant-initialised before any dynamic initialiser runs.
 */
#include "chipsim/core/device_state.h"

constinit device_state device;
