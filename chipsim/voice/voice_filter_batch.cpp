/*
 * Gathers chunks from up to 32 filters, one lane each, and steps all lanes through the filter
 * chain together. Adding a chunk computes its cutoff coefficients and copies its input at once,
 * but band, low and res_coef are read from the filter only when the batch runs. Until then filter
 * and signal buffer must stay alive, and a filter may hold only one lane, or both lanes would
 * start from the same integrators. The last chunks gathered wait for an explicit run.
 */
#include "chipsim/voice/voice_filter_batch.h"

#include "chipsim/voice/avx2_clones.h"
#include "chipsim/voice/voice_filter_chain.h"

namespace {

// Lanes per group of the inner loop: a fixed count that the vectoriser turns into
// whole vectors without a remainder loop.
constexpr uint32_t group = 8;

} // namespace

namespace {

CHIPSIM_AVX2_CLONES void run_chains(voice_filter_batch* b)
{
    const uint32_t n = b->length;
    // Rounds up to whole groups: 9 filters give (9 + 7) / 8 * 8 = 16 lanes, and 32 stay 32, so the
    // arrays suffice.
    const uint32_t lanes = (b->count + group - 1) / group * group;
    alignas(64) int32_t band[voice_filter_batch_lanes];
    alignas(64) int32_t low[voice_filter_batch_lanes];
    alignas(64) int32_t res[voice_filter_batch_lanes];
    for (uint32_t l = 0; l < lanes; ++l) {
        // Unused lanes of the last group run on zeros and are never read.
        const bool used = l < b->count;
        band[l] = used ? b->filters[l]->band : 0;
        low[l] = used ? b->filters[l]->low : 0;
        res[l] = used ? b->filters[l]->res_coef : 0;
        if (!used) {
            for (uint32_t i = 0; i < n; ++i) {
                b->coef[i][l] = 0;
                b->input[i][l] = 0;
            }
        }
    }
    // Samples form the outer loop because each step needs the band and low left by the previous
    // one.
    for (uint32_t i = 0; i < n; ++i) {
        int32_t* __restrict x = b->input[i];
        const int32_t* __restrict c = b->coef[i];
        for (uint32_t g = 0; g < lanes; g += group) {
            for (uint32_t l = g; l < g + group; ++l) {
                x[l] = voice_filter_chain_step(band[l], low[l], res[l], c[l], x[l]);
            }
        }
    }
    for (uint32_t l = 0; l < b->count; ++l) {
        voice_filter* f = b->filters[l];
        f->band = band[l];
        f->low = low[l];
        int32_t* out = b->signals[l];
        for (uint32_t i = 0; i < n; ++i) {
            out[i] = b->input[i][l];
        }
    }
    b->count = 0;
    b->length = 0;
}

} // namespace

void voice_filter_batch_run(voice_filter_batch* b)
{
    if (b != nullptr && b->count != 0) {
        run_chains(b);
    }
}

void voice_filter_batch_add(voice_filter_batch* b, voice_filter* f, int32_t* signal, uint32_t n)
{
    if (b == nullptr || f == nullptr || signal == nullptr || n == 0 || n > voice_filter_batch_samples) {
        return;
    }
    // All lanes share one length, so a 20-sample chunk arriving after 32-sample ones flushes those
    // first.
    if (b->count != 0 && (b->length != n || b->count == voice_filter_batch_lanes)) {
        voice_filter_batch_run(b);
    }
    const uint32_t lane = b->count++;
    b->length = n;
    b->filters[lane] = f;
    b->signals[lane] = signal;
    int32_t coef[voice_filter_batch_samples];
    voice_filter_coefficients(f, n, coef);
    for (uint32_t i = 0; i < n; ++i) {
        b->coef[i][lane] = coef[i];
        b->input[i][lane] = signal[i];
    }
}
