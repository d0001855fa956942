/*
 * Writes a clip as a complete WAV image: a 44-byte header, then the planar channels interleaved as
 * little-endian samples. The checks all come before the first store, so a refusal with -998 leaves
 * the destination untouched. On success the result is the image length, although the destination
 * is written up to its full capacity.
 */
#include <cstring>
#include <limits>

#include "tvk/clip/audio_loader.h"

namespace {

void PutU16LE(uint8_t* bytes, uint32_t value)
{
    bytes[0] = uint8_t(value);
    bytes[1] = uint8_t(value >> 8);
}

void PutTag(uint8_t* bytes, const char* tag) { std::memcpy(bytes, tag, 4); }

constexpr uint32_t kHeaderBytes = 44;

}  // namespace

int WriteWavImage(void* destination, uint32_t capacity, const WaveClip* clip)
{
    if (!destination || capacity == 0 || !clip || !clip->channel0 || clip->bytesPerChannel == 0)
        return -998;
    if ((clip->channels != 1 && clip->channels != 2) || (clip->channels == 2 && !clip->channel1))
        return -998;
    if (clip->bitsPerSample != 8 && clip->bitsPerSample != 16)
        return -998;
    const uint32_t channels = clip->channels;
    const uint32_t bits = clip->bitsPerSample;
    const uint64_t dataBytes = uint64_t(channels) * clip->bytesPerChannel;
    const uint64_t length = dataBytes + kHeaderBytes;
    // The length is returned as an int, so it must fit that type as well as the buffer.
    if (length > capacity || length > uint64_t(std::numeric_limits<int>::max()))
        return -998;

    auto* out = static_cast<uint8_t*>(destination);
    PutTag(out + 0, "RIFF");
    // The RIFF length leaves out its own tag and length field: 44 - 8 = 36 header bytes plus the
    // data.
    PutU32LE(out + 4, uint32_t(dataBytes + 36));
    PutTag(out + 8, "WAVE");
    PutTag(out + 12, "fmt ");
    PutU32LE(out + 16, 16);
    PutU16LE(out + 20, 1);
    PutU16LE(out + 22, channels);
    PutU32LE(out + 24, clip->sampleRate);
    // Multiplied in 64 bits before the division. Stereo at 48000 Hz and 16 bits gives 1536000 / 8
    // = 192000 bytes per second.
    PutU32LE(out + 28, uint32_t(uint64_t(channels) * clip->sampleRate * bits / 8));
    PutU16LE(out + 32, channels * bits / 8);
    PutU16LE(out + 34, bits);
    PutTag(out + 36, "data");
    PutU32LE(out + 40, uint32_t(dataBytes));

    uint8_t* data = out + kHeaderBytes;
    const uint32_t width = bits / 8;
    const uint32_t frames = clip->bytesPerChannel / width;
    // The clip holds 8-bit samples signed; WAV stores them unsigned.
    if (width == 1) {
        // Flipping the top bit adds 128 to a signed sample: -128 becomes 0, 0 becomes 128 and 127
        // becomes 255.
        for (uint32_t f = 0; f < frames; ++f)
            for (uint32_t c = 0; c < channels; ++c)
                data[size_t(f) * channels + c] = uint8_t((c == 0 ? clip->channel0 : clip->channel1)[f] ^ 0x80u);
    } else if (channels == 1) {
        const int16_t* left = ClipSamples16(clip, 0);
        for (uint32_t f = 0; f < frames; ++f)
            PutU16LE(data + 2 * size_t(f), uint16_t(left[f]));
    } else {
        const int16_t* left = ClipSamples16(clip, 0);
        const int16_t* right = ClipSamples16(clip, 1);
        for (uint32_t f = 0; f < frames; ++f) {
            PutU16LE(data + 4 * size_t(f), uint16_t(left[f]));
            PutU16LE(data + 4 * size_t(f) + 2, uint16_t(right[f]));
        }
    }
    // Bytes the whole frames leave over, and the rest of the destination, are zero.
    const uint64_t written = kHeaderBytes + uint64_t(frames) * width * channels;
    // A 16-bit mono clip of 5 bytes has 2 whole frames, so 48 bytes are written while the length
    // is 49.
    std::memset(out + written, 0, size_t(capacity - written));
    return int(length);
}
