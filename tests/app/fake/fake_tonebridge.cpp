// The recording middleware (see fake_tonebridge.h).
#include "tests/app/fake/fake_tonebridge.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/tonebridge/tonebridge.h"

// C linkage keeps the plain names and default visibility keeps them exported, so that a lookup by
// name in the loaded library finds them.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Bounds the log when auto-fire floods it. Calls past the limit are still counted in g_counts.
constexpr size_t kLogLimit = 20000;

// Shared between the map, the firing thread and calls in progress, so erasing a stream from the
// map does not destroy it under them. The stop flag is atomic because the firing loop polls it
// without g_lock. The worker must be joined or moved away before destruction, or std::thread ends
// the process.
struct Stream {
    const void* ring = nullptr;
    TnbStreamCallback callback = nullptr;
    bool started = false;
    std::atomic<bool> stop{false};
    std::thread worker;
};

// Not held while a callback runs or a thread is joined: callbacks call back into this library and
// take it again, which would deadlock.
std::mutex g_lock;                       // everything below
std::vector<std::string> g_log;
std::map<std::string, int32_t> g_results;
std::map<std::string, int32_t> g_counts;
uint8_t g_emuRecord[72];
const uint8_t* g_lastRing = nullptr;
int32_t g_lastOpened = -1;
int32_t g_elapsed = 0;
bool g_autoFire = false;
// Only counts up, and FakeTnb_Reset leaves it alone, so a handle is not given out twice.
int32_t g_nextHandle = 0;
std::map<int32_t, std::shared_ptr<Stream>> g_streams;
std::vector<std::thread> g_finished;     // workers stopped from inside their own event
std::atomic<int32_t> g_fired{0};
thread_local int32_t t_inEvent = -1;     // the handle whose event this thread is in

// Records a call and answers the result a test set, or `normal`.
int32_t Record(const char* name, const std::string& args, int32_t normal)
{
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_log.size() < kLogLimit)
        g_log.push_back(std::string(name) + "(" + args + ")");
    ++g_counts[name];
    // Looked up after logging, so a call that a test makes fail still shows in the log and the
    // counts.
    auto it = g_results.find(name);
    return it != g_results.end() ? it->second : normal;
}

std::string Hex(int32_t v)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", unsigned(v));
    return text;
}

std::string Ints(const int32_t* values, int n)
{
    std::string text = "[";
    for (int i = 0; i < n; ++i)
        text += (i ? "," : "") + std::to_string(values[i]);
    return text + "]";
}

// Answers null for an unknown handle. The copy of the pointer keeps the stream alive even if
// another thread unloads it meanwhile.
std::shared_ptr<Stream> Find(int32_t handle)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_streams.find(handle);
    return it == g_streams.end() ? nullptr : it->second;
}

// Joins the threads of streams stopped from inside their events; never from one.
void JoinFinished()
{
    // The calling thread may itself be in the list, and a thread cannot join itself.
    if (t_inEvent >= 0)
        return;
    std::vector<std::thread> done;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        // Taken out under the lock but joined after it is released, since a finishing callback may
        // still need the lock.
        done.swap(g_finished);
    }
    for (std::thread& t : done)
        t.join();
}

// Marks this thread as being inside the handle's event, which is how StopWorker and JoinFinished
// tell an inside call from an outside one. The outer value is restored so that nested events work.
int32_t Deliver(int32_t handle, TnbStreamCallback callback, int32_t event)
{
    const int32_t outer = t_inEvent;
    t_inEvent = handle;
    const int32_t result = callback(handle, event);
    t_inEvent = outer;
    return result;
}

// Takes the pointer by value, so the stream outlives an unload made from its own callback. The
// callback is read without the lock because it was stored before the thread was created.
void FireLoop(std::shared_ptr<Stream> stream, int32_t handle)
{
    while (!stream->stop.load()) {
        // Counted before delivery, so a time query inside the first event already answers 32 ms.
        g_fired.fetch_add(1);
        Deliver(handle, stream->callback, TNB_EVENT_BOUNDARY);
        std::this_thread::yield();
    }
}

