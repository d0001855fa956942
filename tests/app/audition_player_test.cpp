// The audition player against the recording middleware and a scripted data
// source: the calls of a start, the ring's contents, when playback ends, the
// order inside a boundary event, and the release of held or failed streams.
#include "tvk/app/audition_player.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "tests/app/app_test_support.h"

namespace {

using apptest::FakeMiddleware;
using Strings = std::vector<std::string>;

// Bytes a scripted fill writes: data bytes carry their stream offset's low
// bits (never 0x88), bytes past the data the marker of coded silence.
constexpr uint8_t kSilence = 0x88;
uint8_t DataByte(intptr_t offset) { return uint8_t(offset & 0x7F); }

// A clip as the data source shows it to the player, recording what it is asked.
struct ScriptedSource {
    intptr_t channels = 1;
    intptr_t rate = 8000;
    intptr_t dataBytes = 0;             // ADPCM bytes of the play range
    FakeTnbCallCountFn middlewareCalls = nullptr;
    std::mutex lock;
    std::vector<intptr_t> fills;        // byte offsets asked for
    std::vector<std::string> log;       // "fill@N", "0x101@N", ... N = middleware calls so far
    std::vector<intptr_t> positions;    // b of each 0x104
    std::atomic<int> started{0}, stopped{0};

    intptr_t Answer(int32_t code, intptr_t a, intptr_t b, intptr_t c)
    {
        std::lock_guard<std::mutex> guard(lock);
        const std::string at = "@" + std::to_string(middlewareCalls ? middlewareCalls() : 0);
        switch (code) {
        case kDataChannelCount:
            return channels;
        case kDataSampleRate:
            return rate;
        case kDataFillAdpcm: {
            fills.push_back(c);
            log.push_back("fill" + at);
            const intptr_t n = std::clamp<intptr_t>(dataBytes - c, 0, b);
            uint8_t* bytes = reinterpret_cast<uint8_t*>(a);
            for (intptr_t i = 0; i < b; ++i)
                bytes[i] = i < n ? DataByte(c + i) : kSilence;
            return n;
        }
        case kDataPlayStarted:
            ++started;
            log.push_back("0x101" + at);
            return -1;
        case kDataPlayStopped:
            ++stopped;
            log.push_back("0x103" + at);
            return -1;
        case kDataPlayPosition:
            positions.push_back(b);
            log.push_back("0x104" + at);
            return -1;
        default:
            return -1;
        }
    }
};

ScriptedSource* g_script = nullptr;

intptr_t ScriptThunk(int32_t code, intptr_t a, intptr_t b, intptr_t c)
{
    return g_script ? g_script->Answer(code, a, b, c) : 0;
}

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        script.middlewareCalls = fake.Get<FakeTnbCallCountFn>("FakeTnb_CallCount");
        g_script = &script;
        TnbFunctions all{};
        ASSERT_EQ(BindTnbFunctions(fake.Handle(), &all), nullptr);
        stream = all.stream;
        ASSERT_EQ(player.Bind(&stream), 1);
        player.SetDataSource(&ScriptThunk);
    }
    void TearDown() override
    {
        player.Unbind();
        g_script = nullptr;
    }
    // The calls made since `from`.
    Strings CallsSince(size_t from) const
    {
        const Strings calls = fake.Calls();
        return Strings(calls.begin() + long(std::min(from, calls.size())), calls.end());
    }

    FakeMiddleware fake;
    ScriptedSource script;
    TnbStreamFunctions stream{};
    CAuditionPlayer player;
};

TEST_F(PlayerTest, StartLendsTheRingAndRegistersFourBlocks)
{
    script.dataBytes = 700;
    script.channels = 2;
    script.rate = 22050;
    ASSERT_EQ(player.Start(), 1);
    EXPECT_EQ(fake.Calls(), (Strings{"Tnb_Stm_Load(ring,4096,0)", "Tnb_Stm_Control(0,0x11110070,[1,1,22050])",
                                     "Tnb_Stm_Open(0,0,cb)", "Tnb_Stm_Control(0,0x11110074,[4,1023,2047,3071,4095])",
                                     "Tnb_Stm_Standby(0)", "Tnb_Stm_Start(0)"}));
    EXPECT_EQ(script.log.back(), "0x101@6");   // reported after the stream started
    // One block of data; the other three blocks are coded silence, not zero bytes.
    EXPECT_EQ(script.fills, (std::vector<intptr_t>{0, 1024, 1024, 1024}));
    const uint8_t* ring = fake.Ring();
    ASSERT_NE(ring, nullptr);
    for (int i = 0; i < CAuditionPlayer::kRingBytes; ++i)
        ASSERT_EQ(ring[i], i < 700 ? DataByte(i) : kSilence) << "byte " << i;
}

struct EndCase {
    intptr_t dataBytes;
    int pendingAtStart;   // blocks with data in the ring after the prefill
    int stoppingEvent;    // the boundary event that stops the stream
};

