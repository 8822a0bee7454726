#pragma once

#include <string>

// The program keeps the code that needs large libraries (cairo for
// pictures, libsndfile for formats other than WAVE) in modules of its own,
// loaded the first time a run needs them: a transcription of a WAVE file
// then starts without loading some thirty libraries it never calls.
namespace modules {

// The file of module name ("picture" -> wav2midi-picture.so): beside the
// executable in the build folder, or in PREFIX/lib/wav2midi once installed.
std::string modulePath(const std::string& name);

// The address of entry in module name, loaded once. Throws
// std::runtime_error with a translated line when the module is missing
// or broken.
const void* moduleEntry(const std::string& name, const char* entry);

// Typed access to a module whose entry is a table of functions.
template <class Table>
const Table& moduleTable(const std::string& name, const char* entry) {
    return *static_cast<const Table*>(moduleEntry(name, entry));
}

} // namespace modules
