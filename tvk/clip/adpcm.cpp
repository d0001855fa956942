/*
 * Turns a 16-bit clip into 4-bit codes, carrying a predictor and a step per channel.
 * EncodeClipAdpcm checks its arguments, loads the channel states and passes the samples to Encode
 * or EncodeStereo, which run CodeSample on each and pack two codes to a byte. Each code depends on
 * the state the one before it left, so samples must go through in order. The final states return
 * to the record, from which the next call can continue.
 */
#include "tvk/clip/adpcm.h"

#include <algorithm>

namespace {

// Codes one sample and advances (p, s) exactly as the decoder will. The loop
// carries p and s from sample to sample, so the code keeps that chain short:
// the magnitude min(7, |d| / (s / 4)) is a count of parallel comparisons with
// the multiples of the quarter step (no divide), the delta is assembled from
// the magnitude's bits with masks, and both directions of the predictor are
// formed and clamped before the sign picks one.
inline uint32_t CodeSample(int32_t x, int32_t& p, int32_t& s)
{
    // With p = 0, s = 127 and x = 100, q is 31 and the multiples 31, 62 and 93 are reached, so m
    // is 3. The delta is 15 + 63 + 31 = 109, the new p. For x = -100 the code is 11 and p becomes
    // -109.
    const int32_t d = x - p;
    const bool down = d < 0;
    const int32_t magnitude = down ? -d : d;
    const int32_t q = s >> 2;
    const uint32_t m = uint32_t(magnitude >= q) + uint32_t(magnitude >= 2 * q) + uint32_t(magnitude >= 3 * q) +
                       uint32_t(magnitude >= 4 * q) + uint32_t(magnitude >= 5 * q) + uint32_t(magnitude >= 6 * q) +
                       uint32_t(magnitude >= 7 * q);
    // Each shift is truncated by itself, as in the decoder; one combined product could round
    // differently and let the two predictors drift apart.
    const int32_t delta = (s >> 3) + (s & -int32_t(m >> 2)) + ((s >> 1) & -int32_t((m >> 1) & 1)) +
                          (q & -int32_t(m & 1));
    const int32_t up = std::min(p + delta, 32767);
    const int32_t downward = std::max(p - delta, -32768);
    p = down ? downward : up;
    // Magnitudes 0 to 3 shrink the step, 4 to 7 enlarge it: 127 with m = 7 gives 77978 >> 8 = 304.
    s = std::clamp((s * kAdpcmStepFactor[m]) >> 8, kAdpcmStepMin, kAdpcmStepMax);
    return (down ? 8u : 0u) | m;
}

}  // namespace

void CAdpcmEncoder::Reset()
{
    m_nPredictor = 0;
    m_nStep = kAdpcmInitialStep;
}

void CAdpcmEncoder::SetPredictor(int32_t value)
{
    m_nPredictor = std::clamp(value, -32768, 32767);
}

void CAdpcmEncoder::SetStep(int32_t value)
{
    m_nStep = std::clamp(value, kAdpcmStepMin, kAdpcmStepMax);
}

void CAdpcmEncoder::Encode(const int16_t* samples, uint8_t* output, uint32_t count)
{
    if (!samples || !output)
        return;
    int32_t p = m_nPredictor;
    int32_t s = m_nStep;
    const uint32_t pairs = count / 2;
    for (uint32_t i = 0; i < pairs; ++i) {
        const uint32_t low = CodeSample(samples[2 * i], p, s);
        const uint32_t high = CodeSample(samples[2 * i + 1], p, s);
        output[i] = uint8_t(low | high << 4);
    }
    // The next call starts a new byte, so pieces of one mono stream join without a padding code
    // only if every piece but the last has an even count.
    if (count & 1)
        output[pairs] = uint8_t(CodeSample(samples[count - 1], p, s));
    m_nPredictor = p;
    m_nStep = s;
}

// The right coder must be another object: both states are stored at the end, and the right one
// would overwrite the left.
void CAdpcmEncoder::EncodeStereo(CAdpcmEncoder& right, const int16_t* left, const int16_t* rightSamples,
                                 uint8_t* output, uint32_t count)
{
    if (!left || !rightSamples || !output)
        return;
    int32_t pl = m_nPredictor, sl = m_nStep;
    int32_t pr = right.m_nPredictor, sr = right.m_nStep;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t low = CodeSample(left[i], pl, sl);
        const uint32_t high = CodeSample(rightSamples[i], pr, sr);
        output[i] = uint8_t(low | high << 4);
    }
    m_nPredictor = pl;
    m_nStep = sl;
    right.m_nPredictor = pr;
    right.m_nStep = sr;
}

namespace {

void LoadState(CAdpcmEncoder& coder, bool continuing, int32_t predictor, int32_t step)
{
    if (continuing) {
        coder.SetPredictor(predictor);
        coder.SetStep(step);
    } else {
        coder.Reset();
    }
}

}  // namespace

int EncodeClipAdpcm(const WaveClip* clip, AdpcmStreamState* state)
{
    if (!clip || !state)
        return -998;
    if (clip->bitsPerSample != 16 || !clip->channel0 || clip->bytesPerChannel == 0)
        return -998;
    if (clip->channels != 1 && clip->channels != 2)
        return -998;
    if (clip->channels == 2 && !clip->channel1)
        return -998;
    if (state->bitsPerSample != 4 || state->channels > 2 || !state->output || state->outputSize == 0)
        return -998;

    const int frames = ClipFrameCount(clip);
    const int total = ClipAdpcmBytes(clip);
    if (frames <= 0 || total <= 0)
        return -998;
    // The last check before any write: a refused call leaves the output and the record unchanged.
    if (uint64_t(state->outputSize) < uint64_t(total))
        return -999;

    const bool continuing = state->continuing == 1;
    CAdpcmEncoder left;
    LoadState(left, continuing, state->predictor0, state->step0);
    if (clip->channels == 1) {
        left.Encode(ClipSamples16(clip, 0), state->output, uint32_t(frames));
    } else {
        CAdpcmEncoder right;
        LoadState(right, continuing, state->predictor1, state->step1);
        left.EncodeStereo(right, ClipSamples16(clip, 0), ClipSamples16(clip, 1), state->output, uint32_t(frames));
        state->predictor1 = right.GetPredictor();
        state->step1 = right.GetStep();
    }
    state->predictor0 = left.GetPredictor();
    state->step0 = left.GetStep();
    state->continuing = 1;

    state->channels = clip->channels;
    state->bitsPerSample = 4;
    state->sampleRate = clip->sampleRate;
    return total;
}