class PlayerEndTest : public PlayerTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(PlayerEndTest, StopsAtTheFirstBoundaryAfterOneBlockWithoutData)
{
    const EndCase& c = GetParam();
    script.dataBytes = c.dataBytes;
    ASSERT_EQ(player.Start(), 1);
    EXPECT_EQ(std::count_if(script.fills.begin(), script.fills.end(), [&](intptr_t o) { return o < c.dataBytes; }),
              c.pendingAtStart);
    for (int event = 1; event < c.stoppingEvent; ++event) {
        fake.Fire(TNB_EVENT_BOUNDARY);
        ASSERT_EQ(script.stopped.load(), 0) << "event " << event;
        ASSERT_GE(player.StreamHandle(), 0);
    }
    const size_t before = fake.Calls().size();
    fake.Fire(TNB_EVENT_BOUNDARY);
    EXPECT_EQ(script.stopped.load(), 1);
    EXPECT_EQ(player.StreamHandle(), -1);
    EXPECT_EQ(CallsSince(before), (Strings{"Tnb_Stm_Control(0,0x11110073)", "Tnb_Stm_Control(0,0x1111002b)",
                                           "Tnb_Stm_Stop(0)", "Tnb_Stm_Close(0)", "Tnb_Stm_Unload(0)"}));
    EXPECT_EQ(fake.LiveStreams(), 0);
    // Each refill asked for the block after the last one handed over.
    for (size_t i = 1; i < script.fills.size(); ++i)
        EXPECT_LE(script.fills[i - 1], script.fills[i]);
}

INSTANTIATE_TEST_SUITE_P(DataLengths, PlayerEndTest,
                         ::testing::Values(EndCase{1, 1, 2}, EndCase{1024, 1, 2}, EndCase{1025, 2, 3},
                                           EndCase{4096, 4, 5}, EndCase{4097, 4, 6}, EndCase{10000, 4, 11}));

TEST_F(PlayerTest, BoundaryEventAsksIndexThenRefillsThenAsksTimeThenReports)
{
    script.dataBytes = 8 * 1024;
    ASSERT_EQ(player.Start(), 1);
    fake.SetElapsed(250);
    const size_t calls = fake.Calls().size();
    script.log.clear();
    fake.Fire(TNB_EVENT_BOUNDARY);
    EXPECT_EQ(CallsSince(calls), (Strings{"Tnb_Stm_Control(0,0x11110073)", "Tnb_Stm_Control(0,0x1111002b)"}));
    const std::string first = "@" + std::to_string(calls + 1), second = "@" + std::to_string(calls + 2);
    EXPECT_EQ(script.log, (Strings{"fill" + first, "0x104" + second}));
    EXPECT_EQ(script.positions, (std::vector<intptr_t>{250}));
    // The block just played (the first) is refilled with the fifth block of data.
    EXPECT_EQ(script.fills.back(), 4 * 1024);
    EXPECT_EQ(fake.Ring()[0], DataByte(4 * 1024));
    // The next boundary refills the second ring block.
    fake.Fire(TNB_EVENT_BOUNDARY);
    EXPECT_EQ(script.fills.back(), 5 * 1024);
    EXPECT_EQ(fake.Ring()[1024], DataByte(5 * 1024));
    EXPECT_EQ(fake.Ring()[0], DataByte(4 * 1024));
}

TEST_F(PlayerTest, EventsAreReducedToTheirLowByteAndUnknownOnesIgnored)
{
    script.dataBytes = 100;
    ASSERT_EQ(player.Start(), 1);
    const size_t calls = fake.Calls().size();
    fake.Fire(0x305);
    EXPECT_EQ(fake.Calls().size(), calls);
    fake.Fire(0x106);
    fake.Fire(0x7706);
    EXPECT_EQ(script.stopped.load(), 1);
}

TEST_F(PlayerTest, NothingLoadedDoesNotStart)
{
    for (auto [channels, rate] : {std::pair<intptr_t, intptr_t>{0, 8000}, {1, 0}}) {
        script.channels = channels;
        script.rate = rate;
        EXPECT_EQ(player.Start(), 0);
    }
    EXPECT_EQ(fake.Count("Tnb_Stm_Load"), 0);
    EXPECT_EQ(script.started.load(), 0);
}