// Stops a stream's thread: from outside, waits for the event in flight; from
// inside its own event, returns at once and leaves the thread to be joined later.
void StopWorker(const std::shared_ptr<Stream>& stream, int32_t handle)
{
    // Set before any join, or the loop would not end.
    stream->stop = true;
    if (!stream->worker.joinable())
        return;
    // A moved-from thread is no longer joinable, so a later unload in the same event passes the
    // check above and does nothing. The loop ends once the callback returns.
    if (t_inEvent == handle) {
        std::lock_guard<std::mutex> lock(g_lock);
        g_finished.push_back(std::move(stream->worker));
        return;
    }
    // The caller must not hold a lock that the callback waits for, or this join does not return.
    stream->worker.join();
}

}  // namespace

FAKE_EXPORT int32_t Tnb_EmuInitialize(int32_t mode, const TnbEmuInitRecord* record, intptr_t r1, intptr_t r2,
                                      intptr_t r3, intptr_t r4)
{
    if (record) {
        std::lock_guard<std::mutex> lock(g_lock);
        // Copied, so a test can look at the record after the caller's own is gone. The caller's
        // record must hold at least 72 bytes.
        std::memcpy(g_emuRecord, record, sizeof g_emuRecord);
    }
    return Record("Tnb_EmuInitialize",
                  std::to_string(mode) + "," + (record ? "rec" : "null") + "," + std::to_string(r1) + "," +
                      std::to_string(r2) + "," + std::to_string(r3) + "," + std::to_string(r4),
                  record ? 0 : -1);
}

FAKE_EXPORT int32_t Tnb_EmuTerminate(void) { return Record("Tnb_EmuTerminate", "", 0); }

// Fails by default even with a valid path, as do the mode, device control and seek calls. A test
// that wants success sets the result.
FAKE_EXPORT int32_t Tnb_EmuSetPath(const char* path)
{
    return Record("Tnb_EmuSetPath", path ? "path" : "null", -1);
}

FAKE_EXPORT int32_t Tnb_EmuSetInfo(int32_t type, intptr_t v1, intptr_t v2)
{
    return Record("Tnb_EmuSetInfo", std::to_string(type) + "," + std::to_string(v1) + "," + std::to_string(v2), 0);
}

FAKE_EXPORT int32_t Tnb_Initialize(void) { return Record("Tnb_Initialize", "", 0); }

FAKE_EXPORT int32_t Tnb_Terminate(void)
{
    // Called from inside an event, this joins nothing.
    JoinFinished();
    return Record("Tnb_Terminate", "", 0);
}

FAKE_EXPORT int32_t Tnb_SetMode(int32_t mode) { return Record("Tnb_SetMode", std::to_string(mode), -1); }

FAKE_EXPORT int32_t Tnb_DeviceControl(int32_t code, intptr_t value)
{
    return Record("Tnb_DeviceControl", Hex(code) + "," + std::to_string(value), -1);
}

FAKE_EXPORT int32_t Tnb_DeviceControlEx(int32_t code, intptr_t v1, intptr_t v2)
{
    return Record("Tnb_DeviceControlEx", Hex(code) + "," + std::to_string(v1) + "," + std::to_string(v2), 0);
}

// The stream is registered before the call is recorded, because its handle is the normal answer,
// and taken out again if a test forces a negative one. The ring is borrowed, not copied.
FAKE_EXPORT int32_t Tnb_Stm_Load(const void* ring, int32_t size, int32_t flags)
{
    JoinFinished();
    int32_t handle = -1;
    if (ring && size > 0) {
        std::lock_guard<std::mutex> lock(g_lock);
        handle = g_nextHandle++;
        auto stream = std::make_shared<Stream>();
        stream->ring = ring;
        g_streams[handle] = stream;
        g_lastRing = static_cast<const uint8_t*>(ring);
    }
    const int32_t result =
        Record("Tnb_Stm_Load", std::string(ring ? "ring" : "null") + "," + std::to_string(size) + "," +
                                   std::to_string(flags), handle);
    if (result < 0 && handle >= 0) {
        std::lock_guard<std::mutex> lock(g_lock);
        g_streams.erase(handle);
    }
    return result;
}

