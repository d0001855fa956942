// Hw_Initialize and Hw_Terminate: the order in which the chip's parts are made,
// set up and released.
#include "chipsim/core/chip_reset.h"
#include "chipsim/core/device_state.h"
#include "chipsim/core/engines.h"
#include "chipsim/core/event_fifo.h"
#include "chipsim/core/library_hooks.h"
#include "chipsim/core/lifecycle.h"
#include "chipsim/core/render_driver.h"
#include "chipsim/core/sequencer.h"
#include "chipsim/core/timers.h"
#include "chipsim/voice/mix_param_table.h"
#include "chipsim/voice/register_images.h"
#include "chipsim/voice/sound_memory.h"

#include <new>

namespace {

bool supported_rate(uint32_t rate)
{
    return rate == 22050 || rate == 24000 || rate == 32000 || rate == 44100 || rate == 48000;
}

void release_parts()
{
    delete device.mix_table;
    // Cleared so that a later release deletes null, which does nothing.
    device.mix_table = nullptr;
    engines_free();
}

} // namespace

extern "C" int Hw_Initialize(uint32_t rate, uint8_t mode, irq_callback callback)
{
    // Bad arguments answer -2; a chip already running, missing buses or a failed allocation answer
    // -1.
    if (mode != 0 || callback == nullptr)
        return -2;
    if (!supported_rate(rate))
        return -2;
    if (device_running())
        return -1;

    std::lock_guard<device_mutex> hold(device_lock());
    // Another thread may have started the chip during the wait for the lock, and a second start
    // would overwrite the pointers to its parts.
    if (device_running() || !mix_buses_ready())
        return -1;

    device.mix_table = new (std::nothrow) mix_param_table(rate);
    if (!device.mix_table)
        return -1;
    reset_mix_params();
    if (engines_create(rate, device.mix_table) != 0) {
        // run_state has not been touched yet, so after this cleanup the chip still counts as
        // stopped.
        release_parts();
        return -1;
    }

    device.status = 0;
    device.rate = rate;
    device.callback = callback;
    device.block_size = render_block_size(rate);
    // Lets the render loop notice a restart between two blocks, which device_running alone would
    // not show.
    device.session += 1;
    // Published before the setup below is done, but exported calls test again under the lock and
    // so wait for it to finish.
    device.run_state.store(mode, std::memory_order_release);

    seq_init();
    timers_init();
    event_fifo_init();
    sound_memory_init();
    control_regs_init();
    chip_reset();
    return 0;
}

extern "C" void Hw_Terminate(void) { terminate_device(); }

void terminate_device()
{
    if (!device_running())
        return;
    std::lock_guard<device_mutex> hold(device_lock());
    if (!device_running())
        return;
    // An interrupt callback may get here in the middle of a request; the render loop then fills
    // the rest with silence.
    device.run_state.store(run_state_stopped, std::memory_order_release);
    device.callback = nullptr;
    seq_stop_all();
    timers_stop();
    release_parts();
}
