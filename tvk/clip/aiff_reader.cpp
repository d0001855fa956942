/*
 * Reads AIFF data through nested readers: an outer chunk reader on the caller's stream, a stream
 * over the FORM body, and an inner chunk reader on that. The constructor runs ParseHeader, which
 * takes the format from COMM and leaves the inner reader at the first sample of SSND. Read and
 * Seek then work on that chunk and keep m_nFramePos in step with it. A channel count of 0 marks a
 * failed header and makes the reading and seeking calls return -1.
 */
#include "tvk/clip/aiff_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "tvk/clip/pcm_samples.h"

namespace {

constexpr int32_t kCommSize = 18;

}  // namespace

int ReadExtended80(const uint8_t bytes[10], double* value)
{
    if (!bytes || !value)
        return -1;
    const int exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
    if (exponent == 0x7FFF)
        return -1;
    // For the bytes 40 0E AC 44 and six zeros the exponent is 16398 and the significand 0xAC44 <<
    // 48; scaling by 2^(16398 - 16383 - 63) = 2^-48 gives 44100.
    uint64_t significand = 0;
    for (int i = 2; i < 10; ++i)
        significand = (significand << 8) | bytes[i];
    // The binary point stands after the significand's top bit.
    double v = std::ldexp(double(significand), exponent - 16383 - 63);
    if (bytes[0] & 0x80)
        v = -v;
    *value = v;
    return 0;
}

CAiffReader::CAiffReader(CByteStream* stream)
{
    if (stream) {
        m_pOuter = new (std::nothrow) CIffChunkReader(stream);
        if (!m_pOuter)
            NoteOutOfMemory();
    }
    if (!m_pOuter || !ParseHeader())
        ClearHeader();
}

// Each reader works through the one made before it, so they go in reverse order; the caller's
// stream is not deleted.
CAiffReader::~CAiffReader()
{
    delete m_pInner;
    delete m_pFormBody;
    delete m_pOuter;
}

bool CAiffReader::ParseHeader()
{
    const char* id = m_pOuter->ReadChunkHeader();
    if (!id || std::memcmp(id, "FORM", 4) != 0 || m_pOuter->ReadSize() < 0)
        return false;
    // Writers are not always exact about the FORM size; nothing past the image
    // belongs to it.
    if (m_pOuter->ClampSizeToStream() < 0)
        return false;
    m_pFormBody = new (std::nothrow) CChunkDataStream(m_pOuter);
    if (!m_pFormBody) {
        NoteOutOfMemory();
        return false;
    }
    if (!ReadTag(*m_pFormBody, "AIFF"))
        return false;
    m_pInner = new (std::nothrow) CIffChunkReader(m_pFormBody);
    if (!m_pInner) {
        NoteOutOfMemory();
        return false;
    }
    const int32_t firstChunk = m_pInner->StreamTell();

    // The fields read below fill these 18 bytes exactly: 2 + 4 + 2 + 10.
    if (m_pInner->FindChunk("COMM") != kCommSize)
        return false;
    const int32_t channels = m_pInner->ReadU16();
    const int32_t frames = m_pInner->ReadU32();  // 2^31 and more come out negative
    const int32_t bits = m_pInner->ReadU16();
    uint8_t rateBytes[10];
    if (channels < 1 || frames < 0 || bits < 1 || bits > 32)
        return false;
    double rate = 0;
    if (m_pInner->ReadBytes(rateBytes, 10) != 10 || ReadExtended80(rateBytes, &rate) < 0)
        return false;
    // This also turns away the infinity ldexp returns for an exponent too large for a double, and
    // keeps the later cast to int32_t in range.
    if (!(rate >= 1.0 && rate <= 2147483647.0))
        return false;

    // Odd widths occupy whole bytes: 12 bits take 2, 20 bits take 3.
    const int32_t bytesPerSample = (bits + 7) / 8;
    const int64_t bytesPerFrame = int64_t(channels) * bytesPerSample;
    const int64_t dataBytes = bytesPerFrame * frames;
    if (bytesPerFrame > std::numeric_limits<uint16_t>::max() || dataBytes > std::numeric_limits<int32_t>::max())
        return false;

    // The search starts again at the first chunk, so SSND may stand before COMM.
    if (m_pInner->SeekTo(firstChunk) < 0 || m_pInner->FindChunk("SSND") < 0)
        return false;
    const int32_t offset = m_pInner->ReadU32();
    m_pInner->ReadU32();  // block size: not needed to find the samples
    // Eight bytes consumed show that both fields were read in full; the samples start offset bytes
    // after them.
    if (offset < 0 || m_pInner->BodyConsumed() != 8 || m_pInner->SkipBytes(offset) != offset)
        return false;
    // The samples must lie inside the chunk and so inside the image.
    if (m_pInner->BodyLeft() < dataBytes)
        return false;

    m_nFirstSample = m_pInner->BodyConsumed();
    m_nBitsPerSample = uint16_t(bits);
    m_nBytesPerSample = uint16_t(bytesPerSample);
    m_nBytesPerFrame = uint16_t(bytesPerFrame);
    m_nSampleRate = int32_t(rate);
    m_nDataBytes = int32_t(dataBytes);
    m_nDataOffset = m_pOuter->StreamTell();
    m_nFrames = frames;
    m_nChannels = uint16_t(channels);
    return true;
}

int32_t CAiffReader::Read(int16_t* samples, int32_t frames)
{
    if (m_nChannels == 0 || m_nBytesPerSample < 1 || m_nBytesPerSample > 4 || !samples || frames < 0)
        return -1;
    const int32_t wanted = std::min(frames, m_nFrames - m_nFramePos);
    if (wanted <= 0)
        return 0;
    const int64_t got = ReadPcmSamples(*m_pInner, PcmEncoding::SignedBE, m_nBytesPerSample, samples,
                                       int64_t(wanted) * m_nChannels);
    // Only whole frames count: 5 stereo samples make 2 frames.
    const int32_t whole = int32_t(got / m_nChannels);
    m_nFramePos += whole;
    return whole;
}

// Delivers the bytes as stored and leaves m_nFramePos alone; Seek or Rewind brings the two back in
// step before the next Read.
int32_t CAiffReader::ReadRaw(void* bytes, int32_t length)
{
    if (m_nChannels == 0)
        return -1;
    return m_pInner->ReadBytes(bytes, length);
}

int32_t CAiffReader::Rewind()
{
    return Seek(0);
}

int32_t CAiffReader::Seek(int32_t frame)
{
    if (m_nChannels == 0 || frame < 0)
        return -1;
    // A frame past the end becomes the end, where Read returns 0. In 16-bit stereo with an SSND
    // offset of 0, frame 100 lies at 8 + 100 * 4 = 408.
    const int32_t target = std::min(frame, m_nFrames);
    // Within the data, which lies inside the chunk, so the offset fits.
    if (m_pInner->SeekInChunk(m_nFirstSample + target * m_nBytesPerFrame) < 0)
        return -1;
    m_nFramePos = target;
    return 0;
}
