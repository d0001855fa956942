// One channel of sample-rate conversion: a pull stream that reads a mono source
// and delivers it at another rate through a windowed-sinc filter (CSincKernel).
//
// Output n lies at input time n × M / L: at the input sample at or before it
// (its position) plus a phase in units of 1/L input sample. Its value is the sum
// of N coefficients times the N input samples around that time, with zeros
// before the first input sample and after the last. The first output lies
// exactly on the first input sample, and the output count is
// ⌈input frames × L / M⌉.
//
// Outputs are computed a block at a time, a block being R whole periods of L
// outputs (R × M input samples). Within a block every phase's coefficient row
// serves the R outputs of that phase, and a row built from the formula serves
// its mirror phase as well (read against the input backwards), so a row is
// built once per block instead of once per output and nothing needs to keep the
// rows of all L phases.
#pragma once

#include <cstdint>
#include <vector>

#include "tvk/clip/sample_stream.h"
#include "tvk/clip/sinc_kernel.h"

class CSincResampler : public CSampleStream {
public:
    // Taps beyond this are refused: the buffers alone would take gigabytes.
    static constexpr int kMaxTaps = 1 << 16;
    // A block holds at least this many outputs (and at least kMinPeriods periods)
    // where its input fits kMaxBlockInput samples.
    static constexpr int64_t kBlockOutputs = 4096;
    static constexpr int64_t kMinPeriods = 8;
    static constexpr int64_t kMaxBlockInput = int64_t(1) << 21;
    // Formula rows built and applied together.
    static constexpr int kSlotGroup = 4;

    // Copies the source's header (data offset 0); usable only for a mono source.
    // The source is not owned.
    explicit CSincResampler(CSampleStream* source);

    // Sets the output rate (1 to 1000000 Hz) and the filter: taps rounded down to
    // even; a coefficient table when L is at most tableRateLimit and the table at
    // most tableSizeLimit values. 0, or -1 (bad values, not usable, configured
    // already, an output too long for the header, out of memory).
    int Configure(int32_t outputRate, int32_t taps, uint32_t tableRateLimit, uint32_t tableSizeLimit);
    // Configures with the values `other` was configured with; when both sources
    // have the same rate the two share one set of coefficients (the other channel
    // of a stereo conversion need not build them again), and `other` must then
    // outlive this resampler. 0 or -1.
    int ConfigureLike(const CSincResampler& other);

    // Resampled mono samples: the count produced, 0 at the end, -1 when not
    // configured, failed or given bad arguments; a source error is passed on.
    int32_t Read(int16_t* samples, int32_t count) override;
    int32_t ReadRaw(void* bytes, int32_t length) override;
    bool RanOutOfMemory() const override;
    int32_t Rewind() override { return -1; }
    int32_t Seek(int32_t) override { return -1; }

    bool IsUsable() const { return m_bUsable; }
    bool IsConfigured() const { return m_bConfigured; }
    bool HasEnded() const { return m_bEnded; }
    int GetTaps() const { return m_nTaps; }
    uint32_t GetUp() const { return m_pKernel->Up(); }      // L
    uint32_t GetDown() const { return m_pKernel->Down(); }  // M
    double GetCutoff() const { return m_pKernel->Cutoff(); }
    bool UsesTable() const { return m_pKernel->UsesTable(); }
    uint32_t GetTableSize() const { return m_pKernel->TableSize(); }
    // h(k) of the configured filter.
    double Coefficient(int64_t k) const { return m_pKernel->Coefficient(k); }
    bool SharesCoefficientsWith(const CSincResampler& other) const { return m_pKernel == other.m_pKernel; }

    // The sum rounded half away from zero and clipped to ±32767.
    static int16_t RoundSample(double sum)
    {
        // Below one half adding 0.5 can round up to 1 (0.5 - 2^-54 + 0.5 is 1 in
        // double precision); from one half on the addition cannot reach the next
        // whole number.
        if (sum > -0.5 && sum < 0.5)
            return 0;
        const double r = sum >= 0.0 ? sum + 0.5 : sum - 0.5;
        if (r > 32767.0)
            return 32767;
        if (r < -32767.0)
            return -32767;
        return int16_t(r);
    }

private:
    int Setup(int32_t outputRate, int32_t taps, uint32_t tableRateLimit, uint32_t tableSizeLimit,
              CSincKernel* shared);
    // Reads the next block's input and computes its outputs; 0 (also at the end),
    // or the source's negative result.
    int32_t NextBlock();
    // Reads until the block's input is complete or the source is exhausted.
    int32_t FillInput(int64_t need);
    // Computes the block's first `count` outputs into m_output.
    void Convolve(int64_t count);

    CSampleStream* m_pSource;
    bool m_bUsable = false;
    bool m_bConfigured = false;
    bool m_bFailed = false;
    bool m_bEnded = false;
    bool m_bSourceExhausted = false;
    int m_nTaps = 0;                // N
    int64_t m_nPeriods = 1;         // R
    int64_t m_nBlock = 0;           // index of the next block
    // Input of the block: element 0 is input sample (block × R × M) - N/2 + 1;
    // zeros before the first input sample and from m_nFilled on.
    std::vector<double> m_input;
    int64_t m_nFilled = 0;
    int64_t m_nRead = 0;            // input samples read from the source so far
    std::vector<int16_t> m_incoming;  // what one source read delivers
    std::vector<int16_t> m_output;  // the block's outputs
    int64_t m_nOutputs = 0;         // outputs in m_output
    int64_t m_nDelivered = 0;       // of those, handed out
    int64_t m_nExtent = 0;          // m_input up to and with the zeros after the input
    std::vector<double> m_reversed;  // m_input[0 .. extent) backwards (formula rows only)
    std::vector<double> m_rows;     // formula rows of a group of slots
    uint32_t m_nTableRateLimit = 0;
    uint32_t m_nTableSizeLimit = 0;
    CSincKernel m_kernel;
    CSincKernel* m_pKernel = &m_kernel;  // m_kernel, or the one shared with another resampler
};
