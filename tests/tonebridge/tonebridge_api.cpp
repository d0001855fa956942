/*
 * Routes stream events to per-test listeners and takes a test from library start-up to shutdown.
 * ReadyStream opens streams with one shared callback, which finds the listener by handle in a
 * locked table of four. TearDown ends the library before emptying that table.
 */
#include "tonebridge/tonebridge_api.h"

#include <mutex>

namespace {

struct Entry {
    // Negative marks a free entry.
    int32_t handle = -1;
    StreamListener listener;
};

std::mutex g_lock;
Entry g_entries[4];

}  // namespace

void Listeners::Install(int32_t handle, StreamListener listener)
{
    std::lock_guard<std::mutex> hold(g_lock);
    for (Entry& e : g_entries) {
        // Entries fill from the front and are freed only together, so a known handle is met before
        // a free entry and its listener replaced.
        if (e.handle == handle || e.handle < 0) {
            e.handle = handle;
            e.listener = std::move(listener);
            return;
        }
    }
    ADD_FAILURE() << "more than four listeners";
}

void Listeners::Clear()
{
    std::lock_guard<std::mutex> hold(g_lock);
    for (Entry& e : g_entries)
        e = Entry{};
}

int32_t Listeners::Callback(intptr_t handle, int32_t event)
{
    // Called from a copy, outside the lock, so a listener may itself use Install or Clear.
    StreamListener listener;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        for (const Entry& e : g_entries)
            if (e.handle == handle)
                listener = e.listener;
    }
    if (listener)
        listener(handle, event);
    return 0;
}

void TonebridgeTest::StartWith(const std::string& output)
{
    setenv("TONEBRIDGE_OUTPUT", output.c_str(), 1);
    ASSERT_TRUE(api.Bind()) << dlerror();
    ASSERT_EQ(api.StartUp(), 0);
    // Not reached when an assertion above fails; TearDown then skips both terminate calls.
    m_bStarted = true;
}

void TonebridgeTest::TearDown()
{
    if (m_bStarted) {
        EXPECT_EQ(api.Terminate(), 0);
        EXPECT_EQ(api.EmuTerminate(), 0);
    }
    api.Unbind();
    Listeners::Clear();
}

int32_t TonebridgeTest::ReadyStream(const std::vector<uint8_t>& ring, int32_t channels, int32_t rate,
                                    const std::vector<int32_t>& blockEnds)
{
    const int32_t h = api.Load(ring.data(), int32_t(ring.size()), 0);
    if (h < 0)
        return h;
    int32_t format[3] = {TNB_FORMAT_ADPCM, channels - 1, rate};
    // The count leads: ends 0x7FF and 0xFFF give {2, 0x7FF, 0xFFF}.
    std::vector<int32_t> blocks = {int32_t(blockEnds.size())};
    blocks.insert(blocks.end(), blockEnds.begin(), blockEnds.end());
    int32_t r = api.Control(h, TNB_STM_FORMAT, format);
    if (r == 0)
        r = api.Open(h, 0, &Listeners::Callback);
    if (r == 0)
        r = api.Control(h, TNB_STM_BLOCKS, blocks.data());
    if (r == 0)
        r = api.Standby(h);
    return r == 0 ? h : r;
}
