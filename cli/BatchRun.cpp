/*
 * Transcribes a batch of inputs on several threads and reports the outcome of each in input order.
 * The plan of outputs is settled and the folder made before the workers start; they then draw
 * input indices from one shared counter and store what happened in the slot of that index. For one
 * input the recording is loaded and transcribed, the MIDI file written first and the side files
 * after it, while a ledger notes which files exist so that a later failure can name them. A
 * failure of these steps becomes a line of that input and an exit status of 1, and the other
 * inputs go on.
 */
#include "cli/BatchRun.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "cli/OutputPlan.h"
#include "core/EnhancedTranscription.h"
#include "input/RecordingInput.h"
#include "output/FileWriting.h"
#include "output/MidiOutput.h"
#include "output/MusicXmlOutput.h"
#include "score/ScoreBuilding.h"
#include "output/NotesOutput.h"
#include "output/PictureOutput.h"
#include "text/Text.h"

namespace {

// What became of one input: the lines to report and whether its MIDI file
// was written (or, with --no-clobber, left as it was).
struct InputResult {
    // Stays false for an input the plan refused, which is how a refusal reaches the exit status.
    bool done = false;
    std::vector<std::string> lines;
};

// Thrown inside the work on one input to end it with a reason.
struct InputFailure {
    std::string reason;
};

// The files of one input as they are written or left alone.
class FileLedger {
public:
    explicit FileLedger(bool keepExisting) : keepExisting_(keepExisting) {}

    // Writes (or keeps) a file; false with the reason when it failed.
    bool write(const std::string& path, const std::string& bytes, const std::string& input, std::string& reason) {
        // Standard output has no existing file to keep, so keepExisting_ plays no part on this
        // path.
        if (path == standardOutputName) return writeToStandardOutput(bytes, reason);
        const FileWriteResult result = writeFileReplacing(path, bytes, input, keepExisting_);
        if (!result.ok()) {
            reason = text::fill(_("cannot write {}: {}"), {path, writeFailureReason(result)});
            return false;
        }
        (result.skipped ? kept_ : written_).push_back(path);
        // A file left alone counts as success too, so the side files are still attempted after a
        // kept MIDI file.
        return true;
    }

    // "wrote a.mid, a.json" and "kept existing a.png", as far as there are any.
    std::string summary() const {
        std::string text;
        if (!written_.empty()) text += text::fill(_("wrote {}"), {joined(written_)});
        if (!kept_.empty()) {
            if (!text.empty()) text += "; ";
            text += text::fill(_("kept existing {} (--no-clobber)"), {joined(kept_)});
        }
        return text;
    }

    // Which files of this input exist now.
    std::string existing() const {
        // Kept files are listed with the written ones, because both are on disk when a later step
        // fails.
        std::vector<std::string> files = written_;
        files.insert(files.end(), kept_.begin(), kept_.end());
        if (files.empty()) return _("no file of it exists");
        return text::fill(text::translate("{} exists", "{} exist", files.size()), {joined(files)});
    }

private:
    static std::string joined(const std::vector<std::string>& names) {
        std::string text;
        for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
        return text;
    }

    bool writeToStandardOutput(const std::string& bytes, std::string& reason) {
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
        // The flush comes first in the condition so that it runs even after a short write;
        // buffered bytes may fail only here, for instance on a full disk.
        if (std::fflush(stdout) != 0 || !written) {
            reason = _("cannot write the MIDI file to standard output");
            return false;
        }
        // A phrase goes into the list instead of a path, so that the summary reads "wrote the MIDI
        // file to standard output".
        written_.push_back(_("the MIDI file to standard output"));
        return true;
    }

