/*
 * Moves a stream through its states and hands its output between the calling threads and the
 * worker. Each setter checks its arguments before taking m_lock, then fills m_plan, which Start
 * copies into the new thread. A stop from another thread sets m_bStopAsked under m_lock, wakes the
 * worker, joins it and only then finishes the output. Where both locks are held, m_joinLock is
 * taken first; no join is made under m_lock, because the worker needs that lock to end.
 */
#include "platform/tonebridge/stream.h"

#include "platform/tonebridge/results.h"

#include <limits>
#include <system_error>

namespace tonebridge {
namespace {

constexpr int32_t kRateMin = 4000;
constexpr int32_t kRateMax = 48000;
constexpr int32_t kMaxBlocks = 64;

}  // namespace

// The stream whose worker runs on this thread, if any.
thread_local const Stream* t_workerOf = nullptr;

Stream::Stream(int32_t handle, const uint8_t* ring, uint32_t size, OutputChoice output)
    : m_nHandle(handle), m_pRing(ring), m_nSize(size), m_outputChoice(std::move(output))
{
}

Stream::~Stream()
{
    // Destroying a joinable std::thread terminates the program, and a thread cannot join itself,
    // so on the worker the handle is detached.
    if (m_worker.joinable()) {
        if (m_worker.get_id() == std::this_thread::get_id())
            m_worker.detach();
        else
            m_worker.join();
    }
}

bool Stream::OnWorkerThread() const { return t_workerOf == this; }

bool OnAnyStreamWorker() { return t_workerOf != nullptr; }

int32_t Stream::SetFormat(const int32_t* record)
{
    if (!record)
        return kBadArgument;
    const int32_t format = record[0], channelCode = record[1], rate = record[2];
    if (format != TNB_FORMAT_ADPCM || (channelCode != 0 && channelCode != 1) || rate < kRateMin || rate > kRateMax)
        return kBadArgument;
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_state == State::Running)
        return kOutOfOrder;
    m_plan.channels = uint32_t(channelCode + 1);
    m_plan.rate = uint32_t(rate);
    m_bFormatSet = true;
    return kOk;
}

int32_t Stream::SetBlocks(const int32_t* record)
{
    // A count of zero is refused because the worker divides by the number of blocks.
    if (!record || record[0] < 1 || record[0] > kMaxBlocks)
        return kBadArgument;
    std::vector<uint32_t> ends;
    for (int32_t i = 1; i <= record[0]; ++i) {
        const int32_t end = record[i];
        // Ends rise strictly and stay inside the ring: with 4096 bytes, 2047 then 4095 passes,
        // while a repeated 2047 or a 4096 is refused.
        if (end < 0 || uint32_t(end) >= m_nSize || (!ends.empty() && uint32_t(end) <= ends.back()))
            return kBadArgument;
        ends.push_back(uint32_t(end));
    }
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_state == State::Running)
        return kOutOfOrder;
    m_plan.blockEnds = std::move(ends);
    m_bBlocksSet = true;
    return kOk;
}

int32_t Stream::Open(TnbStreamCallback callback)
{
    if (!callback)
        return kBadArgument;
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_state != State::Loaded)
        return kOutOfOrder;
    m_plan.callback = callback;
    m_state = State::Opened;
    return kOk;
}

int32_t Stream::Close()
{
    Stop();
    std::lock_guard<std::mutex> hold(m_lock);
    m_plan.callback = nullptr;
    m_state = State::Loaded;
    return kOk;
}

int32_t Stream::Standby()
{
    if (OnWorkerThread())
        return kOutOfOrder;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_state == State::Loaded || m_state == State::Running || !m_bFormatSet || !m_bBlocksSet)
            return kOutOfOrder;
    }
    // The worker of an earlier run has been told to end; let it finish.
    JoinWorker();
    // The lock was released for the join, so another thread may have closed or started the stream
    // meanwhile; the state is checked again.
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_state == State::Loaded || m_state == State::Running)
        return kOutOfOrder;
    m_nFramesPlayed.store(0, std::memory_order_release);
    m_nBoundaryIndex.store(-1, std::memory_order_release);
    m_state = State::Ready;
    return kOk;
}

int32_t Stream::Start()
{
    if (OnWorkerThread())
        return kOutOfOrder;
    std::lock_guard<std::mutex> joinHold(m_joinLock);
    std::lock_guard<std::mutex> hold(m_lock);
    // Assigning to a std::thread that is still joinable terminates the program, hence the second
    // test.
    if (m_state != State::Ready || m_worker.joinable())
        return kOutOfOrder;
    std::unique_ptr<Output> output = OpenOutput(m_outputChoice, m_plan.rate, m_plan.channels);
    if (!output)
        return kNoResource;
    // All of this is set before the thread exists; the worker's first lock then waits until Start
    // lets go of m_lock.
    m_output = std::move(output);
    m_bStopAsked = false;
    m_state = State::Running;
    m_bWorkerRunning.store(true, std::memory_order_release);
    try {
        m_worker = std::thread(&Stream::Run, this, m_plan);
    } catch (const std::system_error&) {
        m_bWorkerRunning.store(false, std::memory_order_release);
        m_state = State::Ready;
        m_output.reset();
        return kNoResource;
    }
    return kOk;
}

std::unique_ptr<Output> Stream::EndLocked(State next)
{
    m_bStopAsked = true;
    m_state = next;
    return std::move(m_output);
}

int32_t Stream::Stop()
{
    std::unique_ptr<Output> output;
    if (OnWorkerThread()) {
        // The worker is in the callback, so the output is idle: finish it now,
        // and the worker ends when the callback returns.
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (m_state == State::Running)
                output = EndLocked(State::Stopped);
        }
        if (output)
            output->Finish();
        return kOk;
    }
    {
        std::lock_guard<std::mutex> hold(m_lock);
        if (m_state == State::Running) {
            // The output stays in m_output here, since the worker uses a plain pointer to it until
            // it is joined.
            m_bStopAsked = true;
            m_state = State::Stopped;
        }
    }
    m_wake.notify_all();
    JoinWorker();
    {
        std::lock_guard<std::mutex> hold(m_lock);
        output = std::move(m_output);
    }
    // Empty when the stream never ran, or when the worker already took the output after a failure
    // or a stop in its callback.
    if (output)
        output->Finish();
    return kOk;
}

void Stream::Release()
{
    Stop();
    JoinWorker();
}

void Stream::JoinWorker()
{
    if (OnWorkerThread())
        return;
    std::lock_guard<std::mutex> joinHold(m_joinLock);
    if (m_worker.joinable())
        m_worker.join();
}

int32_t Stream::BoundaryIndex(int32_t* out) const
{
    if (!out)
        return kBadArgument;
    *out = m_nBoundaryIndex.load(std::memory_order_acquire);
    return kOk;
}

int32_t Stream::ElapsedMs() const
{
    uint32_t rate;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        rate = m_plan.rate;
    }
    // Before the first SetFormat the rate is 0 and cannot divide; kOk doubles as 0 milliseconds.
    if (rate == 0)
        return kOk;
    // Multiplying first keeps the fraction of a second: 12000 frames at 8000 Hz give 1500 ms.
    const uint64_t ms = m_nFramesPlayed.load(std::memory_order_acquire) * 1000u / rate;
    return int32_t(std::min<uint64_t>(ms, std::numeric_limits<int32_t>::max()));
}

}  // namespace tonebridge
