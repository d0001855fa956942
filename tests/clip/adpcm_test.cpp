// The ADPCM encoder against the coding rule: worked examples, nibble order and
// stereo layout, resumable coding, and the decoder that plays the codes back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "tvk/clip/adpcm.h"
#include "tvk/clip/adpcm_decoder.h"

namespace {

// A 16-bit clip that owns its samples.
struct TestClip {
    WaveClip clip{};
    // Both channels get left.size() samples, so right must be at least as long as left. The format
    // fields are set before AllocClip, which is passed nothing else but the sample count.
    TestClip(const std::vector<int16_t>& left, const std::vector<int16_t>* right = nullptr, uint32_t rate = 8000)
    {
        clip.channels = right ? 2 : 1;
        clip.bitsPerSample = 16;
        clip.sampleRate = rate;
        EXPECT_EQ(AllocClip(&clip, uint32_t(left.size())), 1);
        std::memcpy(clip.channel0, left.data(), left.size() * 2);
        if (right)
            std::memcpy(clip.channel1, right->data(), right->size() * 2);
    }
    ~TestClip() { FreeClip(&clip); }
    // A copy would hold the same channel pointers, and both destructors would then free them.
    TestClip(const TestClip&) = delete;
    TestClip& operator=(const TestClip&) = delete;
};

// Codes of a mono stream, low nibble first.
std::vector<unsigned> Unpack(const std::vector<uint8_t>& bytes, size_t count)
{
    std::vector<unsigned> codes;
    for (size_t i = 0; i < count; ++i)
        codes.push_back(i % 2 ? bytes[i / 2] >> 4 : bytes[i / 2] & 15u);
    return codes;
}

// Encodes the clip in one call into a buffer of exactly the size ClipAdpcmBytes reports. It sets
// the code width and the output fields and leaves continuing, the predictors and the steps alone,
// so a caller can pass the same state again to resume. The output pointer is replaced on each
// call, so a state may outlive the bytes it last wrote.
std::vector<uint8_t> EncodeWhole(const WaveClip& clip, AdpcmStreamState& state)
{
    std::vector<uint8_t> out(size_t(ClipAdpcmBytes(&clip)));
    state.bitsPerSample = 4;
    state.output = out.data();
    state.outputSize = uint32_t(out.size());
    EXPECT_EQ(EncodeClipAdpcm(&clip, &state), int(out.size()));
    return out;
}

std::vector<int16_t> RandomSignal(size_t n, unsigned seed)
{
    // A random walk with occasional full-scale jumps, in stretches of loud,
    // faint and no noise, so that the step visits both of its limits and the
    // predictor both clamps.
    std::mt19937 rng(seed);
    // A loud stretch jumps about once in 500 samples, to any 16-bit value.
    std::uniform_int_distribution<int> jump(0, 499), level(-32768, 32767);
    const int spreads[3] = {3000, 20, 0};
    std::vector<int16_t> x(n);
    int v = 0, spread = 3000;
    for (size_t i = 0; i < n; ++i) {
        // A new stretch begins every 1500 samples, the first one at sample 0, so the initial
        // spread is replaced before use.
        if (i % 1500 == 0)
            spread = spreads[rng() % 3];
        if (spread == 3000 && jump(rng) == 0)
            v = level(rng);
        else if (spread > 0)
            v = std::clamp(v + int(rng() % (2 * spread + 1)) - spread, -32768, 32767);
        x[i] = int16_t(v);
    }
    return x;
}

// The code a sample must give from a fresh coder, and the predictor and step that must follow. Bit
// 3 of the code is the sign and bits 2-0 the size, so -1000 gives 8 + 7 = 15.
struct SingleSampleCase {
    int16_t sample;
    unsigned code;
    int predictor;
    int step;
};

// The encoder and the decoder run the same examples, so the two cannot drift apart from the
// expected numbers unnoticed.
class AdpcmSingleSample : public testing::TestWithParam<SingleSampleCase> {};

TEST_P(AdpcmSingleSample, FromInitialState)
{
    const SingleSampleCase& c = GetParam();
    CAdpcmEncoder coder;
    // A fill with both nibbles set, so a high nibble left uncleared would show in the comparison.
    uint8_t byte = 0xEE;
    coder.Encode(&c.sample, &byte, 1);
    EXPECT_EQ(byte, c.code) << "an even sample writes the whole byte";
    EXPECT_EQ(coder.GetPredictor(), c.predictor);
    EXPECT_EQ(coder.GetStep(), c.step);
}

TEST_P(AdpcmSingleSample, DecodesBackFromInitialState)
{
    const SingleSampleCase& c = GetParam();
    CAdpcmDecoder decoder;
    EXPECT_EQ(decoder.Decode(c.code), c.predictor);
    EXPECT_EQ(decoder.GetStep(), c.step);
}

// The step starts at 127. An eighth of it, 15, is always added, and the size bits add a quarter
// (31), a half (63) and the whole (127), each rounded down. Code 7 thus moves the predictor by 15
// + 31 + 63 + 127 = 236, code 1 by 15 + 31 = 46, and code 0 still by 15.
INSTANTIATE_TEST_SUITE_P(Examples, AdpcmSingleSample,
                         testing::Values(SingleSampleCase{0, 0, 15, 127},        // step 114 raised to the floor
                                         SingleSampleCase{1000, 7, 236, 304},
                                         SingleSampleCase{-1000, 15, -236, 304},
                                         SingleSampleCase{31, 1, 46, 127},       // exactly one quarter step
                                         SingleSampleCase{30, 0, 15, 127},
                                         SingleSampleCase{-1, 8, -15, 127}));    // below zero codes negative

TEST(Adpcm, FullScaleRunClampsPredictorThenStepDecays)
{
    CAdpcmEncoder coder;
    const int16_t top = 32767;
    uint8_t byte;
    // Code 7 grows the step each time: 127, 304, 729, 1748, 4192, 10054, then 24113, still below
    // the ceiling of 24576. The predictor climbs through 236, 806, 2172, 5449 and 13309 to 32159.
    for (int i = 0; i < 6; ++i) {
        coder.Encode(&top, &byte, 1);
        EXPECT_EQ(byte, 7) << "sample " << i;
    }
    EXPECT_EQ(coder.GetPredictor(), 32159);
    EXPECT_EQ(coder.GetStep(), 24113);
    // The remaining gap of 608 is less than a quarter of the step, hence code 0. An eighth of the
    // step, 3014, would take the predictor to 35173, so it clamps to 32767.
    coder.Encode(&top, &byte, 1);
    EXPECT_EQ(byte, 0);
    EXPECT_EQ(coder.GetPredictor(), 32767);
    // Code 0 scales the step by 230/256, rounding down: 24113 becomes 21664.
    int expectedStep = 24113 * 230 / 256;
    EXPECT_EQ(coder.GetStep(), expectedStep);
    for (int i = 0; i < 40; ++i) {
        coder.Encode(&top, &byte, 1);
        EXPECT_EQ(byte, 0);
        expectedStep = std::max(127, expectedStep * 230 / 256);
        EXPECT_EQ(coder.GetStep(), expectedStep);
        EXPECT_EQ(coder.GetPredictor(), 32767);
    }
}

TEST(Adpcm, FullScaleSquareWaveReachesStepCeilingOnly)
{
    CAdpcmEncoder coder;
    int highest = 0;
    for (int i = 0; i < 4000; ++i) {
        // The level flips every four samples, and the large jumps drive the step upward. The
        // assertions in the loop show the ceiling is not passed, and the check after it that the
        // ceiling is really reached.
        const int16_t x = (i / 4) % 2 ? -32768 : 32767;
        uint8_t byte;
        coder.Encode(&x, &byte, 1);
        highest = std::max(highest, coder.GetStep());
        ASSERT_LE(coder.GetStep(), 24576);
        ASSERT_GE(coder.GetStep(), 127);
    }
    EXPECT_EQ(highest, 24576);
}

TEST(Adpcm, MonoPacksFirstSampleOfEachByteLow)
{
    const int16_t samples[3] = {1000, -2000, 5};
    // Each sample alone gives its code as a whole byte.
    CAdpcmEncoder single;
    uint8_t code[3];
    for (int i = 0; i < 3; ++i)
        single.Encode(&samples[i], &code[i], 1);
    CAdpcmEncoder joint;
    // Prefilled with ones, so bits that the coder fails to clear would show. The expected bytes
    // are 0xF7 and 0x01.
    uint8_t out[2] = {0xFF, 0xFF};
    joint.Encode(samples, out, 3);
    EXPECT_EQ(out[0], code[1] << 4 | code[0]);
    EXPECT_EQ(out[1], code[2]) << "the last odd sample leaves the high nibble 0";
    // With equal codes the test could not tell the two nibble orders apart.
    EXPECT_NE(code[0], code[1]);
}

TEST(Adpcm, DecoderReproducesEncoderPredictorSampleBySample)
{
    const std::vector<int16_t> x = RandomSignal(200000, 7);
    CAdpcmEncoder coder;
    CAdpcmDecoder decoder;
    // Counts how often each limit is met, so that the comparison cannot pass on a signal that
    // never reaches the clamps.
    int clampedSteps = 0, ceilingSteps = 0, clampedPredictor = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        uint8_t byte;
        coder.Encode(&x[i], &byte, 1);
        // The decoder sees nothing but codes, so its state must match the encoder's after every
        // sample; a single difference would carry into all later ones.
        ASSERT_EQ(decoder.Decode(byte), coder.GetPredictor()) << "sample " << i;
        ASSERT_EQ(decoder.GetStep(), coder.GetStep()) << "sample " << i;
        clampedSteps += decoder.GetStep() == 127;
        ceilingSteps += decoder.GetStep() == 24576;
        clampedPredictor += decoder.GetPredictor() == 32767 || decoder.GetPredictor() == -32768;
    }
    EXPECT_GT(clampedSteps, 0);
    EXPECT_GT(ceilingSteps, 0);
    EXPECT_GT(clampedPredictor, 0);
}

