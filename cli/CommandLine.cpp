/*
 * Turns argv into a finished set of options, or a usage error, and hands the work to runBatch.
 * CLI11 writes plain settings straight into CommandOptions, while values that need checking land
 * as text in OptionWords and go through applyOptionWords. Then outputPlanProblem refuses
 * impossible outputs, and planOutputs shows whether MIDI data would land on a terminal. The
 * language is chosen before the first translated text is built, and each usage error leaves
 * through usageError with status 2.
 */
#include "cli/CommandLine.h"

#include <iostream>

#include <CLI/CLI.hpp>
#include <unistd.h>

#include "cli/BatchRun.h"
#include "cli/OptionValues.h"
#include "cli/OutputPlan.h"
#include "install/SharedFiles.h"
#include "text/Text.h"

namespace {

constexpr const char* version = "wav2midi 1.2";

struct Flags {
    bool versionAsked = false;
};

// The help's own words in the user's language too.
void translateHelp(CLI::App& app) {
    const auto formatter = app.get_formatter();
    // N_ only marks the words for translation and keeps them in English, which is the key the
    // formatter looks up; _ fetches the translation at run time.
    for (const char* label : {N_("Usage"), N_("OPTIONS"), N_("Positionals"), N_("REQUIRED")})
        formatter->label(label, _(label));
    // CLI11 copies these defaults into options added afterwards, so this must run before
    // describeOptions and before the help flag is set again.
    app.option_defaults()->group(_("Options"));
}

// Binds each option to a field by reference. CLI11 fills the fields during parse, so options,
// words and flags must outlive it.
void describeOptions(CLI::App& app, CommandOptions& options, OptionWords& words, Flags& flags) {
    app.add_option("-o,--output", options.output,
                   _("one input: the MIDI file to write ('-': standard output), or a folder when it exists or ends "
                     "in '/'; several inputs: a folder (made if missing) that receives INPUT-stem.mid for each. "
                     "Default: beside each input; standard output for standard input"))
        ->type_name(_("PATH"));
    app.add_option("--min", words.minFrequency,
                   _("lowest frequency of the grid, Hz. Default: 27.5 (A0, the piano's lowest key) for the enhanced "
                     "analysis, 55 for the classic one"))
        ->type_name("HZ");
    app.add_option("--max", words.maxFrequency,
                   _("highest frequency, Hz. Default: 4186.01 (C8, the piano's highest key) for the enhanced "
                     "analysis, or half a recording's lower sample rate; 1760 for the classic one"))
        ->type_name("HZ");
    // capture_default_str puts the field's present value, here "12", into the help, so the default
    // stands in OptionWords alone.
    app.add_option("--tones", words.tonesPerOctave, _("grid tones per octave"))->type_name("N")->capture_default_str();
    app.add_option("--frame", words.frameSeconds, _("analysis frame of the classic analysis, seconds"))
        ->type_name(_("SECONDS"))
        ->capture_default_str();
    // The IsMember check matters later: applyOptionWords takes any word other than "enhanced" as
    // classic.
    app.add_option("--analysis", words.method,
                   _("enhanced: for real recordings (legato, chords, quiet playing), notes in real time; classic: "
                     "the dialogue's exact analysis (note values from the spacing of loud onsets)"))
        ->check(CLI::IsMember({"classic", "enhanced"}))
        ->type_name(_("NAME"))
        ->capture_default_str();
    app.add_option("--notes", words.notes, _("also write the notes, json or csv, beside each MIDI (stem.json, stem.csv)"))
        ->check(CLI::IsMember({"json", "csv"}))
        ->type_name(_("FORMAT"));
    app.add_option("--plot", words.plot, _("also write a picture, png or svg, beside each MIDI (stem.png, stem.svg)"))
        ->check(CLI::IsMember({"png", "svg"}))
        ->type_name(_("FORMAT"));
    app.add_option("--score", words.score,
                   _("also write a score that notation programs open, musicxml, beside each MIDI (stem.musicxml)"))
        ->check(CLI::IsMember({"musicxml"}))
        ->type_name(_("FORMAT"));
    app.add_option("--meter", words.meter, _("the meter when you know it: 2/4, 3/4 or 4/4 (enhanced analysis)"))
        ->type_name("N/4");
    app.add_option("--tempo", words.tempo, _("the tempo when you know it, beats per minute (enhanced analysis)"))
        ->type_name("BPM");
    app.add_option("--channel", words.channel,
                   _("channel to analyse: a number from 1, or mix (the mean of all). Default: mix for the enhanced "
                     "analysis, 1 for the classic one"))
        ->type_name("N|mix");
    app.add_option("-j,--jobs", words.jobs, _("recordings transcribed at once (default: the number of cores)"))
        ->type_name("N");
    app.add_flag("-n,--no-clobber", options.noClobber, _("leave every existing output file as it is"));
    app.add_flag("-q,--quiet", options.quiet, _("no progress and no summary lines, only problems"));
    app.add_option("inputs", options.inputs,
                   _("recordings to transcribe: WAVE, FLAC, Ogg Vorbis, Opus, MP3, AIFF, W64, RF64, CAF and the "
                     "other formats of libsndfile; '-' reads standard input"))
        ->type_name(_("INPUT"))
        ->required();
    app.add_flag("--version", flags.versionAsked, _("print the version and exit"));
}

int usageError(const std::string& problem) {
    std::cerr << "wav2midi: " << problem << "\n" << _("Run 'wav2midi --help' for the options.") << std::endl;
    return 2;
}

// CLI11's own words for the errors users meet most, in the user's language.
std::string parseProblem(const CLI::ParseError& error) {
    // inputs is the only option marked required, so this error means that no recording was named.
    if (dynamic_cast<const CLI::RequiredError*>(&error)) return _("no recording given");
    if (dynamic_cast<const CLI::ExtrasError*>(&error))
        return text::fill(_("unknown option or argument: {}"), {error.what()});
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error)) return text::fill(_("an option lacks its value: {}"), {error.what()});
    if (dynamic_cast<const CLI::ValidationError*>(&error)) return text::fill(_("a value is not allowed: {}"), {error.what()});
    return error.what();
}

} // namespace

