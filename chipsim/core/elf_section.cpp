/*
 * Finds a section by name in an ELF file and copies its bytes out. The ELF header leads to the
 * section name table, against which the section headers are matched one by one. Each read goes
 * through elf_file, which refuses ranges outside the file.
 */
#include "chipsim/core/elf_section.h"

#include <elf.h>
#include <link.h>

#include <cstring>
#include <fstream>

namespace {

using elf_header = ElfW(Ehdr);
using section_header = ElfW(Shdr);

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
constexpr unsigned char native_data = ELFDATA2LSB;
#else
constexpr unsigned char native_data = ELFDATA2MSB;
#endif
// Only files of this process's own class and byte order pass, so their headers can be read
// straight into the native structs.
constexpr unsigned char native_class = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;

// Reads only the pieces it is asked for, each checked against the file size.
class elf_file {
public:
    explicit elf_file(const std::string& path) : in_(path, std::ios::binary)
    {
        if (in_) {
            in_.seekg(0, std::ios::end);
            const std::streamoff end = in_.tellg();
            // size_ stays 0 for a file that did not open or whose end is unknown, so every
            // non-empty read is refused.
            size_ = end > 0 ? static_cast<uint64_t>(end) : 0;
        }
    }
    // The offset is tested first so that the subtraction cannot wrap; with size 100, offset 90 and
    // length 20, 20 <= 10 fails without an overflowing sum.
    bool within(uint64_t offset, uint64_t length) const { return offset <= size_ && length <= size_ - offset; }
    bool read(uint64_t offset, void* out, uint64_t length)
    {
        if (!in_ || !within(offset, length))
            return false;
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(static_cast<char*>(out), static_cast<std::streamsize>(length));
        return static_cast<uint64_t>(in_.gcount()) == length;
    }
    bool read(uint64_t offset, std::vector<uint8_t>& out, uint64_t length)
    {
        // Checked before the resize, so that an oversized length in a header cannot cause a huge
        // allocation.
        if (!within(offset, length))
            return false;
        out.resize(static_cast<size_t>(length));
        return length == 0 || read(offset, out.data(), length);
    }

private:
    std::ifstream in_;
    uint64_t size_ = 0;
};

bool read_section_header(elf_file& file, const elf_header& eh, unsigned index, section_header& sh)
{
    return index < eh.e_shnum && file.read(eh.e_shoff + uint64_t{index} * eh.e_shentsize, &sh, sizeof sh);
}

} // namespace

bool read_elf_section(const std::string& path, const char* name, std::vector<uint8_t>& bytes)
{
    elf_file file(path);
    elf_header eh;
    if (!file.read(0, &eh, sizeof eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
        eh.e_ident[EI_CLASS] != native_class || eh.e_ident[EI_DATA] != native_data ||
        eh.e_shentsize < sizeof(section_header))
        return false;

    section_header names_header;
    std::vector<uint8_t> names;
    if (!read_section_header(file, eh, eh.e_shstrndx, names_header) ||
        !file.read(names_header.sh_offset, names, names_header.sh_size))
        return false;
    // The comparison below includes the NUL, so a longer name with the same start does not match.
    const size_t name_len = std::strlen(name);

    for (unsigned i = 0; i < eh.e_shnum; ++i) {
        section_header sh;
        if (!read_section_header(file, eh, i, sh))
            return false;
        // The name must fit, with its terminating NUL, inside the name table.
        if (sh.sh_name >= names.size() || name_len + 1 > names.size() - sh.sh_name ||
            std::memcmp(names.data() + sh.sh_name, name, name_len + 1) != 0)
            continue;
        // The first match decides. A NOBITS section occupies no file space and is answered false.
        return sh.sh_type != SHT_NOBITS && file.read(sh.sh_offset, bytes, sh.sh_size);
    }
    return false;
}
