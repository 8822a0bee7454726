// Installs the built program into a fresh prefix and uses it as users of a
// command-line tool do: from any folder, with its manual page, catalogues
// and built-in songs; and makes the Debian package when dpkg is there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& path) {
    std::string text = "'";
    text += path;
    text += "'";
    return text;
}

int shell(const std::string& command) {
    return std::system(command.c_str());
}

class InstallTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(shell("cmake --install '" BUILD_FOLDER "' --prefix '" + prefix.path().string() + "' > /dev/null"), 0);
    }
    std::string installed(const std::string& path) const { return prefix.file(path); }

    TempDir prefix;
    TempDir work;
};

TEST_F(InstallTest, PutsEveryPartWhereUsersLook) {
    for (const char* path : {"bin/wav2midi", "share/man/man1/wav2midi.1", "share/locale/cs/LC_MESSAGES/wav2midi.mo",
                             "share/wav2midi/Databaze_rytmus/g_d_e_c.wav", "share/wav2midi/Databaze_rytmus/g_d_e_c.txt",
                             "lib/wav2midi/wav2midi-picture.so", "lib/wav2midi/wav2midi-sound-files.so"})
        EXPECT_TRUE(fs::exists(installed(path))) << path;
    EXPECT_NE(readFileBytes(installed("share/man/man1/wav2midi.1")).find("\\-\\-no\\-clobber"), std::string::npos);
}

// Started where there is no Databaze_rytmus/, the dialogue uses the
// installed songs; the command finds its catalogue.
TEST_F(InstallTest, RunsFromAnyFolder) {
    const std::string program = quoted(installed("bin/wav2midi"));
    work.write("answers.txt", "3\nN\n");
    ASSERT_EQ(shell("cd '" + work.path().string() + "' && " + program + " < answers.txt > dialogue.txt"), 0);
    EXPECT_GT(fs::file_size(work.file("g_d_e_c.mid")), 20u);
    const std::string command = "cd '" + work.path().string() + "' && env LC_ALL= LANGUAGE= LANG=cs_CZ.UTF-8 " +
                                program + " --min 0 x.wav 2> errors.txt";
    EXPECT_NE(shell(command), 0);
    EXPECT_NE(readFileBytes(work.file("errors.txt")).find("nejnižší frekvence"), std::string::npos);
}

// Pictures and formats other than WAVE come from modules the program loads
// when a run needs them: installed, it finds them; without them, it says
// which one is missing and still writes the MIDI file.
TEST_F(InstallTest, LoadsItsModulesWhenARunNeedsThem) {
    const std::string song = quoted(installed("share/wav2midi/Databaze_rytmus/g_d_e_c.wav"));
    const std::string folder = "cd '" + work.path().string() + "' && ";
    work.write("notes.txt", "not a recording\n");
    ASSERT_EQ(shell(folder + quoted(installed("bin/wav2midi")) + " -q --plot png -o song.mid " + song), 0);
    EXPECT_GT(fs::file_size(work.file("song.png")), 1000u);
    EXPECT_NE(shell(folder + "LANGUAGE=en " + quoted(installed("bin/wav2midi")) + " notes.txt 2> text.txt"), 0);
    EXPECT_NE(readFileBytes(work.file("text.txt")).find("text"), std::string::npos) << readFileBytes(work.file("text.txt"));

    fs::copy_file(installed("bin/wav2midi"), work.file("alone"));
    EXPECT_NE(shell(folder + "LANGUAGE=en ./alone -q --plot png -o lone.mid " + song + " 2> alone.txt"), 0);
    EXPECT_GT(fs::file_size(work.file("lone.mid")), 20u);
    const std::string complaint = readFileBytes(work.file("alone.txt"));
    EXPECT_NE(complaint.find("wav2midi-picture.so"), std::string::npos) << complaint;
}

TEST(Package, DebianPackageHoldsTheInstallation) {
    if (shell("command -v dpkg-deb > /dev/null 2>&1") != 0) GTEST_SKIP() << "dpkg-deb is not installed";
    const TempDir dir;
    ASSERT_EQ(shell("cd '" + dir.path().string() + "' && cpack -G DEB --config '" BUILD_FOLDER
                    "/CPackConfig.cmake' > cpack.txt 2>&1"),
              0)
        << readFileBytes(dir.file("cpack.txt"));
    ASSERT_EQ(shell("cd '" + dir.path().string() + "' && dpkg-deb -c wav2midi_*.deb > contents.txt && "
                    "dpkg-deb -f wav2midi_*.deb Depends > depends.txt"),
              0);
    const std::string contents = readFileBytes(dir.file("contents.txt"));
    for (const char* path : {"./usr/bin/wav2midi", "./usr/share/man/man1/wav2midi.1",
                             "./usr/share/locale/cs/LC_MESSAGES/wav2midi.mo", "./usr/share/wav2midi/Databaze_rytmus/",
                             "./usr/lib/wav2midi/wav2midi-picture.so", "./usr/lib/wav2midi/wav2midi-sound-files.so"})
        EXPECT_NE(contents.find(path), std::string::npos) << path;
    EXPECT_NE(readFileBytes(dir.file("depends.txt")).find("libsndfile1"), std::string::npos);
}

} // namespace