FAKE_EXPORT int32_t Tnb_Stm_Unload(int32_t handle)
{
    std::shared_ptr<Stream> stream = Find(handle);
    // Stops the firing even when no stop call came first. A forced failure below keeps the stream
    // in the map, but its thread is already gone.
    if (stream)
        StopWorker(stream, handle);
    const int32_t result = Record("Tnb_Stm_Unload", std::to_string(handle), stream ? 0 : -1);
    if (stream && result == 0) {
        std::lock_guard<std::mutex> lock(g_lock);
        g_streams.erase(handle);
    }
    return result;
}

FAKE_EXPORT int32_t Tnb_Stm_Open(int32_t handle, intptr_t reserved, TnbStreamCallback callback)
{
    std::shared_ptr<Stream> stream = Find(handle);
    const int32_t result = Record("Tnb_Stm_Open",
                                  std::to_string(handle) + "," + std::to_string(reserved) + "," +
                                      (callback ? "cb" : "null"),
                                  stream && callback ? 0 : -1);
    // A failed open leaves the callback unset, so a later start fails too and FakeTnb_Fire does
    // not pick this stream.
    if (stream && result == 0) {
        std::lock_guard<std::mutex> lock(g_lock);
        stream->callback = callback;
        g_lastOpened = handle;
    }
    return result;
}

// Leaves the stream in the map; the unload is what removes it.
FAKE_EXPORT int32_t Tnb_Stm_Close(int32_t handle)
{
    return Record("Tnb_Stm_Close", std::to_string(handle), Find(handle) ? 0 : -1);
}

// Logs a record's contents for the format and block codes. The format is read as three integers;
// the block list begins with its own count, so a leading 4 means five integers in all. A result
// set for this function replaces the answer to every code, the elapsed time included.
FAKE_EXPORT int32_t Tnb_Stm_Control(int32_t handle, int32_t code, void* record)
{
    const bool known = Find(handle) != nullptr;
    std::string args = std::to_string(handle) + "," + Hex(code);
    int32_t normal = known ? 0 : -1;
    if (code == TNB_STM_FORMAT && record)
        args += "," + Ints(static_cast<const int32_t*>(record), 3);
    else if (code == TNB_STM_BLOCKS && record)
        args += "," + Ints(static_cast<const int32_t*>(record), 1 + static_cast<const int32_t*>(record)[0]);
    else if (code == TNB_STM_BOUNDARY_INDEX && record)
        *static_cast<int32_t*>(record) = 0;
    else if (code == TNB_STM_ELAPSED_MS) {
        // The time is the return value, not written to the record, and takes the place of the -1
        // for an unknown handle.
        std::lock_guard<std::mutex> lock(g_lock);
        normal = g_autoFire ? g_fired.load() * 32 : g_elapsed;
    }
    return Record("Tnb_Stm_Control", args, normal);
}

FAKE_EXPORT int32_t Tnb_Stm_Standby(int32_t handle)
{
    return Record("Tnb_Stm_Standby", std::to_string(handle), Find(handle) ? 0 : -1);
}

FAKE_EXPORT int32_t Tnb_Stm_Seek(int32_t handle, int32_t position)
{
    return Record("Tnb_Stm_Seek", std::to_string(handle) + "," + std::to_string(position), -1);
}

FAKE_EXPORT int32_t Tnb_Stm_Start(int32_t handle)
{
    JoinFinished();
    std::shared_ptr<Stream> stream = Find(handle);
    // Needs a successful open first, since that is what stores the callback.
    const int32_t result = Record("Tnb_Stm_Start", std::to_string(handle), stream && stream->callback ? 0 : -1);
    if (result != 0 || !stream)
        return result;
    bool autoFire;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        stream->started = true;
        autoFire = g_autoFire;
    }
    // Events may arrive before this call returns. A stream must be stopped before it is started
    // again, because assigning over a running std::thread ends the process.
    if (autoFire)
        stream->worker = std::thread(FireLoop, stream, handle);
    return 0;
}

