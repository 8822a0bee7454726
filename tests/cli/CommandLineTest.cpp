// Runs the built command in a fresh folder with generated recordings and
// checks its exit status, its messages and the files it writes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>

#include <nlohmann/json.hpp>
#include <sndfile.h>

#include "support/MidiDecoder.h"
#include "support/TempDir.h"
#include "tools/Synth.h"

namespace {

namespace fs = std::filesystem;

// Copies a recording into another format with libsndfile, as 16-bit values.
bool convertSound(const std::string& from, const std::string& to, int format) {
    // libsndfile expects the format field to be zero when it opens a file with a header for
    // reading.
    SF_INFO info{};
    SNDFILE* in = sf_open(from.c_str(), SFM_READ, &info);
    if (!in) return false;
    // A frame is one value per channel, so the interleaved buffer needs frames times channels
    // entries.
    std::vector<short> values(static_cast<std::size_t>(info.frames * info.channels));
    // A short read is only remembered here, so that the input is closed before the result is
    // judged.
    const bool read = sf_readf_short(in, values.data(), info.frames) == info.frames;
    sf_close(in);
    SF_INFO written{};
    written.samplerate = info.samplerate;
    written.channels = info.channels;
    written.format = format;
    SNDFILE* out = sf_open(to.c_str(), SFM_WRITE, &written);
    if (!out) return false;
    const bool complete = sf_writef_short(out, values.data(), info.frames) == info.frames;
    // sf_close stands first in the chain so that it runs even after a failed read or write; its
    // own result counts because buffered data may reach the disk only then.
    return sf_close(out) == 0 && read && complete;
}

struct CommandRun {
    std::string output;
    std::string errors;
    // The exit status, or -1 when the shell did not end normally.
    int status;
};

// GoogleTest builds a new fixture object for each test, so each test gets its own folder and no
// output of one can satisfy another.
class CommandLineTest : public testing::Test {
protected:
    // Runs the command in the test's folder; its messages in English unless
    // the locale says otherwise.
    CommandRun run(const std::string& arguments, const std::string& input = "",
                   const std::string& locale = "LANG=C") {
        // Input goes through a file, so the default empty text means end of input at once and a
        // command that reads standard input cannot wait for a terminal.
        dir.write("input.txt", input);
        // The locale variables of the surrounding session are blanked because LC_ALL and
        // LC_MESSAGES outrank LANG. The caller's assignments come after the blanks, so they win,
        // and several can be passed in one string. The arguments reach the shell as they are: a
        // name with special characters must be quoted by the caller.
        const std::string command = "cd '" + dir.path().string() + "' && env LC_ALL= LC_MESSAGES= LANGUAGE= " +
                                    locale + " '" WAV2MIDI_PROGRAM "' " + arguments +
                                    " < input.txt > output.txt 2> errors.txt";
        const int status = std::system(command.c_str());
        // The streams are read only after the command has ended. The next run overwrites both
        // files, so a test that compares two runs works on the returned strings.
        return {readFileBytes(dir.file("output.txt")), readFileBytes(dir.file("errors.txt")),
                WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    }

    // A chord, then a melody note: A3 + C#4 + E4, then A4.
    void writeRecording(const std::string& name, double amplitude = 6000) {
        // Three seconds leave room for the last note, which starts at 1.6 s and lasts 1 s.
        std::vector<double> mix(3 * 22050, 0.0);
        addNotes(mix,
                 {{220, 0.2, 1.0, amplitude}, {277, 0.2, 1.0, amplitude}, {330, 0.2, 1.0, amplitude},
                  {440, 1.6, 1.0, amplitude * 1.5}},
                 Timbre{{1.0, 0.2}, 2.0}, 22050);
        // The assertion ends only this helper, not the test that called it.
        ASSERT_TRUE(writeMonoWave(dir.file(name), toSamples(mix), 22050));
    }

    std::string bytes(const std::string& name) const { return readFileBytes(dir.file(name)); }
    bool exists(const std::string& name) const { return fs::exists(dir.file(name)); }

    TempDir dir;
};

// The dialogue writes the reference MIDI file for the same recording and settings.
TEST_F(CommandLineTest, MidiEqualsTheDialoguesFile) {
    writeRecording("rec.wav");
    // Without arguments the command runs the dialogue, which takes its answers from standard
    // input: the same range of 80 to 1000 Hz and 24 tones per octave as the options below.
    const CommandRun dialogue = run("", "4\nrec.wav dialog.mid 80 1000 24\nN\n");
    ASSERT_EQ(dialogue.status, 0);
    // The classic analysis is named because the command would otherwise use the enhanced one, and
    // the bytes would not be comparable.
    const CommandRun command = run("--analysis classic --min 80 --max 1000 --tones 24 rec.wav");
    EXPECT_EQ(command.status, 0);
    // The expected count is decoded from the written file, so the message is held to what the file
    // really contains.
    EXPECT_EQ(command.errors, "rec.wav: wrote rec.mid (" + std::to_string(decodeMidi(bytes("rec.mid")).notes.size()) +
                                  " notes)\n");
    EXPECT_EQ(command.output, "");
    ASSERT_TRUE(exists("rec.mid"));
    EXPECT_EQ(bytes("rec.mid"), bytes("dialog.mid"));
    // Two files without notes could also be equal, so the comparison only means something when
    // there are notes.
    EXPECT_FALSE(decodeMidi(bytes("rec.mid")).notes.empty());
}

struct OptionCase {
    const char* name;
    std::string arguments;
    int status;
    // Files that must exist afterwards, even when the status is 1: a failed input does not stop
    // the others.
    std::vector<std::string> written;
    std::string errorText; // a part of standard error; empty: nothing there
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

// WithParamInterface adds the parameter to a fixture that already derives from testing::Test;
// TestWithParam would bring in a second Test base.
class OptionTest : public CommandLineTest, public testing::WithParamInterface<OptionCase> {};

TEST_P(OptionTest, WritesTheFilesAndExitsWithItsStatus) {
    writeRecording("a.wav");
    writeRecording("b.wav");
    dir.write("broken.wav", "RIFF\x04\x00\x00\x00WAVX");
    // Serves two cases: a text file given as a recording, and a file standing where the folder
    // plain/sub would have to be made.
    dir.write("plain", "not a folder");
    fs::create_directory(dir.file("folder"));
    const CommandRun result = run(GetParam().arguments);
    EXPECT_EQ(result.status, GetParam().status) << result.errors;
    for (const std::string& name : GetParam().written) EXPECT_TRUE(exists(name)) << name;
    if (GetParam().errorText.empty()) {
        EXPECT_EQ(result.errors, "");
    } else {
        EXPECT_NE(result.errors.find(GetParam().errorText), std::string::npos) << result.errors;
    }
    // Status 2 means the command line itself was refused. Such a run must leave no output and make
    // no folder, and it prints two lines: the reason and the hint about --help.
    if (GetParam().status == 2) {
        EXPECT_FALSE(exists("a.mid"));
        EXPECT_FALSE(exists("new"));
        EXPECT_FALSE(exists("result.mid"));
        EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 2) << "one line and the hint";
    }
}

// The status tells where a failure was found. --max 100 with --min 1000 is wrong for any recording
// and gives 2; --max 20000 is refused only once the file's rate of 22050 Hz is known, so it gives
// 1. The grid limit is computed from the options too: 20 to 20000 Hz is about 9.97 octaves, and at
// 500 tones each that is some 4983 tones, above 4096. A case with -q expects nothing on standard
// error unless something fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, OptionTest,
    testing::Values(
        OptionCase{"Defaults", "a.wav", 0, {"a.mid"}, "a.wav: wrote a.mid ("},
        OptionCase{"OutputFile", "-o out.mid a.wav", 0, {"out.mid"}, "a.wav: wrote out.mid ("},
        OptionCase{"EachSetting", "--min 100 --max 2000 --tones 36 --frame 0.05 -q a.wav", 0, {"a.mid"}, ""},
        OptionCase{"NotesAndPictureBesideTheMidi", "-o out.mid --notes csv --plot svg a.wav", 0,
                   {"out.mid", "out.csv", "out.svg"}, "a.wav: wrote out.mid, out.csv, out.svg ("},
        OptionCase{"SeveralIntoAFolder", "-q -o made/here --notes json --plot png a.wav b.wav", 0,
                   {"made/here/a.mid", "made/here/b.mid", "made/here/a.json", "made/here/b.png"}, ""},
        OptionCase{"BrokenInputAmongGoodOnes", "-q a.wav broken.wav b.wav", 1, {"a.mid", "b.mid"},
                   "broken.wav: not a WAVE file"},
        OptionCase{"MissingInput", "-q a.wav chybi.wav", 1, {"a.mid"}, "chybi.wav: cannot open the recording"},
        OptionCase{"SettingsRefusedForTheFile", "--max 20000 a.wav", 1, {},
                   "a.wav: the highest frequency must not exceed half the file's sample rate, 11025 Hz"},
        OptionCase{"OutputIsTheInput", "-o a.wav a.wav", 1, {}, "a.wav would replace the input a.wav"},
        OptionCase{"OutputInAMissingFolder", "-o chybi/a.mid a.wav", 1, {}, "the folder does not exist"},
        OptionCase{"FolderThatCannotBeMade", "-o plain/sub a.wav b.wav", 1, {}, "plain/sub"},
        OptionCase{"UnknownOption", "--bogus a.wav", 2, {}, "--help"},
        OptionCase{"MissingValue", "a.wav --min", 2, {}, "--help"},
        OptionCase{"UnknownNotesFormat", "--notes xml a.wav", 2, {}, "--help"},
        OptionCase{"NoInput", "-q", 2, {}, "no recording given"},
        OptionCase{"TextIsNoRecording", "-q a.wav plain", 1, {"a.mid"},
                   "plain: not a recording this program reads: a text file"},
        OptionCase{"ChannelTheFileLacks", "--channel 2 a.wav", 1, {}, "a.wav: the recording has no channel 2; it has 1"},
        OptionCase{"ChannelZero", "--channel 0 a.wav", 2, {}, "--channel 0: a channel is 'mix' or a whole number"},
        OptionCase{"StandardInputTwice", "- -", 2, {}, "only once"},
        OptionCase{"StandardOutputForSeveral", "-o - a.wav b.wav", 2, {}, "one input only"},
        OptionCase{"SideFilesOnStandardOutput", "-o - --notes csv a.wav", 2, {}, "--notes, --plot and --score need files"},
        // Settings that can never work are refused once, before anything is
        // read or made: one line naming the option, its value and the range.
        OptionCase{"MinAboveMax", "-o new/ --min 1000 --max 100 a.wav b.wav", 2, {},
                   "wav2midi: --max 100: the highest frequency must be a number from --min (1000 Hz) up\n"},
        OptionCase{"MinZero", "--min 0 a.wav", 2, {}, "--min 0: the lowest frequency must be a number above 0 Hz"},
        OptionCase{"MinNotANumber", "--min nan a.wav", 2, {}, "--min nan: the lowest frequency must be a number"},
        OptionCase{"MaxInfinite", "--max inf a.wav", 2, {}, "--max inf: the highest frequency must be a number"},
        OptionCase{"TonesZero", "--tones 0 a.wav", 2, {}, "--tones 0: the tones per octave must be a whole number from 1"},
        OptionCase{"TooManyGridTones", "--min 20 --max 20000 --tones 500 a.wav", 2, {}, "more than 4096 grid tones"},
        OptionCase{"FrameZero", "--analysis classic --frame 0 a.wav", 2, {},
                   "--frame 0: the frame must be a number of seconds above 0"},
        OptionCase{"EnhancedHasNoFrame", "--analysis enhanced --frame 0 a.wav", 0, {"a.mid"}, "a.wav: wrote a.mid"},
        OptionCase{"JobsZero", "-j 0 a.wav", 2, {}, "wav2midi: -j 0: the jobs must be a whole number from 1 to 1024\n"},
        // -o names a folder when it is one or ends in '/', even for one input.
        OptionCase{"ExistingFolderForOneInput", "-o folder a.wav", 0, {"folder/a.mid"}, "a.wav: wrote folder/a.mid"},
        OptionCase{"NewFolderForOneInput", "-o newdir/ a.wav", 0, {"newdir/a.mid"}, "a.wav: wrote newdir/a.mid"},
        OptionCase{"FileNameForSeveral", "-o result.mid a.wav b.wav", 2, {}, "-o result.mid: several inputs need a folder"},
        OptionCase{"ExistingFileForSeveral", "-o plain a.wav b.wav", 2, {}, "-o plain: several inputs need a folder"},
        // A score beside the MIDI file, with the meter and tempo the user knows.
        OptionCase{"ScoreOfEachAnalysis", "-q --score musicxml a.wav", 0, {"a.mid", "a.musicxml"}, ""},
        OptionCase{"ScoreWithHints", "-q --analysis enhanced --score musicxml --meter 3/4 --tempo 96 -o s.mid a.wav",
                   0, {"s.mid", "s.musicxml"}, ""},
        OptionCase{"MeterNotKnown", "--meter 5/4 a.wav", 2, {}, "--meter 5/4: the meter is 2/4, 3/4 or 4/4"},
        OptionCase{"TempoZero", "--tempo 0 a.wav", 2, {}, "--tempo 0: the tempo is a number of beats per minute"}),
    [](const auto& info) { return std::string(info.param.name); });

// A FLAC copy, standard input and standard output give the MIDI file of
// the WAVE recording, for both analyses.
TEST_F(CommandLineTest, ReadsOtherFormatsAndTheStandardStreams) {
    writeRecording("rec.wav");
    // FLAC is lossless, so at 16 bits the samples are those of the WAVE file and the MIDI bytes
    // can be compared exactly.
    ASSERT_TRUE(convertSound(dir.file("rec.wav"), dir.file("rec.flac"), SF_FORMAT_FLAC | SF_FORMAT_PCM_16));
    for (const std::string analysis : {"classic", "enhanced"}) {
        SCOPED_TRACE(analysis);
        const std::string options = "--analysis " + analysis + " ";
        ASSERT_EQ(run(options + "-o wave.mid rec.wav").status, 0);
        const std::string expected = bytes("wave.mid");
        ASSERT_FALSE(decodeMidi(expected).notes.empty());
        const CommandRun flac = run(options + "-o flac.mid rec.flac");
        EXPECT_EQ(flac.status, 0) << flac.errors;
        EXPECT_EQ(bytes("flac.mid"), expected);
        for (const char* file : {"rec.wav", "rec.flac"}) {
            // With "-" as the input and no -o, the MIDI file goes to standard output. Both formats
            // are piped, because a pipe offers no file name from which the format could be told.
            const CommandRun piped = run(options + "-", bytes(file));
            EXPECT_EQ(piped.status, 0) << piped.errors;
            EXPECT_EQ(piped.output, expected) << file;
        }
        EXPECT_EQ(run(options + "-o - rec.wav").output, expected);
    }
}

// An 8 kHz recording holds tones up to 4 kHz, under the enhanced analysis's
// default top (C8, 4186 Hz): it is heard up to 4 kHz; a top asked for above
// that is refused, as for any recording.
TEST_F(CommandLineTest, LowRateRecordingIsHeardUpToItsOwnTop) {
    std::vector<double> mix(3 * 8000, 0.0);
    addNotes(mix, {{220, 0.2, 1.0, 6000}, {440, 1.6, 1.0, 6000}}, Timbre{{1.0, 0.2}, 2.0}, 8000);
    ASSERT_TRUE(writeMonoWave(dir.file("phone.wav"), toSamples(mix), 8000));
    const CommandRun heard = run("-q --notes json phone.wav");
    EXPECT_EQ(heard.status, 0) << heard.errors;
    // No --max is given here, so the top of 4000 Hz reported in the settings is the command's own
    // choice, half of 8000.
    const nlohmann::json json = nlohmann::json::parse(bytes("phone.json"));
    EXPECT_EQ(json["settings"]["maxFrequency"], 4000.0);
    std::vector<int> keys;
    for (const auto& note : json["notes"]) keys.push_back(note["key"]);
    // MIDI key 69 is 440 Hz, and 220 Hz lies twelve keys lower, at 57.
    EXPECT_EQ(keys, (std::vector<int>{57, 69}));
    const CommandRun asked = run("--max 4186 phone.wav");
    // The limit depends on the recording, so this is a failure of that input, status 1, and not a
    // refused command line.
    EXPECT_EQ(asked.status, 1);
    EXPECT_NE(asked.errors.find("must not exceed half the file's sample rate, 4000 Hz"), std::string::npos) << asked.errors;
}

// Standard input is read through a temporary file, which goes when it is
// read; without a temporary folder it is read in memory, to the same notes.
TEST_F(CommandLineTest, StandardInputLeavesNoTemporaryFile) {
    writeRecording("rec.wav");
    // The reference comes from reading the file by name, so the piped runs are compared with a
    // path that needs no copy.
    const std::string expected = run("--analysis enhanced -o - rec.wav").output;
    ASSERT_FALSE(decodeMidi(expected).notes.empty());
    fs::create_directory(dir.file("tmp"));
    for (const std::string folder : {"tmp", "missing"}) {
        // The locale argument also carries TMPDIR, since env accepts any number of assignments.
        // The folder "missing" is never created, which forces the reading in memory.
        const CommandRun piped = run("--analysis enhanced -", bytes("rec.wav"), "LANG=C TMPDIR='" + dir.file(folder) + "'");
        EXPECT_EQ(piped.status, 0) << piped.errors;
        EXPECT_EQ(piped.output, expected) << folder;
    }
    // Checked after both runs, so a copy left behind by either would show.
    EXPECT_TRUE(fs::is_empty(dir.file("tmp")));
}

// A temporary folder that fills while standard input is copied (here a
// file size limit of 4 KiB) leaves the copy in memory, to the same notes.
TEST_F(CommandLineTest, StandardInputWhoseCopyRunsOutOfRoomIsReadInMemory) {
    writeRecording("rec.wav");
    const std::string expected = run("--analysis enhanced -o - rec.wav").output;
    // The recording must be larger than the limit, or its copy would fit and the fallback would
    // not be reached.
    ASSERT_GT(bytes("rec.wav").size(), 8192u);
    fs::create_directory(dir.file("tmp"));
    // The shell counts the limit in blocks of 512 bytes, so 8 means 4096. Passing it normally
    // kills the process with SIGXFSZ; ignoring the signal, which survives exec, turns that into a
    // failed write the program can handle. The limit also covers piped.mid, so the MIDI file has
    // to stay below it. The parentheses keep both settings inside the subshell.
    const std::string command = "cd '" + dir.path().string() + "' && (trap '' XFSZ; ulimit -f 8; exec env TMPDIR=tmp '" +
                                WAV2MIDI_PROGRAM "' --analysis enhanced - < rec.wav > piped.mid 2> errors.txt)";
    ASSERT_EQ(std::system(command.c_str()), 0) << bytes("errors.txt");
    EXPECT_EQ(bytes("piped.mid"), expected);
    EXPECT_TRUE(fs::is_empty(dir.file("tmp")));
}

// While standard input is still coming, its temporary copy has no name in
// the folder: a program stopped then leaves nothing behind.
TEST_F(CommandLineTest, StandardInputBeingReadHasNoNameInTheFolder) {
    writeRecording("rec.wav");
    fs::create_directory(dir.file("tmp"));
    // The pipe delivers 100 bytes and then stays open for two seconds; the listing is taken after
    // one, while the program still waits for more. The cd belongs to the background job, so ls and
    // its output need full paths.
    const std::string command = "cd '" + dir.path().string() + "' && ( head -c 100 rec.wav; sleep 2 ) | env TMPDIR=tmp '" +
                                WAV2MIDI_PROGRAM "' -q -o out.mid - 2> errors.txt & sleep 1; ls '" +
                                dir.file("tmp") + "' > '" + dir.file("listing.txt") + "'; wait";
    // A bare wait returns 0 whatever the job's result, so the cut-off recording does not fail this
    // check; only the listing matters.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(bytes("listing.txt"), "");
}

// No input or output is lost, whatever the names.
TEST_F(CommandLineTest, NameThatIsNotUtf8KeepsEveryInput) {
    // A lone byte E9 is not valid UTF-8, though a Linux file name may contain it.
    const std::string odd = "caf\xE9.wav";
    writeRecording(odd);
    writeRecording("b.wav");
    const CommandRun result = run("--notes json '" + odd + "' b.wav");
    EXPECT_EQ(result.status, 0) << result.errors;
    // The file name keeps the raw byte, but JSON text must be UTF-8, so inside the document the
    // byte is written out as a backslash, x and two hex digits. The parser would throw on the raw
    // byte.
    const nlohmann::json json = nlohmann::json::parse(bytes("caf\xE9.json"));
    EXPECT_EQ(json["input"], "caf\\xE9.wav");
    EXPECT_EQ(json["midi"], "caf\\xE9.mid");
    EXPECT_TRUE(exists("b.json"));
}

TEST_F(CommandLineTest, OutputThatWouldReplaceAnInputIsRefusedFirst) {
    writeRecording("p.wav");
    writeRecording("p.mid"); // a recording, whatever its extension
    // Taken before the run: the default output of p.wav is p.mid, which is the second input, and
    // it must come through unchanged.
    const std::string recording = bytes("p.mid");
    const CommandRun result = run("-q p.wav p.mid");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(bytes("p.mid"), recording);
    EXPECT_NE(result.errors.find("p.wav: p.mid would replace the input p.mid"), std::string::npos) << result.errors;
}

TEST_F(CommandLineTest, SideFileInPlaceOfTheMidiIsRefusedFirst) {
    writeRecording("rec.wav");
    // A side file takes the name given by -o with its own extension, so only.json would be both
    // the MIDI file and the note list, and x.png both the MIDI file and the picture.
    for (const std::string arguments : {"--notes json -o only.json rec.wav", "--plot png -o x.png rec.wav"}) {
        const CommandRun result = run(arguments);
        EXPECT_EQ(result.status, 1) << arguments;
        EXPECT_NE(result.errors.find("would be written twice"), std::string::npos) << result.errors;
    }
    // The clash is found before writing, so not even the first of the two files appears.
    EXPECT_FALSE(exists("only.json"));
    EXPECT_FALSE(exists("x.png"));
}

TEST_F(CommandLineTest, SameInputTwiceIsTranscribedOnce) {
    writeRecording("a.wav");
    // Three arguments, two spellings, one file: a single line of output shows that it was
    // transcribed once.
    const CommandRun result = run("a.wav ./a.wav a.wav");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1) << result.errors;
    // rfind with position 0 looks only at the start of the text, so this means "begins with". The
    // message uses the spelling given first.
    EXPECT_EQ(result.errors.rfind("a.wav: wrote a.mid (", 0), 0u) << result.errors;
}

