/*
 * Checks a built file from the outside: VerifyFile tests the frame first (header, length field,
 * closing CRC), then finds the chunks through TopChunk and recomputes both check codes on a copy.
 * It returns at the first mismatch and names it. Hex renders bytes for failure messages.
 */
#include "kvel/kvel_test_util.h"

#include <cstdio>

namespace kveltest {

namespace {

// The top-level chunk with this id: its start and whole size, or npos.
std::pair<size_t, size_t> TopChunk(const std::vector<uint8_t>& file, const std::string& id)
{
    // Chunks start after the 8-byte file header and end before the 2-byte CRC. Each step advances
    // by at least 8, so a zero size field cannot stall the walk.
    size_t at = 8;
    while (at + 8 <= file.size() - 2) {
        const size_t size = 8 + size_t(ReadU32(file, at + 4));
        if (std::equal(id.begin(), id.end(), file.begin() + long(at), [](char c, uint8_t u) { return uint8_t(c) == u; }))
            return {at, size};
        at += size;
    }
    return {std::string::npos, 0};
}

}  // namespace

std::string VerifyFile(const std::vector<uint8_t>& file, int target)
{
    if (file.size() < 10 || Find(file, "MMMD") != 0)
        return "no file header";
    // The field leaves out the first 8 bytes but includes the CRC: a 100-byte file stores 92.
    if (ReadU32(file, 4) != file.size() - 8)
        return "file length field";
    const uint16_t crc = BitwiseCrc(file.data(), file.size() - 2);
    if (file[file.size() - 2] != crc >> 8 || file[file.size() - 1] != (crc & 255))
        return "closing CRC";

    // The chunk holding the placeholders and the chunk each code covers.
    const auto [holder, holderSize] = TopChunk(file, target == 0 ? "CNTI" : "OPDA");
    // The explicit length keeps the zero byte in the id; "MTR" matches on three bytes, whatever
    // the fourth is.
    const auto [track, trackSize] = TopChunk(file, target == 0 ? std::string("ATR\0", 4) : "MTR");
    if (holder == std::string::npos || track == std::string::npos)
        return "chunks missing";
    if (track + trackSize != file.size() - 2)
        return "chunks do not end at the CRC";
    // In the track layout a two-byte length of 6 precedes the value: ZP11 plus two code digits.
    const std::string a0 = target == 0 ? "A0:ZP11" : std::string("A0\0\6ZP11", 8);
    const std::string a2 = target == 0 ? "A2:ZP11" : std::string("A2\0\6ZP11", 8);
    const size_t a0At = Find(file, a0, holder) + a0.size();
    const size_t a2At = Find(file, a2, holder) + a2.size();
    if (a0At >= holder + holderSize || a2At >= holder + holderSize)
        return "placeholders missing";

    // Both codes are taken over placeholders that read 00. The holder chunk contains the A2 digits
    // that its own code covers, so they must be reset first.
    std::vector<uint8_t> zeroed = file;
    zeroed[a0At] = zeroed[a0At + 1] = '0';
    zeroed[a2At] = zeroed[a2At + 1] = '0';
    const std::string code2 = RefCheckCode(zeroed.data() + holder, holderSize);
    const std::string code0 = RefCheckCode(zeroed.data() + track, trackSize);
    if (file[a2At] != uint8_t(code2[0]) || file[a2At + 1] != uint8_t(code2[1]))
        return "A2 check code";
    if (file[a0At] != uint8_t(code0[0]) || file[a0At + 1] != uint8_t(code0[1]))
        return "A0 check code";
    return {};
}

std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string s;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X", bytes[i]);
        s += buf;
        s += (i % 16 == 15) ? '\n' : ' ';
    }
    return s;
}

}  // namespace kveltest
