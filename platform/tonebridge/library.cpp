/*
 * Guards the library's life cycle with flags under m_lock: EmuInitialize, EmuSetInfo, Initialize,
 * DeviceControlEx and then Load must succeed in that order, and a call out of turn gets
 * kOutOfOrder. Terminate undoes playback and output and must precede EmuTerminate. Streams are
 * detached from the table under the lock but released after it is dropped, since releasing can
 * wait for a worker whose callback may need the same lock.
 */
#include "platform/tonebridge/library.h"

#include <cstdio>
#include <cstdlib>

#include "platform/tonebridge/results.h"

namespace tonebridge {

Library& TheLibrary()
{
    static Library library;
    return library;
}

Library::~Library()
{
    std::vector<std::shared_ptr<Stream>> streams;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        streams = TakeAllLocked();
    }
    EndAll(streams);
    // PortAudio goes down last, after the streams using it have been released.
    if (m_bPortAudio)
        StopPortAudio();
}

// The caller holds m_lock. Generations are kept, so handles from before a Terminate stay invalid
// when their slots are filled again.
std::vector<std::shared_ptr<Stream>> Library::TakeAllLocked()
{
    std::vector<std::shared_ptr<Stream>> streams;
    for (auto& slot : m_slots)
        if (slot)
            streams.push_back(std::move(slot));
    for (auto& stream : m_retired)
        streams.push_back(std::move(stream));
    // Moving leaves null pointers behind in the list, which must go before it is walked again.
    m_retired.clear();
    return streams;
}

void Library::EndAll(std::vector<std::shared_ptr<Stream>>& streams)
{
    for (auto& stream : streams)
        stream->Release();
    streams.clear();
}

int32_t Library::EmuInitialize(int32_t mode, const TnbEmuInitRecord* record)
{
    if (mode != 0 || !record)
        return kBadArgument;
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_bEmulation)
        return kOutOfOrder;
    m_bEmulation = true;
    return kOk;
}

int32_t Library::EmuTerminate()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_bEmulation || m_bPlayback)
        return kOutOfOrder;
    // Both flags fall, so the next round needs EmuSetInfo again before Initialize.
    m_bEmulation = false;
    m_bInfoSet = false;
    return kOk;
}

int32_t Library::EmuSetInfo(int32_t type)
{
    if (type != 1)
        return kUnsupported;
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_bEmulation)
        return kOutOfOrder;
    m_bInfoSet = true;
    return kOk;
}

int32_t Library::Initialize()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_bEmulation || !m_bInfoSet || m_bPlayback)
        return kOutOfOrder;
    m_bPlayback = true;
    return kOk;
}

int32_t Library::DeviceControlEx(int32_t code)
{
    if (code != TNB_DEVICE_OPEN_OUTPUT)
        return kUnsupported;
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_bPlayback || m_bOutputOpen)
        return kOutOfOrder;
    OutputChoice choice;
    // A bad setting returns before any flag changes, so the call can be repeated.
    if (!ChooseOutput(std::getenv("TONEBRIDGE_OUTPUT"), choice))
        return kBadArgument;
    if (choice.kind == OutputKind::PortAudio) {
        // Remembers whether a StopPortAudio is owed. Without a device the call still succeeds,
        // with the null output.
        m_bPortAudio = StartPortAudio();
        if (!m_bPortAudio) {
            std::fprintf(stderr, "tonebridge: no sound output device; playing to the null output\n");
            choice.kind = OutputKind::Null;
        }
    }
    m_output = choice;
    m_bOutputOpen = true;
    return kOk;
}

int32_t Library::Terminate()
{
    // A callback cannot wait for its own thread to end.
    if (OnAnyStreamWorker())
        return kOutOfOrder;
    std::vector<std::shared_ptr<Stream>> streams;
    bool portAudio;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (!m_bPlayback)
            return kOutOfOrder;
        // Clearing the flags before the streams end makes a concurrent Load fail instead of adding
        // a stream that nobody would release.
        m_bPlayback = false;
        m_bOutputOpen = false;
        streams = TakeAllLocked();
        portAudio = m_bPortAudio;
        m_bPortAudio = false;
    }
    EndAll(streams);
    if (portAudio)
        StopPortAudio();
    return kOk;
}

// The caller holds m_lock. Only workers that have already ended are joined, so Load does not wait
// here for a running callback.
void Library::ReapEndedLocked()
{
    for (auto it = m_retired.begin(); it != m_retired.end();) {
        if ((*it)->WorkerEnded()) {
            (*it)->JoinWorker();
            it = m_retired.erase(it);
        } else {
            ++it;
        }
    }
}

int32_t Library::Load(const void* ring, int32_t size, int32_t flags)
{
    if (!ring || size <= 0 || flags != 0)
        return kBadArgument;
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_bOutputOpen)
        return kOutOfOrder;
    ReapEndedLocked();
    for (int32_t slot = 0; slot < kSlots; ++slot) {
        if (m_slots[slot])
            continue;
        // The generation makes a stale handle of an unloaded stream invalid.
        m_generation[slot] = (m_generation[slot] + 1) & 0x7FFFFFu;
        // Slot 5 in generation 3 gives 3 << 4 | 5 = 53; the next load there gives 69, and 53 no
        // longer matches. The 23-bit generation keeps handles below 2^27, hence never negative.
        const int32_t handle = int32_t(m_generation[slot] << kSlotBits) | slot;
        m_slots[slot] = std::make_shared<Stream>(handle, static_cast<const uint8_t*>(ring), uint32_t(size), m_output);
        return handle;
    }
    return kNoResource;
}

std::shared_ptr<Stream> Library::Find(int32_t handle)
{
    if (handle < 0)
        return nullptr;
    const int32_t slot = handle & (kSlots - 1);
    std::lock_guard<std::mutex> hold(m_lock);
    if (!m_slots[slot] || int32_t(m_generation[slot] << kSlotBits | uint32_t(slot)) != handle)
        return nullptr;
    return m_slots[slot];
}

int32_t Library::Unload(int32_t handle)
{
    std::shared_ptr<Stream> stream = Find(handle);
    if (!stream)
        return kBadHandle;
    // From outside the callback this waits for the worker; from inside it the
    // worker ends after the callback returns, and is joined later.
    stream->Release();
    // The lock was free during Release, so another thread may have emptied or refilled the slot;
    // the comparison keeps a newer stream in place.
    std::lock_guard<std::mutex> hold(m_lock);
    const int32_t slot = handle & (kSlots - 1);
    if (m_slots[slot] == stream) {
        m_slots[slot].reset();
        if (!stream->WorkerEnded())
            m_retired.push_back(stream);
    }
    return kOk;
}

}  // namespace tonebridge
