// Stop, Close and Unload from inside a stream's callback and from another
// thread, the stop event of an output that goes away, and Terminate with
// streams and callbacks still running.
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tonebridge/tonebridge_api.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::vector<int32_t> kBlockEnds = {0x3FF, 0x7FF, 0xBFF, 0xFFF};

// Waits up to `limit` for `done` to become true.
template <typename Done>
bool WaitFor(Done done, std::chrono::milliseconds limit = 10s)
{
    const auto until = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A callback that takes its time, so that a call from another thread finds it
// in flight.
struct SlowCallback {
    std::chrono::milliseconds takes;
    std::atomic<int> events{0};
    std::atomic<bool> inFlight{false};

    explicit SlowCallback(std::chrono::milliseconds t) : takes(t) {}
    StreamListener Listener()
    {
        return [this](intptr_t, int32_t) {
            inFlight = true;
            std::this_thread::sleep_for(takes);
            ++events;
            inFlight = false;
        };
    }
};

class StopRules : public TonebridgeTest {
protected:
    void SetUp() override { StartWith("null"); }
    // Starts a ready stream with the slow callback and waits until it is in flight.
    int32_t StartUntilInFlight(SlowCallback& slow)
    {
        const int32_t h = ReadyStream(ring, 2, 48000, kBlockEnds);
        if (h < 0)
            return h;
        Listeners::Install(h, slow.Listener());
        if (api.Start(h) != 0 || !WaitFor([&] { return slow.inFlight.load(); }))
            return -1;
        return h;
    }
    std::vector<uint8_t> ring = std::vector<uint8_t>(0x1000, 0x19);
};

TEST_F(StopRules, StopFromAnotherThreadWaitsForTheCallbackInFlight)
{
    SlowCallback slow(80ms);
    const int32_t h = StartUntilInFlight(slow);
    ASSERT_GE(h, 0);
    ASSERT_EQ(api.Stop(h), 0);
    EXPECT_FALSE(slow.inFlight.load()) << "Stop returned while the callback ran";
    const int atStop = slow.events.load();
    EXPECT_GE(atStop, 1);
    std::this_thread::sleep_for(150ms);
    EXPECT_EQ(slow.events.load(), atStop) << "an event followed Stop";
    EXPECT_EQ(api.Stop(h), 0);
    EXPECT_EQ(api.Close(h), 0);
    EXPECT_EQ(api.Unload(h), 0);
}

TEST_F(StopRules, CloseAndUnloadFromAnotherThreadStopFirst)
{
    for (bool unloadOnly : {false, true}) {
        SCOPED_TRACE(unloadOnly ? "Unload" : "Close");
        SlowCallback slow(50ms);
        const int32_t h = StartUntilInFlight(slow);
        ASSERT_GE(h, 0);
        ASSERT_EQ(unloadOnly ? api.Unload(h) : api.Close(h), 0);
        EXPECT_FALSE(slow.inFlight.load());
        const int atEnd = slow.events.load();
        std::this_thread::sleep_for(100ms);
        EXPECT_EQ(slow.events.load(), atEnd);
        if (!unloadOnly) {
            EXPECT_EQ(api.Unload(h), 0);
        }
        Listeners::Clear();
    }
}

// Which calls the callback makes at its first event.
enum class Inside { Stop, Close, Unload, StopCloseUnload };

class StopRulesInside : public StopRules, public testing::WithParamInterface<Inside> {};

TEST_P(StopRulesInside, ReturnAtOnceAndNoEventFollows)
{
    std::atomic<int> events{0};
    std::atomic<int> stops{0};
    std::atomic<bool> returned{false};
    std::atomic<int64_t> longestUs{0};
    std::vector<int32_t> results;
    const int32_t h = ReadyStream(ring, 2, 48000, kBlockEnds);
    ASSERT_GE(h, 0);
    Listeners::Install(h, [&](intptr_t hh, int32_t event) {
        if (event == TNB_EVENT_STOPPED)
            ++stops;
        if (++events > 1)
            return;
        const int32_t self = int32_t(hh);
        auto timed = [&](auto call) {
            const auto t0 = Clock::now();
            results.push_back(call());
            const int64_t us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - t0).count();
            longestUs = std::max<int64_t>(longestUs, us);
        };
        switch (GetParam()) {
        case Inside::Stop:
            timed([&] { return api.Stop(self); });
            timed([&] { return api.Stop(self); });
            break;
        case Inside::Close:
            timed([&] { return api.Close(self); });
            break;
        case Inside::Unload:
            timed([&] { return api.Unload(self); });
            break;
        case Inside::StopCloseUnload:
            timed([&] { return api.Stop(self); });
            timed([&] { return api.Close(self); });
            timed([&] { return api.Unload(self); });
            break;
        }
        returned = true;
    });
    ASSERT_EQ(api.Start(h), 0);
    ASSERT_TRUE(WaitFor([&] { return returned.load(); })) << "a call from inside the callback hung";
    for (int32_t r : results)
        EXPECT_EQ(r, 0);
    // Nothing to wait for: a wait would have been for the callback's own thread
    // (and would never have ended); a busy machine may still delay a call.
    EXPECT_LT(longestUs.load(), 100000);
    std::this_thread::sleep_for(200ms);   // ten blocks' time
    EXPECT_EQ(events.load(), 1) << "an event followed";
    EXPECT_EQ(stops.load(), 0) << "no stop event in reply to Stop";
    const bool unloaded = GetParam() == Inside::Unload || GetParam() == Inside::StopCloseUnload;
    if (unloaded) {
        EXPECT_LT(api.Stop(h), 0) << "the handle is gone";
    } else {
        EXPECT_EQ(api.Stop(h), 0);
        EXPECT_EQ(api.Unload(h), 0);
    }
    // The library works on after a stream retired from inside its callback.
    const int32_t next = ReadyStream(ring, 1, 8000, kBlockEnds);
    EXPECT_GE(next, 0);
}