TEST_F(CommandLineTest, FailedSideFileSaysWhichFilesExist) {
    writeRecording("rec.wav");
    // A folder with the name of the note list makes that write fail, while the MIDI file can still
    // be written.
    fs::create_directory(dir.file("out.json"));
    const CommandRun result = run("-o out.mid --notes json rec.wav");
    EXPECT_EQ(result.status, 1);
    // The MIDI file is written before the side files and is not taken back, so the message has to
    // say that it exists.
    EXPECT_EQ(result.errors, "rec.wav: cannot write out.json: the target is a folder; out.mid exists\n");
    EXPECT_TRUE(exists("out.mid"));
}

TEST_F(CommandLineTest, NoClobberKeepsEveryExistingOutput) {
    writeRecording("rec.wav");
    dir.write("rec.mid", "mine");
    const CommandRun result = run("-n --notes csv rec.wav");
    // Keeping an existing file is what -n asks for, so it is no failure; the missing CSV is still
    // written beside it.
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(bytes("rec.mid"), "mine");
    EXPECT_TRUE(exists("rec.csv"));
    EXPECT_NE(result.errors.find("wrote rec.csv; kept existing rec.mid (--no-clobber)"), std::string::npos)
        << result.errors;
}

// Messages follow the locale; the dialogue's texts do not.
TEST_F(CommandLineTest, SpeaksTheLocalesLanguage) {
    writeRecording("rec.wav");
    const CommandRun czech = run("--plot svg rec.wav", "", "LANG=cs_CZ.UTF-8");
    EXPECT_EQ(czech.errors.rfind("rec.wav: zapsáno rec.mid, rec.svg (", 0), 0u) << czech.errors;
    // Read before the next run, which writes a picture with the same name.
    const std::string czechPicture = bytes("rec.svg");
    const CommandRun english = run("--plot svg rec.wav", "", "LANG=en_US.UTF-8");
    EXPECT_EQ(english.errors.rfind("rec.wav: wrote rec.mid, rec.svg (", 0), 0u) << english.errors;
    // Compared as a plain condition, so a failure does not print two whole pictures.
    EXPECT_TRUE(bytes("rec.svg") != czechPicture) << "the time axis is labelled in the locale's language";
    // LC_MESSAGES alone must be enough while LANG is left as the session has it; run places it
    // after its own blank assignment, so it takes effect.
    const CommandRun refused = run("--min 0 rec.wav", "", "LC_MESSAGES=cs_CZ.UTF-8");
    EXPECT_EQ(refused.errors, "wav2midi: --min 0: nejnižší frekvence musí být číslo větší než 0 Hz\n"
                              "Volby vypíše 'wav2midi --help'.\n");
    EXPECT_NE(run("--help", "", "LANG=cs_CZ.UTF-8").output.find("vypsat tuto nápovědu"), std::string::npos);
    const std::string answers = "4\nrec.wav dialog.mid 80 1000 24\nN\n";
    // The dialogue's output has to be the same byte for byte, whatever the locale.
    EXPECT_EQ(run("", answers, "LANG=cs_CZ.UTF-8").output, run("", answers, "LANG=C").output);
}

