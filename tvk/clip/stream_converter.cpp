/*
 * Builds a pull chain in the constructor and reads from its last stage. Configure sets up the
 * resamplers first and then refreshes the headers that were derived from them. If a stage is
 * missing or Configure has failed, Read returns -1.
 */
#include "tvk/clip/stream_converter.h"

#include <new>

CStreamConverter::CStreamConverter(CSampleStream* source)
{
    const int channels = source ? source->m_nChannels : 0;
    if (channels == 1) {
        m_left.reset(new (std::nothrow) CSincResampler(source));
    } else if (channels == 2) {
        m_splitter.reset(new (std::nothrow) CChannelSplitter(source));
        if (m_splitter) {
            m_left.reset(new (std::nothrow) CSincResampler(m_splitter->Tap(0)));
            m_right.reset(new (std::nothrow) CSincResampler(m_splitter->Tap(1)));
            if (m_left && m_right)
                m_merger.reset(new (std::nothrow) CStereoMerger(m_left.get(), m_right.get()));
        }
    }
    if (CSampleStream* last = LastStage())
        CopyHeader(*last);
    else if (channels == 1 || channels == 2)
        NoteOutOfMemory();   // a stage could not be made
}

bool CStreamConverter::RanOutOfMemory() const
{
    const CSampleStream* last = LastStage();
    return CSampleStream::RanOutOfMemory() || (last && last->RanOutOfMemory());
}

CStreamConverter::~CStreamConverter() = default;

CSampleStream* CStreamConverter::LastStage() const
{
    if (m_merger)
        return m_merger.get();
    // With a splitter present the left resampler carries one channel of two, so without a merger
    // the chain counts as incomplete.
    if (m_left && !m_splitter)
        return m_left.get();
    return nullptr;
}

int CStreamConverter::Configure(int32_t outputRate, int32_t taps, uint32_t tableRateLimit, uint32_t tableSizeLimit)
{
    CSampleStream* last = LastStage();
    bool ok = last != nullptr && m_nChannels != 0;
    if (ok)
        ok = m_left->Configure(outputRate, taps, tableRateLimit, tableSizeLimit) == 0;
    if (ok && m_right)
        ok = m_right->ConfigureLike(*m_left) == 0;
    // The data bytes of all channels must fit the header too.
    const int64_t bytes = ok ? int64_t(m_nChannels) * m_left->m_nFrames * 2 : 0;
    // 600,000,000 stereo frames would need 2,400,000,000 bytes and are refused. A failure is
    // final, because the zero channel count also makes each later Configure fail.
    if (!ok || bytes > INT32_MAX) {
        m_nChannels = 0;
        return -1;
    }
    // The merger took its header before the resamplers had their new settings, so it has to read
    // them again here.
    if (m_merger)
        m_merger->UpdateHeader();
    m_nSampleRate = outputRate;
    m_nFrames = m_left->m_nFrames;
    m_nDataBytes = int32_t(bytes);
    m_nDataOffset = 0;
    return 0;
}

int32_t CStreamConverter::Read(int16_t* samples, int32_t frames)
{
    CSampleStream* last = LastStage();
    if (!last || m_nChannels == 0)
        return -1;
    return last->Read(samples, frames);
}