std::string InsideName(const testing::TestParamInfo<Inside>& info)
{
    static const char* const names[] = {"Stop", "Close", "Unload", "StopCloseUnload"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Calls, StopRulesInside,
                         testing::Values(Inside::Stop, Inside::Close, Inside::Unload, Inside::StopCloseUnload),
                         InsideName);

TEST_F(StopRules, StartStopHammeredAgainstFastEventsReleasesCleanly)
{
    // Tiny blocks at 48 kHz stereo: an event every 64 frames, about 1.3 ms.
    std::vector<int32_t> ends;
    for (int32_t e = 63; e < 0x1000; e += 64)
        ends.push_back(e);
    std::atomic<int> events{0};
    std::atomic<bool> afterStop{false};
    std::atomic<int> lateEvents{0};
    std::atomic<int32_t> handle{-1};
    for (int round = 0; round < 100; ++round) {
        const int32_t h = ReadyStream(ring, 2, 48000, ends);
        ASSERT_GE(h, 0);
        handle = h;
        afterStop = false;
        Listeners::Install(h, [&](intptr_t hh, int32_t) {
            if (afterStop)
                ++lateEvents;
            int32_t index;
            api.Control(int32_t(hh), TNB_STM_BOUNDARY_INDEX, &index);
            api.Control(int32_t(hh), TNB_STM_ELAPSED_MS, nullptr);
            // Every third round the stream also stops itself, racing the Stop below.
            if (++events % 3 == 0)
                api.Stop(int32_t(hh));
        });
        ASSERT_EQ(api.Start(h), 0);
        std::this_thread::sleep_for(std::chrono::microseconds(500 * (round % 7)));
        ASSERT_EQ(api.Stop(h), 0);
        afterStop = true;
        ASSERT_EQ(api.Close(h), 0);
        ASSERT_EQ(api.Unload(h), 0);
        Listeners::Clear();
    }
    EXPECT_EQ(lateEvents.load(), 0);
    EXPECT_GT(events.load(), 0);
}

// Threads of this process.
int ThreadCount()
{
    int n = 0;
    if (DIR* d = opendir("/proc/self/task")) {
        while (dirent* e = readdir(d))
            n += e->d_name[0] != '.';
        closedir(d);
    }
    return n;
}

bool LibraryMapped()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libtonebridge.so") != std::string::npos)
            return true;
    return false;
}

