// One channel of sample-rate conversion: a pull stream that reads a mono source
// and delivers it at another rate through a windowed-sinc filter (CSincKernel).
//
// The input sits in a history of 4N samples. The output time is the position of
// the input sample at or before it plus a phase in units of 1/L input sample;
// each output sample is the sum of N coefficients times the N input samples
// around that time. The first output lies exactly on the first input sample, with
// N zeros of history before it, and the output count is ⌈input frames × L / M⌉.
#pragma once

#include <cstdint>
#include <vector>

#include "tvk/clip/sample_stream.h"
#include "tvk/clip/sinc_kernel.h"

class CSincResampler : public CSampleStream {
public:
    // Taps beyond this are refused: the history alone would take gigabytes.
    static constexpr int kMaxTaps = 1 << 16;
    // How many output pairs ahead the rows of a formula-built row cache are
    // fetched.
    static constexpr int kPrefetchPairs = 1;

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
    // of a stereo conversion need not build or cache them again), and `other`
    // must then outlive this resampler. 0 or -1.
    int ConfigureLike(const CSincResampler& other);

    // Resampled mono samples: the count produced, 0 at the end, -1 when not
    // configured, failed or given bad arguments; a source error is passed on.
    int32_t Read(int16_t* samples, int32_t count) override;
    int32_t ReadRaw(void* bytes, int32_t length) override;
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
    static int16_t RoundSample(double sum);

private:
    int Setup(int32_t outputRate, int32_t taps, uint32_t tableRateLimit, uint32_t tableSizeLimit,
              CSincKernel* shared);
    // Moves the history on until the taps around the position lie inside it,
    // refilling it from the source; 0, or the source's negative result.
    int32_t Refill();

    CSampleStream* m_pSource;
    bool m_bUsable = false;
    bool m_bConfigured = false;
    bool m_bFailed = false;
    bool m_bEnded = false;
    bool m_bSourceExhausted = false;
    int m_nTaps = 0;                  // N
    int64_t m_nHistory = 0;           // 4N
    int64_t m_nPosition = 0;          // index of the input sample at or before the output time
    int64_t m_nValidEnd = 0;          // one past the last real input sample
    uint32_t m_nPhase = 0;            // 0 .. L-1
    std::vector<double> m_history;    // 4N samples, then zeros that the padded rows read
    std::vector<int16_t> m_incoming;  // what one refill reads from the source
    uint32_t m_nTableRateLimit = 0;
    uint32_t m_nTableSizeLimit = 0;
    CSincKernel m_kernel;
    CSincKernel* m_pKernel = &m_kernel;  // m_kernel, or the one shared with another resampler
};
