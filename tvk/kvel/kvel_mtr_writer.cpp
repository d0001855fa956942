/*
 * Builds the VR-2 to VR-4 files front to back in one buffer. Build in the base class fixes the
 * order of the chunks and patches the check codes, while the derived classes differ through
 * constructor values and the overridden hooks for optional data, setup and sequence messages.
 * m_nTicks is the state the steps share: Build sets it before the optional data, where WritePro5
 * reads it, and WriteMtr sets it again for the sequence. Since it lives in the object, one writer
 * must not run two builds at once.
 */
#include "tvk/kvel/kvel_mtr_writer.h"

#include <new>

#include "tvk/kvel/text_tags.h"

namespace {

// Appends a sequence of literal bytes.
template <size_t N>
void Append(KvelBytes& array, const uint8_t (&bytes)[N])
{
    AppendBytes(array, bytes, N);
}

}  // namespace

CKvelMtrWriter::CKvelMtrWriter() : CKvelMtrWriter(0x32, 5, 6, 2, 16) {}

CKvelMtrWriter::CKvelMtrWriter(uint8_t contentsType, uint8_t trackNumber, uint8_t deviceNumber, uint8_t format,
                               uint8_t channelStatusBytes)
    : m_nContentsType(contentsType),
      m_nTrackNumber(trackNumber),
      m_nDeviceNumber(deviceNumber),
      m_nFormat(format),
      m_nChannelStatusBytes(channelStatusBytes)
{
}

CKvelMtrWriter2::CKvelMtrWriter2() : CKvelMtrWriter(0x34, 6, 7, 2, 16) {}

// Uses the constructor that CKvelMtrWriter2 inherits, so the VR-3 values of its default
// constructor never come into play.
CKvelMtrWriter3::CKvelMtrWriter3() : CKvelMtrWriter2(0x39, 7, 8, 3, 32) {}

int32_t CKvelMtrWriter::TrackTicks(const KvelClipInfo& info)
{
    // The longest clip these targets accept, 2097151 ms, gives 524288 ticks, so the narrowing
    // loses nothing.
    return int32_t(MsToTicks(DurationMs(info), kTimebase4ms));
}

int CKvelMtrWriter::Build(const ContentsInfoRecord& record, const KvelClipInfo& info,
                          std::span<const uint8_t> adpcm, KvelBytes& output)
{
    try {
        // The track chunk is written last but its tick count is read by the
        // optional data: fix it first. The track chunk is then appended in
        // place, with no copy of the wave data.
        m_nTicks = TrackTicks(info);
        StartFile(output);
        WriteCnti(record, output);
        const size_t opda = output.size();
        size_t a0 = 0, a2 = 0;
        WriteOpda(record, output, a0, a2);
        const size_t mtr = output.size();
        // The optional data's own code is taken while both placeholders read "00".
        PutU16BE(output.data() + a2, CheckCode(std::span(output).subspan(opda, mtr - opda)));
        WriteMtr(info, adpcm, output);
        PutU16BE(output.data() + a0, CheckCode(std::span(output).subspan(mtr)));
        CloseFile(output);
        return 0;
    } catch (const std::bad_alloc&) {
        KvelBytes().swap(output);
        return -1000;
    }
}

void CKvelMtrWriter::WriteCnti(const ContentsInfoRecord& record, KvelBytes& array)
{
    const size_t start = BeginChunk(array, "CNTI");
    // The copy flags keep their three low bits and the upper five are set: 0x05 becomes 0xFD. The
    // record's code type goes with the texts in WriteOpda instead.
    const uint8_t body[] = {0x00, m_nContentsType, 0x01, uint8_t(record.copyStatus | 0xF8), 0x00};
    Append(array, body);
    EndChunk(array, start);
}

void CKvelMtrWriter::WriteOpda(const ContentsInfoRecord& record, KvelBytes& array, size_t& a0Position,
                               size_t& a2Position)
{
    const size_t start = BeginChunk(array, "OPDA");
    // With no text at all the first block is left out; the second is written regardless, because
    // it holds the placeholders.
    if (!ContentsTextsEmpty(record)) {
        const size_t texts = BeginChunk(array, "Dch", record.codeType);
        for (int k = 0; k < kContentsTextCount; ++k)
            AppendDataTag(array, ContentsTag(k), record.text[k], record.codeType);
        EndChunk(array, texts);
    }
    const size_t tags = BeginChunk(array, "Dch", 0xFF);
    Append(array, {'E', 'S', 0x00, 0x01, 0xF8});
    WriteExtraTags(array);
    // The last two bytes of each placeholder value are its "00".
    Append(array, {'A', '0', 0x00, 0x06, 'Z', 'P', '1', '1', '0', '0'});
    a0Position = array.size() - 2;
    Append(array, {'A', '2', 0x00, 0x06, 'Z', 'P', '1', '1', '0', '0'});
    a2Position = array.size() - 2;
    EndChunk(array, tags);
    EndChunk(array, start);
}

