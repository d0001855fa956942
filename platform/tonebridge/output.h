// Where a stream's decoded PCM goes. The stream's worker pushes interleaved
// 16-bit frames at the stream's rate and learns from the output how many it has
// consumed (played); elapsed time and boundary events follow that count.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace tonebridge {

class Output {
public:
    virtual ~Output() = default;

    // Frames the output takes now without waiting.
    virtual uint32_t Room() = 0;
    // Hands over at most Room() frames. False when the output has failed.
    virtual bool Push(const int16_t* frames, uint32_t count) = 0;
    // Stream-rate frames consumed so far; never decreases.
    virtual uint64_t FramesConsumed() const = 0;
    // True once the output stopped by itself (the device went away, the file
    // could not be written).
    virtual bool Failed() const = 0;
    // Stops taking frames and releases the device or file. Called once.
    virtual void Finish() = 0;
};

// The kind chosen by TONEBRIDGE_OUTPUT.
enum class OutputKind { PortAudio, Null, Wav };

struct OutputChoice {
    OutputKind kind = OutputKind::PortAudio;
    std::string wavPath;
};

// Reads TONEBRIDGE_OUTPUT ("portaudio", the default; "null"; "wav:PATH").
// False, with a line on stderr, for any other value.
bool ChooseOutput(const char* setting, OutputChoice& choice);

// Opens an output of the chosen kind for a stream. Null when it cannot open
// (for PortAudio only after falling back to the null output failed as well).
std::unique_ptr<Output> OpenOutput(const OutputChoice& choice, uint32_t rate, uint32_t channels);

// The kinds, for OpenOutput and for tests.
std::unique_ptr<Output> OpenNullOutput(uint32_t rate, uint32_t channels);
std::unique_ptr<Output> OpenWavOutput(const std::string& path, uint32_t rate, uint32_t channels);
std::unique_ptr<Output> OpenPortAudioOutput(uint32_t rate, uint32_t channels);

// PortAudio's library-wide set-up, made when the output is opened for the
// library and undone by Tnb_Terminate. False when there is no output device.
bool StartPortAudio();
void StopPortAudio();

}  // namespace tonebridge
