// Replacing a file keeps what users set up around it: its permissions and
// symbolic links; keeping existing files leaves them alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "output/FileWriting.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

mode_t permissions(const std::string& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0);
    return status.st_mode & 07777;
}

TEST(FileWriting, ReplacedFileKeepsItsPermissions) {
    const TempDir dir;
    const std::string path = dir.write("private.mid", "old");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(writeFileReplacing(path, "new").ok());
    EXPECT_EQ(readFileBytes(path), "new");
    EXPECT_EQ(permissions(path), 0600u);
}

TEST(FileWriting, SymbolicLinkIsWrittenThrough) {
    const TempDir dir;
    fs::create_directory(dir.file("store"));
    const std::string target = dir.write("store/real.mid", "old");
    fs::create_symlink("store/real.mid", dir.file("link.mid"));
    fs::create_symlink("store/later.mid", dir.file("dangling.mid"));
    ASSERT_TRUE(writeFileReplacing(dir.file("link.mid"), "new").ok());
    ASSERT_TRUE(writeFileReplacing(dir.file("dangling.mid"), "made").ok());
    EXPECT_TRUE(fs::is_symlink(dir.file("link.mid")));
    EXPECT_EQ(readFileBytes(target), "new");
    EXPECT_TRUE(fs::is_symlink(dir.file("dangling.mid")));
    EXPECT_EQ(readFileBytes(dir.file("store/later.mid")), "made");
}

// A hard link cannot be kept by a safe replacement: the name gets a new
// file and the other name keeps the old content.
TEST(FileWriting, HardLinkKeepsTheOldContent) {
    const TempDir dir;
    const std::string path = dir.write("a.mid", "old");
    fs::create_hard_link(path, dir.file("b.mid"));
    ASSERT_TRUE(writeFileReplacing(path, "new").ok());
    EXPECT_EQ(readFileBytes(path), "new");
    EXPECT_EQ(readFileBytes(dir.file("b.mid")), "old");
}

TEST(FileWriting, KeepingExistingFilesSkipsThem) {
    const TempDir dir;
    const std::string path = dir.write("a.mid", "old");
    const FileWriteResult kept = writeFileReplacing(path, "new", {}, true);
    EXPECT_TRUE(kept.ok());
    EXPECT_TRUE(kept.skipped);
    EXPECT_EQ(readFileBytes(path), "old");
    const FileWriteResult made = writeFileReplacing(dir.file("b.mid"), "new", {}, true);
    EXPECT_FALSE(made.skipped);
    EXPECT_EQ(readFileBytes(dir.file("b.mid")), "new");
}

} // namespace