TEST_F(CommandLineTest, HelpAndVersionGoToStandardOutput) {
    const CommandRun help = run("--help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("--notes"), std::string::npos);
    // Help that was asked for is a result, not an error, so standard error stays empty.
    EXPECT_EQ(help.errors, "");
    const CommandRun version = run("--version");
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("wav2midi ", 0), 0u);
}

// The command's own analysis is the enhanced one, over the piano's keys
// unless --min or --max say otherwise; the classic one keeps its grid.
TEST_F(CommandLineTest, EachAnalysisHasItsOwnDefaultRange) {
    // A melody from E7 (2637 Hz) down to G1 (49 Hz), beyond 55-1760 Hz at both ends.
    std::vector<double> mix(3 * 22050, 0.0);
    addNotes(mix, {{2637.0, 0.2, 0.8, 6000}, {1047.0, 1.1, 0.8, 6000}, {49.0, 2.0, 0.9, 9000}},
             Timbre{{1.0, 0.5, 0.3}, 2.0}, 22050);
    ASSERT_TRUE(writeMonoWave(dir.file("wide.wav"), toSamples(mix), 22050));
    struct Case {
        std::string options;
        std::string analysis;
        double lowestHz, highestHz;
    };
    // Giving --max replaces only the top of the range; the bottom keeps the default of the
    // analysis. Half the rate is 11025 Hz here, so the enhanced default top is not lowered.
    for (const Case& c : {Case{"", "enhanced", 27.5, 4186.01}, Case{"--max 2000", "enhanced", 27.5, 2000},
                          Case{"--analysis classic", "classic", 55, 1760}}) {
        ASSERT_EQ(run(c.options + " --notes json wide.wav").status, 0) << c.options;
        const nlohmann::json json = nlohmann::json::parse(bytes("wide.json"));
        EXPECT_EQ(json["analysis"], c.analysis) << c.options;
        EXPECT_EQ(json["settings"]["minFrequency"], c.lowestHz) << c.options;
        EXPECT_EQ(json["settings"]["maxFrequency"], c.highestHz) << c.options;
    }
    // The loop ended with the classic analysis, whose result now fills wide.json, so the default
    // analysis runs again before the notes are read.
    ASSERT_EQ(run("--notes json wide.wav").status, 0);
    const nlohmann::json json = nlohmann::json::parse(bytes("wide.json"));
    std::vector<int> keys;
    for (const auto& note : json["notes"]) keys.push_back(note["key"].get<int>());
    // In order of time: E7 is key 100, C6 key 84 and G1 key 31.
    EXPECT_EQ(keys, (std::vector<int>{100, 84, 31}));
}

