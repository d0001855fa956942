// Decoding of stored PCM samples into signed 16-bit values, a block of bytes at a
// time, for the WAV and AIFF readers.
#pragma once

#include <cstdint>

#include "tvk/clip/chunk_reader.h"

enum class PcmEncoding {
    Unsigned8,    // WAV 8-bit: 128 is silence
    Signed16LE,   // WAV 16-bit
    SignedBE,     // AIFF, 1 to 4 bytes, most significant first: the top 16 bits
};

// Reads up to `count` samples of `width` bytes each from the body of the
// reader's current chunk and decodes them into `out`. Returns the number of
// whole samples read (fewer at the end of the body or when the stream fails).
int64_t ReadPcmSamples(CChunkReader& reader, PcmEncoding encoding, int width, int16_t* out, int64_t count);
