#include "dialogue/Dialogue.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <new>
#include <stdexcept>

#include "analysis/PitchAnalyzer.h"
#include "core/Transcription.h"
#include "dialogue/ParameterFile.h"
#include "dialogue/SongCatalogue.h"
#include "output/FileWriting.h"
#include "output/MidiOutput.h"
#include "install/SharedFiles.h"
#include "wave/WaveFile.h"

namespace {

const std::string dashLine(108, '-');

constexpr std::uint32_t ownRecordingChoice = 4;
constexpr double ownRecordingFrameSeconds = 0.1;
const char* const catalogueFolder = "Databaze_rytmus";

// Exit statuses when standard input ends: at the menu and at the closing
// question the user simply leaves; inside the questions of an own recording
// the transcription that was asked for could not be made.
constexpr int leftAtQuestion = 0;
constexpr int leftInsidePass = 1;
constexpr int failedStatus = 1;

// Standard input ended; the program ends with this status.
struct EndOfInput {
    int status;
};

// Passes over what is left of an unreadable word, so that the next read
// starts after it.
void discardRestOfWord(std::istream& in) {
    while (in.peek() != std::char_traits<char>::eof() && !std::isspace(in.peek())) in.get();
}

} // namespace

template <typename T>
std::optional<T> Dialogue::read(int statusAtEnd) {
    out_.flush();
    T value{};
    if (in_ >> value) return value;
    if (in_.eof()) throw EndOfInput{statusAtEnd};
    in_.clear();
    discardRestOfWord(in_);
    return std::nullopt;
}

template <typename T>
T Dialogue::ask(const char* prompt, int statusAtEnd) {
    for (;;) {
        out_ << prompt;
        if (std::optional<T> value = read<T>(statusAtEnd)) return *value;
    }
}

int Dialogue::run() {
    try {
        for (;;) {
            if (runPass(askChoice()) == PassEnd::quit) return 0;
        }
    } catch (const EndOfInput& end) {
        out_ << std::endl;
        return end.status;
    } catch (const std::bad_alloc&) {
        out_ << "Na analyzu neni dost pameti" << std::endl;
        return failedStatus;
    } catch (const std::runtime_error& failure) {
        out_ << failure.what() << std::endl;
        return failedStatus;
    }
}

std::uint32_t Dialogue::askChoice() {
    out_ << "Vyberte si, zda chcete analyzovat skladbu z databaze nebo vlastni skladbu:" << std::endl
         << std::endl
         << "Databaze:" << std::endl;
    for (const CatalogueSong& song : songCatalogue) out_ << song.menuLine << std::endl;
    out_ << "Vlozeni cesty k vlastnimu WAVE souboru = 4" << std::endl << std::endl;

    out_ << "Zadejte cislo 1 - 4: ";
    std::optional<std::uint32_t> choice = read<std::uint32_t>(leftAtQuestion);
    out_ << std::endl;
    while (!choice || *choice < 1 || *choice > ownRecordingChoice) {
        out_ << "Zadejte jen cislo 1 - 4: ";
        choice = read<std::uint32_t>(leftAtQuestion);
    }
    return *choice;
}

void Dialogue::askOwnRecording(TranscriptionSettings& settings, std::string& wavePath, std::string& outputName) {
    wavePath = ask<std::string>("Zadejte cestu k souboru WAVE: ", leftInsidePass);
    outputName = ask<std::string>("Zadejte nazev vysledneho MIDI souboru: ", leftInsidePass);
    settings.minFrequency = ask<double>("Zadejte minimalni analyzovanou frekvenci [Hz]: ", leftInsidePass);
    settings.maxFrequency = ask<double>("Zadejte maximalni analyzovanou frekvenci [Hz]: ", leftInsidePass);
    settings.tonesPerOctave = ask<std::int32_t>("Zadejte pocet pocitanych tonu v jedne oktave: ", leftInsidePass);
    settings.frameSeconds = ownRecordingFrameSeconds;
}

bool Dialogue::askAnotherSong() {
    char answer = ask<char>("Chcete analyzovat dalsi skladbu? (Ano (A), Ne (N)): ", leftAtQuestion);
    while (answer != 'A' && answer != 'N')
        answer = ask<char>("Zadejte pouze Ano (A) nebo Ne (N): ", leftAtQuestion);
    return answer == 'A';
}