// Every note of the JSON and the CSV is a note of the MIDI file, in order.
TEST_F(CommandLineTest, NotesListExactlyTheMidisNotes) {
    writeRecording("rec.wav");
    ASSERT_EQ(run("--analysis classic --notes json rec.wav").status, 0);
    const std::vector<DecodedNote> midi = decodeMidi(bytes("rec.mid")).notes;
    ASSERT_FALSE(midi.empty());
    const nlohmann::json json = nlohmann::json::parse(bytes("rec.json"));
    EXPECT_EQ(json["input"], "rec.wav");
    EXPECT_EQ(json["settings"]["tonesPerOctave"], 12);
    std::vector<DecodedNote> listed;
    for (const auto& note : json["notes"]) {
        listed.push_back({note["key"].get<int>(), note["startTick"].get<long>(), note["durationTicks"].get<long>()});
        EXPECT_GE(note["frequency"].get<double>(), 55.0);
        EXPECT_GT(note["startSeconds"].get<double>(), 0.1);
    }
    // Takes its list by value, so the originals keep their order for the comparison with the CSV.
    // The sort is stable: notes that start together, as in the chord, stay in their listed order,
    // so that order is compared too.
    const auto byStart = [](std::vector<DecodedNote> notes) {
        std::stable_sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
        return notes;
    };
    EXPECT_EQ(byStart(listed), byStart(midi));
    EXPECT_EQ(json["notes"][0]["name"], "A3");

    // The CSV comes from a second run with the same analysis, so its rows can be held against the
    // notes collected from the JSON.
    ASSERT_EQ(run("--analysis classic --notes csv rec.wav").status, 0);
    std::istringstream csv(bytes("rec.csv"));
    std::string line;
    std::getline(csv, line);
    EXPECT_EQ(line, "key,name,startTick,durationTicks,startSeconds,endSeconds,frequency,velocity,loudness");
    std::vector<DecodedNote> rows;
    while (std::getline(csv, line)) {
        int key = 0;
        long start = 0, length = 0;
        char name[8] = {};
        // The width of 7 leaves room for the terminating zero in name. Only the first four columns
        // are read, and a row with fewer makes the count differ from 4.
        ASSERT_EQ(std::sscanf(line.c_str(), "%d,%7[^,],%ld,%ld", &key, name, &start, &length), 4) << line;
        rows.push_back({key, start, length});
    }
    // Compared without sorting: both formats must list the notes in the same order.
    EXPECT_EQ(rows, listed);
}

