// Runs the built program in a fresh working folder with scripted standard
// input and compares its whole standard output with the expected transcript.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

#include "support/MidiDecoder.h"
#include "support/TempDir.h"
#include "tools/DemoSongs.h"
#include "tools/Synth.h"

namespace {

// Standard input is a file, so typed answers do not show in the transcript and the expected text
// is the prompts joined end to end. These constants are initialised from top to bottom, so a
// string must be defined above those built from it.
const std::string menu =
    "Vyberte si, zda chcete analyzovat skladbu z databaze nebo vlastni skladbu:\n"
    "\n"
    "Databaze:\n"
    "Stay With Me = 1\n"
    "Heart of Courage = 2\n"
    "Akord G dur, D dur, e moll a C dur = 3\n"
    "Vlozeni cesty k vlastnimu WAVE souboru = 4\n"
    "\n"
    "Zadejte cislo 1 - 4: \n"; // the line break after the first answer, or at the end of the input
const std::string menuRetry = "Zadejte jen cislo 1 - 4: ";
const std::string askPath = "Zadejte cestu k souboru WAVE: ";
const std::string askName = "Zadejte nazev vysledneho MIDI souboru: ";
const std::string askMinimum = "Zadejte minimalni analyzovanou frekvenci [Hz]: ";
const std::string askMaximum = "Zadejte maximalni analyzovanou frekvenci [Hz]: ";
const std::string askTones = "Zadejte pocet pocitanych tonu v jedne oktave: ";
// None of these prompts ends in a line break, so in the expected output all five stand on one
// line.
const std::string ownRecordingQuestions = askPath + askName + askMinimum + askMaximum + askTones;
const std::string closingQuestion = "Chcete analyzovat dalsi skladbu? (Ano (A), Ne (N)): ";
const std::string closingRetry = "Zadejte pouze Ano (A) nebo Ne (N): ";
// The parentheses matter: they ask for 108 copies of the dash, while braces would make a string of
// just two characters.
const std::string dashes(108, '-');

// Expected text of one successful pass, from the opening dashes to the empty line before the
// closing question. Both names must be spelled as the program prints them, catalogue recordings
// with their folder and MIDI files without one.
std::string reports(const std::string& wavePath, const std::string& outputName) {
    return dashes + "\n" + "WAVE soubor se skladbou " + wavePath + " se nacetl a prave se analyzuje\n" +
           "Analyza skladby " + wavePath + " je u konce a vytvari se soubor MIDI s analyzovanymi notami\n" +
           "Vytvoreni MIDI souboru " + outputName + " je u konce\n" + dashes + "\n\n";
}

const std::string chordsPass = menu + reports("Databaze_rytmus/g_d_e_c.wav", "g_d_e_c.mid") + closingQuestion;

struct ProgramRun {
    std::string output;
    std::string errors;
    // Exit code of the shell command, which is the program's own once the cd has succeeded; -1
    // when the shell did not end by exiting.
    int status;
};

// GoogleTest makes a new fixture object for each test, so files written through dir belong to that
// test alone.
class DialogueTest : public testing::Test {
protected:
    // Feeds input to the program and collects what it wrote. The cd makes the relative names in
    // the answers resolve inside the test's folder, and && keeps the program from running
    // elsewhere if it fails. TRANSCRIBE_PROGRAM has to be a string literal, as it is joined to its
    // neighbours, and is looked up after the cd. std::system waits for the end, so the output
    // files are complete when read.
    ProgramRun run(const std::string& input) {
        dir.write("input.txt", input);
        const std::string command = "cd '" + dir.path().string() + "' && '" TRANSCRIBE_PROGRAM
                                    "' < input.txt > output.txt 2> errors.txt";
        const int status = std::system(command.c_str());
        ProgramRun result{readFileBytes(dir.file("output.txt")), readFileBytes(dir.file("errors.txt")),
                   WIFEXITED(status) ? WEXITSTATUS(status) : -1};
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a result.
        EXPECT_EQ(result.errors, "") << "nothing goes to standard error";
        return result;
    }

    // The catalogue folder as a fresh clone has it: the parameter files of
    // the repository and the synthesised recordings.
    void installCatalogue() {
        const std::filesystem::path catalogue = dir.path() / "Databaze_rytmus";
        std::filesystem::create_directory(catalogue);
        for (const char* name : {"Stay_With_Me.txt", "Heart_of_Courage.txt", "g_d_e_c.txt"})
            std::filesystem::copy_file(std::filesystem::path(CATALOGUE_SOURCE_DIR) / name, catalogue / name);
        for (const DemoSong& song : makeDemoSongs())
            ASSERT_TRUE(writeMonoWave((catalogue / song.fileName).string(), song.samples, demoSampleRate));
    }

