// The default output: PortAudio's default device. The stream's worker fills a
// single-producer, single-consumer frame FIFO; PortAudio's callback drains it,
// and the frames it takes are the frames played. When the device refuses the
// stream's rate it runs at its own default rate and the callback converts by
// linear interpolation, still counting stream-rate frames.
#include <fcntl.h>
#include <portaudio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <vector>

#include "platform/tonebridge/output.h"
#include "platform/tonebridge/rate_follower.h"

namespace tonebridge {
namespace {

class PortAudioOutput final : public Output {
public:
    PortAudioOutput(uint32_t rate, uint32_t channels)
        : m_nChannels(channels), m_nCapacity(std::max<uint32_t>(4096, rate / 5)),
          m_fifo(size_t(m_nCapacity) * channels)
    {
    }
    ~PortAudioOutput() override { Finish(); }

    bool Open(uint32_t rate)
    {
        const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
        if (device == paNoDevice)
            return false;
        const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
        if (!info)
            return false;
        PaStreamParameters params{};
        params.device = device;
        params.channelCount = int(m_nChannels);
        params.sampleFormat = paInt16;
        params.suggestedLatency = info->defaultLowOutputLatency;
        double deviceRate = rate;
        if (Pa_IsFormatSupported(nullptr, &params, deviceRate) != paFormatIsSupported)
            deviceRate = info->defaultSampleRate;
        if (deviceRate <= 0)
            return false;
        m_bConvert = deviceRate != double(rate);
        m_follower = RateFollower(m_nChannels, double(rate) / deviceRate);
        if (Pa_OpenStream(&m_pStream, nullptr, &params, deviceRate, paFramesPerBufferUnspecified, paNoFlag,
                          &PortAudioOutput::Callback, this) != paNoError) {
            m_pStream = nullptr;
            return false;
        }
        Pa_SetStreamFinishedCallback(m_pStream, &PortAudioOutput::Finished);
        if (Pa_StartStream(m_pStream) != paNoError) {
            Pa_CloseStream(m_pStream);
            m_pStream = nullptr;
            return false;
        }
        return true;
    }

    uint32_t Room() override
    {
        if (Failed() || !m_pStream)
            return 0;
        const uint64_t queued = m_written.load(std::memory_order_relaxed) - m_read.load(std::memory_order_acquire);
        return m_nCapacity - uint32_t(queued);
    }

    bool Push(const int16_t* frames, uint32_t count) override
    {
        if (Failed() || !m_pStream || count > Room())
            return false;
        uint64_t at = m_written.load(std::memory_order_relaxed);
        for (uint32_t i = 0; i < count; ++i, ++at)
            std::copy_n(frames + size_t(i) * m_nChannels, m_nChannels,
                        m_fifo.begin() + ptrdiff_t(at % m_nCapacity * m_nChannels));
        m_written.store(at, std::memory_order_release);
        return true;
    }

    uint64_t FramesConsumed() const override { return m_read.load(std::memory_order_acquire); }
    bool Failed() const override { return m_failed.load(std::memory_order_acquire); }

    void Finish() override
    {
        if (!m_pStream)
            return;
        m_finishing.store(true, std::memory_order_release);
        Pa_AbortStream(m_pStream);
        Pa_CloseStream(m_pStream);
        m_pStream = nullptr;
    }

private:
    static int Callback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                        PaStreamCallbackFlags, void* self)
    {
        static_cast<PortAudioOutput*>(self)->Fill(static_cast<int16_t*>(output), frames);
        return paContinue;
    }

    static void Finished(void* self)
    {
        auto* out = static_cast<PortAudioOutput*>(self);
        if (!out->m_finishing.load(std::memory_order_acquire))
            out->m_failed.store(true, std::memory_order_release);
    }

    const int16_t* Frame(uint64_t index) const { return &m_fifo[size_t(index % m_nCapacity * m_nChannels)]; }

    // Runs on PortAudio's thread: no lock, no allocation. What the FIFO cannot
    // supply is silence.
    void Fill(int16_t* out, unsigned long frames)
    {
        uint64_t read = m_read.load(std::memory_order_relaxed);
        const uint64_t written = m_written.load(std::memory_order_acquire);
        unsigned long made = 0;
        if (!m_bConvert) {
            const unsigned long n = (unsigned long)std::min<uint64_t>(frames, written - read);
            for (; made < n; ++made, ++read)
                std::copy_n(Frame(read), m_nChannels, out + made * m_nChannels);
        } else {
            uint64_t consumed = 0;
            made = m_follower.Make([&](uint64_t i) { return Frame(read + i); }, written - read, out,
                                   uint32_t(std::min<unsigned long>(frames, UINT32_MAX)), consumed);
            read += consumed;
        }
        std::fill(out + made * m_nChannels, out + frames * m_nChannels, int16_t(0));
        m_read.store(read, std::memory_order_release);
    }

    const uint32_t m_nChannels;
    const uint32_t m_nCapacity;
    std::vector<int16_t> m_fifo;
    PaStream* m_pStream = nullptr;
    bool m_bConvert = false;
    RateFollower m_follower{1, 1.0};
    std::atomic<uint64_t> m_written{0};
    std::atomic<uint64_t> m_read{0};
    std::atomic<bool> m_failed{false};
    std::atomic<bool> m_finishing{false};
};

}  // namespace

std::unique_ptr<Output> OpenPortAudioOutput(uint32_t rate, uint32_t channels)
{
    auto output = std::make_unique<PortAudioOutput>(rate, channels);
    if (!output->Open(rate))
        return nullptr;
    return output;
}

namespace {

// Runs `probe` with the process's stderr pointed at /dev/null. PortAudio's
// back ends (ALSA, JACK) print dozens of lines while they look for devices
// that are not there; the library says what matters in one line of its own.
// This runs once, while the program starts up and before any stream plays.
template <typename Probe>
auto Quietly(Probe probe)
{
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && sink >= 0)
        dup2(sink, STDERR_FILENO);
    if (sink >= 0)
        close(sink);
    const auto result = probe();
    std::fflush(stderr);
    if (saved >= 0) {
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    return result;
}

}  // namespace

bool StartPortAudio()
{
    return Quietly([] {
        if (Pa_Initialize() != paNoError)
            return false;
        if (Pa_GetDefaultOutputDevice() == paNoDevice) {
            Pa_Terminate();
            return false;
        }
        return true;
    });
}

void StopPortAudio() { Pa_Terminate(); }

}  // namespace tonebridge
