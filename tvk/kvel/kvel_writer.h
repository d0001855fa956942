// The KVEL writer hierarchy and what every layout shares: the clip facts a
// writer is told, the file frame ("MMMD", length, closing CRC), milliseconds to
// ticks and the check codes.
#pragma once

#include <cstdint>
#include <span>

#include "tvk/kvel/byte_array.h"
#include "tvk/kvel/contents_info.h"

// What a writer is told of the clip.
struct KvelClipInfo {
    uint16_t channels;
    uint32_t sampleRate;   // Hz
    uint32_t frames;       // samples per channel
};

// The fixed 16-bit value mixed into every check code, the same for every file and target.
inline constexpr uint16_t kKvelCheckKey = 0x5A3C;

// Timebase codes of MsToTicks; every layout uses kTimebase4ms.
inline constexpr int kTimebase4ms = 0x02;
inline constexpr int kTimebase5ms = 0x03;
inline constexpr int kTimebase10ms = 0x10;
inline constexpr int kTimebase20ms = 0x11;

class CKvelWriter {
public:
    virtual ~CKvelWriter() = default;
    // Builds the whole file into output (replacing what it held): 0, or -1000
    // when memory runs out (output is then empty, never a partial file).
    virtual int Build(const ContentsInfoRecord& record, const KvelClipInfo& info,
                      std::span<const uint8_t> adpcm, KvelBytes& output) = 0;
};

class CKvelWriterBase : public CKvelWriter {
public:
    // Ticks of the given timebase, partial ticks rounded up; -1 for negative
    // milliseconds or an unknown code.
    static int64_t MsToTicks(int64_t milliseconds, int timebaseCode);
    // Two upper-case hexadecimal characters (first in the high byte) naming
    // bits 8 to 11 and 0 to 3 of the chunk's CRC XOR kKvelCheckKey.
    static uint16_t CheckCode(std::span<const uint8_t> chunk);

    // Length of the file that Build would write for a clip coded as adpcmBytes
    // bytes, found without those bytes: the wave data are the only part of a
    // layout whose size depends on them, and they are stored as they are.
    int64_t MeasureFile(const ContentsInfoRecord& record, const KvelClipInfo& info, uint32_t adpcmBytes);

protected:
    // How many of n coded bytes the layout stores.
    virtual uint32_t StoredAdpcmBytes(const KvelClipInfo& info, uint32_t n) const;
    // The clip's length in whole milliseconds (frames / rate * 1000, truncated).
    static int64_t DurationMs(const KvelClipInfo& info);
    // "MMMD" and room for the length.
    static void StartFile(KvelBytes& output);
    // Stores the length and appends the CRC of everything before it.
    static void CloseFile(KvelBytes& output);
};