    // Two notes of a second each: A4, then E4.
    void writeOwnRecording(const std::string& name) {
        // Three seconds of silence into which the notes are added. At 44100 samples a second the
        // highest frequency the recording can hold is 22050 Hz, the limit that the tests of the
        // maximum frequency rely on.
        std::vector<double> mix(3 * 44100, 0.0);
        addNotes(mix, {{440, 0.2, 0.8, 9000}, {330, 1.2, 0.8, 9000}}, Timbre{{1.0, 0.2}, 2.0}, 44100);
        ASSERT_TRUE(writeMonoWave(dir.file(name), toSamples(mix), 44100));
    }

    // A decoding error fails the test but the notes are still returned, so the caller's comparison
    // is reported too.
    std::vector<DecodedNote> notesOf(const std::string& name) {
        const DecodedMidi midi = decodeMidi(readFileBytes(dir.file(name)));
        EXPECT_EQ(midi.error, "") << name;
        return midi.notes;
    }

    TempDir dir;
};

TEST_F(DialogueTest, ChordSongGivesItsFourChords) {
    installCatalogue();
    const ProgramRun result = run("3\nN\n");
    EXPECT_EQ(result.output, chordsPass);
    EXPECT_EQ(result.status, 0);
    // Each entry is key, start and length. The rows are G3 B3 D4, F#3 A3 D4, G3 B3 E4 and G3 C4
    // E4, and each chord starts where the one before ends: 2 + 80 = 82.
    EXPECT_EQ(notesOf("g_d_e_c.mid"), (std::vector<DecodedNote>{{55, 2, 80}, {59, 2, 80}, {62, 2, 80},
                                                                  {54, 82, 80}, {57, 82, 80}, {62, 82, 80},
                                                                  {55, 162, 80}, {59, 162, 80}, {64, 162, 80},
                                                                  {55, 242, 80}, {60, 242, 80}, {64, 242, 80}}));
}

TEST_F(DialogueTest, MelodiesComeOutWithTheirNotes) {
    installCatalogue();
    // A at the closing question leads back to the menu in the same process, so this also checks
    // that a second song is unaffected by the first.
    const ProgramRun result = run("1\nA\n2\nN\n");
    EXPECT_EQ(result.output, menu + reports("Databaze_rytmus/Stay_With_Me.wav", "Stay_With_Me.mid") +
                                 closingQuestion + menu +
                                 reports("Databaze_rytmus/Heart_of_Courage.wav", "Heart_of_Courage.mid") +
                                 closingQuestion);
    // The melody has no gaps: each start is the previous start plus its length, as in 42 + 40 =
    // 82.
    EXPECT_EQ(notesOf("Stay_With_Me.mid"),
              (std::vector<DecodedNote>{{64, 2, 20}, {62, 22, 20}, {60, 42, 40}, {62, 82, 20}, {64, 102, 20},
                                        {67, 122, 40}, {69, 162, 80}, {67, 242, 40}, {64, 282, 20}, {62, 302, 20},
                                        {60, 322, 80}}));
    // Only keys from 60 (C4) up are compared, in order and without their times; lower notes may
    // come out in any way without failing this test.
    std::vector<int> melody;
    for (const DecodedNote& note : notesOf("Heart_of_Courage.mid"))
        if (note.key >= 60) melody.push_back(note.key);
    EXPECT_EQ(melody, (std::vector<int>{69, 64, 65, 67, 69, 67, 64, 60, 69}));
}

TEST_F(DialogueTest, OwnRecording) {
    writeOwnRecording("nahravka.wav");
    // The five answers share one line: they are read as words parted by white space, yet each
    // question is still printed.
    const ProgramRun result = run("4\nnahravka.wav vysledek.mid 80 1000 12\nN\n");
    EXPECT_EQ(result.output, menu + ownRecordingQuestions + reports("nahravka.wav", "vysledek.mid") + closingQuestion);
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(notesOf("vysledek.mid").empty());
}

TEST_F(DialogueTest, UnreadableNumberRepeatsItsQuestion) {
    writeOwnRecording("nahravka.wav");
    // Only the unreadable word is dropped. The minimum is asked again and takes 80, leaving 1000
    // and 12 for the two questions after it.
    const ProgramRun result = run("4\nnahravka.wav vysledek.mid osmdesat 80 1000 12\nN\n");
    EXPECT_EQ(result.output, menu + askPath + askName + askMinimum + askMinimum + askMaximum + askTones +
                                 reports("nahravka.wav", "vysledek.mid") + closingQuestion);
    EXPECT_TRUE(std::filesystem::exists(dir.file("vysledek.mid")));
}

struct TranscriptCase {
    // Becomes part of the test's name, so it must be unique and hold no spaces or punctuation.
    const char* name;
    // Whether the catalogue folder is installed before the run.
    bool catalogue;
    const char* input;
    std::string output;
    int status;
};

// GoogleTest finds this by the argument's namespace and uses it to show a failing case by name
// instead of its contents.
void PrintTo(const TranscriptCase& c, std::ostream* os) { *os << c.name; }

class TranscriptTest : public DialogueTest, public testing::WithParamInterface<TranscriptCase> {};

TEST_P(TranscriptTest, WritesExactlyTheExpectedTranscript) {
    if (GetParam().catalogue) installCatalogue();
    // Has to follow installCatalogue, since the damaged text takes the place of the copied file.
    // The step is tied to the case's name: rename the case there and here together, or it runs
    // with intact parameters.
    if (std::string(GetParam().name) == "DamagedParameterFile") dir.write("Databaze_rytmus/Stay_With_Me.txt", "450;");
    const ProgramRun result = run(GetParam().input);
    EXPECT_EQ(result.output, GetParam().output);
    EXPECT_EQ(result.status, GetParam().status);
}

// Where the input ends decides the result. At the menu nothing is added, at the closing question a
// line break is, and both exit with 0; among the questions about an own recording the exit code is
// 1. In the damaged case the program reports the file, shows the menu again and ends there with 0,
// as its input holds one answer only.
INSTANTIATE_TEST_SUITE_P(
    Dialogues, TranscriptTest,
    testing::Values(
        // The re-prompt follows the answer directly, without an empty line.
        TranscriptCase{"OutOfRangeChoice", true, "0\n2\nN\n",
                       menu + menuRetry + reports("Databaze_rytmus/Heart_of_Courage.wav", "Heart_of_Courage.mid") +
                           closingQuestion,
                       0},
        // "Ano" counts as A; its letters "no" are then no menu number.
        TranscriptCase{"AnoLeavesItsLettersForTheMenu", true, "3\nAno\n3\nN\n",
                       chordsPass + menu + menuRetry + reports("Databaze_rytmus/g_d_e_c.wav", "g_d_e_c.mid") +
                           closingQuestion,
                       0},
        TranscriptCase{"LowerCaseAnswerIsRefused", true, "3\nn\nN\n", chordsPass + closingRetry, 0},
        TranscriptCase{"EndOfInputAtTheMenu", false, "", menu, 0},
        TranscriptCase{"EndOfInputAtTheClosingQuestion", true, "3\n", chordsPass + "\n", 0},
        TranscriptCase{"EndOfInputInsideTheOwnRecordingQuestions", false, "4\nnahravka.wav",
                       menu + askPath + askName + "\n", 1},
        TranscriptCase{"DamagedParameterFile", true, "1\n",
                       menu + "Parametry skladby se nepodarilo nacist ze souboru Databaze_rytmus/Stay_With_Me.txt\n\n" +
                           menu,
                       0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogueTest, MissingOwnRecordingEndsTheProgram) {
    // No recording is written beforehand. All five questions come before the failure to open it,
    // and the program then ends without asking the closing question, so the N is left unread.
    const ProgramRun result = run("4\nchybi.wav vysledek.mid 80 1000 12\nN\n");
    EXPECT_EQ(result.output, menu + ownRecordingQuestions + "Soubor se vstupní nahrávkou se nepodarilo otevrit\n");
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("vysledek.mid")));
}

TEST_F(DialogueTest, SettingsThatCannotBeAnalysedLeadBackToTheMenu) {
    writeOwnRecording("nahravka.wav");
    // Both numbers are readable, so nothing is asked again; the minimum of 1000 above the maximum
    // of 80 is refused after the last question. Unlike a missing recording this leads back to the
    // menu, where the input ends and the exit code is 0.
    const ProgramRun result = run("4\nnahravka.wav vysledek.mid 1000 80 12\n");
    EXPECT_EQ(result.output, menu + ownRecordingQuestions +
                                 "Maximalni frekvence nesmi byt mensi nez minimalni frekvence\n\n" + menu);
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("vysledek.mid")));
}

