/*
 * Writes whole files through a temporary neighbour and a rename, so the target holds either its
 * old content or the complete new one. writeFileReplacing refuses the protected input first, then
 * follows links, creates the temporary beside the real target, copies the mode and renames. The
 * errno it saves on the way is what writeFailureReason later puts into words.
 */
#include "output/FileWriting.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "text/Text.h"

namespace {

// A path that cannot be examined counts as different, so an output that does not exist yet passes
// the check.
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
        // The x flag makes fopen fail with EEXIST instead of opening a file already there. Only
        // that error is worth another attempt number; a missing folder, for example, would fail
        // all hundred times.
        file = std::fopen(name.c_str(), "wbx");
        if (file) return name;
        if (errno != EEXIST) break;
    }
    return {};
}

// The file a path finally names: symbolic links followed (also one whose
// target does not exist yet), at most as many as the system follows.
std::string finalTarget(const std::string& path) {
    std::filesystem::path target = path;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(target, error)) break;
        const std::filesystem::path next = std::filesystem::read_symlink(target, error);
        if (error) break;
        // A relative link counts from the folder of the link, not from the working folder: /a/link
        // pointing to b.mid gives /a/b.mid.
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target.string();
}

} // namespace

FileWriteResult writeFileReplacing(const std::string& path, std::string_view bytes,
                                   const std::string& protectedPath, bool keepExisting) {
    using Failure = FileWriteResult::Failure;
    if (!protectedPath.empty() && sameFile(path, protectedPath)) return {Failure::wouldReplaceInput, 0};
    const std::string target = finalTarget(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && keepExisting) return {Failure::none, 0, true};
    std::FILE* file = nullptr;
    // It lies beside the resolved target, because rename cannot cross file systems and, given the
    // link's own name, would replace the link.
    const std::string temporary = createTemporaryBeside(target, file);
    if (temporary.empty()) return {Failure::open, errno};
    // A regular file that is replaced keeps its permissions.
    if (exists && S_ISREG(existing.st_mode)) ::fchmod(::fileno(file), existing.st_mode & 07777);
    // Cleared so that a failure which sets no errno is reported as 0, for which writeFailureReason
    // has a general text.
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    int error = errno;
    const bool closed = std::fclose(file) == 0;
    // fclose flushes the buffer, so a full disk may show only here. An earlier fwrite error is
    // kept, as it is the cause.
    if (written && !closed) error = errno;
    const bool renamed = written && closed && std::rename(temporary.c_str(), target.c_str()) == 0;
    if (written && closed && !renamed) error = errno;
    if (renamed) return {};
    std::remove(temporary.c_str());
    return {Failure::write, error};
}

std::string writeFailureReason(const FileWriteResult& result) {
    switch (result.failure) {
    case FileWriteResult::Failure::none: return {};
    case FileWriteResult::Failure::wouldReplaceInput:
        return text::pick("prepsal by vstupni nahravku", N_("it would replace the input recording"));
    default: break;
    }
    switch (result.error) {
    case ENOENT: return text::pick("slozka neexistuje", N_("the folder does not exist"));
    case ENOTDIR: return text::pick("cesta nevede do slozky", N_("the path does not lead to a folder"));
    case EACCES:
    case EPERM: return text::pick("chybi opravneni k zapisu", N_("no permission to write"));
    case EROFS: return text::pick("disk je jen pro cteni", N_("the disk is read-only"));
    case ENOSPC:
    case EDQUOT: return text::pick("na disku neni misto", N_("the disk is full"));
    case EISDIR: return text::pick("cil je slozka", N_("the target is a folder"));
    case ENAMETOOLONG: return text::pick("nazev je prilis dlouhy", N_("the name is too long"));
    case 0: return text::pick("zapis selhal", N_("the write failed"));
    default:
        return text::fill(text::pick("chyba systemu {}", N_("system error {}")), {std::to_string(result.error)});
    }
}