TEST(Adpcm, DecodedMonoAndStereoClipsMatchFinalStates)
{
    // An odd length leaves a padding nibble at the end of the mono stream. Decoding it as code 0
    // would still move the predictor by an eighth of the step and spoil the comparison, so Unpack
    // stops at the sample count.
    const std::vector<int16_t> left = RandomSignal(100001, 11);
    const std::vector<int16_t> right = RandomSignal(100001, 12);
    {
        TestClip mono(left);
        AdpcmStreamState state{};
        const std::vector<uint8_t> out = EncodeWhole(mono.clip, state);
        CAdpcmDecoder d;
        for (unsigned c : Unpack(out, left.size()))
            d.Decode(c);
        EXPECT_EQ(state.predictor0, d.GetPredictor());
        EXPECT_EQ(state.step0, d.GetStep());
    }
    {
        TestClip stereo(left, &right);
        AdpcmStreamState state{};
        const std::vector<uint8_t> out = EncodeWhole(stereo.clip, state);
        // Stereo uses one byte per frame, so even an odd length has no padding.
        ASSERT_EQ(out.size(), left.size());
        CAdpcmDecoder l, r;
        for (uint8_t b : out) {
            l.Decode(b & 15u);
            r.Decode(b >> 4);
        }
        EXPECT_EQ(state.predictor0, l.GetPredictor());
        EXPECT_EQ(state.step0, l.GetStep());
        EXPECT_EQ(state.predictor1, r.GetPredictor());
        EXPECT_EQ(state.step1, r.GetStep());
    }
}

