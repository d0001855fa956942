// Plays the selection through the playback middleware. The player decodes
// nothing: it asks the data source for the clip coded as 4-bit ADPCM, keeps it
// in a ring of four 1024-byte blocks that it lends to the middleware, and
// refills a block each time the middleware reports that playback passed a block
// boundary. Start, stop and position go back through the data source.
//
// Threads: Start and Stop run on the user-interface thread, stream events on the
// middleware's. One mutex keeps them apart. It is never held while the player
// waits for the middleware (Tnb_Stm_Stop from outside waits for an event in
// flight), so an event may always take it; an event that finds a Stop under way
// does nothing, which releases the stream once and reports the stop once.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "tvk/app/audio_data_source.h"
#include "tvk/app/middleware_binding.h"

class CAuditionPlayer {
public:
    static constexpr int kBlockCount = 4;
    static constexpr int kBlockBytes = 1024;
    static constexpr int kRingBytes = kBlockCount * kBlockBytes;

    CAuditionPlayer();
    virtual ~CAuditionPlayer();
    CAuditionPlayer(const CAuditionPlayer&) = delete;
    CAuditionPlayer& operator=(const CAuditionPlayer&) = delete;

    // 1, or 0 for a null table or a null entry (the player stays unbound).
    int Bind(const TnbStreamFunctions* functions);
    // 1, or 0 when not bound or when a held stream cannot be released.
    int Unbind();
    int SetDataSource(AudioDataSource source);
    // 1 when playback has started (reported as 0x101), else 0. A stream still
    // held (stopped by the middleware, or still playing) is released first; a
    // stream that fails to start is released again.
    int Start();
    // 1 when the stream was stopped and released, else 0. The stop is reported
    // (0x103) unless it was already, when the middleware stopped by itself.
    int Stop();
    int SetStreamFormat(int32_t format, int32_t channelCode, int32_t rate);
    int OnStreamEvent(int32_t event);
    // The callback given to the middleware; forwards to the current player.
    static int32_t StreamCallback(intptr_t handle, int32_t event);

    bool IsBound() const;
    // The held stream handle, -1 when none.
    int32_t StreamHandle() const;

private:
    intptr_t Source(int32_t code, intptr_t a, intptr_t b, intptr_t c) const;
    // Reports the stop of a reported start, once; with m_mutex held.
    void ReportStopLocked();
    // Zeroes ring block `block` and fills it with the stream from byte
    // m_nBlockCounter x 1024 on; the bytes that carry clip data.
    intptr_t FillBlock(int block);
    // Stop, Close and Unload of the held handle, with m_mutex held: only inside
    // an event, where the calls return at once, or where no event can come.
    int ReleaseLocked();
    // The same from the user-interface thread, without holding m_mutex while
    // the middleware waits for an event in flight. With onlyHeld, no stream
    // held is success and calls nothing.
    int ReleaseFromOutside(bool onlyHeld);

    mutable std::mutex m_mutex;
    int32_t m_hStream;
    int32_t m_bBound;
    TnbStreamFunctions m_fn;
    AudioDataSource m_pfnSource;
    uint8_t m_ring[kRingBytes];
    int32_t m_nBlockCounter;
    uint8_t m_nRingIndex;
    uint8_t m_nPending;
    int32_t m_nBoundaryInfo;
    // A Stop from outside has taken the handle and is waiting for the middleware.
    bool m_bStopping;
    // The start of the held stream was reported and its stop not yet: every
    // reported start is followed by exactly one reported stop.
    bool m_bStartReported;
};

// The player the stream callback forwards to: the one most recently constructed.
extern std::atomic<CAuditionPlayer*> g_pCurrentPlayer;
