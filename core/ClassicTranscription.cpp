/*
 * Runs the classic analysis on a recording and gathers its results in a Transcription. A
 * PitchAnalyzer gets its settings, analyses the wave and finds the onsets; a MidiWriter built from
 * it supplies the events that writtenNotes turns into notes with both ticks and seconds.
 * strengthOf copies the frame amplitudes into a map scaled to the global peak, and whyNoNotes
 * gives a reason when no note came out.
 */
#include "core/ClassicTranscription.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "analysis/AnalysisConstants.h"
#include "analysis/PitchAnalyzer.h"
#include "text/Text.h"
#include "midi/MidiWriter.h"
#include "wave/WaveFile.h"

namespace {

constexpr std::uint32_t firstNoteTick = 2; // after the program change at tick 1
constexpr int classicVelocity = 100;

// The written notes with their ticks: each onset group starts when the
// previous one stopped, and all its notes last as long as its first written
// note's value. Notes that are no keys are left out.
std::vector<TranscribedNote> writtenNotes(const MidiWriter& writer, const PitchAnalyzer& analyzer,
                                          const WaveFile& wave) {
    const auto& note = writer.events[MidiWriter::noteRow];
    const auto& duration = writer.events[MidiWriter::durationRow];
    const auto& onsetIndex = writer.events[MidiWriter::onsetIndexRow];
    const double rate = static_cast<double>(wave.sampleRate);
    std::vector<TranscribedNote> notes;
    std::uint32_t tick = firstNoteTick;
    for (std::int32_t first = 0; first < writer.eventCount;) {
        // A group is a run of equal neighbouring onset indices: 0, 0, 1 makes one group of two
        // events and one of one.
        std::int32_t last = first + 1;
        while (last < writer.eventCount && onsetIndex[last] == onsetIndex[last - 1]) ++last;
        const std::size_t groupBegin = notes.size();
        std::uint32_t groupTicks = 0; // the group's first written note times it
        for (std::int32_t c = first; c < last; ++c) {
            if (!isWritableKey(note[c])) continue;
            // The size still equals groupBegin until the group's first writable key is stored, so
            // that note alone sets the length, cut to its low byte. With no writable key the
            // length stays 0 and the next group starts at the same tick.
            if (notes.size() == groupBegin) groupTicks = static_cast<std::uint32_t>(static_cast<long long>(duration[c]) & 0xFF);
            const auto k = static_cast<std::uint32_t>(onsetIndex[c]);
            const std::uint32_t column = writer.eventColumns[c];
            TranscribedNote written;
            written.key = static_cast<int>(static_cast<long long>(note[c]) & 0xFF);
            written.startTick = tick;
            written.velocity = classicVelocity;
            written.onsetSample = analyzer.onsets[k];
            written.startSeconds = analyzer.onsets[k] / rate;
            // Onset and span are in samples: onset 88200 with span 22050 at 44100 per second runs
            // from 2.0 to 2.5 seconds.
            written.endSeconds = (static_cast<double>(analyzer.onsets[k]) + writer.noteSpans[k]) / rate;
            written.frequency = writer.scoreFrequencies[column];
            written.loudness = writer.score[MidiWriter::peakRow][column];
            notes.push_back(written);
        }
        for (std::size_t i = groupBegin; i < notes.size(); ++i) notes[i].durationTicks = groupTicks;
        // A first group of 48 ticks starts at 2, so the next starts at 50.
        tick += groupTicks;
        first = last;
    }
    return notes;
}

StrengthMap strengthOf(const PitchAnalyzer& analyzer, double frameSeconds) {
    StrengthMap map;
    map.frequencies = analyzer.binFrequencies;
    map.stepSeconds = frameSeconds;
    const std::size_t rows = analyzer.frameAmplitudes.size();
    // The first row's length is taken for all rows, so none may be shorter.
    map.columns = rows == 0 ? 0 : static_cast<std::uint32_t>(analyzer.frameAmplitudes[0].size());
    // Every cell starts at zero and stays so when globalPeak is 0, which also avoids dividing by
    // it. The cast makes the product in size_t.
    map.values.assign(static_cast<std::size_t>(map.columns) * rows, toShortFloat(0.0f));
    // Columns lie one after another, each with all its rows: with 88 rows, row 3 of column 2 lands
    // at 2 * 88 + 3 = 179.
    if (analyzer.globalPeak > 0.0)
        for (std::size_t row = 0; row < rows; ++row)
            for (std::uint32_t column = 0; column < map.columns; ++column)
                map.values[column * rows + row] = toShortFloat(static_cast<float>(
                    std::min(1.0, std::fabs(analyzer.frameAmplitudes[row][column]) / analyzer.globalPeak)));
    return map;
}

std::string whyNoNotes(const Transcription& transcription, const PitchAnalyzer& analyzer) {
    // A loudest sample equal to the threshold counts as too quiet. This cause comes first, as the
    // later answers make sense only once the level was passed.
    if (!(static_cast<float>(transcription.loudestSample) > analysis::onsetThreshold))
        return text::fill(text::pick("nejhlasitejsi vzorek {} nepresahuje uroven {}, od ktere zacinaji noty",
                                     N_("the loudest sample, {}, stays below the level {} at which notes begin")),
                          {std::to_string(transcription.loudestSample),
                           std::to_string(static_cast<int>(analysis::onsetThreshold))});
    if (analyzer.toneCount == 0)
        return text::pick("v analyzovanem rozsahu nezaznel zadny dost silny ton",
                          N_("no tone in the analysed range was strong enough"));
    return text::pick("zadny ton neskoncil v useku mezi zacatky not", N_("no tone ended between two note starts"));
}

} // namespace

void applySettings(PitchAnalyzer& analyzer, const TranscriptionSettings& settings) {
    analyzer.minFrequency = settings.minFrequency;
    analyzer.maxFrequency = settings.maxFrequency;
    analyzer.tonesPerOctave = settings.tonesPerOctave;
    analyzer.frameSeconds = settings.frameSeconds;
}

Transcription classicTranscription(const WaveFile& wave, const TranscriptionSettings& settings) {
    PitchAnalyzer analyzer;
    applySettings(analyzer, settings);
    analyzer.analyze(wave);
    analyzer.detectOnsets(wave);
    // Built last, because it takes the analyzer with its tones and onsets already found.
    const MidiWriter writer(analyzer, wave);

    Transcription transcription;
    transcription.method = AnalysisMethod::classic;
    transcription.notes = writtenNotes(writer, analyzer, wave);
    transcription.strength = strengthOf(analyzer, settings.frameSeconds);
    const double rate = static_cast<double>(wave.sampleRate);
    for (std::uint32_t i = 0; i < analyzer.onsetCount; ++i) transcription.onsetSeconds.push_back(analyzer.onsets[i] / rate);
    transcription.sampleRate = wave.sampleRate;
    // Without a sample rate the length is 0 rather than a division by zero.
    transcription.seconds = wave.sampleRate == 0 ? 0.0 : wave.sampleCount / rate;
    transcription.loudestSample = loudestSample(wave);
    // Comes after loudestSample is set, which whyNoNotes reads from the transcription.
    if (transcription.notes.empty()) transcription.whyNoNotes = whyNoNotes(transcription, analyzer);
    return transcription;
}
