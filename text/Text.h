#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The program speaks in two voices. The dialogue says the exact Czech texts
// of its design, whatever the locale. The command speaks the user's
// language through GNU gettext: English in the source, other languages from
// the catalogues in po/ (the text domain "wav2midi").
namespace text {

enum class Voice { dialogue, command };

// Chosen once, before any text is made; the dialogue's voice until then.
void useVoice(Voice voice);

// Binds the text domain to the catalogues in localeFolder and takes the
// language from the environment (LC_ALL, LC_MESSAGES, LANG, LANGUAGE), also
// where that locale is not installed. Numbers keep the C locale's form.
void useCatalogues(const std::string& localeFolder);

// The translation of an English message in the command's language.
const char* translate(const char* english);

// The translation of an English message with a singular and a plural form,
// in the form the language uses for count.
const char* translate(const char* singular, const char* plural, unsigned long count);

// dialogueText in the dialogue; otherwise the translation of english.
std::string pick(const char* dialogueText, const char* english);

// pattern with each "{}" replaced by the next value, in order.
std::string fill(std::string_view pattern, std::initializer_list<std::string_view> values);

// name with every byte that is not part of valid UTF-8 written as \xHH
// (a backslash, x and two upper-case hex digits); valid text stays as it is.
// File names are bytes, and JSON and the pictures' fonts need UTF-8.
std::string utf8Escaped(std::string_view name);

} // namespace text

// Marks an English message of the command for translation.
#define _(english) ::text::translate(english)
// Marks an English message for the catalogue without translating it here.
#define N_(english) english
