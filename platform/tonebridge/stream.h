// One stream: a borrowed ring, its format and block table, a callback, and
// while it runs a worker thread of its own that decodes the ring into the
// output and reports each block boundary that the output has played.
//
// States: loaded -> (Open) opened -> (Standby) ready -> (Start) running
// -> (Stop, or the output failing) stopped -> (Standby) ready ... Close goes
// back to loaded. Format and block table may be set in any state but running.
//
// Threading: the callback runs on the worker with no lock held. Called from
// inside it, Stop, Close and Release of the same stream return at once and the
// worker ends as soon as the callback returns; called from any other thread
// they return only after the worker has ended, so no callback is in flight and
// none follows.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/tonebridge/output.h"
#include "platform/tonebridge/tonebridge.h"

namespace tonebridge {

// True on the worker thread of any stream, that is inside a stream's callback.
bool OnAnyStreamWorker();

class Stream {
public:
    Stream(int32_t handle, const uint8_t* ring, uint32_t size, OutputChoice output);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    int32_t SetFormat(const int32_t* record);
    int32_t SetBlocks(const int32_t* record);
    int32_t Open(TnbStreamCallback callback);
    int32_t Close();
    int32_t Standby();
    int32_t Start();
    int32_t Stop();
    int32_t BoundaryIndex(int32_t* out) const;
    int32_t ElapsedMs() const;
    // Stops for good before the handle goes away (Unload, Terminate).
    void Release();
    // Waits for a worker that has been told to end; no effect on the worker's own thread.
    void JoinWorker();
    // True when the worker has ended or never ran.
    bool WorkerEnded() const { return !m_bWorkerRunning.load(std::memory_order_acquire); }

private:
    enum class State { Loaded, Opened, Ready, Running, Stopped };

    // What the worker reads, fixed when the stream starts.
    struct Plan {
        uint32_t channels = 0;
        uint32_t rate = 0;
        std::vector<uint32_t> blockEnds;   // ring offset of each block's last byte
        TnbStreamCallback callback = nullptr;
    };

    bool OnWorkerThread() const;
    // Ends the stream under the lock; the output is finished by the caller.
    std::unique_ptr<Output> EndLocked(State next);
    void Run(Plan plan);

    const int32_t m_nHandle;
    const uint8_t* const m_pRing;
    const uint32_t m_nSize;
    const OutputChoice m_outputChoice;

    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    State m_state = State::Loaded;
    Plan m_plan;
    bool m_bFormatSet = false;
    bool m_bBlocksSet = false;
    bool m_bStopAsked = false;
    std::unique_ptr<Output> m_output;

    std::atomic<uint64_t> m_nFramesPlayed{0};
    std::atomic<int32_t> m_nBoundaryIndex{-1};
    std::atomic<bool> m_bWorkerRunning{false};

    std::mutex m_joinLock;
    std::thread m_worker;
};

}  // namespace tonebridge
