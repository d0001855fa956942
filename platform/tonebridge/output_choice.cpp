/*
 * Turns the output setting into a choice and opens the matching output. Only PortAudio falls back
 * to the null output; a WAV output that cannot open yields null.
 */
#include <cstdio>
#include <cstring>

#include "platform/tonebridge/output.h"

namespace tonebridge {

bool ChooseOutput(const char* setting, OutputChoice& choice)
{
    // Resets first, so a rejected setting leaves the PortAudio default in choice.
    choice = OutputChoice{};
    if (!setting || !*setting || std::strcmp(setting, "portaudio") == 0)
        return true;
    if (std::strcmp(setting, "null") == 0) {
        choice.kind = OutputKind::Null;
        return true;
    }
    // A path is required: "wav:a.wav" gives "a.wav", while a bare "wav:" is rejected below.
    if (std::strncmp(setting, "wav:", 4) == 0 && setting[4]) {
        choice.kind = OutputKind::Wav;
        choice.wavPath = setting + 4;
        return true;
    }
    std::fprintf(stderr, "tonebridge: TONEBRIDGE_OUTPUT=%s is none of portaudio, null, wav:PATH\n", setting);
    return false;
}

std::unique_ptr<Output> OpenOutput(const OutputChoice& choice, uint32_t rate, uint32_t channels)
{
    switch (choice.kind) {
    case OutputKind::Null:
        return OpenNullOutput(rate, channels);
    case OutputKind::Wav:
        return OpenWavOutput(choice.wavPath, rate, channels);
    // Leaves the switch for the device attempt and its fallback.
    case OutputKind::PortAudio:
        break;
    }
    if (std::unique_ptr<Output> device = OpenPortAudioOutput(rate, channels))
        return device;
    std::fprintf(stderr, "tonebridge: the sound device did not open; playing to the null output\n");
    return OpenNullOutput(rate, channels);
}

}  // namespace tonebridge
