#include "cli/OutputPlan.h"

#include <filesystem>

namespace {

namespace fs = std::filesystem;

fs::path midiPathOf(const CommandOptions& options, const std::string& input) {
    if (options.output.empty()) return fs::path(input).replace_extension(".mid");
    if (options.inputs.size() == 1) return options.output;
    return fs::path(options.output) / fs::path(input).filename().replace_extension(".mid");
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