void CKvelMtrWriter2::WriteOpda(const ContentsInfoRecord& record, KvelBytes& array, size_t& a0Position,
                                size_t& a2Position)
{
    const size_t start = array.size();
    CKvelMtrWriter::WriteOpda(record, array, a0Position, a2Position);
    WritePro5(array);
    // The base call has already closed this chunk; closing it again from the same start makes its
    // length take in the part just added.
    EndChunk(array, start);
}

void CKvelMtrWriter::WritePro5(KvelBytes& array)
{
    const size_t start = BeginChunk(array, "Pro", 0x05);
    AppendU32BE(array, 0);
    AppendU32BE(array, 0);
    // Before any Build or WriteMtr call m_nTicks is -1 and would be stored as 0xFFFFFFFF.
    AppendU32BE(array, uint32_t(m_nTicks));
    EndChunk(array, start);
}

int CKvelMtrWriter::WriteExtraTags(KvelBytes&)
{
    return 0;
}

int CKvelMtrWriter3::WriteExtraTags(KvelBytes& array)
{
    Append(array, {'R', 'F', 0x00, 0x03, 0x03, 0x00, 0x00});
    // Two tag bytes, two length bytes and three of value.
    return 7;
}

void CKvelMtrWriter::WriteMtr(const KvelClipInfo& info, std::span<const uint8_t> adpcm, KvelBytes& array)
{
    const size_t start = BeginChunk(array, "MTR", m_nTrackNumber);
    Append(array, {m_nFormat, 0x00, 0x02, 0x02});
    array.insert(array.end(), m_nChannelStatusBytes, uint8_t(0x40));
    WriteMtsu(array);
    // Gives WriteMtr the right length when it is called without Build; within Build the value is
    // unchanged.
    m_nTicks = TrackTicks(info);
    WriteMtsq(array, m_nTicks);
    WriteMtsp(array, info, adpcm);
    EndChunk(array, start);
}

void CKvelMtrWriter::WriteMtsu(KvelBytes& array)
{
    const size_t start = BeginChunk(array, "Mtsu");
    const uint8_t d = m_nDeviceNumber;
    // The byte after 0xF0 counts what follows it, the closing 0xF7 included: six here, seven in
    // the next message. It has to change with the message.
    Append(array, {0xF0, 0x06, 0x43, 0x79, d, 0x7F, 0x7F, 0xF7});
    Append(array, {0xF0, 0x07, 0x43, 0x79, d, 0x7F, 0x07, 0x01, 0xF7});
    EndChunk(array, start);
}

void CKvelMtrWriter2::WriteMtsu(KvelBytes& array)
{
    const size_t start = BeginChunk(array, "Mtsu");
    Append(array, {0xF0, 0x07, 0x43, 0x79, m_nDeviceNumber, 0x7F, 0x07, 0x01, 0xF7});
    EndChunk(array, start);
}

void CKvelMtrWriter3::WriteMtsu(KvelBytes& array)
{
    const size_t start = BeginChunk(array, "Mtsu");
    Append(array, {0xF0, 0x07, 0x43, 0x79, m_nDeviceNumber, 0x7F, 0x22, 0x00, 0xF7});
    EndChunk(array, start);
}

void CKvelMtrWriter::WriteSeqSysEx(KvelBytes& array, uint8_t value)
{
    Append(array, {0x00, 0xF0, 0x07, 0x43, 0x79, m_nDeviceNumber, 0x7F, 0x00, value, 0xF7});
}

void CKvelMtrWriter3::WriteSeqSysEx(KvelBytes& array, uint8_t value)
{
    Append(array, {0x00, 0xF0, 0x07, 0x43, 0x79, m_nDeviceNumber, 0x7F, 0x20, value, 0xF7});
}

void CKvelMtrWriter::WriteMtsq(KvelBytes& array, int32_t ticks)
{
    const size_t start = BeginChunk(array, "Mtsq");
    WriteSeqSysEx(array, 0x7F);
    // Four MIDI-style events, each at delta time 0: bank select high and low, program change, and
    // note-on for key 0 at velocity 127.
    Append(array, {0x00, 0xB0, 0x00, 0x7D});
    Append(array, {0x00, 0xB0, 0x20, 0x00});
    Append(array, {0x00, 0xC0, 0x00});
    Append(array, {0x00, 0x90, 0x00, 0x7F});
    const uint32_t length = ticks < 0 ? 0u : uint32_t(ticks);
    // Written first as the note's length, then as the wait before the end mark, so that the track
    // ends with the note.
    AppendVarLen(array, length);
    AppendVarLen(array, length);
    Append(array, {0xFF, 0x2F, 0x00});
    EndChunk(array, start);
}

void CKvelMtrWriter::WriteMtsp(KvelBytes& array, const KvelClipInfo& info, std::span<const uint8_t> adpcm)
{
    const size_t start = BeginChunk(array, "Mtsp");
    const size_t wave = BeginChunk(array, "Mwa", 0x01);
    // Stereo differs from mono only in the top bit.
    array.push_back(info.channels == 2 ? 0xA0 : 0x20);
    AppendU16BE(array, uint16_t(info.sampleRate));
    AppendBytes(array, adpcm.data(), int64_t(adpcm.size()));
    EndChunk(array, wave);
    EndChunk(array, start);
}
