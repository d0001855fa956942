/*
 * Turns stored PCM samples into native 16-bit values and reports how many it wrote. ReadPcmSamples
 * checks its arguments and picks the route: two-byte signed data lands directly in the caller's
 * buffer, while the rest passes through a block on the stack that Decode expands. Both routes stop
 * at the first short read, so a count below the one asked for is the only sign of an end or a
 * failure.
 */
#include "tvk/clip/pcm_samples.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr int32_t kBlockBytes = 16384;

void Decode(PcmEncoding encoding, int width, const uint8_t* in, int16_t* out, int32_t samples)
{
    switch (encoding) {
    case PcmEncoding::Unsigned8:
        // Flipping the top bit moves silence to zero and the shift scales to 16 bits: 128 gives 0,
        // 0 gives -32768 and 255 gives 32512.
        for (int32_t i = 0; i < samples; ++i)
            out[i] = int16_t(uint16_t((in[i] ^ 0x80u) << 8));
        break;
    case PcmEncoding::Signed16LE:
        for (int32_t i = 0; i < samples; ++i)
            out[i] = int16_t(uint16_t(in[2 * i] | (in[2 * i + 1] << 8)));
        break;
    case PcmEncoding::SignedBE:
        if (width == 1) {
            for (int32_t i = 0; i < samples; ++i)
                out[i] = int16_t(uint16_t(in[i] << 8));
        } else {
            // Wider samples keep their two most significant bytes.
            for (int32_t i = 0; i < samples; ++i) {
                const uint8_t* s = in + size_t(i) * width;
                out[i] = int16_t(uint16_t((s[0] << 8) | s[1]));
            }
        }
        break;
    }
}

// Two-byte samples, the common case, skip the block: they are read straight
// into the output and put into native order where they lie.
int64_t ReadTwoByteSamples(CChunkReader& reader, bool bigEndian, int16_t* out, int64_t count)
{
    // Keeps the byte count of a single read within int32_t: 2^28 samples are 2^29 bytes.
    constexpr int32_t kMaxRun = 1 << 28;
    int64_t done = 0;
    while (done < count) {
        const int32_t want = int32_t(std::min<int64_t>(kMaxRun, count - done));
        const int32_t got = reader.ReadBytes(out + done, want * 2);
        if (got <= 0)
            break;
        // A trailing odd byte is not counted: 7 bytes make 3 samples, and the short read then ends
        // the loop.
        const int32_t samples = got / 2;
        if (bigEndian != (std::endian::native == std::endian::big)) {
            auto* bytes = reinterpret_cast<uint8_t*>(out + done);
            for (int32_t i = 0; i < samples; ++i) {
                uint16_t v;
                std::memcpy(&v, bytes + 2 * size_t(i), 2);
                v = __builtin_bswap16(v);
                std::memcpy(bytes + 2 * size_t(i), &v, 2);
            }
        }
        done += samples;
        if (got < want * 2)
            break;
    }
    return done;
}

}  // namespace

int64_t ReadPcmSamples(CChunkReader& reader, PcmEncoding encoding, int width, int16_t* out, int64_t count)
{
    if (width < 1 || width > 4 || !out || count <= 0)
        return 0;
    if (width == 2 && encoding != PcmEncoding::Unsigned8)
        return ReadTwoByteSamples(reader, encoding == PcmEncoding::SignedBE, out, count);
    uint8_t block[kBlockBytes];
    // Each request covers whole samples only, so none straddles two blocks: at width 3, 5461
    // samples take 16383 of the 16384 bytes.
    const int32_t perBlock = kBlockBytes / width;
    int64_t done = 0;
    while (done < count) {
        const int32_t want = int32_t(std::min<int64_t>(perBlock, count - done));
        const int32_t got = reader.ReadBytes(block, want * width);
        if (got <= 0)
            break;
        const int32_t samples = got / width;
        Decode(encoding, width, block, out + done, samples);
        done += samples;
        if (got < want * width)
            break;
    }
    return done;
}
