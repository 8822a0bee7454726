#pragma once

#include <filesystem>
#include <string>

// Where the program finds the files it ships beside itself: in the build
// folder next to the executable, or under PREFIX/share once installed
// (the executable in PREFIX/bin). Empty when neither holds them.
namespace shared {

// The folder of the running executable (/proc/self/exe); empty when the
// system does not tell.
std::filesystem::path executableFolder();

// The folder of the message catalogues (LANG/LC_MESSAGES/wav2midi.mo).
std::string localeFolder();

// The folder of the built-in songs, "Databaze_rytmus", as installed.
std::string songFolder();

} // namespace shared