TEST(Adpcm, ByteDecodersTakeLowNibbleFirstAndLeft)
{
    const std::vector<uint8_t> bytes = {0x07, 0xF1, 0x8C, 0x00, 0x3B};
    // The second decoder takes the same codes one at a time and serves as the reference for the
    // byte-wise call.
    CAdpcmDecoder mono, byCode;
    std::vector<int16_t> samples(2 * bytes.size());
    mono.DecodeMono(bytes.data(), uint32_t(bytes.size()), samples.data());
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(samples[i], byCode.Decode(i % 2 ? bytes[i / 2] >> 4 : bytes[i / 2] & 15u)) << "sample " << i;

    CAdpcmDecoder left, right, leftByCode, rightByCode;
    std::vector<int16_t> frames(2 * bytes.size());
    // The object called decodes the left channel and the argument the right; each keeps its own
    // state. The output is interleaved, left first.
    left.DecodeStereo(right, bytes.data(), uint32_t(bytes.size()), frames.data());
    for (size_t i = 0; i < bytes.size(); ++i) {
        EXPECT_EQ(frames[2 * i], leftByCode.Decode(bytes[i] & 15u)) << "frame " << i;
        EXPECT_EQ(frames[2 * i + 1], rightByCode.Decode(bytes[i] >> 4)) << "frame " << i;
    }
    EXPECT_EQ(frames[0], 236) << "code 7 from the initial state";
    EXPECT_EQ(frames[1], 15) << "code 0 from the initial state";
}

