// Voice filters run side by side. The sample chain of one filter is a serial
// dependency from sample to sample, but the filters of different voices are
// independent: a batch gathers the chunks of many filtered voices and runs their
// chains together, lane by lane in one loop that the compiler turns into vector
// code, with the same output bit for bit as voice_filter_process sample by sample.
//
// Each filter's envelope and modulation run when its chunk is added, so that the
// draws from the shared noise sequence keep the order of the voices; only the
// chains, which draw nothing, wait for the run.
#pragma once

#include <cstdint>

#include "chipsim/voice/voice_filter.h"

inline constexpr uint32_t voice_filter_batch_lanes = 32;  // filters per batch
inline constexpr uint32_t voice_filter_batch_samples = 32; // longest chunk

struct voice_filter_batch {
    uint32_t count = 0;  // chunks gathered
    uint32_t length = 0; // their common length
    voice_filter* filters[voice_filter_batch_lanes] = {};
    int32_t* signals[voice_filter_batch_lanes] = {};
    // Sample-major, so that a sample of every lane lies in one row.
    int32_t coef[voice_filter_batch_samples][voice_filter_batch_lanes] = {};
    int32_t input[voice_filter_batch_samples][voice_filter_batch_lanes] = {};
};

// Takes n samples (1 to 32) of a filter's input from signal, where the run will
// write the n outputs; runs the filter's envelope over them now. A chunk of
// another length, or one more than the batch holds, runs the gathered chunks
// first. n of 0 or more than 32 adds nothing.
void voice_filter_batch_add(voice_filter_batch* batch, voice_filter* filter, int32_t* signal, uint32_t n);

// Runs the chains of the gathered chunks, writes their outputs, and empties the batch.
void voice_filter_batch_run(voice_filter_batch* batch);