// Answers that once lost the recording, announced a file that was never
// written or analysed frequencies the recording cannot hold.
struct ProtectionCase {
    const char* name;
    std::string answers;   // path, MIDI name and the three settings
    std::string afterQuestions; // what follows the questions up to the closing question
    // Concerns vysledek.mid directly in the working folder, so it is false for the cases that name
    // another output.
    bool midiWritten;
};

void PrintTo(const ProtectionCase& c, std::ostream* os) { *os << c.name; }

class ProtectionTest : public DialogueTest, public testing::WithParamInterface<ProtectionCase> {};

// The beginning of what reports gives for nahravka.wav, stopping before the line that announces
// the MIDI file, so that a case can put its own message there. A change to those lines in reports
// must be made here too.
const std::string analysisReports = dashes + "\n" + "WAVE soubor se skladbou nahravka.wav se nacetl a prave se analyzuje\n" +
                                    "Analyza skladby nahravka.wav je u konce a vytvari se soubor MIDI s analyzovanymi notami\n";

TEST_P(ProtectionTest, KeepsTheRecordingAndTellsTheTruth) {
    writeOwnRecording("nahravka.wav");
    // Read before the run, so that the comparison afterwards shows any change to the recording,
    // even one that keeps its size.
    const std::string recording = readFileBytes(dir.file("nahravka.wav"));
    const ProgramRun result = run("4\n" + GetParam().answers + "\nN\n");
    EXPECT_EQ(result.output, menu + ownRecordingQuestions + GetParam().afterQuestions + closingQuestion);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(readFileBytes(dir.file("nahravka.wav")), recording) << "the recording is intact";
    EXPECT_EQ(std::filesystem::exists(dir.file("vysledek.mid")), GetParam().midiWritten);
    // Looks at the working folder itself, not at folders inside it.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << "a temporary file is left: " << entry.path();
}

