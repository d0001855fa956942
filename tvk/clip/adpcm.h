// The chip's 4-bit adaptive differential code, encoder side.
//
// Each sample becomes one 4-bit code: bit 3 the sign (1 = the predictor moves
// down), bits 0 to 2 a magnitude in quarters of the current step. Both the
// predictor and the step adapt per code exactly as the chip's decoder does, so a
// decoder fed with these codes reproduces the encoder's predictor values. A byte
// holds two codes, the earlier (or, in stereo, the left) one in the low nibble.
#pragma once

#include <cstdint>

#include "tvk/clip/wave_clip.h"

// Coding state limits and the initial state of every channel.
inline constexpr int32_t kAdpcmStepMin = 127;
inline constexpr int32_t kAdpcmStepMax = 24576;
inline constexpr int32_t kAdpcmInitialStep = 127;
// Step growth per magnitude (the code's low three bits), in 1/256.
inline constexpr int32_t kAdpcmStepFactor[8] = {230, 230, 230, 230, 307, 409, 512, 614};

// The coding state of one channel.
class CAdpcmEncoder {
public:
    CAdpcmEncoder() = default;

    // Predictor 0, step 127.
    void Reset();
    // Codes `count` samples into output: sample i goes into byte i / 2, even
    // samples as the whole byte (code in the low nibble, high nibble 0), odd
    // samples into the high nibble, keeping the low one.
    void Encode(const int16_t* samples, uint8_t* output, uint32_t count);
    // Codes `count` stereo frames, one byte each: the left sample with this state
    // into the low nibble, the right sample with `right`'s state into the high one.
    void EncodeStereo(CAdpcmEncoder& right, const int16_t* left, const int16_t* rightSamples,
                      uint8_t* output, uint32_t count);

    // Restored values are brought into the state's limits: a damaged saved
    // state (a zeroed record marked as continuing has step 0) must not lead the
    // coder outside the range the decoder works in.
    void SetPredictor(int32_t value);
    int32_t GetPredictor() const { return m_nPredictor; }
    void SetStep(int32_t value);
    int32_t GetStep() const { return m_nStep; }

private:
    int32_t m_nPredictor = 0;
    int32_t m_nStep = kAdpcmInitialStep;
};

// Output and resumable state of EncodeClipAdpcm. Zero it to start a new stream;
// keep it between calls to continue one.
struct AdpcmStreamState {
    uint8_t channels;
    uint8_t bitsPerSample;   // always 4
    uint32_t sampleRate;     // Hz
    uint8_t* output;         // the caller's buffer for the coded bytes (not owned)
    uint32_t outputSize;     // the buffer's length in bytes
    int32_t continuing;      // 0 starts from the initial state, 1 continues from the stored states
    int32_t predictor0;
    int32_t step0;
    int32_t predictor1;
    int32_t step1;
};

// Codes a whole 16-bit clip into state->output, continuing the stream when
// state->continuing is 1, and leaves the coding states in the record (continuing
// becomes 1). Returns the number of bytes written (ClipAdpcmBytes of the clip),
// -998 for bad arguments (null pointers, a clip without samples or not of 16 bits,
// a state with bits per sample other than 4 or more than 2 channels, no output),
// -999 when the output buffer is smaller than ClipAdpcmBytes(clip).
int EncodeClipAdpcm(const WaveClip* clip, AdpcmStreamState* state);
