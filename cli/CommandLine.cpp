#include "cli/CommandLine.h"

#include <iostream>
#include <optional>

#include <unistd.h>

#include <CLI/CLI.hpp>

#include "cli/BatchRun.h"
#include "cli/OutputPlan.h"
#include "cli/Options.h"

namespace {

constexpr const char* version = "wav2midi 1.1";

// Options given as words, turned into the options' values after parsing.
struct WordChoices {
    std::string method = "classic";
    std::string notes;
    std::string plot;
    std::string channel;
    bool versionAsked = false;
};

// "mix" or a channel number from 1.
std::optional<ChannelChoice> channelChoice(const std::string& word) {
    if (word == "mix") return ChannelChoice::mix();
    return ChannelChoice{std::stoi(word)};
}

void applyChoices(const WordChoices& choices, CommandOptions& options) {
    options.settings.method = choices.method == "enhanced" ? AnalysisMethod::enhanced : AnalysisMethod::classic;
    if (!choices.notes.empty()) options.notes = choices.notes == "json" ? NotesFormat::json : NotesFormat::csv;
    if (!choices.plot.empty()) options.plot = choices.plot == "png" ? PictureFormat::png : PictureFormat::svg;
    if (!choices.channel.empty()) options.channel = channelChoice(choices.channel);
}

void describeOptions(CLI::App& app, CommandOptions& options, WordChoices& choices) {
    app.add_option("-o,--output", options.output,
                   "one input: the MIDI file to write ('-': standard output); several inputs: a folder (made if "
                   "missing) that receives INPUT-stem.mid for each. Default: beside each input; standard output "
                   "for standard input");
    app.add_option("--min", options.settings.minFrequency, "lowest frequency of the grid, Hz")
        ->capture_default_str();
    app.add_option("--max", options.settings.maxFrequency, "highest frequency, Hz")->capture_default_str();
    app.add_option("--tones", options.settings.tonesPerOctave, "grid tones per octave")->capture_default_str();
    app.add_option("--frame", options.settings.frameSeconds, "analysis frame of the classic analysis, seconds")
        ->capture_default_str();
    app.add_option("--analysis", choices.method,
                   "classic: the dialogue's exact analysis (note values from the spacing of loud onsets); "
                   "enhanced: for real recordings (legato, chords, quiet playing), notes in real time")
        ->check(CLI::IsMember({"classic", "enhanced"}))
        ->capture_default_str();
    app.add_option("--notes", choices.notes, "also write the notes, json or csv, beside each MIDI (stem.json, stem.csv)")
        ->check(CLI::IsMember({"json", "csv"}));
    app.add_option("--plot", choices.plot, "also write a picture, png or svg, beside each MIDI (stem.png, stem.svg)")
        ->check(CLI::IsMember({"png", "svg"}));
    app.add_option("--channel", choices.channel,
                   "channel to analyse: a number from 1, or mix (the mean of all). Default: mix for the "
                   "enhanced analysis, 1 for the classic one")
        ->check(CLI::IsMember({"mix"}) | CLI::Range(1, 65535));
    app.add_option("-j,--jobs", options.jobs, "recordings transcribed at once (default: the number of cores)")
        ->check(CLI::PositiveNumber);
    app.add_flag("-q,--quiet", options.quiet, "no progress output");
    app.add_option("inputs", options.inputs,
                   "recordings to transcribe: WAVE, FLAC, Ogg Vorbis, Opus, MP3, AIFF, W64, RF64, CAF and the "
                   "other formats of libsndfile; '-' reads standard input")
        ->required();
    app.add_flag("--version", choices.versionAsked, "print the version and exit");
}

int usageError(const std::string& text) {
    std::cerr << "wav2midi: " << text << "\n"
              << "Run 'wav2midi --help' for the options." << std::endl;
    return 2;
}

} // namespace

int runCommandLine(int argc, char** argv) {
    CLI::App app("Transcribes recordings into Standard MIDI Files. Without arguments the program "
                 "starts its Czech dialogue.",
                 "wav2midi");
    CommandOptions options;
    WordChoices choices;
    describeOptions(app, options, choices);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& request) {
        return app.exit(request);
    } catch (const CLI::RequiredError& error) {
        // --version alone needs no input.
        if (choices.versionAsked) {
            std::cout << version << std::endl;
            return 0;
        }
        std::cerr << "wav2midi: " << error.what() << "\n"
                  << "Run 'wav2midi --help' for the options." << std::endl;
        return 2;
    } catch (const CLI::ParseError& error) {
        std::cerr << "wav2midi: " << error.what() << "\n"
                  << "Run 'wav2midi --help' for the options." << std::endl;
        return 2;
    }
    if (choices.versionAsked) {
        std::cout << version << std::endl;
        return 0;
    }
    applyChoices(choices, options);
    if (const std::string problem = outputPlanProblem(options); !problem.empty()) return usageError(problem);
    if (planOutputs(options).front().midi == standardOutputName && ::isatty(STDOUT_FILENO))
        return usageError("standard output is a terminal: redirect it or give -o FILE.mid");
    return runBatch(options, std::cerr);
}