// The first three cases fail only at the output, after the analysis has been reported, and still
// reach the closing question with exit code 0. The spelling ./nahravka.wav names the same file, so
// comparing the two names as text would not be enough to protect the recording. In the last case
// 22050 is exactly half of 44100 and is accepted: the limit is inclusive.
INSTANTIATE_TEST_SUITE_P(
    Answers, ProtectionTest,
    testing::Values(
        ProtectionCase{"RecordingAsMidiName", "nahravka.wav nahravka.wav 80 1000 12",
                       analysisReports + "Soubor MIDI nahravka.wav by prepsal vstupni nahravku, proto se nevytvoril\n" +
                           dashes + "\n\n",
                       false},
        ProtectionCase{"RecordingSpelledAnotherWay", "nahravka.wav ./nahravka.wav 80 1000 12",
                       analysisReports + "Soubor MIDI ./nahravka.wav by prepsal vstupni nahravku, proto se nevytvoril\n" +
                           dashes + "\n\n",
                       false},
        ProtectionCase{"MissingOutputFolder", "nahravka.wav chybi/vysledek.mid 80 1000 12",
                       analysisReports + "Error: Open file\n" +
                           "Soubor MIDI chybi/vysledek.mid se nepodarilo vytvorit: slozka neexistuje\n" + dashes + "\n\n",
                       false},
        ProtectionCase{"MaximumAtHalfTheRate", "nahravka.wav vysledek.mid 80 22050 12",
                       reports("nahravka.wav", "vysledek.mid"), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogueTest, MaximumAboveHalfTheRateIsRefused) {
    writeOwnRecording("nahravka.wav");
    // 30000 is over the 22050 Hz that half of this recording's rate allows. The message states
    // that limit, so it depends on the rate writeOwnRecording uses.
    const ProgramRun result = run("4\nnahravka.wav vysledek.mid 80 30000 12\n");
    EXPECT_EQ(result.output,
              menu + ownRecordingQuestions +
                  "Maximalni frekvence nesmi byt vyssi nez polovina vzorkovaci frekvence souboru, tedy 22050 Hz\n\n" +
                  menu);
    EXPECT_FALSE(std::filesystem::exists(dir.file("vysledek.mid")));
}

TEST_F(DialogueTest, CatalogueOutsideTheProjectFolderIsExplained) {
    // The catalogue is deliberately not installed. With the folder absent the message gains a
    // second sentence about where it is sought, which the damaged parameter file, whose folder
    // exists, does not bring.
    const ProgramRun result = run("1\n");
    // The expected message holds the folder's path with symbolic links resolved, which can differ
    // from dir.path() where the temporary folder is reached through a link.
    const std::string here = std::filesystem::canonical(dir.path()).string();
    EXPECT_EQ(result.output,
              menu + "Parametry skladby se nepodarilo nacist ze souboru Databaze_rytmus/Stay_With_Me.txt\n" +
                  "Vestavene skladby se hledaji ve slozce Databaze_rytmus/ v pracovni slozce " + here +
                  "; prikaz make run spousti program ve slozce projektu\n\n" + menu);
}

} // namespace
