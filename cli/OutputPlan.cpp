/*
 * Decides where each input's files go and which inputs are refused, looking at the file system but
 * changing nothing. outputPlanProblem covers mistakes that spoil the whole command; planOutputs
 * builds one entry per distinct input and records a clash for that input alone, so the others stay
 * planned. Both compare files by identity, not by spelling. A map from identity to Owner, filled
 * with the inputs first and with accepted outputs as they come, is how clashes are found.
 */
#include "cli/OutputPlan.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <optional>

#include <sys/stat.h>

#include "input/RecordingInput.h"
#include "text/Text.h"

namespace {

namespace fs = std::filesystem;

// Extensions of the files the command reads and writes: a name with one of
// them is meant as a file, never as a folder.
constexpr std::array<std::string_view, 17> fileExtensions = {
    ".mid", ".midi", ".json", ".csv", ".png", ".svg", ".wav", ".wave",
    ".flac", ".ogg", ".opus", ".mp3", ".aif", ".aiff", ".w64", ".caf", ".musicxml"};

bool endsWithSlash(const std::string& path) {
    return !path.empty() && path.back() == '/';
}

bool hasFileExtension(const std::string& path) {
    // Only the last suffix counts and case does not: "take.MID" is a file name, while "out.v2" is
    // not in the list and can name a folder.
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
    return std::find(fileExtensions.begin(), fileExtensions.end(), extension) != fileExtensions.end();
}

// The count must be of distinct inputs, or one recording named twice would turn -o b.mid into a
// folder. planOutputs passes such a copy.
bool outputIsFolder(const CommandOptions& options) {
    if (options.output.empty() || options.output == standardOutputName) return false;
    std::error_code ignored;
    return options.inputs.size() > 1 || endsWithSlash(options.output) || fs::is_directory(options.output, ignored);
}

// Standard input has no folder and no name: its files are called "stdin".
fs::path stemOf(const std::string& input) {
    return input == standardInputName ? fs::path("stdin") : fs::path(input).filename();
}

// Only the last extension is replaced: "rec/song.v2.wav" gives "rec/song.v2.mid", or
// "out/song.v2.mid" with -o out/. Standard input gives "-" without -o and "out/stdin.mid" in a
// folder.
fs::path midiPathOf(const CommandOptions& options, const std::string& input) {
    if (options.output.empty())
        return input == standardInputName ? fs::path(standardOutputName) : fs::path(input).replace_extension(".mid");
    if (outputIsFolder(options)) return fs::path(options.output) / stemOf(input).replace_extension(".mid");
    return options.output;
}

std::string besideMidi(const fs::path& midi, const char* extension) {
    return fs::path(midi).replace_extension(extension).string();
}

// What makes two names the same file: its device and inode when it exists
// (so links and every spelling meet), else its absolute, normal path.
std::string identity(const std::string& path) {
    // stat follows links, so a link and its target share a key. The prefixes below keep the two
    // kinds of key apart.
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0)
        return "inode:" + std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
    std::error_code ignored;
    return "path:" + fs::absolute(path, ignored).lexically_normal().string();
}

// The inputs, each once: a second name of the same file is dropped.
std::vector<std::string> distinctInputs(const std::vector<std::string>& inputs) {
    std::vector<std::string> kept;
    std::vector<std::string> seen;
    for (const std::string& input : inputs) {
        // "-" means the stream even if a file of that name exists, so it does not go through
        // identity.
        const std::string key = input == standardInputName ? "stdin" : identity(input);
        if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
        seen.push_back(key);
        kept.push_back(input);
    }
    return kept;
}

// Who holds a file: input is the index into the plan's inputs, path the name as spelled, and
// isInput tells a recording to be read from a file to be written.
struct Owner {
    std::size_t input;
    std::string path;
    bool isInput;
};

