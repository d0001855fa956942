/*
 * Paces a stream by the steady clock: Room turns the time since construction into frames due and
 * subtracts those already taken, and Push hands frames to Consume and counts them. Subclasses
 * override Consume and Close; the versions here do nothing and succeed.
 */
#include "platform/tonebridge/clock_output.h"

#include <algorithm>
#include <limits>

namespace tonebridge {

ClockOutput::ClockOutput(uint32_t rate, uint32_t channels)
    : m_nChannels(channels), m_nRate(rate), m_start(std::chrono::steady_clock::now())
{
}

uint32_t ClockOutput::Room()
{
    if (m_bFinished || Failed())
        return 0;
    // Frames due since opening, from whole seconds and the nanoseconds left over
    // so that the product stays inside 64 bits for any run time.
    const uint64_t ns = uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - m_start).count());
    // At 48000 Hz, 1.5 s gives 1 * 48000 + 500000000 * 48000 / 1000000000 = 72000 frames.
    const uint64_t due = ns / 1000000000u * m_nRate + ns % 1000000000u * m_nRate / 1000000000u;
    const uint64_t consumed = FramesConsumed();
    return due > consumed ? uint32_t(std::min<uint64_t>(due - consumed, std::numeric_limits<uint32_t>::max())) : 0;
}

bool ClockOutput::Push(const int16_t* frames, uint32_t count)
{
    if (m_bFinished || Failed())
        return false;
    // Counting follows a successful Consume, so frames that failed are not reported as played.
    if (!Consume(frames, count)) {
        Fail();
        return false;
    }
    m_consumed.fetch_add(count, std::memory_order_acq_rel);
    return true;
}

void ClockOutput::Finish()
{
    if (m_bFinished)
        return;
    // Set before Close, so a repeated Finish does not close twice.
    m_bFinished = true;
    if (!Close())
        Fail();
}

bool ClockOutput::Consume(const int16_t*, uint32_t) { return true; }

bool ClockOutput::Close() { return true; }

std::unique_ptr<Output> OpenNullOutput(uint32_t rate, uint32_t channels)
{
    return std::make_unique<ClockOutput>(rate, channels);
}

}  // namespace tonebridge
