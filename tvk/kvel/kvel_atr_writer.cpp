/*
 * Builds the VR-1 file front to back in one buffer: frame start, contents chunk, audio track
 * chunk, closing CRC. The contents chunk holds two check codes over bytes that are not complete
 * when it reserves room for them, so WriteCnti hands back their offsets and Build fills them in
 * later. Both must be in place before CloseFile, whose CRC runs over them. The limit kMaxTicks
 * ties the sequence and the wave data together: both are cut at it.
 */
#include "tvk/kvel/kvel_atr_writer.h"

#include <algorithm>
#include <new>

#include "tvk/kvel/text_tags.h"

namespace {

constexpr char kPlaceholderA0[] = "A0:ZP1100,";
constexpr char kPlaceholderA2[] = "A2:ZP1100,";
constexpr size_t kPlaceholderLength = sizeof kPlaceholderA0 - 1;

}  // namespace

void CKvelAtrWriter::AppendDuration(KvelBytes& array, uint32_t value)
{
    if (value < 128) {
        array.push_back(uint8_t(value));
        return;
    }
    // The first byte counts the 128s beyond the first 128, the second holds the low seven bits:
    // 300 gives 0x81 0x2C. At 16511 both bytes are full (0xFF 0x7F); a larger value would wrap the
    // first byte.
    array.push_back(uint8_t(0x80 + (value - 128) / 128));
    array.push_back(uint8_t(value & 0x7F));
}

int CKvelAtrWriter::Build(const ContentsInfoRecord& record, const KvelClipInfo& info,
                          std::span<const uint8_t> adpcm, KvelBytes& output)
{
    try {
        StartFile(output);
        const size_t cnti = output.size();
        size_t a0 = 0, a2 = 0;
        WriteCnti(record, output, a0, a2);
        const size_t atr = output.size();
        // The contents chunk's code is taken while both placeholders still read "00".
        PutU16BE(output.data() + a2, CheckCode(std::span(output).subspan(cnti, atr - cnti)));
        WriteAtr(kTimebase4ms, info, adpcm, output);
        PutU16BE(output.data() + a0, CheckCode(std::span(output).subspan(atr)));
        CloseFile(output);
        return 0;
    } catch (const std::bad_alloc&) {
        KvelBytes().swap(output);
        return -1000;
    }
}

void CKvelAtrWriter::WriteCnti(const ContentsInfoRecord& record, KvelBytes& array, size_t& a0Position,
                               size_t& a2Position)
{
    const size_t start = BeginChunk(array, "CNTI");
    // Only the transfer and save bits are kept here: a status of 0x07 is stored as 0x03.
    const uint8_t head[] = {0x00, 0x01, record.codeType, uint8_t(record.copyStatus & 3), 0x00};
    AppendBytes(array, head, sizeof head);
    const uint8_t version[] = {'V', '1', ':', 0x00, ','};
    AppendBytes(array, version, sizeof version);
    for (int k = 0; k < kContentsTextCount; ++k)
        AppendTextTag(array, ContentsTag(k), record.text[k], record.codeType);
    // Each placeholder's "00" are the two bytes before its closing ",".
    AppendBytes(array, kPlaceholderA0, kPlaceholderLength);
    a0Position = array.size() - 3;
    AppendBytes(array, kPlaceholderA2, kPlaceholderLength);
    a2Position = array.size() - 3;
    EndChunk(array, start);
}

uint32_t CKvelAtrWriter::StoredAdpcmBytes(const KvelClipInfo& info, uint32_t n) const
{
    if (MsToTicks(DurationMs(info), kTimebase4ms) <= kMaxTicks)
        return n;
    // Half a byte per sample over 66040 ms: 8000 Hz gives 264160 bytes.
    const uint64_t cut = uint64_t(info.sampleRate) * 66040 / 2000;
    return uint32_t(std::min<uint64_t>(n, cut));
}

void CKvelAtrWriter::WriteAtr(int timebaseCode, const KvelClipInfo& info, std::span<const uint8_t> adpcm,
                              KvelBytes& array)
{
    const size_t start = BeginChunk(array, "ATR", 0x00);
    AppendU16BE(array, 0x0000);
    if (info.sampleRate == 4000)
        AppendU16BE(array, 0x1000);
    else if (info.sampleRate == 8000)
        AppendU16BE(array, 0x1100);
    array.push_back(uint8_t(timebaseCode));
    array.push_back(uint8_t(timebaseCode));

    // The cap leaves room for the ticks + 1 that WriteAtsq also stores, 16511 being the last value
    // with a two-byte form.
    const int64_t ticks = std::clamp<int64_t>(MsToTicks(DurationMs(info), timebaseCode), 0, kMaxTicks);
    adpcm = adpcm.first(std::min<size_t>(adpcm.size(), StoredAdpcmBytes(info, uint32_t(adpcm.size()))));

    // The start and stop points precede the sequence but depend on its size, which varies with the
    // two durations, so the sequence is built aside first.
    KvelBytes sequence;
    WriteAtsq(sequence, uint32_t(ticks));
    WriteAspI(array, 0, uint32_t(sequence.size() - 12));
    array.insert(array.end(), sequence.begin(), sequence.end());
    WriteAwa(array, adpcm);
    EndChunk(array, start);
}

void CKvelAtrWriter::WriteAspI(KvelBytes& array, uint32_t startPoint, uint32_t stopPoint)
{
    const size_t start = BeginChunk(array, "AspI");
    AppendBytes(array, "st:", 3);
    AppendU32BE(array, startPoint);
    array.push_back(',');
    AppendBytes(array, "sp:", 3);
    AppendU32BE(array, stopPoint);
    array.push_back(',');
    EndChunk(array, start);
}

void CKvelAtrWriter::WriteAtsq(KvelBytes& array, uint32_t ticks)
{
    const size_t start = BeginChunk(array, "Atsq");
    const uint8_t head[] = {0x01, 0x00, 0x37, 0x7F, 0x01, 0x01};
    AppendBytes(array, head, sizeof head);
    AppendDuration(array, ticks);
    // The two durations can differ in size: 127 ticks take one byte, the 128 after them two.
    AppendDuration(array, ticks + 1);
    const uint8_t tail[] = {0xFF, 0x00, 0x00, 0x00, 0x00, 0x00};
    AppendBytes(array, tail, sizeof tail);
    EndChunk(array, start);
}

void CKvelAtrWriter::WriteAwa(KvelBytes& array, std::span<const uint8_t> adpcm)
{
    const size_t start = BeginChunk(array, "Awa", 0x01);
    AppendBytes(array, adpcm.data(), int64_t(adpcm.size()));
    EndChunk(array, start);
}
