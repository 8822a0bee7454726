#include "text/Text.h"

#include <atomic>
#include <clocale>
#include <cstdlib>

#include <libintl.h>

namespace {

constexpr const char* domain = "wav2midi";

std::atomic<text::Voice> chosenVoice{text::Voice::dialogue};

// The locale the environment asks for messages, as setlocale would read it.
std::string messagesLocale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
        if (const char* value = std::getenv(name); value && *value) return value;
    return {};
}

} // namespace

namespace text {

void useVoice(Voice voice) {
    chosenVoice = voice;
}

void useCatalogues(const std::string& localeFolder) {
    // Only the messages follow the locale: numbers are read and written in
    // the C locale's form everywhere.
    if (!std::setlocale(LC_MESSAGES, "")) {
        // The user's locale is not installed here; gettext still finds the
        // language's catalogue through LANGUAGE under a neutral locale.
        std::setlocale(LC_MESSAGES, "C.UTF-8");
        const std::string wanted = messagesLocale();
        const char* languages = std::getenv("LANGUAGE");
        if (!wanted.empty() && wanted != "C" && wanted != "POSIX" && (!languages || !*languages))
            setenv("LANGUAGE", wanted.c_str(), 1);
    }
    bindtextdomain(domain, localeFolder.c_str());
    bind_textdomain_codeset(domain, "UTF-8");
    textdomain(domain);
}

const char* translate(const char* english) {
    return dgettext(domain, english);
}

const char* translate(const char* singular, const char* plural, unsigned long count) {
    return dngettext(domain, singular, plural, count);
}

std::string pick(const char* dialogueText, const char* english) {
    return chosenVoice == Voice::dialogue ? dialogueText : translate(english);
}

std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values) {
    std::string result;
    auto next = values.begin();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "{}") == 0 && next != values.end()) {
            result += *next++;
            ++i;
        } else {
            result += pattern[i];
        }
    }
    return result;
}

namespace {

// Length of the valid UTF-8 sequence at the start of bytes, or 0.
std::size_t validSequence(std::string_view bytes) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead == 0xE0) length = 3, low = 0xA0;
    else if (lead >= 0xE1 && lead <= 0xEC) length = 3;
    else if (lead == 0xED) length = 3, high = 0x9F; // no surrogates
    else if (lead >= 0xEE && lead <= 0xEF) length = 3;
    else if (lead == 0xF0) length = 4, low = 0x90;
    else if (lead >= 0xF1 && lead <= 0xF3) length = 4;
    else if (lead == 0xF4) length = 4, high = 0x8F;
    else return 0;
    if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    return length;
}

} // namespace

std::string utf8Escaped(std::string_view name) {
    static const char* const hex = "0123456789ABCDEF";
    std::string result;
    for (std::size_t i = 0; i < name.size();) {
        if (const std::size_t length = validSequence(name.substr(i)); length > 0) {
            result.append(name.substr(i, length));
            i += length;
            continue;
        }
        const auto byte = static_cast<unsigned char>(name[i++]);
        result += "\\x";
        result += hex[byte >> 4];
        result += hex[byte & 0x0F];
    }
    return result;
}

} // namespace text
