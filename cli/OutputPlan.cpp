#include "cli/OutputPlan.h"

#include <filesystem>

#include "input/RecordingInput.h"

namespace {

namespace fs = std::filesystem;

// Standard input has no folder and no name: alone its MIDI goes to standard
// output, among others it is "stdin" in the output folder.
fs::path stemOf(const std::string& input) {
    return input == standardInputName ? fs::path("stdin") : fs::path(input).filename();
}

fs::path midiPathOf(const CommandOptions& options, const std::string& input) {
    if (options.output.empty())
        return input == standardInputName ? fs::path(standardOutputName) : fs::path(input).replace_extension(".mid");
    if (options.inputs.size() == 1) return options.output;
    return fs::path(options.output) / stemOf(input).replace_extension(".mid");
}

std::string besideMidi(const fs::path& midi, const char* extension) {
    return fs::path(midi).replace_extension(extension).string();
}

} // namespace

std::vector<OutputPaths> planOutputs(const CommandOptions& options) {
    std::vector<OutputPaths> plan;
    for (const std::string& input : options.inputs) {
        const fs::path midi = midiPathOf(options, input);
        OutputPaths paths{midi.string(), {}, {}};
        if (options.notes) paths.notes = besideMidi(midi, *options.notes == NotesFormat::json ? ".json" : ".csv");
        if (options.plot) paths.plot = besideMidi(midi, *options.plot == PictureFormat::png ? ".png" : ".svg");
        plan.push_back(paths);
    }
    return plan;
}

std::string outputPlanProblem(const CommandOptions& options) {
    std::size_t fromStandardInput = 0;
    for (const std::string& input : options.inputs) fromStandardInput += input == standardInputName;
    if (fromStandardInput > 1) return "standard input ('-') can be read only once";
    const bool toStandardOutput = options.output == standardOutputName ||
                                  (options.output.empty() && fromStandardInput == 1 && options.inputs.size() == 1);
    if (options.output == standardOutputName && options.inputs.size() > 1)
        return "-o - (standard output) takes the MIDI file of one input only";
    if (toStandardOutput && (options.notes || options.plot))
        return "--notes and --plot need files: give -o FILE.mid when the MIDI goes to standard output";
    if (fromStandardInput == 1 && options.inputs.size() > 1 && options.output.empty())
        return "standard input among several inputs needs -o FOLDER for its files";
    return {};
}
