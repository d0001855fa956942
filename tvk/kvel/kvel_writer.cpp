/*
 * Supplies what the layouts share: tick conversion, check codes, size measurement and the file
 * frame. A Build opens the frame with StartFile, appends its chunks and fills in its check codes,
 * then calls CloseFile, after which no byte may change.
 */
#include "tvk/kvel/kvel_writer.h"

#include <new>

#include "tvk/kvel/kvel_crc16.h"

int64_t CKvelWriterBase::MsToTicks(int64_t milliseconds, int timebaseCode)
{
    if (milliseconds < 0)
        return -1;
    switch (timebaseCode) {
    case kTimebase4ms:
        // Adding one less than the divisor rounds up: 9 ms become 12 / 4 = 3 ticks.
        return (milliseconds + 3) / 4;
    case kTimebase5ms:
        return (milliseconds + 4) / 5;
    case kTimebase10ms:
        return (milliseconds + 9) / 10;
    case kTimebase20ms:
        return (milliseconds + 19) / 20;
    default:
        return -1;
    }
}

uint16_t CKvelWriterBase::CheckCode(std::span<const uint8_t> chunk)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const unsigned v = KvelCrc16(chunk) ^ kKvelCheckKey;
    // Only two of the four hex digits survive: 0x1A2F gives "AF", returned as 0x4146.
    return uint16_t(uint8_t(kHex[(v >> 8) & 0xF]) << 8 | uint8_t(kHex[v & 0xF]));
}

int64_t CKvelWriterBase::MeasureFile(const ContentsInfoRecord& record, const KvelClipInfo& info,
                                     uint32_t adpcmBytes)
{
    KvelBytes frame;
    // The lengths and CRC in this trial file suit an empty clip, but their fields have the same
    // size in the real one.
    const int result = Build(record, info, {}, frame);
    if (result < 0)
        return result;
    return int64_t(frame.size()) + StoredAdpcmBytes(info, adpcmBytes);
}

uint32_t CKvelWriterBase::StoredAdpcmBytes(const KvelClipInfo&, uint32_t n) const
{
    return n;
}

int64_t CKvelWriterBase::DurationMs(const KvelClipInfo& info)
{
    if (info.sampleRate == 0)
        return 0;
    return int64_t(double(info.frames) / double(info.sampleRate) * 1000.0);
}

void CKvelWriterBase::StartFile(KvelBytes& output)
{
    output.clear();
    BeginChunk(output, "MMMD");
}

void CKvelWriterBase::CloseFile(KvelBytes& output)
{
    // The stored length leaves out the eight header bytes but counts the CRC still to come.
    PutU32BE(output.data() + 4, uint32_t(output.size() - 6));
    AppendU16BE(output, KvelCrc16(output));
}
