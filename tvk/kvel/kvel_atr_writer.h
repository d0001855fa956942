// The VR-1 layout: a contents chunk with the texts in textual form and the two
// check-code placeholders, then an audio track chunk holding a start and stop
// point, a one-event sequence and the wave data.
#pragma once

#include "tvk/kvel/kvel_writer.h"

class CKvelAtrWriter : public CKvelWriterBase {
public:
    ~CKvelAtrWriter() override = default;
    int Build(const ContentsInfoRecord& record, const KvelClipInfo& info, std::span<const uint8_t> adpcm,
              KvelBytes& output) override;

    // The largest tick count the sequence can carry (66040 ms of 4 ms ticks).
    static constexpr int64_t kMaxTicks = 16510;
    // Duration form of the sequence: below 128 one byte, up to 16511 two bytes.
    static void AppendDuration(KvelBytes& array, uint32_t value);

    // Each appends one chunk to array; positions are offsets within array.
    void WriteCnti(const ContentsInfoRecord& record, KvelBytes& array, size_t& a0Position, size_t& a2Position);
    void WriteAtr(int timebaseCode, const KvelClipInfo& info, std::span<const uint8_t> adpcm, KvelBytes& array);
    void WriteAspI(KvelBytes& array, uint32_t startPoint, uint32_t stopPoint);
    void WriteAtsq(KvelBytes& array, uint32_t ticks);
    void WriteAwa(KvelBytes& array, std::span<const uint8_t> adpcm);

protected:
    // Beyond the longest sequence the wave data are cut to 66040 ms.
    uint32_t StoredAdpcmBytes(const KvelClipInfo& info, uint32_t n) const override;
};
