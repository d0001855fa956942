// The C interface's answers to TVK's calls, to calls out of order and to
// handles and records that are not valid: always a negative result, never a crash.
#include <gtest/gtest.h>

#include <vector>

#include "tonebridge/tonebridge_api.h"

namespace {

// Calls the bridge's C functions through the fixture's api table and checks the sign of each
// answer, both in the right order and out of it. Layers only binds the library, so its tests bring
// up the emulation layer, the playback layer and the output step by step. Streams starts
// everything on the null output, so its tests begin at Load and go on through Open, Control,
// Standby and Start. Tests that bring the layers up or down themselves also keep m_bStarted in
// step.
class Layers : public TonebridgeTest {
protected:
    void SetUp() override
    {
        // The last argument replaces a value inherited from the environment, so the outcome does
        // not depend on the caller's shell.
        setenv("TONEBRIDGE_OUTPUT", "null", 1);
        ASSERT_TRUE(api.Bind()) << dlerror();
    }
    TnbEmuInitRecord Record() { return TvkEmulationRecord(); }
};

TEST_F(Layers, EmulationRecordLayout)
{
    TnbEmuInitRecord r = Record();
    // Reads the record as raw bytes, so the check is on offsets and not on field names.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
    EXPECT_EQ(bytes[0], 2);
    // Low byte first: 32000 is 0x7D00, so byte 4 is 0x00 and byte 5 is 0x7D.
    EXPECT_EQ(bytes[4] | bytes[5] << 8, 32000);
    EXPECT_EQ(bytes[8], 0x81);
    EXPECT_EQ(bytes[12], 5);
    // Covers the remaining bytes of the first four groups of four, then samples the rest; byte 71
    // takes the record to be at least 72 bytes long.
    for (int i : {1, 2, 3, 6, 7, 9, 10, 11, 13, 14, 15, 16, 40, 71})
        EXPECT_EQ(bytes[i], 0) << "byte " << i;
}

TEST_F(Layers, StartUpAndShutDownInTvksOrder)
{
    EXPECT_LT(api.Terminate(), 0) << "not initialised";
    TnbEmuInitRecord r = Record();
    EXPECT_LT(api.EmuSetInfo(1, 0, 0), 0) << "before the emulation layer";
    EXPECT_LT(api.Initialize(), 0) << "before the emulation layer";
    EXPECT_LT(api.EmuInitialize(0, nullptr, 0, 0, 0, 0), 0) << "null record";
    ASSERT_EQ(api.EmuInitialize(0, &r, 0, 0, 0, 0), 0);
    EXPECT_LT(api.EmuInitialize(0, &r, 0, 0, 0, 0), 0) << "twice";
    EXPECT_LT(api.DeviceControlEx(TNB_DEVICE_OPEN_OUTPUT, 0, 0), 0) << "before the playback layer";
    ASSERT_EQ(api.EmuSetInfo(1, 0, 0), 0);
    ASSERT_EQ(api.Initialize(), 0);
    // The refused call must leave both layers up, because the steps below go on using them.
    EXPECT_LT(api.EmuTerminate(), 0) << "while the playback layer is up";
    std::vector<uint8_t> ring(0x1000);
    EXPECT_LT(api.Load(ring.data(), 0x1000, 0), 0) << "before the output is open";
    EXPECT_LT(api.DeviceControlEx(0x10001, 0, 0), 0);
    ASSERT_EQ(api.DeviceControlEx(TNB_DEVICE_OPEN_OUTPUT, 0, 0), 0);
    EXPECT_LT(api.DeviceControlEx(TNB_DEVICE_OPEN_OUTPUT, 0, 0), 0) << "twice";
    // Layers come down in the reverse of the order they came up: playback first, then emulation.
    EXPECT_EQ(api.Terminate(), 0);
    EXPECT_LT(api.Terminate(), 0) << "twice";
    EXPECT_EQ(api.EmuTerminate(), 0);
    EXPECT_LT(api.EmuTerminate(), 0) << "twice";
    // And once more from the start: the library can be brought up again.
    EXPECT_EQ(api.StartUp(), 0);
    // Set only here, because everything started earlier in this test has already been shut down
    // again.
    m_bStarted = true;
}

TEST_F(Layers, FunctionsTvkNeverCallsAnswerNegative)
{
    // With everything up, a negative answer comes from the function itself and not from a missing
    // start.
    ASSERT_EQ(api.StartUp(), 0);
    m_bStarted = true;
    EXPECT_LT(api.EmuSetPath("/tmp"), 0);
    EXPECT_LT(api.EmuSetPath(nullptr), 0);
    EXPECT_LT(api.SetMode(0), 0);
    EXPECT_LT(api.DeviceControl(0x10000, 0), 0);
    std::vector<uint8_t> ring(0x1000);
    // Seek gets a live handle, so its refusal cannot be put down to a bad one.
    const int32_t h = api.Load(ring.data(), 0x1000, 0);
    ASSERT_GE(h, 0);
    EXPECT_LT(api.Seek(h, 0), 0);
}

TEST_F(Layers, UnknownOutputSettingFailsOpeningTheOutput)
{
    // Replaces the "null" that SetUp chose. The layers below still come up, so the unknown name is
    // reported only when the output is opened.
    setenv("TONEBRIDGE_OUTPUT", "speakers", 1);
    TnbEmuInitRecord r = Record();
    ASSERT_EQ(api.EmuInitialize(0, &r, 0, 0, 0, 0), 0);
    ASSERT_EQ(api.EmuSetInfo(1, 0, 0), 0);
    ASSERT_EQ(api.Initialize(), 0);
    // The layers are up even though the output will not open.
    m_bStarted = true;
    testing::internal::CaptureStderr();
    EXPECT_LT(api.DeviceControlEx(TNB_DEVICE_OPEN_OUTPUT, 0, 0), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("TONEBRIDGE_OUTPUT=speakers"), std::string::npos);
}

class Streams : public TonebridgeTest {
protected:
    void SetUp() override { StartWith("null"); }
    // Parentheses give 0x1000 zero bytes, where braces would ask for a list of elements. The last
    // valid offset in the ring is 0xFFF.
    std::vector<uint8_t> ring = std::vector<uint8_t>(0x1000);
};

TEST_F(Streams, LoadChecksItsArgumentsAndKeepsSeveralStreams)
{
    EXPECT_LT(api.Load(nullptr, 0x1000, 0), 0);
    EXPECT_LT(api.Load(ring.data(), 0, 0), 0);
    EXPECT_LT(api.Load(ring.data(), -4096, 0), 0);
    const int32_t a = api.Load(ring.data(), 0x1000, 0);
    // Two streams may be loaded on the same ring and still get handles of their own.
    const int32_t b = api.Load(ring.data(), 0x1000, 0);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(api.Unload(a), 0);
    EXPECT_LT(api.Unload(a), 0) << "a handle is dead once unloaded";
    // Loaded after a was released and while b is live, the moment when an old handle could be
    // given out again.
    const int32_t c = api.Load(ring.data(), 0x1000, 0);
    ASSERT_GE(c, 0);
    EXPECT_NE(c, a) << "a new stream does not revive an old handle";
    EXPECT_EQ(api.Unload(b), 0);
    EXPECT_EQ(api.Unload(c), 0);
}

TEST_F(Streams, InvalidHandlesAnswerNegative)
{
    const int32_t live = api.Load(ring.data(), 0x1000, 0);
    ASSERT_GE(live, 0);
    const int32_t dead = api.Load(ring.data(), 0x1000, 0);
    ASSERT_GE(dead, 0);
    ASSERT_EQ(api.Unload(dead), 0);
    // A valid block table, so only the handle can be the reason for a refusal.
    int32_t record[5] = {4, 0x3FF, 0x7FF, 0xBFF, 0xFFF};
    // Besides a released handle, this tries negative values, near misses of a live handle and both
    // ends of the int32_t range.
    for (int32_t h : {-1, -100, dead, live + 1, live + 16, 0x7FFFFFFF, int32_t(0x80000000)}) {
        SCOPED_TRACE(h);
        EXPECT_LT(api.Unload(h), 0);
        EXPECT_LT(api.Open(h, 0, &Listeners::Callback), 0);
        EXPECT_LT(api.Close(h), 0);
        EXPECT_LT(api.Control(h, TNB_STM_BLOCKS, record), 0);
        EXPECT_LT(api.Control(h, TNB_STM_ELAPSED_MS, nullptr), 0);
        EXPECT_LT(api.Standby(h), 0);
        EXPECT_LT(api.Seek(h, 0), 0);
        EXPECT_LT(api.Start(h), 0);
        // Stop answers 0 for a loaded stream that never ran, so a negative answer here is about
        // the handle.
        EXPECT_LT(api.Stop(h), 0);
    }
}

struct RecordCase {
    const char* what;
    int32_t code;
    // A format record is {1, channel code, rate}, with code 0 for mono and 1 for stereo. A block
    // record is a count followed by the last byte offset of each block, so in a ring of 0x1000
    // bytes an end of 0xFFF fits and 0x1000 does not.
    std::vector<int32_t> record;
    bool accepted;
};

class StreamRecords : public Streams, public testing::WithParamInterface<RecordCase> {};

TEST_P(StreamRecords, CheckedBeforeStored)
{
    const RecordCase& c = GetParam();
    const int32_t h = api.Load(ring.data(), 0x1000, 0);
    ASSERT_GE(h, 0);
    // Control takes a pointer to writable data, while the test parameter is const, so it gets a
    // copy.
    std::vector<int32_t> record = c.record;
    // Only 0 counts as accepted. The stream is loaded but not opened, so records can be set before
    // Open.
    EXPECT_EQ(api.Control(h, c.code, record.data()) == 0, c.accepted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamRecords,
    testing::Values(RecordCase{"mono 8 kHz", TNB_STM_FORMAT, {1, 0, 8000}, true},
                    RecordCase{"stereo 48 kHz", TNB_STM_FORMAT, {1, 1, 48000}, true},
                    RecordCase{"lowest rate", TNB_STM_FORMAT, {1, 0, 4000}, true},
                    RecordCase{"below the rates", TNB_STM_FORMAT, {1, 0, 3999}, false},
                    RecordCase{"above the rates", TNB_STM_FORMAT, {1, 1, 48001}, false},
                    RecordCase{"not ADPCM", TNB_STM_FORMAT, {2, 0, 8000}, false},
                    RecordCase{"three channels", TNB_STM_FORMAT, {1, 2, 8000}, false},
                    RecordCase{"negative channel code", TNB_STM_FORMAT, {1, -1, 8000}, false},
                    RecordCase{"TVK's four blocks", TNB_STM_BLOCKS, {4, 0x3FF, 0x7FF, 0xBFF, 0xFFF}, true},
                    RecordCase{"one block", TNB_STM_BLOCKS, {1, 0xFFF}, true},
                    RecordCase{"no blocks", TNB_STM_BLOCKS, {0}, false},
                    RecordCase{"negative count", TNB_STM_BLOCKS, {-3, 0, 1, 2}, false},
                    RecordCase{"end outside the ring", TNB_STM_BLOCKS, {2, 0x7FF, 0x1000}, false},
                    RecordCase{"negative end", TNB_STM_BLOCKS, {2, -1, 0x7FF}, false},
                    RecordCase{"ends not increasing", TNB_STM_BLOCKS, {3, 0x3FF, 0x3FF, 0xFFF}, false},
                    RecordCase{"ends backwards", TNB_STM_BLOCKS, {2, 0xFFF, 0x7FF}, false},
                    RecordCase{"unknown code", 0x11110071, {0, 0, 0}, false}),
    [](const testing::TestParamInfo<RecordCase>& info) {
        std::string name;
        // Test names may not hold spaces or punctuation, so "mono 8 kHz" becomes "mono_8_kHz". The
        // cast keeps isalnum defined for negative char values.
        for (const char* p = info.param.what; *p; ++p)
            name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
        return name;
    });

TEST_F(Streams, NullRecordsAndCallbackAreRefused)
{
    const int32_t h = api.Load(ring.data(), 0x1000, 0);
    ASSERT_GE(h, 0);
    EXPECT_LT(api.Control(h, TNB_STM_FORMAT, nullptr), 0);
    EXPECT_LT(api.Control(h, TNB_STM_BLOCKS, nullptr), 0);
    EXPECT_LT(api.Control(h, TNB_STM_BOUNDARY_INDEX, nullptr), 0);
    EXPECT_LT(api.Open(h, 0, nullptr), 0);
}

TEST_F(Streams, CallsOutOfOrderAnswerNegative)
{
    const int32_t h = api.Load(ring.data(), 0x1000, 0);
    ASSERT_GE(h, 0);
    EXPECT_LT(api.Standby(h), 0) << "not opened";
    EXPECT_LT(api.Start(h), 0) << "not ready";
    EXPECT_EQ(api.Stop(h), 0) << "stopping a stream that never ran is no fault";
    ASSERT_EQ(api.Open(h, 0, &Listeners::Callback), 0);
    EXPECT_LT(api.Open(h, 0, &Listeners::Callback), 0) << "opened twice";
    EXPECT_LT(api.Standby(h), 0) << "no format or block table";
    int32_t format[3] = {1, 0, 8000};
    ASSERT_EQ(api.Control(h, TNB_STM_FORMAT, format), 0);
    EXPECT_LT(api.Standby(h), 0) << "no block table";
    int32_t blocks[5] = {4, 0x3FF, 0x7FF, 0xBFF, 0xFFF};
    ASSERT_EQ(api.Control(h, TNB_STM_BLOCKS, blocks), 0);
    EXPECT_LT(api.Start(h), 0) << "not standing by";
    ASSERT_EQ(api.Standby(h), 0);
    // Starts at a value that is not expected back, so the -1 below shows that Control wrote it.
    int32_t index = 7;
    EXPECT_EQ(api.Control(h, TNB_STM_BOUNDARY_INDEX, &index), 0);
    EXPECT_EQ(index, -1) << "no boundary passed yet";
    // The elapsed time is the return value itself, so no record is passed; 0 means nothing has
    // played yet.
    EXPECT_EQ(api.Control(h, TNB_STM_ELAPSED_MS, nullptr), 0);
    ASSERT_EQ(api.Start(h), 0);
    EXPECT_LT(api.Start(h), 0) << "already running";
    EXPECT_LT(api.Standby(h), 0) << "running";
    EXPECT_LT(api.Control(h, TNB_STM_FORMAT, format), 0) << "format while running";
    EXPECT_LT(api.Control(h, TNB_STM_BLOCKS, blocks), 0) << "block table while running";
    EXPECT_EQ(api.Stop(h), 0);
    EXPECT_EQ(api.Stop(h), 0) << "stop is idempotent";
    EXPECT_LT(api.Start(h), 0) << "a stopped stream stands by again first";
    // Succeeds without setting the format or blocks again: both outlast a stop.
    EXPECT_EQ(api.Standby(h), 0);
    EXPECT_EQ(api.Start(h), 0);
    // Close is called on a running stream here, with no Stop before it.
    EXPECT_EQ(api.Close(h), 0);
    EXPECT_LT(api.Standby(h), 0) << "closed";
    EXPECT_EQ(api.Close(h), 0) << "close is idempotent";
    EXPECT_EQ(api.Unload(h), 0);
}

TEST_F(Streams, StreamLeftRunningIsEndedByTerminate)
{
    // Two blocks, each half of the ring; the stream comes back ready for Start.
    const int32_t h = ReadyStream(ring, 2, 48000, {0x7FF, 0xFFF});
    ASSERT_GE(h, 0);
    ASSERT_EQ(api.Start(h), 0);
    EXPECT_EQ(api.Terminate(), 0);
    EXPECT_LT(api.Stop(h), 0) << "Terminate released the stream";
    EXPECT_EQ(api.EmuTerminate(), 0);
    // Both layers are already down, so the flag must no longer say they are up.
    m_bStarted = false;
}

}  // namespace
