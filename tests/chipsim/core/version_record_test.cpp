// The embedded version record and the reader of ELF sections: the values the
// build number is read from, and malformed input that must be refused safely.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "chipsim/core/elf_section.h"
#include "chipsim/core/version_record.h"

namespace {

// Queries the program's embedded version record by path, repeats the query on cut and overwritten
// copies, then reads the same bytes back out of the running executable as an ELF section. This
// helper gives its caller a fresh copy, so a test can damage the bytes without touching the record
// itself. A found value points into the block that was queried, so that vector must stay alive
// while the value is read.
std::vector<uint8_t> embedded()
{
    return {version_record_bytes(), version_record_bytes() + version_record_size()};
}

TEST(version_record, answers_translation_and_private_build)
{
    const std::vector<uint8_t> block = embedded();
    version_value translation;
    ASSERT_TRUE(version_query(block.data(), block.size(), "\\VarFileInfo\\Translation", translation));
    ASSERT_EQ(translation.length, 4u);
    // Two little-endian 16-bit words: bytes 0x11 0x04 give 0x0411. The same two numbers, written
    // as hex digits, form the key 041104b0 queried below.
    EXPECT_EQ(translation.data[0] | (translation.data[1] << 8), 0x0411);
    EXPECT_EQ(translation.data[2] | (translation.data[3] << 8), 0x04B0);

    version_value build;
    ASSERT_TRUE(version_query(block.data(), block.size(), "\\StringFileInfo\\041104b0\\PrivateBuild", build));
    EXPECT_EQ(version_text(build), "51");
    ASSERT_TRUE(version_query(block.data(), block.size(), "\\stringfileinfo\\041104B0\\privatebuild", build))
        << "keys compare without case";

    version_value root;
    ASSERT_TRUE(version_query(block.data(), block.size(), "\\", root));
    ASSERT_EQ(root.length, 52u);
    // The top byte is widened to unsigned first, because 0xFE shifted left by 24 does not fit in a
    // signed int.
    EXPECT_EQ(root.data[0] | (root.data[1] << 8) | (root.data[2] << 16) | (uint32_t{root.data[3]} << 24), 0xFEEF04BDu);
}

TEST(version_record, unknown_keys_are_not_found)
{
    const std::vector<uint8_t> block = embedded();
    version_value v;
    EXPECT_FALSE(version_query(block.data(), block.size(), "\\StringFileInfo\\040904b0\\PrivateBuild", v));
    // One character short, then one too many: a key has to match over its whole length, not as a
    // prefix.
    EXPECT_FALSE(version_query(block.data(), block.size(), "\\StringFileInfo\\041104b0\\PrivateBuil", v));
    EXPECT_FALSE(version_query(block.data(), block.size(), "\\StringFileInfo\\041104b0\\PrivateBuildX", v));
    EXPECT_FALSE(version_query(block.data(), block.size(), "\\VarFileInfo\\Translation\\More", v));
}

// Every truncation and every single-byte corruption of the length fields is
// refused or answered from inside the block (ASan checks the reads).
TEST(version_record, malformed_blocks_never_read_outside)
{
    const std::vector<uint8_t> block = embedded();
    version_value v;
    for (size_t size = 0; size < block.size(); ++size) {
        // The copy holds exactly the bytes kept. Passing a smaller size with the full block would
        // hide an overrun, since the bytes behind it would still be valid memory.
        std::vector<uint8_t> cut(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(size));
        const bool found = version_query(cut.data(), cut.size(), "\\StringFileInfo\\041104b0\\PrivateBuild", v);
        if (found) {
            // The length of a text value counts 16-bit units, hence the factor 2.
            EXPECT_LE(v.data + v.length * 2, cut.data() + cut.size());
        }
    }
    // Overwrites each 16-bit word in turn, so type words, keys and values are hit as well as
    // lengths.
    for (size_t at = 0; at + 1 < block.size(); at += 2) {
        for (uint16_t bad : {uint16_t{0}, uint16_t{5}, uint16_t{0xFFFF}}) {
            std::vector<uint8_t> broken = block;
            broken[at] = static_cast<uint8_t>(bad);
            broken[at + 1] = static_cast<uint8_t>(bad >> 8);
            if (version_query(broken.data(), broken.size(), "\\StringFileInfo\\041104b0\\PrivateBuild", v)) {
                // The damaged word may be the type itself, so the unit follows what was returned:
                // 16-bit units for type 1, bytes otherwise.
                EXPECT_LE(v.data + (v.type == 1 ? v.length * 2 : v.length), broken.data() + broken.size());
            }
        }
    }
}

TEST(elf_section, finds_the_record_in_this_program)
{
    std::vector<uint8_t> bytes;
    // On Linux this link leads to the running binary, so the section must equal the bytes linked
    // into this test.
    ASSERT_TRUE(read_elf_section("/proc/self/exe", version_record_section, bytes));
    EXPECT_EQ(bytes, embedded());
    EXPECT_FALSE(read_elf_section("/proc/self/exe", ".no_such_section", bytes));
}

TEST(elf_section, refuses_missing_foreign_and_truncated_files)
{
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(read_elf_section("/nonexistent/libchipsim.so", version_record_section, bytes));

    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
    const uintmax_t size = std::filesystem::file_size(self);
    // Keeps every cut below a real shortening: resize_file would extend a smaller file, and size -
    // 100 could wrap around.
    ASSERT_GT(size, 4096u);
    const std::string path = ::testing::TempDir() + "chipsim_elf_section_test_" + std::to_string(getpid()) + ".bin";
    // Cut at a few places: inside the header, at its end, inside the section
    // table (which lies at the end of the file).
    for (uintmax_t cut : {uintmax_t{0}, uintmax_t{16}, uintmax_t{64}, uintmax_t{4096}, size - 100, size - 1}) {
        // Copied afresh each round, because the previous round left the file shortened.
        std::filesystem::copy_file(self, path, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::resize_file(path, cut);
        EXPECT_FALSE(read_elf_section(path, version_record_section, bytes)) << "cut at " << cut;
    }
    {
        // The inner scope closes the stream, so the text is on disk before the reader opens the
        // file.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << "#!/bin/sh\necho this is not an ELF file\n";
    }
    EXPECT_FALSE(read_elf_section(path, version_record_section, bytes));
    std::remove(path.c_str());
}

} // namespace
