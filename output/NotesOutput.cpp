/*
 * Turns a finished transcription into JSON or CSV text in memory and leaves storing it to the
 * caller. Both forms walk transcription.notes in its given order and emit the same nine values for
 * a note, so the two field lists have to change together. The JSON adds the source paths, settings
 * and timing around the notes.
 */
#include "output/NotesOutput.h"

#include <array>
#include <charconv>

#include <nlohmann/json.hpp>

#include "text/Text.h"

namespace {

const char* methodName(AnalysisMethod method) {
    return method == AnalysisMethod::enhanced ? "enhanced" : "classic";
}

// Shortest text that reads back as the same double.
std::string number(double value) {
    // to_chars writes no terminating zero, so the string is cut at result.ptr. The longest
    // shortest-form double takes 24 characters and fits.
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

} // namespace

std::string notesJson(const Transcription& transcription, const NotesSource& source) {
    // Made an array explicitly, so a transcription without notes gives [] and not null.
    nlohmann::ordered_json notes = nlohmann::ordered_json::array();
    for (const TranscribedNote& note : transcription.notes)
        notes.push_back({{"key", note.key},
                         {"name", keyName(note.key)},
                         {"startTick", note.startTick},
                         {"durationTicks", note.durationTicks},
                         {"startSeconds", note.startSeconds},
                         {"endSeconds", note.endSeconds},
                         {"frequency", note.frequency},
                         {"velocity", note.velocity},
                         {"loudness", note.loudness}});
    // dump throws on text that is not valid UTF-8, hence the escaped paths. A tempo of zero or
    // less is written as null.
    const nlohmann::ordered_json document = {
        {"input", text::utf8Escaped(source.input)},
        {"midi", text::utf8Escaped(source.midi)},
        {"analysis", methodName(transcription.method)},
        {"settings",
         {{"minFrequency", source.settings.minFrequency},
          {"maxFrequency", source.settings.maxFrequency},
          {"tonesPerOctave", source.settings.tonesPerOctave},
          {"frameSeconds", source.settings.frameSeconds}}},
        {"sampleRate", transcription.sampleRate},
        {"seconds", transcription.seconds},
        {"ticksPerQuarter", transcription.midi.division},
        {"microsecondsPerQuarter",
         transcription.midi.tempo > 0 ? nlohmann::ordered_json(transcription.midi.tempo) : nlohmann::ordered_json()},
        {"notes", notes}};
    return document.dump(2) + "\n";
}

std::string notesCsv(const Transcription& transcription) {
    std::string csv = "key,name,startTick,durationTicks,startSeconds,endSeconds,frequency,velocity,loudness\n";
    for (const TranscribedNote& note : transcription.notes) {
        // Values are joined without quoting and must follow the order of the header line.
        csv += std::to_string(note.key) + "," + keyName(note.key) + "," + std::to_string(note.startTick) + "," +
               std::to_string(note.durationTicks) + "," + number(note.startSeconds) + "," +
               number(note.endSeconds) + "," + number(note.frequency) + "," + std::to_string(note.velocity) + "," +
               number(note.loudness) + "\n";
    }
    return csv;
}
