// The library's own state: which layers are initialised, the output chosen,
// and the table of loaded streams. Streams are looked up under the table's
// lock and used outside it, so that a callback calling back into the library
// never waits for a thread that waits for it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/tonebridge/output.h"
#include "platform/tonebridge/stream.h"
#include "platform/tonebridge/tonebridge.h"

namespace tonebridge {

class Library {
public:
    Library() = default;
    // Unloading the library ends whatever still runs.
    ~Library();
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    int32_t EmuInitialize(int32_t mode, const TnbEmuInitRecord* record);
    int32_t EmuTerminate();
    int32_t EmuSetInfo(int32_t type);
    int32_t Initialize();
    int32_t Terminate();
    int32_t DeviceControlEx(int32_t code);

    int32_t Load(const void* ring, int32_t size, int32_t flags);
    int32_t Unload(int32_t handle);
    // The stream of a live handle, or null.
    std::shared_ptr<Stream> Find(int32_t handle);

private:
    static constexpr int32_t kSlots = 16;
    static constexpr int32_t kSlotBits = 4;

    // Empties the table and the retired list into the result.
    std::vector<std::shared_ptr<Stream>> TakeAllLocked();
    // Ends every stream; the caller has taken them out of the table.
    static void EndAll(std::vector<std::shared_ptr<Stream>>& streams);
    void ReapEndedLocked();

    std::mutex m_lock;
    bool m_bEmulation = false;
    bool m_bInfoSet = false;
    bool m_bPlayback = false;
    bool m_bOutputOpen = false;
    bool m_bPortAudio = false;
    OutputChoice m_output;
    std::array<std::shared_ptr<Stream>, kSlots> m_slots;
    std::array<uint32_t, kSlots> m_generation{};
    // Streams unloaded from inside their own callback, whose workers are ending.
    std::vector<std::shared_ptr<Stream>> m_retired;
};

Library& TheLibrary();

}  // namespace tonebridge