FAKE_EXPORT int32_t Tnb_Stm_Stop(int32_t handle)
{
    std::shared_ptr<Stream> stream = Find(handle);
    // Done before recording, so from outside an event the calls of the event in flight are logged
    // ahead of the stop. A forced failure does not bring the firing back.
    if (stream)
        StopWorker(stream, handle);
    return Record("Tnb_Stm_Stop", std::to_string(handle), stream ? 0 : -1);
}

// Must not be called from an auto-fired event, as it would join its own thread. The state is
// cleared after all threads have ended, so a late event cannot write into the fresh log.
FAKE_EXPORT void FakeTnb_Reset(void)
{
    std::vector<std::shared_ptr<Stream>> streams;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        for (auto& entry : g_streams)
            streams.push_back(entry.second);
    }
    for (auto& stream : streams) {
        stream->stop = true;
        if (stream->worker.joinable())
            stream->worker.join();
    }
    JoinFinished();
    std::lock_guard<std::mutex> lock(g_lock);
    g_log.clear();
    g_results.clear();
    g_counts.clear();
    std::memset(g_emuRecord, 0, sizeof g_emuRecord);
    g_lastRing = nullptr;
    g_lastOpened = -1;
    g_elapsed = 0;
    g_autoFire = false;
    g_streams.clear();
    g_fired = 0;
}

FAKE_EXPORT void FakeTnb_SetResult(const char* name, int32_t result)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_results[name] = result;
}

// The length of the log, which stops growing at kLogLimit, whereas FakeTnb_Calls goes on counting.
FAKE_EXPORT int32_t FakeTnb_CallCount(void)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return int32_t(g_log.size());
}

// The text belongs to the log entry, so copy it before another call is recorded or the log is
// reset.
FAKE_EXPORT const char* FakeTnb_Call(int32_t index)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return index >= 0 && size_t(index) < g_log.size() ? g_log[size_t(index)].c_str() : "";
}

FAKE_EXPORT int32_t FakeTnb_Calls(const char* name)
{
    std::lock_guard<std::mutex> lock(g_lock);
    auto it = g_counts.find(name);
    return it == g_counts.end() ? 0 : it->second;
}

FAKE_EXPORT const uint8_t* FakeTnb_EmuRecord(void) { return g_emuRecord; }

// Points into the caller's own buffer and is valid for as long as that buffer is.
FAKE_EXPORT const uint8_t* FakeTnb_Ring(void)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return g_lastRing;
}

FAKE_EXPORT void FakeTnb_SetElapsed(int32_t ms)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_elapsed = ms;
}

FAKE_EXPORT int32_t FakeTnb_Fire(int32_t event)
{
    int32_t handle;
    TnbStreamCallback callback = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        handle = g_lastOpened;
        auto it = g_streams.find(handle);
        if (it != g_streams.end())
            callback = it->second->callback;
    }
    // Called after the lock is released, since the callback makes recorded calls of its own.
    return callback ? Deliver(handle, callback, event) : -100;
}

// Takes effect at the next start: streams already firing go on until stopped. The elapsed-time
// answer switches at once.
FAKE_EXPORT void FakeTnb_AutoFire(int32_t on)
{
    std::lock_guard<std::mutex> lock(g_lock);
    g_autoFire = on != 0;
}

FAKE_EXPORT int32_t FakeTnb_LiveStreams(void)
{
    std::lock_guard<std::mutex> lock(g_lock);
    return int32_t(g_streams.size());
}

// Takes no lock, so a test can poll it while streams fire.
FAKE_EXPORT int32_t FakeTnb_EventsFired(void) { return g_fired.load(); }