// Started outside the project folder the catalogue cannot be found; say
// where it is looked for.
// The songs lie in the working folder's Databaze_rytmus/ where there is
// one; otherwise in the installed copy, when the program is installed.
std::string Dialogue::catalogueFile(const char* path) const {
    std::error_code error;
    if (std::filesystem::is_directory(catalogueFolder, error)) return path;
    const std::string installed = shared::songFolder();
    if (installed.empty()) return path;
    return (std::filesystem::path(installed) / std::filesystem::path(path).filename()).string();
}

void Dialogue::explainCatalogueFolder() {
    std::error_code error;
    if (std::filesystem::is_directory(catalogueFolder, error)) return;
    const std::filesystem::path here = std::filesystem::current_path(error);
    out_ << "Vestavene skladby se hledaji ve slozce " << catalogueFolder << "/ v pracovni slozce "
         << here.string() << "; prikaz make run spousti program ve slozce projektu" << std::endl;
}

// Writes the MIDI file unless it would replace the recording itself, and
// announces the file only when it exists.
void Dialogue::writeMidi(const std::string& outputName, const std::string& midiBytes, const std::string& wavePath) {
    const FileWriteResult result = writeFileReplacing(outputName, midiBytes, wavePath);
    if (result.failure == FileWriteResult::Failure::wouldReplaceInput) {
        out_ << "Soubor MIDI " << outputName << " by prepsal vstupni nahravku, proto se nevytvoril" << std::endl;
        return;
    }
    if (result.failure == FileWriteResult::Failure::open) out_ << "Error: Open file" << std::endl;
    if (result.failure == FileWriteResult::Failure::write) out_ << "Error: Write file" << std::endl;
    if (!result.ok()) {
        out_ << "Soubor MIDI " << outputName << " se nepodarilo vytvorit: " << writeFailureReason(result) << std::endl;
        return;
    }
    out_ << "Vytvoreni MIDI souboru " << outputName << " je u konce" << std::endl;
}

// The objects of a pass are locals created in this order and destroyed in
// reverse at its end, so nothing of one pass reaches the next.
Dialogue::PassEnd Dialogue::runPass(std::uint32_t choice) {
    TranscriptionSettings settings;
    std::string parameterPath;
    std::string wavePath;
    std::string outputName;
    const bool fromCatalogue = choice != ownRecordingChoice;
    if (fromCatalogue) {
        const CatalogueSong& song = songCatalogue[choice - 1];
        wavePath = catalogueFile(song.wavePath);
        parameterPath = catalogueFile(song.parameterPath);
        outputName = song.outputName;
    } else {
        askOwnRecording(settings, wavePath, outputName);
    }
    WaveFile wave;
    std::ifstream parameterReader;
    if (fromCatalogue) {
        parameterReader.open(parameterPath);
        if (!readParameterFile(parameterReader, settings)) {
            out_ << "Parametry skladby se nepodarilo nacist ze souboru " << parameterPath << std::endl;
            explainCatalogueFolder();
            out_ << std::endl;
            return PassEnd::backToMenu;
        }
    }
    wave.load(wavePath, out_);
    if (const std::string problem = transcriptionSettingsProblem(wave, settings); !problem.empty()) {
        out_ << problem << std::endl << std::endl;
        return PassEnd::backToMenu;
    }

    out_ << dashLine << std::endl
         << "WAVE soubor se skladbou " << wavePath << " se nacetl a prave se analyzuje" << std::endl;
    Transcription transcription;
    try {
        transcription = transcribe(wave, settings);
    } catch (const AnalysisTooLarge& tooLarge) {
        out_ << tooLarge.what() << std::endl << dashLine << std::endl << std::endl;
        return PassEnd::backToMenu;
    }
    out_ << "Analyza skladby " << wavePath << " je u konce a vytvari se soubor MIDI s analyzovanymi notami"
         << std::endl;
    writeMidi(outputName, midiFileBytes(transcription), wavePath);
    out_ << dashLine << std::endl << std::endl;
    return askAnotherSong() ? PassEnd::nextPass : PassEnd::quit;
}