TEST(Adpcm, DecodedSineKeepsItsShape)
{
    // A 440 Hz sine at 8 kHz survives the coding with a useful signal-to-noise ratio.
    std::vector<int16_t> x(8000);
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = int16_t(std::lround(12000.0 * std::sin(2 * std::numbers::pi * 440.0 * double(i) / 8000.0)));
    TestClip clip(x);
    AdpcmStreamState state{};
    const std::vector<uint8_t> out = EncodeWhole(clip.clip, state);
    CAdpcmDecoder d;
    double signal = 0, noise = 0;
    const std::vector<unsigned> codes = Unpack(out, x.size());
    for (size_t i = 0; i < x.size(); ++i) {
        const double y = d.Decode(codes[i]);
        // Skips the first 50 ms, while the step is still growing from 127 towards the size of the
        // signal.
        if (i >= 400) {   // past the step's start-up
            signal += double(x[i]) * x[i];
            noise += (y - x[i]) * (y - x[i]);
        }
    }
    // Both sums cover the same samples, so their ratio is a power ratio; 15 dB means the signal
    // has about 32 times the power of the noise.
    EXPECT_GT(10 * std::log10(signal / noise), 15.0);
}

TEST(Adpcm, StereoBytesHoldLeftLowRightHigh)
{
    const std::vector<int16_t> left = {1000, -3000, 200};
    const std::vector<int16_t> right = {-1000, 50, 9000};
    TestClip stereo(left, &right);
    AdpcmStreamState state{};
    const std::vector<uint8_t> out = EncodeWhole(stereo.clip, state);
    ASSERT_EQ(out.size(), 3u);
    // Each channel is also coded alone as a mono clip from a fresh state. Equal codes show that
    // the channels do not influence each other and that each has its own nibble.
    for (const auto& [channel, samples] : {std::pair{0, left}, std::pair{1, right}}) {
        TestClip mono(samples);
        AdpcmStreamState ms{};
        const std::vector<unsigned> codes = Unpack(EncodeWhole(mono.clip, ms), samples.size());
        for (size_t i = 0; i < 3; ++i)
            EXPECT_EQ(channel == 0 ? out[i] & 15u : unsigned(out[i] >> 4), codes[i]) << "frame " << i;
    }
    // The state began all zero, so the channel count and sample rate were filled in by the call,
    // which also marked the state as ready to resume.
    EXPECT_EQ(state.channels, 2);
    EXPECT_EQ(state.bitsPerSample, 4);
    EXPECT_EQ(state.sampleRate, 8000u);
    EXPECT_EQ(state.continuing, 1);
}

// Lengths in frames of the successive pieces. For mono, all but the last must be even, or a
// padding nibble would end up inside the joined bytes.
struct PieceCase {
    int channels;
    std::vector<uint32_t> pieces;
};

class AdpcmPieces : public testing::TestWithParam<PieceCase> {};

