/*
 * Finds shipped folders by testing fixed places relative to the running executable, so an
 * installed tree can be moved as a whole; both lookups go through executableFolder first and
 * return an empty string when that fails.
 */
#include "install/SharedFiles.h"

#include <filesystem>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The first of the candidates that is a folder, or empty.
std::string firstFolder(std::initializer_list<fs::path> candidates) {
    for (const fs::path& candidate : candidates) {
        // The error_code overload makes a missing or unreadable candidate count as no folder
        // instead of throwing.
        std::error_code error;
        if (fs::is_directory(candidate, error)) return candidate.string();
    }
    return {};
}

} // namespace

namespace shared {

fs::path executableFolder() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self.parent_path();
}

std::string localeFolder() {
    const fs::path here = executableFolder();
    if (here.empty()) return {};
    return firstFolder({here / "locale", here.parent_path() / "share" / "locale"});
}

std::string songFolder() {
    const fs::path here = executableFolder();
    if (here.empty()) return {};
    return firstFolder({here.parent_path() / "share" / "wav2midi" / "Databaze_rytmus"});
}

} // namespace shared
