// The tonebridge library as TVK sees it: loaded with dlopen, its 18 functions
// bound by name, initialised in TVK's order. Tests load and unload it per test,
// so each starts from a fresh library.
#pragma once

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/tonebridge/tonebridge.h"

// The emulation record as TVK fills it.
inline TnbEmuInitRecord TvkEmulationRecord()
{
    TnbEmuInitRecord record{};
    record.kind = 2;
    record.rate = 32000;
    record.flags = 0x81;
    record.voices = 5;
    return record;
}

struct TonebridgeApi {
    void* library = nullptr;
    TnbEmuInitializeFn EmuInitialize = nullptr;
    TnbEmuTerminateFn EmuTerminate = nullptr;
    TnbEmuSetPathFn EmuSetPath = nullptr;
    TnbEmuSetInfoFn EmuSetInfo = nullptr;
    TnbInitializeFn Initialize = nullptr;
    TnbTerminateFn Terminate = nullptr;
    TnbSetModeFn SetMode = nullptr;
    TnbDeviceControlFn DeviceControl = nullptr;
    TnbDeviceControlExFn DeviceControlEx = nullptr;
    TnbStmLoadFn Load = nullptr;
    TnbStmUnloadFn Unload = nullptr;
    TnbStmOpenFn Open = nullptr;
    TnbStmCloseFn Close = nullptr;
    TnbStmControlFn Control = nullptr;
    TnbStmStandbyFn Standby = nullptr;
    TnbStmSeekFn Seek = nullptr;
    TnbStmStartFn Start = nullptr;
    TnbStmStopFn Stop = nullptr;

    // Loads the library and binds every function; false if anything is missing.
    bool Bind()
    {
        // PortAudio's JACK back end allocates when it is loaded and frees
        // nothing when it is unloaded; kept loaded for the whole test program,
        // those allocations stay reachable instead of showing up as leaks of
        // each test that unloads the library.
        static void* const portAudio = dlopen("libportaudio.so.2", RTLD_NOW | RTLD_NODELETE);
        (void)portAudio;
        library = dlopen(TONEBRIDGE_LIBRARY_FILE, RTLD_NOW | RTLD_LOCAL);
        if (!library)
            return false;
        return Find(EmuInitialize, "Tnb_EmuInitialize") && Find(EmuTerminate, "Tnb_EmuTerminate") &&
               Find(EmuSetPath, "Tnb_EmuSetPath") && Find(EmuSetInfo, "Tnb_EmuSetInfo") &&
               Find(Initialize, "Tnb_Initialize") && Find(Terminate, "Tnb_Terminate") &&
               Find(SetMode, "Tnb_SetMode") && Find(DeviceControl, "Tnb_DeviceControl") &&
               Find(DeviceControlEx, "Tnb_DeviceControlEx") && Find(Load, "Tnb_Stm_Load") &&
               Find(Unload, "Tnb_Stm_Unload") && Find(Open, "Tnb_Stm_Open") && Find(Close, "Tnb_Stm_Close") &&
               Find(Control, "Tnb_Stm_Control") && Find(Standby, "Tnb_Stm_Standby") && Find(Seek, "Tnb_Stm_Seek") &&
               Find(Start, "Tnb_Stm_Start") && Find(Stop, "Tnb_Stm_Stop");
    }

    // TVK's start-up: the emulation record, then the four calls.
    int32_t StartUp()
    {
        const TnbEmuInitRecord record = TvkEmulationRecord();
        int32_t r = EmuInitialize(0, &record, 0, 0, 0, 0);
        if (r >= 0)
            r = EmuSetInfo(1, 0, 0);
        if (r >= 0)
            r = Initialize();
        if (r >= 0)
            r = DeviceControlEx(TNB_DEVICE_OPEN_OUTPUT, 0, 0);
        return r;
    }

    void Unbind()
    {
        if (library)
            dlclose(library);
        library = nullptr;
    }

    template <typename Fn>
    bool Find(Fn& fn, const char* name)
    {
        fn = reinterpret_cast<Fn>(dlsym(library, name));
        return fn != nullptr;
    }
};

// What a stream's callback does; tests install one per stream handle.
using StreamListener = std::function<void(intptr_t handle, int32_t event)>;

// The stream callback of every test: forwards to the listener installed for
// the handle (at most four streams at a time).
class Listeners {
public:
    static void Install(int32_t handle, StreamListener listener);
    static void Clear();
    static int32_t Callback(intptr_t handle, int32_t event);
};

// A library loaded, bound and started up with TONEBRIDGE_OUTPUT as given, shut
// down and unloaded again at the end of the test.
class TonebridgeTest : public testing::Test {
protected:
    void StartWith(const std::string& output);
    void TearDown() override;
    // Loads a stream over `ring`, sets its format and block table, opens it
    // with the shared callback and makes it ready; the handle, or a negative result.
    int32_t ReadyStream(const std::vector<uint8_t>& ring, int32_t channels, int32_t rate,
                        const std::vector<int32_t>& blockEnds);

    TonebridgeApi api;
    bool m_bStarted = false;
};