// The first claim on an output that clashes with an input or an earlier
// output, as a refusal naming both; empty when there is none.
// An input's outputs are claimed only when none clashes.
std::string clash(const std::vector<std::string>& files, std::size_t input, const std::vector<std::string>& inputs,
                  std::map<std::string, Owner>& owners) {
    // Claims wait here until the whole list has passed, so a refused input holds no names that a
    // later input could use.
    std::map<std::string, Owner> claimed;
    for (const std::string& file : files) {
        if (file.empty() || file == standardOutputName) continue;
        const std::string key = identity(file);
        auto found = owners.find(key);
        if (found == owners.end()) {
            // A failed emplace means this input has already claimed the name, as -o a.json with
            // --notes json does; the owner found is then itself.
            const auto [own, fresh] = claimed.emplace(key, Owner{input, file, false});
            if (fresh) continue;
            found = own;
        }
        const Owner& owner = found->second;
        // Tested first, since an input's own recording also carries its index: "song.mid" as input
        // would otherwise be reported as written twice.
        if (owner.isInput)
            return text::fill(_("{} would replace the input {}; nothing was written for it"), {file, owner.path});
        if (owner.input == input)
            return text::fill(_("{} would be written twice (the MIDI file and a side file); nothing was written "
                                "for it"),
                              {file});
        // For a.wav and a.flac side by side, the second gets here: a.mid already belongs to a.wav.
        return text::fill(_("{} would replace {}, written for {}; nothing was written for it"),
                          {file, owner.path, inputs[owner.input]});
    }
    owners.merge(claimed);
    return {};
}

} // namespace

OutputPlan planOutputs(const CommandOptions& options) {
    OutputPlan plan;
    CommandOptions distinct = options;
    distinct.inputs = distinctInputs(options.inputs);
    plan.inputs = distinct.inputs;
    if (outputIsFolder(distinct)) plan.folder = options.output;
    std::map<std::string, Owner> owners;
    // All inputs are entered before any output is claimed, so an output is also checked against
    // recordings that come later in the list.
    for (std::size_t i = 0; i < plan.inputs.size(); ++i)
        if (plan.inputs[i] != standardInputName) owners.emplace(identity(plan.inputs[i]), Owner{i, plan.inputs[i], true});
    for (std::size_t i = 0; i < plan.inputs.size(); ++i) {
        const fs::path midi = midiPathOf(distinct, plan.inputs[i]);
        OutputPaths paths{midi.string(), {}, {}, {}};
        if (options.notes) paths.notes = besideMidi(midi, *options.notes == NotesFormat::json ? ".json" : ".csv");
        if (options.plot) paths.plot = besideMidi(midi, *options.plot == PictureFormat::png ? ".png" : ".svg");
        if (options.score) paths.score = besideMidi(midi, ".musicxml");
        // A refused input still gets its paths, which keeps inputs, paths and refusals aligned by
        // index.
        plan.refusals.push_back(clash({paths.midi, paths.notes, paths.plot, paths.score}, i, plan.inputs, owners));
        plan.paths.push_back(paths);
    }
    return plan;
}

std::string outputPlanProblem(const CommandOptions& options) {
    // Counted on the raw list, because distinctInputs would fold two "-" into one.
    const std::size_t fromStandardInput =
        static_cast<std::size_t>(std::count(options.inputs.begin(), options.inputs.end(), standardInputName));
    if (fromStandardInput > 1) return _("standard input ('-') can be read only once");
    const std::size_t inputs = distinctInputs(options.inputs).size();
    if (options.output == standardOutputName && inputs > 1)
        return _("-o - (standard output) takes the MIDI file of one input only");
    const bool toStandardOutput =
        options.output == standardOutputName || (options.output.empty() && fromStandardInput == 1 && inputs == 1);
    if (toStandardOutput && (options.notes || options.plot || options.score))
        return _("--notes, --plot and --score need files: give -o FILE.mid when the MIDI goes to standard output");
    if (fromStandardInput == 1 && inputs > 1 && options.output.empty())
        return _("standard input among several inputs needs -o FOLDER for its files");
    // A trailing slash settles that a folder is meant, so "out.mid/" passes here, while a missing
    // "out.mid" is refused and a missing "out" is taken as a folder.
    if (inputs > 1 && !options.output.empty() && !endsWithSlash(options.output)) {
        std::error_code ignored;
        if (fs::exists(options.output, ignored) && !fs::is_directory(options.output, ignored))
            return text::fill(_("-o {}: several inputs need a folder, and this is a file"), {options.output});
        if (!fs::exists(options.output, ignored) && hasFileExtension(options.output))
            return text::fill(_("-o {}: several inputs need a folder, and this is a file name (add a '/' to "
                                "make a folder of that name)"),
                              {options.output});
    }
    return {};
}
