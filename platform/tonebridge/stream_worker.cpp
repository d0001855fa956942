// The stream's worker: decodes the ring into the output ahead of play, and
// fires the boundary event of each registered block once the output has
// played its last byte.
//
// Two rules keep the ring and the events straight. A pushed piece never
// crosses a boundary, and due events are fired before anything more is
// pushed, so an output that plays frames as they are pushed (the clock-paced
// ones) has played exactly up to the boundary when its event fires. And the
// worker reads no byte of a block again before the event that lets the owner
// refill it has been fired: it stays within one ring's length of the last
// boundary reported.
#include <algorithm>
#include <chrono>

#include "platform/tonebridge/ring_decoder.h"
#include "platform/tonebridge/stream.h"

namespace tonebridge {
namespace {

// Largest piece pushed at once, in frames.
constexpr uint32_t kPieceFrames = 512;
// How long the worker waits when the output has no room yet.
constexpr std::chrono::milliseconds kIdle{1};

}  // namespace

extern thread_local const Stream* t_workerOf;

void Stream::Run(Plan plan)
{
    t_workerOf = this;
    Output* output;
    {
        std::lock_guard<std::mutex> hold(m_lock);
        output = m_output.get();
    }
    RingDecoder decoder(m_pRing, m_nSize, plan.channels);
    const uint32_t framesPerByte = decoder.FramesPerByte();
    const uint64_t blocks = plan.blockEnds.size();
    // Boundaries are counted across laps: boundary k ends block k % blocks of lap k / blocks.
    auto boundaryByte = [&](uint64_t k) { return k / blocks * m_nSize + plan.blockEnds[k % blocks] + 1; };
    uint64_t nextEvent = 0;      // the next boundary to report
    uint64_t nextPiece = 0;      // the first boundary past what has been pushed
    uint64_t readLimit = m_nSize;  // bytes that may be read before the next report
    uint64_t pushed = 0;         // frames
    std::vector<int16_t> piece(size_t(kPieceFrames) * plan.channels);

    for (;;) {
        {
            std::unique_lock<std::mutex> hold(m_lock);
            if (m_bStopAsked)
                break;
        }
        if (output->Failed()) {
            std::unique_ptr<Output> lost;
            {
                std::lock_guard<std::mutex> hold(m_lock);
                if (m_bStopAsked)
                    break;
                lost = EndLocked(State::Stopped);
            }
            lost->Finish();
            plan.callback(m_nHandle, TNB_EVENT_STOPPED);
            break;
        }
        const uint64_t played = output->FramesConsumed();
        if (played > m_nFramesPlayed.load(std::memory_order_relaxed))
            m_nFramesPlayed.store(played, std::memory_order_release);

        if (played >= boundaryByte(nextEvent) * framesPerByte) {
            m_nBoundaryIndex.store(int32_t(nextEvent % blocks), std::memory_order_release);
            readLimit = boundaryByte(nextEvent) + m_nSize;
            ++nextEvent;
            plan.callback(m_nHandle, TNB_EVENT_BOUNDARY);
            continue;
        }

        while (boundaryByte(nextPiece) * framesPerByte <= pushed)
            ++nextPiece;
        const uint64_t limit = std::min(boundaryByte(nextPiece), readLimit) * framesPerByte - pushed;
        uint32_t frames = uint32_t(std::min<uint64_t>({output->Room(), limit, kPieceFrames}));
        frames -= frames % framesPerByte;
        if (frames > 0) {
            decoder.Decode(frames / framesPerByte, piece.data());
            if (output->Push(piece.data(), frames))
                pushed += frames;
            continue;
        }
        std::unique_lock<std::mutex> hold(m_lock);
        m_wake.wait_for(hold, kIdle, [this] { return m_bStopAsked; });
    }
    t_workerOf = nullptr;
    m_bWorkerRunning.store(false, std::memory_order_release);
}

}  // namespace tonebridge
