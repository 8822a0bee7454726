#include "cli/BatchRun.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "cli/OutputPlan.h"
#include "input/RecordingInput.h"
#include "output/FileWriting.h"
#include "output/MidiOutput.h"
#include "output/NotesOutput.h"
#include "output/PictureOutput.h"

namespace {

// What became of one input: the lines to report and whether it was written.
struct InputResult {
    bool written = false;
    std::vector<std::string> lines;
};

// Thrown inside the work on one input to end it with a reason.
struct InputFailure {
    std::string reason;
};

void writeToStandardOutput(const std::string& bytes) {
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    if (std::fflush(stdout) != 0 || !written) throw InputFailure{"MIDI se nepodarilo zapsat na standardni vystup"};
}

void writeOrFail(const std::string& path, const std::string& bytes, const std::string& input, const char* what) {
    if (path == standardOutputName) return writeToStandardOutput(bytes);
    const FileWriteResult result = writeFileReplacing(path, bytes, input);
    if (result.failure == FileWriteResult::Failure::wouldReplaceInput)
        throw InputFailure{std::string("Soubor ") + what + " " + path + " by prepsal vstupni nahravku, proto se nevytvoril"};
    if (!result.ok())
        throw InputFailure{std::string("Soubor ") + what + " " + path + " se nepodarilo vytvorit: " +
                           writeFailureReason(result)};
}

// The enhanced analysis hears every channel and every bit; the exact one
// reads the first channel's 16-bit values, as the dialogue does.
InputRequest inputRequest(const CommandOptions& options) {
    const bool enhanced = options.settings.method == AnalysisMethod::enhanced;
    return InputRequest{options.channel.value_or(enhanced ? ChannelChoice::mix() : ChannelChoice{}), enhanced};
}

Transcription transcribeInput(const std::string& input, const CommandOptions& options, std::vector<std::string>& lines) {
    LoadedRecording recording;
    const InputRequest request = inputRequest(options);
    try {
        loadRecording(input, request, recording);
    } catch (const std::runtime_error& failure) {
        throw InputFailure{failure.what()};
    }
    lines.insert(lines.end(), recording.warnings.begin(), recording.warnings.end());
    if (const std::string problem = transcriptionSettingsProblem(recording.wave, options.settings); !problem.empty())
        throw InputFailure{problem};
    if (request.fullPrecision) return transcribe(recording.signal, options.settings);
    return transcribe(recording.wave, options.settings);
}

InputResult processInput(const std::string& input, const OutputPaths& paths, const CommandOptions& options) {
    InputResult result;
    try {
        const Transcription transcription = transcribeInput(input, options, result.lines);
        writeOrFail(paths.midi, midiFileBytes(transcription), input, "MIDI");
        if (!paths.notes.empty()) {
            const NotesSource source{input, paths.midi, options.settings};
            writeOrFail(paths.notes,
                        *options.notes == NotesFormat::json ? notesJson(transcription, source) : notesCsv(transcription),
                        input, "s notami");
        }
        if (!paths.plot.empty()) {
            const std::string picture = pictureBytes(transcription, *options.plot, input);
            if (picture.empty()) throw InputFailure{"Obrazek " + paths.plot + " se nepodarilo vykreslit"};
            writeOrFail(paths.plot, picture, input, "s obrazkem");
        }
        if (transcription.notes.empty()) result.lines.push_back("nenalezeny zadne noty: " + transcription.whyNoNotes);
        result.written = true;
    } catch (const InputFailure& failure) {
        result.lines.push_back(failure.reason);
    } catch (const std::bad_alloc&) {
        result.lines.push_back("Na analyzu neni dost pameti");
    } catch (const std::runtime_error& failure) {
        result.lines.push_back(failure.what());
    }
    return result;
}

// Inputs whose files would land where an earlier input's do fail instead
// of replacing them.
void refuseSharedOutputs(const std::vector<OutputPaths>& plan, const std::vector<std::string>& inputs,
                         std::vector<InputResult>& results, std::vector<bool>& skip) {
    std::map<std::string, std::size_t> owners;
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const std::string key = std::filesystem::path(plan[i].midi).lexically_normal().string();
        const auto [owner, fresh] = owners.emplace(key, i);
        if (fresh) continue;
        skip[i] = true;
        results[i].lines.push_back("Soubor MIDI " + plan[i].midi + " uz patri nahravce " + inputs[owner->second]);
    }
}

// One line that redraws itself: inputs done of total and the latest name.
class Progress {
public:
    Progress(bool shown, std::size_t total) : shown_(shown), total_(total) {}
    ~Progress() {
        if (shown_ && drawn_) std::fputs("\r\033[K", stderr);
    }

    void finished(const std::string& name) {
        if (!shown_) return;
        const std::lock_guard lock(mutex_);
        ++done_;
        std::fprintf(stderr, "\r\033[K[%zu/%zu] %s", done_, total_, name.c_str());
        std::fflush(stderr);
        drawn_ = true;
    }

private:
    bool shown_;
    std::size_t total_;
    std::size_t done_ = 0;
    bool drawn_ = false;
    std::mutex mutex_;
};

unsigned workerCount(const CommandOptions& options) {
    const unsigned wanted = options.jobs > 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::min<std::size_t>(wanted, options.inputs.size()));
}

} // namespace

int runBatch(const CommandOptions& options, std::ostream& errors) {
    const std::vector<OutputPaths> plan = planOutputs(options);
    if (options.inputs.size() > 1 && !options.output.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.output, error);
        if (error || !std::filesystem::is_directory(options.output)) {
            errors << "wav2midi: slozku " << options.output << " se nepodarilo vytvorit" << std::endl;
            return 1;
        }
    }

    std::vector<InputResult> results(options.inputs.size());
    std::vector<bool> skip(options.inputs.size(), false);
    refuseSharedOutputs(plan, options.inputs, results, skip);
    std::atomic<std::size_t> next = 0;
    {
        Progress progress(!options.quiet && options.inputs.size() > 1 && ::isatty(STDERR_FILENO),
                          options.inputs.size());
        std::vector<std::jthread> workers;
        for (unsigned w = 0; w < workerCount(options); ++w)
            workers.emplace_back([&] {
                for (std::size_t i = next++; i < options.inputs.size(); i = next++) {
                    if (!skip[i]) results[i] = processInput(options.inputs[i], plan[i], options);
                    progress.finished(options.inputs[i]);
                }
            });
    }

    int status = 0;
    for (std::size_t i = 0; i < results.size(); ++i) {
        for (const std::string& line : results[i].lines) errors << options.inputs[i] << ": " << line << "\n";
        if (!results[i].written) status = 1;
    }
    errors.flush();
    return status;
}
