// Outputs paced by the clock instead of a device: they take frames as fast as
// real time passes from the moment they open, and count every frame taken as
// played. The null output discards them; the WAV output writes them to a file.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "platform/tonebridge/output.h"

namespace tonebridge {

class ClockOutput : public Output {
public:
    ClockOutput(uint32_t rate, uint32_t channels);

    uint32_t Room() override;
    bool Push(const int16_t* frames, uint32_t count) override;
    uint64_t FramesConsumed() const override { return m_consumed.load(std::memory_order_acquire); }
    bool Failed() const override { return m_failed.load(std::memory_order_acquire); }
    void Finish() override;

protected:
    // What is done with frames as they are played; false fails the output.
    virtual bool Consume(const int16_t* frames, uint32_t count);
    // Releases what Consume wrote to; false fails the output.
    virtual bool Close();
    void Fail() { m_failed.store(true, std::memory_order_release); }

    const uint32_t m_nChannels;

private:
    const uint32_t m_nRate;
    const std::chrono::steady_clock::time_point m_start;
    std::atomic<uint64_t> m_consumed{0};
    std::atomic<bool> m_failed{false};
    bool m_bFinished = false;
};

}  // namespace tonebridge