TEST_F(PlayerTest, DeviceLossReportsTheStopAndTheNextStartReleasesTheStream)
{
    script.dataBytes = 5000;
    ASSERT_EQ(player.Start(), 1);
    const size_t calls = fake.Calls().size();
    fake.Fire(TNB_EVENT_STOPPED);
    EXPECT_EQ(fake.Calls().size(), calls);   // no middleware call
    EXPECT_EQ(script.stopped.load(), 1);
    EXPECT_EQ(player.StreamHandle(), 0);     // still held
    ASSERT_EQ(player.Start(), 1);
    const Strings since = CallsSince(calls);
    ASSERT_GE(since.size(), 4u);
    EXPECT_EQ(Strings(since.begin(), since.begin() + 4),
              (Strings{"Tnb_Stm_Stop(0)", "Tnb_Stm_Close(0)", "Tnb_Stm_Unload(0)", "Tnb_Stm_Load(ring,4096,0)"}));
    EXPECT_EQ(script.stopped.load(), 1);     // that stop was reported already
    EXPECT_EQ(fake.LiveStreams(), 1);
}

class PlayerFailedStartTest : public PlayerTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PlayerFailedStartTest, ReleasesTheStreamAndReportsNothing)
{
    script.dataBytes = 5000;
    fake.SetResult(GetParam(), -3);
    EXPECT_EQ(player.Start(), 0);
    EXPECT_EQ(fake.LiveStreams(), 0);
    EXPECT_EQ(fake.Count("Tnb_Stm_Unload"), 1);
    EXPECT_EQ(player.StreamHandle(), -1);
    EXPECT_EQ(script.started.load(), 0);
    EXPECT_EQ(script.stopped.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(EachStep, PlayerFailedStartTest,
                         ::testing::Values("Tnb_Stm_Control", "Tnb_Stm_Open", "Tnb_Stm_Standby", "Tnb_Stm_Start"));

TEST_F(PlayerTest, FailedLoadCallsNothingElse)
{
    script.dataBytes = 5000;
    fake.SetResult("Tnb_Stm_Load", -1);
    EXPECT_EQ(player.Start(), 0);
    EXPECT_EQ(fake.Calls(), Strings{"Tnb_Stm_Load(ring,4096,0)"});
    EXPECT_EQ(player.StreamHandle(), -1);
}

TEST_F(PlayerTest, StopReleasesOnceAndReportsOnce)
{
    script.dataBytes = 50000;
    ASSERT_EQ(player.Start(), 1);
    const size_t calls = fake.Calls().size();
    EXPECT_EQ(player.Stop(), 1);
    EXPECT_EQ(player.Stop(), 0);
    EXPECT_EQ(CallsSince(calls), (Strings{"Tnb_Stm_Stop(0)", "Tnb_Stm_Close(0)", "Tnb_Stm_Unload(0)",
                                          "Tnb_Stm_Close(-1)"}));
    EXPECT_EQ(script.stopped.load(), 1);
}

TEST_F(PlayerTest, AFailingStopKeepsTheStreamAndReportsNothing)
{
    script.dataBytes = 50000;
    ASSERT_EQ(player.Start(), 1);
    fake.SetResult("Tnb_Stm_Stop", -1);
    EXPECT_EQ(player.Stop(), 0);
    EXPECT_EQ(player.StreamHandle(), 0);
    EXPECT_EQ(script.stopped.load(), 0);
    EXPECT_EQ(player.Unbind(), 0);   // still bound: the stream cannot be released
    fake.SetResult("Tnb_Stm_Stop", 0);
    EXPECT_EQ(player.Unbind(), 1);
    EXPECT_EQ(script.stopped.load(), 1);
}

TEST_F(PlayerTest, UnbindWithoutAStreamCallsNoStreamFunction)
{
    EXPECT_EQ(player.Unbind(), 1);
    EXPECT_TRUE(fake.Calls().empty());
    EXPECT_EQ(player.Unbind(), 0);
    EXPECT_EQ(player.Start(), 0);
    EXPECT_EQ(player.Stop(), 0);
    EXPECT_TRUE(fake.Calls().empty());
}

TEST_F(PlayerTest, BindRefusesANullTableOrEntry)
{
    CAuditionPlayer other;
    EXPECT_EQ(other.Bind(nullptr), 0);
    for (int missing = 0; missing < 9; ++missing) {
        TnbStreamFunctions table = stream;
        // Null the entry `missing` in table order.
        void (**entries)() = reinterpret_cast<void (**)()>(&table);
        entries[missing] = nullptr;
        EXPECT_EQ(other.Bind(&table), 0) << missing;
        EXPECT_FALSE(other.IsBound());
    }
    EXPECT_EQ(other.Bind(&stream), 1);
}

TEST_F(PlayerTest, TheCallbackForwardsToTheCurrentPlayerOnly)
{
    script.dataBytes = 100;
    ASSERT_EQ(player.Start(), 1);
    {
        CAuditionPlayer newer;   // becomes the current player, unbound
        EXPECT_EQ(CAuditionPlayer::StreamCallback(0, TNB_EVENT_BOUNDARY), 0);
        EXPECT_TRUE(script.positions.empty());
    }
    // Gone again: nobody to forward to.
    EXPECT_EQ(CAuditionPlayer::StreamCallback(0, TNB_EVENT_BOUNDARY), -1);
}

}  // namespace
