#include "input/FileKind.h"

#include <algorithm>
#include <array>

namespace {

struct Signature {
    std::size_t offset;       // where the magic bytes lie
    std::string_view magic;
    const char* kind;
};

// Files that users mistake for recordings, or recordings this build cannot
// decode, by the bytes they begin with.
constexpr std::array<Signature, 15> signatures = {{
    {0, "MThd", "soubor MIDI (noty, ne nahravka)"},
    {0, "\x89PNG", "obrazek PNG"},
    {0, "\xFF\xD8\xFF", "obrazek JPEG"},
    {0, "GIF8", "obrazek GIF"},
    {0, "%PDF", "dokument PDF"},
    {0, "PK\x03\x04", "archiv ZIP"},
    {0, "\x1F\x8B", "archiv gzip"},
    {0, "\x7F" "ELF", "spustitelny program"},
    {4, "ftyp", "soubor MP4/M4A (AAC), ktery tento program neumi dekodovat"},
    {0, "\x30\x26\xB2\x75", "soubor WMA/ASF, ktery tento program neumi dekodovat"},
    {0, "MAC ", "soubor Monkey's Audio (APE), ktery tento program neumi dekodovat"},
    {0, "wvpk", "soubor WavPack, ktery tento program neumi dekodovat"},
    {0, "\x1A\x45\xDF\xA3", "soubor Matroska/WebM, ktery tento program neumi dekodovat"},
    {8, "AVI ", "video AVI"},
    {0, "<?xml", "text XML"},
}};

bool looksLikeText(std::string_view start) {
    return std::all_of(start.begin(), start.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 || c == '\n' || c == '\r' || c == '\t';
    });
}

} // namespace

std::string fileKind(std::string_view start) {
    if (start.empty()) return "prazdny soubor";
    for (const Signature& signature : signatures)
        if (start.size() >= signature.offset + signature.magic.size() &&
            start.substr(signature.offset, signature.magic.size()) == signature.magic)
            return signature.kind;
    if (looksLikeText(start)) return "textovy soubor";
    return {};
}