int runCommandLine(int argc, char** argv) {
    // Both calls come before the first _(), since the texts below are translated as they are
    // built.
    text::useVoice(text::Voice::command);
    text::useCatalogues(shared::localeFolder());
    CLI::App app(_("Transcribes recordings into Standard MIDI Files. Without arguments the program starts its "
                   "Czech dialogue."),
                 "wav2midi");
    translateHelp(app);
    app.set_help_flag("-h,--help", _("print this help and exit"));
    CommandOptions options;
    OptionWords words;
    Flags flags;
    describeOptions(app, options, words, flags);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& request) {
        // Caught before ParseError, its base class; app.exit prints the help and returns 0.
        return app.exit(request);
    } catch (const CLI::ParseError& error) {
        // --version alone needs no input.
        if (!flags.versionAsked) return usageError(parseProblem(error));
    }
    // Must follow the try block directly: after a forgiven parse error the options may be
    // incomplete, and returning here keeps them from being used.
    if (flags.versionAsked) {
        std::cout << version << std::endl;
        return 0;
    }
    if (const std::string problem = applyOptionWords(words, options); !problem.empty()) return usageError(problem);
    if (const std::string problem = outputPlanProblem(options); !problem.empty()) return usageError(problem);
    const OutputPlan plan = planOutputs(options);
    // Looking at the first path is enough, because outputPlanProblem has already refused standard
    // output for several inputs.
    if (!plan.paths.empty() && plan.paths.front().midi == standardOutputName && ::isatty(STDOUT_FILENO))
        return usageError(_("standard output is a terminal: redirect it or give -o FILE.mid"));
    return runBatch(options, std::cerr);
}
