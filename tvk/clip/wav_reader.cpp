/*
 * Parses a RIFF WAVE header and then delivers the sample data as 16-bit frames. Two chunk readers
 * are nested: the outer one finds the RIFF chunk in the caller's stream, and the inner one walks
 * the chunks inside its body. ParseHeader leaves the inner reader at the data chunk, from which
 * the read and seek methods continue. They test the channel count first, which is nonzero only
 * after a complete parse.
 */
#include "tvk/clip/wav_reader.h"

#include <algorithm>
#include <new>

#include "tvk/clip/pcm_samples.h"

namespace {

constexpr int32_t kFormatPcm = 1;

}  // namespace

CWavReader::CWavReader(CByteStream* stream)
{
    if (stream) {
        m_pOuter = new (std::nothrow) CRiffChunkReader(stream);
        if (!m_pOuter)
            NoteOutOfMemory();
    }
    if (!m_pOuter || !ParseHeader())
        ClearHeader();
}

CWavReader::~CWavReader()
{
    // Deleted in reverse order of creation, because each object was built on the one deleted after
    // it.
    delete m_pInner;
    delete m_pRiffBody;
    delete m_pOuter;
}

bool CWavReader::ParseHeader()
{
    if (m_pOuter->FindChunk("RIFF") < 0)
        return false;
    m_pRiffBody = new (std::nothrow) CChunkDataStream(m_pOuter);
    if (!m_pRiffBody) {
        NoteOutOfMemory();
        return false;
    }
    if (!ReadTag(*m_pRiffBody, "WAVE"))
        return false;
    m_pInner = new (std::nothrow) CRiffChunkReader(m_pRiffBody);
    if (!m_pInner) {
        NoteOutOfMemory();
        return false;
    }
    if (m_pInner->FindChunk("fmt ") < 0)
        return false;

    // These reads consume the format fields in file order, so even an unused field has to be read.
    if (m_pInner->ReadU16() != kFormatPcm)
        return false;
    const int32_t channels = m_pInner->ReadU16();
    const int32_t rate = m_pInner->ReadU32();
    m_pInner->ReadU32();  // byte rate: implied by the others
    const int32_t blockAlign = m_pInner->ReadU16();
    const int32_t bits = m_pInner->ReadU16();
    if (channels <= 0 || rate < 0 || blockAlign <= 0 || bits < 0)
        return false;
    const int32_t bytesPerSample = blockAlign / channels;
    // For 16-bit stereo a blockAlign of 4 gives 4 / 2 = 2 bytes, and (16 + 7) / 8 = 2 agrees. A
    // blockAlign of 5 fails, as 2 * 2 is not 5.
    if (bytesPerSample * channels != blockAlign || (bits + 7) / 8 != bytesPerSample)
        return false;

    if (m_pInner->SkipRest() < 0)
        return false;
    const int32_t dataBytes = m_pInner->FindChunk("data");
    if (dataBytes < 0)
        return false;

    m_nBitsPerSample = uint16_t(bits);
    m_nBytesPerSample = uint16_t(bytesPerSample);
    m_nBytesPerFrame = uint16_t(blockAlign);
    m_nSampleRate = rate;
    m_nDataOffset = m_pOuter->StreamTell();
    m_nDataBytes = dataBytes;
    m_nFrames = dataBytes / blockAlign;
    m_nChannels = uint16_t(channels);
    return true;
}

int32_t CWavReader::Read(int16_t* samples, int32_t frames)
{
    if (m_nChannels == 0 || (m_nBytesPerSample != 1 && m_nBytesPerSample != 2) || !samples || frames < 0)
        return -1;
    const int32_t wanted = std::min(frames, m_nFrames - m_nFramePos);
    if (wanted <= 0)
        return 0;
    const PcmEncoding encoding = m_nBytesPerSample == 1 ? PcmEncoding::Unsigned8 : PcmEncoding::Signed16LE;
    const int64_t got = ReadPcmSamples(*m_pInner, encoding, m_nBytesPerSample, samples,
                                       int64_t(wanted) * m_nChannels);
    // Samples are counted back into whole frames, so 7 stereo samples count as 3.
    const int32_t whole = int32_t(got / m_nChannels);
    m_nFramePos += whole;
    return whole;
}

int32_t CWavReader::ReadRaw(void* bytes, int32_t length)
{
    if (m_nChannels == 0)
        return -1;
    return m_pInner->ReadBytes(bytes, length);
}

int32_t CWavReader::Rewind()
{
    if (m_nChannels == 0)
        return -1;
    return Seek(0);
}

int32_t CWavReader::Seek(int32_t frame)
{
    if (m_nChannels == 0 || frame < 0)
        return -1;
    // A target past the end is clamped, so the seek succeeds and the next Read finds no frames
    // left.
    const int32_t target = std::min(frame, m_nFrames);
    if (m_pInner->SeekInChunk(int32_t(int64_t(target) * m_nBytesPerFrame)) < 0)
        return -1;
    m_nFramePos = target;
    return 0;
}
