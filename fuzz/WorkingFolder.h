#pragma once

// A fuzz target's own folder in the temporary folder: made at start, the
// current folder while it runs, and removed with all it holds when the run
// ends (a run that crashes keeps it, beside its findings).
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

inline std::filesystem::path& workingFolderPath() {
    static std::filesystem::path folder;
    return folder;
}

inline void removeWorkingFolder() {
    std::error_code ignored;
    std::filesystem::current_path(std::filesystem::temp_directory_path(ignored), ignored);
    std::filesystem::remove_all(workingFolderPath(), ignored);
}

// Makes the folder (name: prefix and six random characters) and enters it.
inline const std::filesystem::path& enterWorkingFolder(const std::string& prefix) {
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / (prefix + "XXXXXX")).string();
    if (error || ::mkdtemp(pattern.data()) == nullptr) std::abort();
    workingFolderPath() = pattern;
    std::atexit(removeWorkingFolder);
    std::filesystem::current_path(workingFolderPath());
    return workingFolderPath();
}
