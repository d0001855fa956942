// What the library does when it is loaded into and unloaded from a process.
#include "chipsim/core/library_hooks.h"

#include <cstdlib>
#include <mutex>

#include "chipsim/core/device_state.h"
#include "chipsim/core/lifecycle.h"

void library_attach()
{
    device.run_state.store(run_state_stopped);
    // A failed allocation isn't reported here; the null entry stays and mix_buses_ready finds it
    // later.
    for (int b = 0; b < mix_bus_count; ++b)
        device.buses[b] = static_cast<mix_bus>(std::calloc(mix_bus_samples, sizeof(int32_t)));
}

void library_detach()
{
    // Stopping comes first, so that once the lock is taken below no later render block can reach a
    // bus being freed.
    terminate_device();
    std::lock_guard<device_mutex> hold(device_lock());
    for (int b = 0; b < mix_bus_count; ++b) {
        std::free(device.buses[b]);
        device.buses[b] = nullptr;
    }
}

bool mix_buses_ready()
{
    for (int b = 0; b < mix_bus_count; ++b)
        if (device.buses[b] == nullptr)
            return false;
    return true;
}
