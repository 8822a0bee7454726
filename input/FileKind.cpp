/*
 * Names a file from its first bytes: fileKind tries the signatures in table order, returns the
 * first match translated, and falls back to a plain-text test.
 */
#include "input/FileKind.h"

#include <algorithm>
#include <array>

#include "text/Text.h"

namespace {

struct Signature {
    std::size_t offset;       // where the magic bytes lie
    std::string_view magic;
    // Marked with N_ in the table and translated by _ only when returned.
    const char* kind;
};

// Files that users mistake for recordings, or recordings this build cannot
// decode, by the bytes they begin with.
constexpr std::array<Signature, 15> signatures = {{
    {0, "MThd", N_("a MIDI file (notes, not a recording)")},
    {0, "\x89PNG", N_("a PNG picture")},
    {0, "\xFF\xD8\xFF", N_("a JPEG picture")},
    {0, "GIF8", N_("a GIF picture")},
    {0, "%PDF", N_("a PDF document")},
    {0, "PK\x03\x04", N_("a ZIP archive")},
    {0, "\x1F\x8B", N_("a gzip archive")},
    {0, "\x7F" "ELF", N_("a program")},
    {4, "ftyp", N_("an MP4/M4A (AAC) file, which this program cannot decode")},
    {0, "\x30\x26\xB2\x75", N_("a WMA/ASF file, which this program cannot decode")},
    {0, "MAC ", N_("a Monkey's Audio (APE) file, which this program cannot decode")},
    {0, "wvpk", N_("a WavPack file, which this program cannot decode")},
    {0, "\x1A\x45\xDF\xA3", N_("a Matroska/WebM file, which this program cannot decode")},
    {8, "AVI ", N_("an AVI video")},
    {0, "<?xml", N_("an XML text")},
}};

// Bytes from 0x80 up pass, so UTF-8 counts as text. An empty start would pass too, but fileKind
// returns before that.
bool looksLikeText(std::string_view start) {
    return std::all_of(start.begin(), start.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 || c == '\n' || c == '\r' || c == '\t';
    });
}

} // namespace

std::string fileKind(std::string_view start) {
    if (start.empty()) return _("an empty file");
    // The size test comes first because substr throws when the offset lies past the end: "ftyp" at
    // 4 needs 8 bytes.
    for (const Signature& signature : signatures)
        if (start.size() >= signature.offset + signature.magic.size() &&
            start.substr(signature.offset, signature.magic.size()) == signature.magic)
            return _(signature.kind);
    // Must follow the table, since "%PDF" and "<?xml" are printable and would pass as text.
    if (looksLikeText(start)) return _("a text file");
    return {};
}
