#include "chipsim/core/device_state.h"

#include <new>

constinit device_state device;

std::recursive_mutex& device_lock()
{
    // Never destroyed: the unload hook and late callers may still take it after
    // static destructors have run.
    alignas(std::recursive_mutex) static unsigned char storage[sizeof(std::recursive_mutex)];
    static std::recursive_mutex* lock = new (storage) std::recursive_mutex();
    return *lock;
}
