// Builders of small WAV and AIFF file images for the loader tests, with knobs
// for every field a broken file could get wrong.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace testimg {

using Bytes = std::vector<uint8_t>;

class ByteWriter {
public:
    explicit ByteWriter(bool bigEndian) : m_big(bigEndian) {}
    ByteWriter& Tag(const char* tag)
    {
        m_bytes.insert(m_bytes.end(), tag, tag + 4);
        return *this;
    }
    ByteWriter& U16(uint32_t v) { return Int(v, 2); }
    ByteWriter& U32(uint32_t v) { return Int(v, 4); }
    ByteWriter& Raw(const Bytes& b)
    {
        m_bytes.insert(m_bytes.end(), b.begin(), b.end());
        return *this;
    }
    // id, size (the body's length unless given), body, pad byte for odd bodies.
    ByteWriter& Chunk(const char* id, const Bytes& body, int64_t declaredSize = -1)
    {
        Tag(id).U32(uint32_t(declaredSize < 0 ? body.size() : uint64_t(declaredSize))).Raw(body);
        if (body.size() & 1)
            m_bytes.push_back(0);
        return *this;
    }
    const Bytes& bytes() const { return m_bytes; }

private:
    ByteWriter& Int(uint32_t v, int n)
    {
        for (int i = 0; i < n; ++i)
            m_bytes.push_back(uint8_t(v >> (8 * (m_big ? n - 1 - i : i))));
        return *this;
    }
    bool m_big;
    Bytes m_bytes;
};

struct WavLayout {
    uint32_t formatTag = 1;
    uint32_t channels = 1;
    uint32_t rate = 8000;
    uint32_t bits = 16;
    int64_t blockAlign = -1;   // -1: channels × bytes per sample
    Bytes fmtExtra;            // appended to the 16 fmt bytes
    Bytes data;
    int64_t riffSize = -1;     // -1: exact
    int64_t dataSize = -1;     // -1: exact
    bool dataBeforeFmt = false;
    Bytes trailer;             // bytes after the RIFF chunk
};

inline Bytes MakeWav(const WavLayout& s)
{
    const uint32_t align = s.blockAlign >= 0 ? uint32_t(s.blockAlign) : s.channels * ((s.bits + 7) / 8);
    ByteWriter fmt(false);
    fmt.U16(s.formatTag).U16(s.channels).U32(s.rate).U32(s.rate * align).U16(align).U16(s.bits).Raw(s.fmtExtra);
    ByteWriter body(false);
    body.Tag("WAVE");
    if (s.dataBeforeFmt)
        body.Chunk("data", s.data, s.dataSize).Chunk("fmt ", fmt.bytes());
    else
        body.Chunk("fmt ", fmt.bytes()).Chunk("data", s.data, s.dataSize);
    ByteWriter file(false);
    file.Tag("RIFF").U32(uint32_t(s.riffSize >= 0 ? s.riffSize : int64_t(body.bytes().size()))).Raw(body.bytes());
    file.Raw(s.trailer);
    return file.bytes();
}

// IEEE 754 80-bit extended, big-endian, for positive finite rates.
inline Bytes Extended80(double value)
{
    Bytes out(10, 0);
    if (value == 0)
        return out;
    int exponent = 0;
    const double fraction = std::frexp(value, &exponent);  // value = fraction × 2^exponent, 0.5 <= fraction < 1
    const uint64_t significand = uint64_t(std::ldexp(fraction, 64));
    const int field = exponent - 1 + 16383;
    out[0] = uint8_t(field >> 8);
    out[1] = uint8_t(field);
    for (int i = 0; i < 8; ++i)
        out[2 + i] = uint8_t(significand >> (56 - 8 * i));
    return out;
}

struct AiffLayout {
    const char* formType = "AIFF";
    uint32_t channels = 1;
    uint32_t frames = 0;       // the COMM frame count
    uint32_t bits = 16;
    Bytes rate = Extended80(8000);
    Bytes commExtra;           // appended to the 18 COMM bytes
    uint32_t offset = 0;       // SSND offset: that many zero bytes precede the samples
    Bytes data;
    bool ssndFirst = false;
    int64_t formSize = -1;     // -1: exact
    int64_t ssndSize = -1;     // -1: exact
    Bytes leadingChunk;        // a whole chunk placed before COMM and SSND
};

inline Bytes MakeAiff(const AiffLayout& s)
{
    ByteWriter comm(true);
    comm.U16(s.channels).U32(s.frames).U16(s.bits).Raw(s.rate).Raw(s.commExtra);
    ByteWriter ssnd(true);
    ssnd.U32(s.offset).U32(0).Raw(Bytes(s.offset, 0)).Raw(s.data);
    ByteWriter body(true);
    body.Tag(s.formType).Raw(s.leadingChunk);
    if (s.ssndFirst)
        body.Chunk("SSND", ssnd.bytes(), s.ssndSize).Chunk("COMM", comm.bytes());
    else
        body.Chunk("COMM", comm.bytes()).Chunk("SSND", ssnd.bytes(), s.ssndSize);
    ByteWriter file(true);
    file.Tag("FORM").U32(uint32_t(s.formSize >= 0 ? s.formSize : int64_t(body.bytes().size()))).Raw(body.bytes());
    return file.bytes();
}

}  // namespace testimg
