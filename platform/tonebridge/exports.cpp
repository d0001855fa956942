// The exported C interface: each function hands over to the library state or
// to the stream its handle names.
#include "platform/tonebridge/library.h"
#include "platform/tonebridge/results.h"
#include "platform/tonebridge/tonebridge.h"

using tonebridge::TheLibrary;

namespace {

// Runs `call` on the stream of `handle`, or answers that the handle is invalid.
template <typename Call>
int32_t WithStream(int32_t handle, Call call)
{
    // The shared pointer keeps the stream alive for the whole call, even if the handle is unloaded
    // meanwhile. Find has released the table's lock by then, so the call may wait or re-enter the
    // library.
    const std::shared_ptr<tonebridge::Stream> stream = TheLibrary().Find(handle);
    return stream ? call(*stream) : tonebridge::kBadHandle;
}

}  // namespace

extern "C" {

// The four trailing arguments are accepted for the signature and ignored.
int32_t Tnb_EmuInitialize(int32_t mode, const TnbEmuInitRecord* record, intptr_t, intptr_t, intptr_t, intptr_t)
{
    return TheLibrary().EmuInitialize(mode, record);
}

int32_t Tnb_EmuTerminate(void) { return TheLibrary().EmuTerminate(); }

// Answers the same in any state and changes nothing, as do Tnb_SetMode and Tnb_DeviceControl.
int32_t Tnb_EmuSetPath(const char*) { return tonebridge::kUnsupported; }

int32_t Tnb_EmuSetInfo(int32_t type, intptr_t, intptr_t) { return TheLibrary().EmuSetInfo(type); }

int32_t Tnb_Initialize(void) { return TheLibrary().Initialize(); }

int32_t Tnb_Terminate(void) { return TheLibrary().Terminate(); }

int32_t Tnb_SetMode(int32_t) { return tonebridge::kUnsupported; }

int32_t Tnb_DeviceControl(int32_t, intptr_t) { return tonebridge::kUnsupported; }

// Only the code counts; both further arguments are dropped.
int32_t Tnb_DeviceControlEx(int32_t code, intptr_t, intptr_t) { return TheLibrary().DeviceControlEx(code); }

// The result is either a new stream's handle or a result code, so callers must tell the two apart
// before using it as a handle.
int32_t Tnb_Stm_Load(const void* ring, int32_t size, int32_t flags) { return TheLibrary().Load(ring, size, flags); }

int32_t Tnb_Stm_Unload(int32_t handle) { return TheLibrary().Unload(handle); }

// The second argument is ignored. The callback goes to the stream as given, with no null check
// here.
int32_t Tnb_Stm_Open(int32_t handle, intptr_t, TnbStreamCallback callback)
{
    return WithStream(handle, [&](tonebridge::Stream& s) { return s.Open(callback); });
}

int32_t Tnb_Stm_Close(int32_t handle)
{
    return WithStream(handle, [](tonebridge::Stream& s) { return s.Close(); });
}

int32_t Tnb_Stm_Control(int32_t handle, int32_t code, void* record)
{
    // The lambda's return type is deduced, so every case must return the same integer type.
    return WithStream(handle, [&](tonebridge::Stream& s) {
        // The code decides how record is used: format and blocks take it as read-only int32
        // values, the boundary index takes it writable, and elapsed time ignores it. The handle is
        // resolved first, so a bad handle wins over an unknown code.
        switch (code) {
        case TNB_STM_FORMAT:
            return s.SetFormat(static_cast<const int32_t*>(record));
        case TNB_STM_BLOCKS:
            return s.SetBlocks(static_cast<const int32_t*>(record));
        case TNB_STM_BOUNDARY_INDEX:
            return s.BoundaryIndex(static_cast<int32_t*>(record));
        case TNB_STM_ELAPSED_MS:
            return s.ElapsedMs();
        default:
            return tonebridge::kUnsupported;
        }
    });
}

int32_t Tnb_Stm_Standby(int32_t handle)
{
    return WithStream(handle, [](tonebridge::Stream& s) { return s.Standby(); });
}

// Does not look up the handle, so a stale one also gets kUnsupported rather than kBadHandle.
int32_t Tnb_Stm_Seek(int32_t, int32_t) { return tonebridge::kUnsupported; }

int32_t Tnb_Stm_Start(int32_t handle)
{
    return WithStream(handle, [](tonebridge::Stream& s) { return s.Start(); });
}

int32_t Tnb_Stm_Stop(int32_t handle)
{
    return WithStream(handle, [](tonebridge::Stream& s) { return s.Stop(); });
}

}  // extern "C"
