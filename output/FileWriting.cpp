#include "output/FileWriting.h"

#include <cerrno>
#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// Creates a new file beside path, so that a failed write never replaces a
// good file of that name. Empty name (and errno set) when none can be made.
std::string createTemporaryBeside(const std::string& path, std::FILE*& file) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = path + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
        file = std::fopen(name.c_str(), "wbx");
        if (file) return name;
        if (errno != EEXIST) break;
    }
    return {};
}

} // namespace

FileWriteResult writeFileReplacing(const std::string& path, std::string_view bytes,
                                   const std::string& protectedPath) {
    using Failure = FileWriteResult::Failure;
    if (!protectedPath.empty() && sameFile(path, protectedPath)) return {Failure::wouldReplaceInput, 0};
    std::FILE* file = nullptr;
    const std::string temporary = createTemporaryBeside(path, file);
    if (temporary.empty()) return {Failure::open, errno};
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int error = errno;
    const bool closed = std::fclose(file) == 0;
    if (written && !closed) error = errno;
    const bool renamed = written && closed && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (written && closed && !renamed) error = errno;
    if (renamed) return {};
    std::remove(temporary.c_str());
    return {Failure::write, error};
}

std::string writeFailureReason(const FileWriteResult& result) {
    switch (result.failure) {
    case FileWriteResult::Failure::none: return {};
    case FileWriteResult::Failure::wouldReplaceInput: return "prepsal by vstupni nahravku";
    default: break;
    }
    switch (result.error) {
    case ENOENT: return "slozka neexistuje";
    case ENOTDIR: return "cesta nevede do slozky";
    case EACCES:
    case EPERM: return "chybi opravneni k zapisu";
    case EROFS: return "disk je jen pro cteni";
    case ENOSPC:
    case EDQUOT: return "na disku neni misto";
    case EISDIR: return "cil je slozka";
    case ENAMETOOLONG: return "nazev je prilis dlouhy";
    case 0: return "zapis selhal";
    default: return "chyba systemu " + std::to_string(result.error);
    }
}
