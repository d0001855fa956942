/*
 * Builds a version tree at compile time, embeds it, and looks up values in a block of the same
 * layout. build_record writes nested nodes through record_writer, and trimmed copies the result
 * into the embedded array. For reading, version_query starts at the root and lets parse_node check
 * and measure one node at a time, descending one level per path key; version_text then turns a
 * text value into a string. Writer and parser share one rule: node starts, values and children are
 * aligned to four bytes counted from the start of the block.
 */
#include "chipsim/core/version_record.h"

#include <array>
#include <cstring>

#include "chipsim/core/version_info.h"

namespace {

constexpr uint16_t file_version[4] = {CHIPSIM_VERSION_MAJOR, CHIPSIM_VERSION_MINOR, CHIPSIM_VERSION_PATCH,
                                      CHIPSIM_BUILD};
constexpr uint16_t translation_language = CHIPSIM_LANGUAGE;
constexpr uint16_t translation_code_page = CHIPSIM_CODE_PAGE;

struct record_writer {
    std::array<uint8_t, 1024> bytes{};
    size_t size = 0;

    constexpr void put8(uint8_t v) { bytes[size++] = v; }
    constexpr void put16(uint16_t v)
    {
        put8(static_cast<uint8_t>(v));
        put8(static_cast<uint8_t>(v >> 8));
    }
    constexpr void put32(uint32_t v)
    {
        put16(static_cast<uint16_t>(v));
        put16(static_cast<uint16_t>(v >> 16));
    }
    constexpr void align4()
    {
        while (size % 4)
            put8(0);
    }
    constexpr void put_text(const char* s)
    {
        for (; *s; ++s)
            put16(static_cast<uint8_t>(*s));
        put16(0);
    }
    constexpr void patch16(size_t at, size_t v)
    {
        bytes[at] = static_cast<uint8_t>(v);
        bytes[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    // Header and key of a node; the caller writes the value and the children and
    // then closes it.
    constexpr size_t open(const char* key, size_t value_length, uint16_t type)
    {
        // Padding goes in before start is taken, so it counts towards the parent's length and not
        // the previous sibling's.
        align4();
        const size_t start = size;
        put16(0);
        put16(static_cast<uint16_t>(value_length));
        put16(type);
        put_text(key);
        align4();
        return start;
    }
    // The length runs from the node's first byte to the current end, so children must be written
    // before their parent is closed.
    constexpr void close(size_t start) { patch16(start, size - start); }

    constexpr void text_node(const char* key, const char* value)
    {
        // The value length counts UTF-16 units with the terminator: "51" under PrivateBuild stores
        // 3, and the node takes 32 bytes of header and key plus 6 of text, 38 in all.
        const size_t start = open(key, std::char_traits<char>::length(value) + 1, 1);
        put_text(value);
        close(start);
    }
};

constexpr uint32_t version_word(uint16_t high, uint16_t low) { return (uint32_t{high} << 16) | low; }

constexpr record_writer build_record()
{
    record_writer w;
    // The 52 is the size in bytes of the thirteen 32-bit words that follow and must change with
    // them.
    const size_t root = w.open("VS_VERSION_INFO", 52, 0);
    w.put32(0xFEEF04BD);   // signature of the fixed file information
    w.put32(0x00010000);   // its layout version
    w.put32(version_word(file_version[0], file_version[1]));
    w.put32(version_word(file_version[2], file_version[3]));
    w.put32(version_word(file_version[0], file_version[1]));
    w.put32(version_word(file_version[2], file_version[3]));
    w.put32(0x3F);         // flag mask
    w.put32(0);            // flags
    w.put32(0x00040004);   // operating system
    w.put32(2);            // file type: a library
    w.put32(0);            // subtype
    w.put32(0);            // date
    w.put32(0);

    const size_t strings = w.open("StringFileInfo", 0, 1);
    const size_t table = w.open(CHIPSIM_STRING_TABLE, 0, 1);
    w.text_node("FileDescription", CHIPSIM_DESCRIPTION);
    w.text_node("FileVersion", CHIPSIM_FILE_VERSION_TEXT);
    w.text_node("InternalName", CHIPSIM_INTERNAL_NAME);
    w.text_node("OriginalFilename", "libchipsim.so");
    w.text_node("PrivateBuild", CHIPSIM_BUILD_TEXT);
    w.close(table);
    w.close(strings);

    const size_t vars = w.open("VarFileInfo", 0, 1);
    const size_t translation = w.open("Translation", 4, 0);
    // Language and code page, joined as hex digits, form the string table's key 041104b0, so the
    // three definitions must agree.
    w.put16(translation_language);
    w.put16(translation_code_page);
    w.close(translation);
    w.close(vars);

    w.close(root);
    return w;
}

constexpr record_writer built = build_record();
static_assert(built.size < built.bytes.size());

// Copies just the written bytes, so the section holds no unused tail of the 1024-byte buffer.
template <size_t N>
constexpr std::array<uint8_t, N> trimmed()
{
    std::array<uint8_t, N> out{};
    for (size_t i = 0; i < N; ++i)
        out[i] = built.bytes[i];
    return out;
}

// Kept in its own section (and kept by the linker) so that the build number can
// be read from the library file.
__attribute__((section(".chipsim_version"), used, retain)) constexpr std::array<uint8_t, built.size> embedded_record =
    trimmed<built.size>();

// Offsets count from the start of the block. The children offset is rounded up and can lie past
// end; the search loop then finds no child.
struct node {
    size_t start = 0;
    size_t end = 0;            // start + length
    size_t value_start = 0;
    size_t value_length = 0;   // as stored
    size_t value_bytes = 0;
    size_t children = 0;
    int type = 0;
};

uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
size_t align4(size_t x) { return (x + 3) & ~size_t{3}; }

// Parses the node at start, which must lie within [start, limit). Keys are
// matched against key (ASCII, case-insensitive) when key is not null.
bool parse_node(const uint8_t* block, size_t limit, size_t start, node& n, const char* key, size_t key_len,
                bool& key_matches)
{
    if (start + 6 > limit)
        return false;
    const size_t length = read16(block + start);
    // The minimum of 6 also guarantees that the sibling walk in version_query moves forward.
    if (length < 6 || start + length > limit)
        return false;
    n.start = start;
    n.end = start + length;
    n.value_length = read16(block + start + 2);
    n.type = read16(block + start + 4);

    size_t pos = start + 6;
    size_t i = 0;
    key_matches = true;
    for (;; pos += 2, ++i) {
        if (pos + 2 > n.end)
            return false;
        const uint16_t c = read16(block + pos);
        if (c == 0)
            break;
        // A mismatch does not end the loop, since the value's position depends on where the key's
        // terminator is. This test also keeps key from being read past key_len, or at all when it
        // is null.
        if (i >= key_len) {
            key_matches = false;
            continue;
        }
        const auto lower = [](uint32_t ch) { return ch >= 'A' && ch <= 'Z' ? ch + 32 : ch; };
        if (lower(c) != lower(static_cast<uint8_t>(key[i])))
            key_matches = false;
    }
    // Catches a stored key that is only a prefix of the wanted one.
    if (i != key_len)
        key_matches = false;
    n.value_start = align4(pos + 2);
    n.value_bytes = n.type == 1 ? n.value_length * 2 : n.value_length;
    // The order of the tests matters: the subtraction would wrap if value_start were past end.
    if (n.value_start > n.end || n.value_bytes > n.end - n.value_start) {
        // A node without a value may end right after its key.
        if (n.value_bytes != 0)
            return false;
        n.value_start = n.end;
    }
    n.children = align4(n.value_start + n.value_bytes);
    return true;
}

} // namespace

const uint8_t* version_record_bytes() { return embedded_record.data(); }
size_t version_record_size() { return embedded_record.size(); }

bool version_query(const uint8_t* block, size_t size, const char* path, version_value& out)
{
    if (!block || !path || size < 6)
        return false;
    node current;
    bool ignored = false;
    if (!parse_node(block, size, 0, current, nullptr, 0, ignored))
        return false;

    const char* p = path;
    while (*p == '\\')
        ++p;
    // For \VarFileInfo\Translation the first pass makes VarFileInfo the current node and the
    // second searches only inside it.
    while (*p) {
        const char* stop = std::strchr(p, '\\');
        const size_t key_len = stop ? static_cast<size_t>(stop - p) : std::strlen(p);
        bool found = false;
        for (size_t child = current.children; child + 6 <= current.end;) {
            node n;
            bool matches = false;
            if (!parse_node(block, current.end, child, n, p, key_len, matches))
                return false;
            if (matches) {
                current = n;
                found = true;
                break;
            }
            child = align4(n.end);
        }
        if (!found)
            return false;
        p += key_len;
        while (*p == '\\')
            ++p;
    }
    // The result points into the caller's block, which must outlive it.
    out.data = block + current.value_start;
    out.length = current.value_length;
    out.type = current.type;
    // A node found without a value, such as StringFileInfo, gives false even though out is filled.
    return current.value_bytes > 0;
}

std::string version_text(const version_value& value)
{
    std::string text;
    if (!value.data || value.type != 1)
        return text;
    // Ends at a terminator or after length units, whichever comes first, so text stored without a
    // terminator is not overrun.
    for (size_t i = 0; i < value.length; ++i) {
        const uint16_t c = read16(value.data + 2 * i);
        if (c == 0)
            break;
        text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return text;
}
