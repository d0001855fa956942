#include "tvk/app/audition_player.h"

#include <cstring>

std::atomic<CAuditionPlayer*> g_pCurrentPlayer{nullptr};

namespace {

// The block table handed to the middleware: the count, then the ring offset of
// each block's last byte.
constexpr int32_t kBlockTable[1 + CAuditionPlayer::kBlockCount] = {
    CAuditionPlayer::kBlockCount, 0x3FF, 0x7FF, 0xBFF, 0xFFF};
static_assert(kBlockTable[CAuditionPlayer::kBlockCount] == CAuditionPlayer::kRingBytes - 1);

}  // namespace

CAuditionPlayer::CAuditionPlayer()
    : m_hStream(-1), m_bBound(0), m_fn{}, m_pfnSource(nullptr), m_ring{}, m_nBlockCounter(0),
      m_nRingIndex(0), m_nPending(0), m_nBoundaryInfo(0), m_bStopping(false),
      m_bStartReported(false)
{
    g_pCurrentPlayer.store(this);
}

CAuditionPlayer::~CAuditionPlayer()
{
    CAuditionPlayer* self = this;
    g_pCurrentPlayer.compare_exchange_strong(self, nullptr);
}

int CAuditionPlayer::Bind(const TnbStreamFunctions* functions)
{
    if (!functions)
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    // Copied one by one in table order; a null entry leaves the player unbound.
    const TnbStreamFunctions& from = *functions;
    TnbStreamFunctions& to = m_fn;
    if (!(to.Stm_Load = from.Stm_Load) || !(to.Stm_Unload = from.Stm_Unload) ||
        !(to.Stm_Open = from.Stm_Open) || !(to.Stm_Close = from.Stm_Close) ||
        !(to.Stm_Control = from.Stm_Control) || !(to.Stm_Standby = from.Stm_Standby) ||
        !(to.Stm_Seek = from.Stm_Seek) || !(to.Stm_Start = from.Stm_Start) || !(to.Stm_Stop = from.Stm_Stop))
        return 0;
    m_bBound = 1;
    std::memset(m_ring, 0, sizeof m_ring);
    return 1;
}

int CAuditionPlayer::Unbind()
{
    if (!IsBound())
        return 0;
    if (StreamHandle() >= 0 && !Stop())
        return 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pfnSource = nullptr;
    m_fn = TnbStreamFunctions{};
    m_bBound = 0;
    return 1;
}

int CAuditionPlayer::SetDataSource(AudioDataSource source)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pfnSource = source;
    return 1;
}

bool CAuditionPlayer::IsBound() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bBound != 0;
}

int32_t CAuditionPlayer::StreamHandle() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_hStream;
}

intptr_t CAuditionPlayer::Source(int32_t code, intptr_t a, intptr_t b, intptr_t c) const
{
    return m_pfnSource ? m_pfnSource(code, a, b, c) : 0;
}

intptr_t CAuditionPlayer::FillBlock(int block)
{
    uint8_t* bytes = m_ring + block * kBlockBytes;
    std::memset(bytes, 0, kBlockBytes);
    const intptr_t n = Source(kDataFillAdpcm, reinterpret_cast<intptr_t>(bytes), kBlockBytes,
                              intptr_t(m_nBlockCounter) * kBlockBytes);
    return n > 0 ? n : 0;
}

