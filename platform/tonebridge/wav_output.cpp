// The WAV output: the frames a stream plays, as a 16-bit PCM WAV file, so that
// what was heard can be compared afterwards. The header's sizes are written
// when the output finishes; a write that fails stops the stream as a lost
// device would.
#include <cstdio>
#include <vector>

#include "platform/tonebridge/clock_output.h"

namespace tonebridge {
namespace {

constexpr uint32_t kHeaderBytes = 44;
// The RIFF size field counts the file less its first 8 bytes in 32 bits.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - (kHeaderBytes - 8);

void PutU16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    PutU16(out, value & 0xFFFFu);
    PutU16(out, value >> 16);
}

void PutTag(std::vector<uint8_t>& out, const char* tag)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(tag[i]));
}

std::vector<uint8_t> Header(uint32_t rate, uint32_t channels, uint32_t dataBytes)
{
    std::vector<uint8_t> h;
    PutTag(h, "RIFF");
    PutU32(h, dataBytes + (kHeaderBytes - 8));
    PutTag(h, "WAVE");
    PutTag(h, "fmt ");
    PutU32(h, 16);
    PutU16(h, 1);
    PutU16(h, channels);
    PutU32(h, rate);
    PutU32(h, rate * channels * 2);
    PutU16(h, channels * 2);
    PutU16(h, 16);
    PutTag(h, "data");
    PutU32(h, dataBytes);
    return h;
}

class WavOutput final : public ClockOutput {
public:
    WavOutput(std::FILE* file, uint32_t rate, uint32_t channels)
        : ClockOutput(rate, channels), m_pFile(file), m_nRate(rate)
    {
    }
    ~WavOutput() override { Finish(); }

private:
    bool Consume(const int16_t* frames, uint32_t count) override
    {
        const uint64_t bytes = uint64_t(count) * m_nChannels * 2;
        if (m_nDataBytes + bytes > kMaxDataBytes)
            return false;
        m_buffer.clear();
        for (uint64_t i = 0; i < uint64_t(count) * m_nChannels; ++i)
            PutU16(m_buffer, uint16_t(frames[i]));
        // Flushed at once, so that a full disk fails the stream while it plays.
        if (std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_pFile) != m_buffer.size() || std::fflush(m_pFile) != 0)
            return false;
        m_nDataBytes += bytes;
        return true;
    }

    bool Close() override
    {
        const std::vector<uint8_t> header = Header(m_nRate, m_nChannels, uint32_t(m_nDataBytes));
        bool ok = std::fseek(m_pFile, 0, SEEK_SET) == 0 &&
                  std::fwrite(header.data(), 1, header.size(), m_pFile) == header.size();
        ok = std::fclose(m_pFile) == 0 && ok;
        return ok;
    }

    std::FILE* m_pFile;
    const uint32_t m_nRate;
    uint64_t m_nDataBytes = 0;
    std::vector<uint8_t> m_buffer;
};

}  // namespace

std::unique_ptr<Output> OpenWavOutput(const std::string& path, uint32_t rate, uint32_t channels)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return nullptr;
    const std::vector<uint8_t> header = Header(rate, channels, 0);
    if (std::fwrite(header.data(), 1, header.size(), file) != header.size() || std::fflush(file) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return std::make_unique<WavOutput>(file, rate, channels);
}

}  // namespace tonebridge