TEST(Terminate, EndsEveryStreamAndThreadSoThatTheLibraryUnloads)
{
    ASSERT_FALSE(LibraryMapped());
    // ThreadSanitizer starts a thread of its own with the process's first
    // thread and keeps it: start one first, so that only the library's count.
    std::thread([] {}).join();
    const int threadsBefore = ThreadCount();
    TonebridgeApi api;
    setenv("TONEBRIDGE_OUTPUT", "null", 1);
    ASSERT_TRUE(api.Bind()) << dlerror();
    ASSERT_EQ(api.StartUp(), 0);
    std::vector<uint8_t> ring(0x1000, 0x42);
    std::atomic<int> events{0};
    std::atomic<bool> inCallback{false};
    int32_t blocks[5] = {4, 0x3FF, 0x7FF, 0xBFF, 0xFFF};
    int32_t handles[3];
    for (int i = 0; i < 3; ++i) {
        int32_t format[3] = {1, i % 2, 48000};
        handles[i] = api.Load(ring.data(), 0x1000, 0);
        ASSERT_GE(handles[i], 0);
        ASSERT_EQ(api.Control(handles[i], TNB_STM_FORMAT, format), 0);
        ASSERT_EQ(api.Open(handles[i], 0, &Listeners::Callback), 0);
        ASSERT_EQ(api.Control(handles[i], TNB_STM_BLOCKS, blocks), 0);
        ASSERT_EQ(api.Standby(handles[i]), 0);
        Listeners::Install(handles[i], [&](intptr_t hh, int32_t) {
            inCallback = true;
            // Calls back into the library while Terminate may be waiting.
            std::this_thread::sleep_for(20ms);
            api.Control(int32_t(hh), TNB_STM_ELAPSED_MS, nullptr);
            EXPECT_LT(api.Terminate(), 0) << "Terminate from inside a callback";
            ++events;
            inCallback = false;
        });
    }
    // Two run, one stays ready but never starts.
    ASSERT_EQ(api.Start(handles[0]), 0);
    ASSERT_EQ(api.Start(handles[1]), 0);
    EXPECT_GT(ThreadCount(), threadsBefore);
    ASSERT_TRUE(WaitFor([&] { return inCallback.load(); }));
    ASSERT_EQ(api.Terminate(), 0);
    EXPECT_FALSE(inCallback.load());
    const int atTerminate = events.load();
    // A joined thread has finished, but the kernel may list it under
    // /proc/self/task a moment longer; one that was never joined stays listed.
    EXPECT_TRUE(WaitFor([&] { return ThreadCount() == threadsBefore; }, 500ms))
        << "a thread of the library outlived Terminate: " << ThreadCount() << " against " << threadsBefore;
    ASSERT_EQ(api.EmuTerminate(), 0);
    api.Unbind();
    EXPECT_FALSE(LibraryMapped()) << "the library stayed loaded";
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(events.load(), atTerminate);
    Listeners::Clear();
}

// Runs in a child process: plays into a WAV file that may grow to 16 KiB only
// (a stand-in for a full disk) and answers 0 when the stream stopped by itself
// with one stop event and no boundary event after it.
int PlayIntoFullDisk(const std::string& path)
{
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{16384, 16384};
    setrlimit(RLIMIT_FSIZE, &limit);
    TonebridgeApi api;
    setenv("TONEBRIDGE_OUTPUT", ("wav:" + path).c_str(), 1);
    if (!api.Bind() || api.StartUp() != 0)
        return 2;
    std::vector<uint8_t> ring(0x1000, 0x5A);
    int32_t format[3] = {1, 1, 48000};
    int32_t blocks[5] = {4, 0x3FF, 0x7FF, 0xBFF, 0xFFF};
    const int32_t h = api.Load(ring.data(), 0x1000, 0);
    std::atomic<int> boundaries{0}, stops{0}, boundariesAfterStop{0};
    Listeners::Install(h, [&](intptr_t, int32_t event) {
        if (event == TNB_EVENT_STOPPED)
            ++stops;
        else if (stops > 0)
            ++boundariesAfterStop;
        else
            ++boundaries;
    });
    if (api.Control(h, TNB_STM_FORMAT, format) || api.Open(h, 0, &Listeners::Callback) ||
        api.Control(h, TNB_STM_BLOCKS, blocks) || api.Standby(h) || api.Start(h))
        return 3;
    if (!WaitFor([&] { return stops.load() > 0; }, 5s))
        return 4;
    std::this_thread::sleep_for(100ms);
    // 16 KiB less the header hold 4085 stereo frames: three blocks, not the fourth.
    if (stops != 1 || boundariesAfterStop != 0 || boundaries != 3)
        return 5;
    if (api.Stop(h) != 0 || api.Unload(h) != 0 || api.Terminate() != 0)
        return 6;
    return 0;
}

TEST(StoppedEvent, OutputThatFailsStopsTheStreamWithEventTwo)
{
    // The child starts afresh rather than as a fork of a process with threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string path = testing::TempDir() + "tonebridge_full_" + std::to_string(getpid()) + ".wav";
    EXPECT_EXIT(std::_Exit(PlayIntoFullDisk(path)), testing::ExitedWithCode(0), "");
    std::remove(path.c_str());
}

}  // namespace
