// The exported port, information and buffer functions. Each tests run_state
// first, without the lock, and does everything else under it.
#include "chipsim/core/device_state.h"
#include "chipsim/core/engines.h"
#include "chipsim/core/host_ports.h"
#include "chipsim/core/indicators.h"
#include "chipsim/core/platform.h"

namespace {

using guard = std::lock_guard<device_mutex>;

} // namespace

extern "C" void Hw_WriteReg(uint8_t port, uint8_t value)
{
    // This first test spares callers of a stopped chip the wait for the lock.
    if (!device_running())
        return;
    guard hold(device_lock());
    // terminate_device may have run while this call waited for the lock, so the state is tested
    // again. It changes run_state under the same lock, so the second answer holds until the write
    // is done.
    if (device_running())
        port_write(port, value);
}

extern "C" int Hw_ReadReg(uint8_t port)
{
    if (!device_running())
        return 0xFF;
    guard hold(device_lock());
    // A stopped chip reads as 0xFF, the same value port_read gives for ports above 15.
    return device_running() ? port_read(port) : 0xFF;
}

extern "C" int Hw_GetInfo(uint32_t type, int arg)
{
    if (!device_running())
        return -1;
    guard hold(device_lock());
    if (!device_running())
        return -1;
    switch (type) {
    case 0: return read_build_number();
    case 1:
    case 2:
    case 3: return 0;
    // Asking can change the chip: the key scan writes voice registers 0 and 93, and line A may
    // step its pattern.
    case 4: return indicator_outputs();
    case 5: return engine_query_stream_player(arg);
    default: return -1;
    }
}

extern "C" int Hw_SetInfo(uint32_t type, uint32_t channel, const stream_buffer_info* info)
{
    if (!device_running())
        return -1;
    guard hold(device_lock());
    if (!device_running() || type != 0)
        return -1;
    return engine_store_stream_buffers(channel, info);
}