TEST_P(AdpcmPieces, CodingInPiecesEqualsCodingAtOnce)
{
    const PieceCase& c = GetParam();
    uint32_t total = 0;
    for (uint32_t n : c.pieces)
        total += n;
    const std::vector<int16_t> left = RandomSignal(total, 21), right = RandomSignal(total, 22);
    TestClip whole(left, c.channels == 2 ? &right : nullptr);
    AdpcmStreamState wholeState{};
    const std::vector<uint8_t> expected = EncodeWhole(whole.clip, wholeState);

    // This one state runs through all pieces. It starts with continuing 0, so the first piece
    // begins from the initial state and the later ones from where the previous piece ended.
    AdpcmStreamState state{};
    std::vector<uint8_t> joined;
    uint32_t first = 0;
    for (uint32_t n : c.pieces) {
        std::vector<int16_t> l(left.begin() + first, left.begin() + first + n);
        std::vector<int16_t> r(right.begin() + first, right.begin() + first + n);
        TestClip piece(l, c.channels == 2 ? &r : nullptr);
        const std::vector<uint8_t> out = EncodeWhole(piece.clip, state);
        joined.insert(joined.end(), out.begin(), out.end());
        first += n;
    }
    EXPECT_EQ(joined, expected);
    EXPECT_EQ(state.predictor0, wholeState.predictor0);
    EXPECT_EQ(state.step0, wholeState.step0);
    EXPECT_EQ(state.predictor1, wholeState.predictor1);
    EXPECT_EQ(state.step1, wholeState.step1);
}

// Mono {2, 2, 2, 1} gives four bytes, as seven samples at once do. The stereo splits may be odd
// because each frame fills its own byte.
INSTANTIATE_TEST_SUITE_P(Splits, AdpcmPieces,
                         testing::Values(PieceCase{1, {1000, 500}}, PieceCase{1, {2, 2, 2, 1}},
                                         PieceCase{1, {4096, 4096, 1}}, PieceCase{2, {1000, 500}},
                                         PieceCase{2, {1, 3, 7, 1}}));

TEST(Adpcm, OddPiecesKeepTheCodesContinuous)
{
    // With an odd first piece the bytes are not joinable, but the codes are.
    const std::vector<int16_t> x = RandomSignal(31, 5);
    TestClip whole(x);
    AdpcmStreamState ws{};
    const std::vector<unsigned> expected = Unpack(EncodeWhole(whole.clip, ws), x.size());
    AdpcmStreamState state{};
    // Fifteen samples take eight bytes, the last with an unused high nibble. The second clip
    // starts again at a low nibble, so its codes sit in other positions than in the whole stream
    // and must be compared unpacked.
    TestClip a(std::vector<int16_t>(x.begin(), x.begin() + 15));
    TestClip b(std::vector<int16_t>(x.begin() + 15, x.end()));
    std::vector<unsigned> codes = Unpack(EncodeWhole(a.clip, state), 15);
    const std::vector<unsigned> rest = Unpack(EncodeWhole(b.clip, state), 16);
    codes.insert(codes.end(), rest.begin(), rest.end());
    EXPECT_EQ(codes, expected);
}

TEST(Adpcm, ContinuingZeroRestartsFromInitialState)
{
    const std::vector<int16_t> x = RandomSignal(500, 3);
    TestClip clip(x);
    AdpcmStreamState state{};
    const std::vector<uint8_t> first = EncodeWhole(clip.clip, state);
    // The first call left continuing at 1 along with its end state. Clearing the flag alone is
    // enough: the stored predictor and step are then ignored. The repeat sets the flag again,
    // which the last check relies on.
    state.continuing = 0;
    EXPECT_EQ(EncodeWhole(clip.clip, state), first);
    // Continuing from the end state codes differently.
    EXPECT_NE(EncodeWhole(clip.clip, state), first);
}

TEST(Adpcm, DamagedStoredStateIsBroughtIntoLimits)
{
    const std::vector<int16_t> x = RandomSignal(300, 9);
    TestClip clip(x);
    AdpcmStreamState fresh{};
    const std::vector<uint8_t> expected = EncodeWhole(clip.clip, fresh);

    AdpcmStreamState zeroStep{};
    // The step is raised to the floor of 127, which together with predictor 0 is the initial
    // state, so the bytes equal those of a fresh start.
    zeroStep.continuing = 1;   // predictor 0 and step 0: a step of 0 must not stall the coder
    EXPECT_EQ(EncodeWhole(clip.clip, zeroStep), expected);

    AdpcmStreamState wild{};
    wild.continuing = 1;
    // Both values are far above their limits and must be cut to 32767 and 24576 before coding,
    // giving the same bytes as a state stored at exactly those limits.
    wild.predictor0 = 1 << 30;
    wild.step0 = 1 << 30;
    AdpcmStreamState limit{};
    limit.continuing = 1;
    limit.predictor0 = 32767;
    limit.step0 = 24576;
    EXPECT_EQ(EncodeWhole(clip.clip, wild), EncodeWhole(clip.clip, limit));
}

