// The synth's constant tables. The fade multipliers and decay factors are the
// chip's own values (no formula behind them), so they are written out here; the
// amplitude table comes from synth_tables_gen.py.
#include "chipsim/tables/synth_tables.h"

const int32_t synth_amp_table[synth_amp_table_size] = {
#include "chipsim/tables/synth_amp.inc"
};

namespace {

// Each fade falls in equal steps from unity to zero over about 0.2 ms.
constexpr int32_t release_48000[] = {32768, 29128, 25487, 21846, 18205, 14564, 10923, 7282, 3641, 0};
constexpr int32_t release_44100[] = {32768, 28672, 24576, 20480, 16384, 12288, 8192, 4096, 0};
constexpr int32_t release_32000[] = {32768, 27305, 21844, 16383, 10922, 5461, 0};
constexpr int32_t release_24000[] = {32768, 25487, 18205, 10923, 3641, 0};
constexpr int32_t release_22050[] = {32768, 24576, 16384, 8192, 0};

template <int N>
constexpr synth_rate_tables rate_set(uint32_t decay, const int32_t (&release)[N])
{
    return {decay, release, N};
}

// About 0.9945 per sample at 48000 Hz: close to the same fall per second at
// every rate (22050 Hz's falls a little faster).
constexpr synth_rate_tables tables_48000 = rate_set(1067870819u, release_48000);
constexpr synth_rate_tables tables_44100 = rate_set(1067353162u, release_44100);
constexpr synth_rate_tables tables_32000 = rate_set(1064947366u, release_32000);
constexpr synth_rate_tables tables_24000 = rate_set(1062032886u, release_24000);
constexpr synth_rate_tables tables_22050 = rate_set(1060554111u, release_22050);

} // namespace

const synth_rate_tables& synth_tables_for_rate(uint32_t rate)
{
    switch (rate) {
    case 22050: return tables_22050;
    case 24000: return tables_24000;
    case 32000: return tables_32000;
    case 44100: return tables_44100;
    default: return tables_48000;
    }
}