int CAuditionPlayer::Start()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bBound || !m_pfnSource)
            return 0;
    }
    // A stream the middleware stopped by itself, or one still playing, is
    // released before the next is loaded.
    if (!ReleaseFromOutside(true))
        return 0;

    // Events of the new stream wait here until it has been started and reported.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_nBlockCounter = 0;
    m_nRingIndex = 0;
    m_nPending = 0;
    std::memset(m_ring, 0, sizeof m_ring);
    const intptr_t channels = Source(kDataChannelCount, 0, 0, 0);
    const intptr_t rate = Source(kDataSampleRate, 0, 0, 0);
    if (channels == 0 || rate == 0)
        return 0;
    // Every block is filled, those past the clip with coded silence: a zero byte
    // is no silence in this code (code 0 still moves the predictor up by an
    // eighth of the step), and the middleware plays the block after the last
    // one with data before the player stops it.
    bool more = true;
    for (int block = 0; block < kBlockCount; ++block) {
        if (FillBlock(block) > 0 && more) {
            ++m_nPending;
            ++m_nBlockCounter;
        } else {
            more = false;
        }
    }
    const int32_t handle = m_fn.Stm_Load(m_ring, kRingBytes, 0);
    if (handle < 0)
        return 0;
    m_hStream = handle;
    int32_t blocks[1 + kBlockCount];
    std::memcpy(blocks, kBlockTable, sizeof blocks);
    const bool started =
        SetStreamFormat(TNB_FORMAT_ADPCM, int32_t(channels - 1), int32_t(rate)) == 0 &&
        m_fn.Stm_Open(handle, 0, &CAuditionPlayer::StreamCallback) == 0 &&
        m_fn.Stm_Control(handle, TNB_STM_BLOCKS, blocks) == 0 && m_fn.Stm_Standby(handle) == 0 &&
        m_fn.Stm_Start(handle) == 0;
    if (!started) {
        // Nothing was started, so no event is in flight: release it here, so that
        // the middleware does not keep borrowing the ring.
        m_fn.Stm_Stop(handle);
        m_fn.Stm_Close(handle);
        if (m_fn.Stm_Unload(handle) == 0)
            m_hStream = -1;
        return 0;
    }
    m_bStartReported = true;
    Source(kDataPlayStarted, 0, 0, 0);
    return 1;
}

int CAuditionPlayer::Stop()
{
    if (!IsBound())
        return 0;
    return ReleaseFromOutside(false);
}

void CAuditionPlayer::ReportStopLocked()
{
    if (!m_bStartReported)
        return;
    m_bStartReported = false;
    Source(kDataPlayStopped, 0, 0, 0);
}

int CAuditionPlayer::ReleaseFromOutside(bool onlyHeld)
{
    int32_t handle;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bStopping)
            return 0;
        handle = m_hStream;
        // An event may have released the stream since the caller looked.
        if (handle < 0 && onlyHeld)
            return 1;
        m_bStopping = true;
    }
    // Close and Unload are made with -1 too when no stream is held (an event has
    // released it already); they fail, and the stop is not reported twice.
    bool released = (handle < 0 || m_fn.Stm_Stop(handle) == 0) && m_fn.Stm_Close(handle) == 0 &&
                    m_fn.Stm_Unload(handle) == 0;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bStopping = false;
    if (!released)
        return 0;
    m_hStream = -1;
    ReportStopLocked();
    return 1;
}

int CAuditionPlayer::ReleaseLocked()
{
    if (m_fn.Stm_Stop(m_hStream) != 0 || m_fn.Stm_Close(m_hStream) != 0 || m_fn.Stm_Unload(m_hStream) != 0)
        return 0;
    m_hStream = -1;
    ReportStopLocked();
    return 1;
}

int CAuditionPlayer::SetStreamFormat(int32_t format, int32_t channelCode, int32_t rate)
{
    int32_t record[3] = {format, channelCode, rate};
    return m_fn.Stm_Control(m_hStream, TNB_STM_FORMAT, record);
}

int CAuditionPlayer::OnStreamEvent(int32_t event)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A Stop from outside is releasing the stream and reports the stop itself.
    if (m_bStopping || !m_bBound)
        return 0;
    if (event == TNB_EVENT_STOPPED) {
        // The stream stays loaded; the next Start or Stop releases it.
        ReportStopLocked();
        return 0;
    }
    if (event != TNB_EVENT_BOUNDARY || m_hStream < 0)
        return 0;
    m_fn.Stm_Control(m_hStream, TNB_STM_BOUNDARY_INDEX, &m_nBoundaryInfo);
    const intptr_t n = FillBlock(m_nRingIndex);
    m_nRingIndex = uint8_t((m_nRingIndex + 1) % kBlockCount);
    if (n > 0)
        ++m_nPending;
    const int32_t ms = m_fn.Stm_Control(m_hStream, TNB_STM_ELAPSED_MS, nullptr);
    Source(kDataPlayPosition, 0, ms, 0);
    if (m_nPending == 0)
        return ReleaseLocked();
    --m_nPending;
    ++m_nBlockCounter;
    return 0;
}

int32_t CAuditionPlayer::StreamCallback(intptr_t, int32_t event)
{
    CAuditionPlayer* player = g_pCurrentPlayer.load();
    if (!player)
        return -1;
    return player->OnStreamEvent(event & 0xFF);
}