TEST_F(CommandLineTest, PicturesAreWellFormed) {
    writeRecording("rec.wav");
    ASSERT_EQ(run("--plot png -o p.mid rec.wav").status, 0);
    const std::string png = bytes("p.png");
    // Ensures that the offsets below, counted from either end, lie inside the data.
    ASSERT_GT(png.size(), 1000u);
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
    // After the 8-byte signature come 4 bytes of chunk length, so the first chunk's type starts at
    // 12.
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    // The closing chunk has no data, so its type is followed only by the 4-byte checksum and
    // starts 8 bytes before the end.
    EXPECT_EQ(png.substr(png.size() - 8, 4), "IEND");
    ASSERT_EQ(run("--plot svg -o s.mid rec.wav").status, 0);
    const std::string svg = bytes("s.svg");
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

TEST_F(CommandLineTest, JobsDoNotChangeTheFiles) {
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) writeRecording(name);
    ASSERT_EQ(run("-j 1 -o one --notes json a.wav b.wav c.wav").status, 0);
    ASSERT_EQ(run("-j 2 -o two --notes json a.wav b.wav c.wav").status, 0);
    for (const char* name : {"a.mid", "b.mid", "c.mid"})
        EXPECT_EQ(bytes(std::string("one/") + name), bytes(std::string("two/") + name)) << name;
    for (const char* name : {"a.json", "b.json", "c.json"}) {
        nlohmann::json one = nlohmann::json::parse(bytes(std::string("one/") + name));
        nlohmann::json two = nlohmann::json::parse(bytes(std::string("two/") + name));
        // The entry names the MIDI file's path, which differs between the folders one and two;
        // everything else must be equal.
        one.erase("midi");
        two.erase("midi");
        EXPECT_EQ(one, two) << name;
    }
}