// Each value except None spoils one argument of an otherwise valid call, so a refusal can be
// traced to that argument.
enum class Fault { None, NullClip, NullState, EightBit, NoChannel0, NoBytes, ThreeChannels, StereoNoChannel1,
                   StateBits, StateChannels, NullOutput, ZeroOutput, ShortOutput };

struct ErrorCase {
    const char* name;
    Fault fault;
    int result;
};

class AdpcmErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(AdpcmErrors, RefusedArguments)
{
    const ErrorCase& c = GetParam();
    const std::vector<int16_t> x(9, 100);
    TestClip stereo(x, &x);
    // Changing fields here leaves the fixture's own pointers and sizes intact, so its destructor
    // still frees the right buffers.
    WaveClip clip = stereo.clip;   // shares the buffers; the fixture frees them
    // The fill byte reveals any write by a refused call, and the buffer is larger than the nine
    // bytes needed.
    std::vector<uint8_t> out(16, 0xAB);
    AdpcmStreamState state{};
    state.bitsPerSample = 4;
    state.output = out.data();
    state.outputSize = uint32_t(ClipAdpcmBytes(&clip));
    switch (c.fault) {
    case Fault::None: break;
    // The two null cases change nothing here; the null pointer is put in place at the call below.
    case Fault::NullClip: break;
    case Fault::NullState: break;
    case Fault::EightBit: clip.bitsPerSample = 8; break;
    case Fault::NoChannel0: clip.channel0 = nullptr; break;
    case Fault::NoBytes: clip.bytesPerChannel = 0; break;
    case Fault::ThreeChannels: clip.channels = 3; break;
    case Fault::StereoNoChannel1: clip.channel1 = nullptr; break;
    case Fault::StateBits: state.bitsPerSample = 16; break;
    case Fault::StateChannels: state.channels = 3; break;
    case Fault::NullOutput: state.output = nullptr; break;
    case Fault::ZeroOutput: state.outputSize = 0; break;
    // Eight bytes for nine stereo frames: one too few, which has its own result code.
    case Fault::ShortOutput: state.outputSize -= 1; break;
    }
    const int result = EncodeClipAdpcm(c.fault == Fault::NullClip ? nullptr : &clip,
                                       c.fault == Fault::NullState ? nullptr : &state);
    EXPECT_EQ(result, c.result);
    if (result < 0) {
        EXPECT_EQ(state.continuing, 0) << "a refused call leaves the state alone";
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == 0xAB; }));
    }
}

// A valid call returns the bytes written, one for each of the nine frames. Bad arguments give
// -998, and a buffer that is present but too small gives -999.
INSTANTIATE_TEST_SUITE_P(Cases, AdpcmErrors,
                         testing::Values(ErrorCase{"valid", Fault::None, 9},
                                         ErrorCase{"null_clip", Fault::NullClip, -998},
                                         ErrorCase{"null_state", Fault::NullState, -998},
                                         ErrorCase{"eight_bit", Fault::EightBit, -998},
                                         ErrorCase{"no_channel0", Fault::NoChannel0, -998},
                                         ErrorCase{"no_bytes", Fault::NoBytes, -998},
                                         ErrorCase{"three_channels", Fault::ThreeChannels, -998},
                                         ErrorCase{"stereo_no_channel1", Fault::StereoNoChannel1, -998},
                                         ErrorCase{"state_bits", Fault::StateBits, -998},
                                         ErrorCase{"state_channels", Fault::StateChannels, -998},
                                         ErrorCase{"null_output", Fault::NullOutput, -998},
                                         ErrorCase{"zero_output", Fault::ZeroOutput, -998},
                                         ErrorCase{"short_output", Fault::ShortOutput, -999}),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

}  // namespace
