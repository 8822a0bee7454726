#pragma once

#include <string>
#include <string_view>

// How writing a file ended. A failed write leaves no file and no half file:
// the bytes go to a temporary file beside the target, which replaces the
// target only when everything was written.
struct FileWriteResult {
    enum class Failure { none, open, write, wouldReplaceInput };
    Failure failure = Failure::none;
    int error = 0;        // errno of the failing call (open or write)
    bool skipped = false; // the file existed and was left alone (no clobbering)

    bool ok() const { return failure == Failure::none; }
};

// Writes bytes to path. When protectedPath names an existing file that is
// the same file as path (by device and inode, so any spelling is caught),
// nothing is written: the output would replace its own input.
//
// A file that is replaced keeps its permissions; a symbolic link is
// followed and its target replaced (the link stays a link). A hard link
// loses its sharing: the name gets a new file, other names keep the old
// content. With keepExisting an existing file is left as it is and the
// result says it was skipped.
FileWriteResult writeFileReplacing(const std::string& path, std::string_view bytes,
                                   const std::string& protectedPath = {}, bool keepExisting = false);

// Why a write failed, as a short text (the dialogue's Czech, or the
// command's language).
std::string writeFailureReason(const FileWriteResult& result);