    bool keepExisting_;
    std::vector<std::string> written_;
    std::vector<std::string> kept_;
};

// The enhanced analysis hears every channel and every bit; the exact one
// reads the first channel's 16-bit values, as the dialogue does.
InputRequest inputRequest(const CommandOptions& options) {
    const bool enhanced = options.settings.method == AnalysisMethod::enhanced;
    // A channel chosen in the options wins under either method; the defaults apply only when none
    // was given.
    return InputRequest{options.channel.value_or(enhanced ? ChannelChoice::mix() : ChannelChoice{}), enhanced};
}

// Takes one of two routes after a shared load: the enhanced transcriber, fed through the request's
// sink, only has to finish, while the other method starts on the loaded wave. Failures to load and
// unusable settings both leave as InputFailure.
Transcription transcribeInput(const std::string& input, const CommandOptions& options, std::vector<std::string>& lines) {
    LoadedRecording recording;
    // The enhanced analysis runs while the recording is read.
    EnhancedTranscriber transcriber(options.settings);
    InputRequest request = inputRequest(options);
    if (request.fullPrecision) request.sink = &transcriber;
    try {
        loadRecording(input, request, recording);
    } catch (const std::runtime_error& failure) {
        throw InputFailure{failure.what()};
    }
    // Added before the settings are checked, so the warnings are reported even when that check
    // ends the input.
    lines.insert(lines.end(), recording.warnings.begin(), recording.warnings.end());
    // The sample rate is known only after loading, so the settings are adapted to it and checked
    // here.
    const TranscriptionSettings settings = settingsForRate(options.settings, recording.wave.sampleRate);
    if (const std::string problem = transcriptionSettingsProblem(recording.wave, settings); !problem.empty())
        throw InputFailure{problem};
    if (request.fullPrecision) return transcriber.finish();
    return transcribe(recording.wave, settings);
}

std::string noteCount(const Transcription& transcription) {
    const std::size_t notes = transcription.notes.size();
    return text::fill(text::translate("{} note", "{} notes", notes), {std::to_string(notes)});
}

// The side files (notes, picture) of a written MIDI file; a failure says
// which files of the input exist.
void writeSideFiles(const std::string& input, const OutputPaths& paths, const CommandOptions& options,
                    const Transcription& transcription, FileLedger& ledger) {
    // Notes, picture and score are written in this order, and the first failure throws, so later
    // ones are not attempted. Files already written stay and are named in the message. An empty
    // path means that output is not wanted; a notes or plot path requires the matching option to
    // be set, as it is dereferenced.
    std::string reason;
    if (!paths.notes.empty()) {
        const NotesSource source{input, paths.midi, settingsForRate(options.settings, transcription.sampleRate)};
        const std::string notes =
            *options.notes == NotesFormat::json ? notesJson(transcription, source) : notesCsv(transcription);
        if (!ledger.write(paths.notes, notes, input, reason)) throw InputFailure{reason + "; " + ledger.existing()};
    }
    if (!paths.plot.empty()) {
        const std::string picture = pictureBytes(transcription, *options.plot, input);
        if (picture.empty())
            throw InputFailure{text::fill(_("cannot draw the picture {}"), {paths.plot}) + "; " + ledger.existing()};
        if (!ledger.write(paths.plot, picture, input, reason)) throw InputFailure{reason + "; " + ledger.existing()};
    }
    if (!paths.score.empty()) {
        // The title is the file name without folder and last extension: songs/take1.wav gives
        // take1.
        const std::string title = std::filesystem::path(input == standardInputName ? "stdin" : input).stem().string();
        if (!ledger.write(paths.score, musicXmlBytes(buildScore(transcription, title)), input, reason))
            throw InputFailure{reason + "; " + ledger.existing()};
    }
}

InputResult processInput(const std::string& input, const OutputPaths& paths, const CommandOptions& options) {
    InputResult result;
    // Declared outside the try block so that the handler for exhausted memory can still ask which
    // files exist.
    FileLedger ledger(options.noClobber);
    try {
        const Transcription transcription = transcribeInput(input, options, result.lines);
        std::string reason;
        if (!ledger.write(paths.midi, midiFileBytes(transcription), input, reason)) throw InputFailure{reason};
        // Set as soon as the MIDI file is in place; the handlers below take it back if a side file
        // fails.
        result.done = true;
        writeSideFiles(input, paths, options, transcription, ledger);
        if (transcription.notes.empty())
            result.lines.push_back(text::fill(_("no notes found: {}"), {transcription.whyNoNotes}));
        // Quiet drops only this summary; warnings, failures and the note about an empty result are
        // still reported.
        if (!options.quiet) result.lines.push_back(ledger.summary() + " (" + noteCount(transcription) + ")");
    } catch (const InputFailure& failure) {
        result.done = false;
        result.lines.push_back(failure.reason);
    } catch (const std::bad_alloc&) {
        result.done = false;
        result.lines.push_back(std::string(_("not enough memory for the analysis")) + "; " + ledger.existing());
    } catch (const std::runtime_error& failure) {
        result.done = false;
        result.lines.push_back(failure.what());
    }
    return result;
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
        // One lock covers counting and drawing, so the count on screen rises steadily and lines of
        // two workers do not mix.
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

unsigned workerCount(const CommandOptions& options, std::size_t inputs) {
    // Zero jobs means one per hardware thread, and hardware_concurrency may itself return 0, hence
    // the floor of 1. The count is then capped by the inputs: 8 threads and 3 inputs give 3
    // workers.
    const unsigned wanted = options.jobs > 0 ? options.jobs : std::max(1u, std::thread::hardware_concurrency());
    return static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(wanted, inputs)));
}

} // namespace

int runBatch(const CommandOptions& options, std::ostream& errors) {
    const OutputPlan plan = planOutputs(options);
    const std::size_t count = plan.inputs.size();
    // Sized once before the threads start, so no slot moves and each worker writes to its own
    // element without a lock.
    std::vector<InputResult> results(count);
    bool anyToDo = false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!plan.refusals[i].empty()) results[i].lines.push_back(plan.refusals[i]);
        // When every input is refused, no folder is created.
        anyToDo = anyToDo || plan.refusals[i].empty();
    }
    if (anyToDo && !plan.folder.empty()) {
        std::error_code error;
        std::filesystem::create_directories(plan.folder, error);
        if (error || !std::filesystem::is_directory(plan.folder)) {
            errors << "wav2midi: " << text::fill(_("cannot make the folder {}"), {plan.folder}) << std::endl;
            return 1;
        }
    }

    std::atomic<std::size_t> next = 0;
    {
        Progress progress(!options.quiet && count > 1 && ::isatty(STDERR_FILENO), count);
        // Declared after progress and so destroyed first: the jthreads join at the end of this
        // block while progress still exists, and results is complete before it is read below.
        std::vector<std::jthread> workers;
        for (unsigned w = 0; w < workerCount(options, count); ++w)
            workers.emplace_back([&] {
                // The atomic increment hands each index to one worker, which takes the next when
                // it is done, so a long recording does not hold up the rest.
                for (std::size_t i = next++; i < count; i = next++) {
                    // Refused inputs skip the work but still count as finished, so the display
                    // reaches its total.
                    if (plan.refusals[i].empty()) results[i] = processInput(plan.inputs[i], plan.paths[i], options);
                    progress.finished(plan.inputs[i]);
                }
            });
    }

    int status = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Printed only after all workers have ended, so the lines of one input stay together
        // whatever order they finished in.
        for (const std::string& line : results[i].lines) errors << plan.inputs[i] << ": " << line << "\n";
        if (!results[i].done) status = 1;
    }
    errors.flush();
    return status;
}
