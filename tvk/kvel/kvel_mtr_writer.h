// The VR-2 to VR-4 layout: the clip as the wave data of a one-note music track.
// A contents chunk, an optional-data chunk with the texts and the check-code
// placeholders, and a track chunk with a setup part, a sequence that plays the
// wave for the clip's length, and the wave data. VR-3 adds a chunk with the
// play length to the optional data; VR-4 changes the setup and sequence
// messages and adds one tag.
#pragma once

#include "tvk/kvel/kvel_writer.h"

class CKvelMtrWriter : public CKvelWriterBase {
public:
    CKvelMtrWriter();
    ~CKvelMtrWriter() override = default;
    int Build(const ContentsInfoRecord& record, const KvelClipInfo& info, std::span<const uint8_t> adpcm,
              KvelBytes& output) override;

    // Each appends one chunk to array; positions are offsets within array.
    virtual void WriteCnti(const ContentsInfoRecord& record, KvelBytes& array);
    virtual void WriteOpda(const ContentsInfoRecord& record, KvelBytes& array, size_t& a0Position,
                           size_t& a2Position);
    // Also fixes the tick count.
    virtual void WriteMtr(const KvelClipInfo& info, std::span<const uint8_t> adpcm, KvelBytes& array);
    virtual void WriteMtsu(KvelBytes& array);
    // The sequence's opening system-exclusive message, ending in value.
    virtual void WriteSeqSysEx(KvelBytes& array, uint8_t value);
    // Tags of the second optional-data block beyond the common ones; bytes appended.
    virtual int WriteExtraTags(KvelBytes& array);

    void WriteMtsq(KvelBytes& array, int32_t ticks);
    void WriteMtsp(KvelBytes& array, const KvelClipInfo& info, std::span<const uint8_t> adpcm);
    void WritePro5(KvelBytes& array);

    int32_t GetTicks() const { return m_nTicks; }

protected:
    CKvelMtrWriter(uint8_t contentsType, uint8_t trackNumber, uint8_t deviceNumber, uint8_t format,
                   uint8_t channelStatusBytes);
    // Ticks of 4 ms for the clip's length.
    static int32_t TrackTicks(const KvelClipInfo& info);

    uint8_t m_nContentsType;
    uint8_t m_nTrackNumber;
    uint8_t m_nDeviceNumber;
    uint8_t m_nFormat;
    uint8_t m_nChannelStatusBytes;
    int32_t m_nTicks = -1;
};

// VR-3: one setup message, and the play length in the optional data.
class CKvelMtrWriter2 : public CKvelMtrWriter {
public:
    CKvelMtrWriter2();
    ~CKvelMtrWriter2() override = default;
    void WriteOpda(const ContentsInfoRecord& record, KvelBytes& array, size_t& a0Position,
                   size_t& a2Position) override;
    void WriteMtsu(KvelBytes& array) override;

protected:
    using CKvelMtrWriter::CKvelMtrWriter;
};

// VR-4: its own setup message, sequence message and "RF" tag.
class CKvelMtrWriter3 : public CKvelMtrWriter2 {
public:
    CKvelMtrWriter3();
    ~CKvelMtrWriter3() override = default;
    void WriteMtsu(KvelBytes& array) override;
    void WriteSeqSysEx(KvelBytes& array, uint8_t value) override;
    int WriteExtraTags(KvelBytes& array) override;
};