TEST_F(CommandLineTest, QuietRecordingStillGetsItsFileAndAReason) {
    // At this amplitude the loudest sample is 3513, below the 5500 that the classic analysis needs
    // to begin a note.
    writeRecording("quiet.wav", 1000);
    const CommandRun result = run("--analysis classic quiet.wav");
    EXPECT_EQ(result.status, 0);
    EXPECT_TRUE(decodeMidi(bytes("quiet.mid")).notes.empty());
    // The reason comes before the usual line. Finding no notes is a result, not a failure: the
    // status is 0 and a valid MIDI file without notes is written.
    EXPECT_EQ(result.errors,
              "quiet.wav: no notes found: the loudest sample, 3513, stays below the level 5500 at which notes begin\n"
              "quiet.wav: wrote quiet.mid (0 notes)\n");
}

// The command composes with GNU Parallel for many recordings.
TEST_F(CommandLineTest, RunsUnderGnuParallel) {
    if (std::system("command -v parallel > /dev/null 2>&1") != 0) GTEST_SKIP() << "GNU Parallel is not installed";
    for (const char* name : {"a.wav", "b.wav"}) writeRecording(name);
    // --will-cite keeps GNU Parallel's citation notice away, and {} is replaced by one name for
    // each run.
    dir.write("parallel.sh", "parallel --will-cite '" WAV2MIDI_PROGRAM "' -q {} ::: a.wav b.wav\n");
    const int status = std::system(("cd '" + dir.path().string() + "' && sh parallel.sh").c_str());
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(decodeMidi(bytes("a.mid")).notes.empty());
    // Both recordings hold the same samples, so two separate processes must give the same bytes.
    EXPECT_EQ(bytes("a.mid"), bytes("b.mid"));
}

} // namespace
