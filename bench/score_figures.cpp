// Figures of the beat tracking, the meter and the note values on pieces
// the project's synthesiser renders with a known tempo, meter and note
// values: tempo error, beat F-measure (a beat within 70 ms), whether the
// meter and its first downbeat were found, and of the notes the enhanced
// analysis found (key exact, onset within 50 ms) the share whose quantised
// start (in beats from the downbeat) and value equal the written ones.
//
//   score_figures
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/Transcription.h"
#include "score/BeatClock.h"
#include "score/Quantisation.h"
#include "tools/Synth.h"
#include "wave/WaveFile.h"

namespace {

constexpr std::uint32_t rate = 22050;

// A written note: key, start and length in beats from the first downbeat.
struct Written {
    int key;
    double beat;
    double beats;  // played, in beats
    double accent;
    double value;  // written, in beats
};

struct Piece {
    std::string name;
    int beatsPerBar;
    double beatsPerMinute;
    std::vector<Written> notes;
    Timbre timbre;
    double rubato = 0.0; // share of tempo swing, slowly up and down
};

double keyHz(int key) {
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// Seconds of beat b: one second of lead-in, then the tempo, swinging when rubato.
double secondsOf(const Piece& piece, double beat) {
    const double period = 60.0 / piece.beatsPerMinute;
    if (piece.rubato == 0.0) return 1.0 + beat * period;
    // Integrate a tempo that swings slowly: period * (1 + r sin(2 pi b / 16)).
    const double swing = 16.0 / (2 * 3.14159265358979) * (1 - std::cos(2 * 3.14159265358979 * beat / 16.0));
    return 1.0 + period * (beat + piece.rubato * swing);
}

const Timbre piano{{1.0, 0.5, 0.3, 0.2, 0.1}, 1.5};
const Timbre organ{{1.0, 0.7, 0.4, 0.3, 0.2, 0.1}, 1000.0, 0.03, 0.05};
const Timbre strings{{1.0, 0.6, 0.4, 0.3, 0.2}, 1000.0, 0.06, 0.08};

// Bars of a bass on the downbeat and a melody of the given values above it.
std::vector<Written> song(int bar, int bars, const std::vector<std::vector<double>>& rhythms, int seed) {
    std::vector<Written> notes;
    const int scale[] = {0, 2, 4, 5, 7, 9, 11, 12, 14};
    const int roots[] = {48, 53, 55, 48, 45, 50, 55, 48};
    unsigned state = static_cast<unsigned>(seed);
    for (int b = 0; b < bars; ++b) {
        const int root = roots[b % 8];
        notes.push_back({root, static_cast<double>(b * bar), static_cast<double>(bar), 1.0, static_cast<double>(bar)});
        double at = b * bar;
        for (double value : rhythms[static_cast<std::size_t>(b) % rhythms.size()]) {
            state = state * 1103515245u + 12345u;
            const int degree = static_cast<int>((state >> 16) % 9);
            notes.push_back({root + 24 + scale[degree], at, value * 0.9, std::fmod(at, bar) == 0 ? 1.0 : 0.7, value});
            at += value;
        }
    }
    return notes;
}

// The pieces the settings were looked at on.
std::vector<Piece> tuningPieces() {
    return {
        {"4/4 piano, 100/min", 4, 100, song(4, 12, {{1, 1, 1, 1}, {1, 0.5, 0.5, 2}, {2, 1, 1}, {0.5, 0.5, 1, 1, 1}}, 1), piano},
        {"3/4 piano waltz, 90/min", 3, 90, song(3, 16, {{1, 1, 1}, {2, 1}, {1, 0.5, 0.5, 1}}, 2), piano},
        {"4/4 organ chorale, 72/min", 4, 72, song(4, 10, {{1, 1, 1, 1}, {2, 2}, {1, 1, 2}}, 3), organ},
        {"4/4 strings, rubato 60/min", 4, 60, song(4, 8, {{1, 1, 1, 1}, {2, 1, 1}, {1, 1, 2}}, 4), strings, 0.08},
        {"4/4 piano eighths, 132/min", 4, 132, song(4, 12, {{0.5, 0.5, 0.5, 0.5, 1, 1}, {1, 1, 0.5, 0.5, 1}}, 5), piano},
        {"3/4 organ, 150/min", 3, 150, song(3, 16, {{1, 1, 1}, {2, 1}, {3}}, 6), organ},
        {"4/4 piano triplets, 80/min", 4, 80,
         song(4, 10, {{1.0 / 3, 1.0 / 3, 1.0 / 3, 1, 1, 1}, {1, 1, 2}}, 7), piano},
    };
}

// Pieces nobody tuned on: other seeds, tempi, rhythms and timbres.
std::vector<Piece> heldOutPieces() {
    return {
        {"4/4 piano, 88/min", 4, 88, song(4, 12, {{2, 1, 1}, {1, 1, 0.5, 0.5, 1}, {1, 1, 1, 1}}, 11), piano},
        {"3/4 strings, 120/min", 3, 120, song(3, 16, {{1, 1, 1}, {1, 2}, {0.5, 0.5, 1, 1}}, 12), strings},
        {"4/4 organ, 96/min", 4, 96, song(4, 12, {{1, 1, 1, 1}, {1, 0.5, 0.5, 2}, {2, 2}}, 13), organ},
        {"4/4 piano, rubato 70/min", 4, 70, song(4, 10, {{1, 1, 1, 1}, {2, 1, 1}, {0.5, 0.5, 1, 2}}, 14), piano, 0.06},
        {"3/4 piano, 144/min", 3, 144, song(3, 16, {{1, 1, 1}, {2, 1}, {1, 1, 1}}, 15), piano},
        {"4/4 strings, 112/min", 4, 112, song(4, 12, {{1, 1, 1, 1}, {0.5, 0.5, 0.5, 0.5, 2}, {2, 1, 1}}, 16), strings},
        {"4/4 organ triplets, 66/min", 4, 66,
         song(4, 8, {{1, 1.0 / 3, 1.0 / 3, 1.0 / 3, 2}, {1, 1, 1, 1}}, 17), organ},
    };
}

void render(const Piece& piece, WaveFile& wave) {
    std::vector<SynthNote> synth;
    double end = 0;
    for (const Written& note : piece.notes) {
        const double start = secondsOf(piece, note.beat);
        const double length = secondsOf(piece, note.beat + note.beats) - start;
        synth.push_back({keyHz(note.key), start, length, note.accent});
        end = std::max(end, start + length + 1.0);
    }
    std::vector<double> mix(static_cast<std::size_t>(end * rate), 0.0);
    addNotes(mix, synth, piece.timbre, rate);
    double loudest = 0;
    for (double v : mix) loudest = std::max(loudest, std::fabs(v));
    for (double& v : mix) v *= 16000 / loudest;
    wave.samples = toSamples(mix);
    wave.sampleRate = rate;
    wave.sampleCount = static_cast<std::uint32_t>(wave.samples.size());
}

double beatF(const std::vector<double>& found, const std::vector<double>& truth) {
    std::vector<bool> used(truth.size(), false);
    int hits = 0;
    for (double beat : found)
        for (std::size_t i = 0; i < truth.size(); ++i)
            if (!used[i] && std::fabs(truth[i] - beat) <= 0.07) {
                used[i] = true;
                ++hits;
                break;
            }
    if (hits == 0) return 0.0;
    const double precision = static_cast<double>(hits) / found.size(), recall = static_cast<double>(hits) / truth.size();
    return 2 * precision * recall / (precision + recall);
}



void measure(const char* title, const std::vector<Piece>& all) {
    std::printf("%s\n%-30s %7s %7s %6s %6s %7s %7s\n", title, "piece", "tempo", "found", "error", "beatF", "meter",
                "values");
    double tempoOk = 0, beatSum = 0, valueHits = 0, valueAll = 0;
    for (const Piece& piece : all) {
        WaveFile wave;
        render(piece, wave);
        TranscriptionSettings settings;
        settings.method = AnalysisMethod::enhanced;
        settings.minFrequency = 60;
        settings.maxFrequency = 2000;
        const Transcription transcription = transcribe(wave, settings);
        std::vector<double> truth;
        const double lastBeat = piece.notes.back().beat + piece.notes.back().beats;
        for (double b = 0; b <= lastBeat; b += 1) truth.push_back(secondsOf(piece, b));
        // Beats before the music cannot be heard: only those from its first note on count.
        std::vector<double> found;
        for (double t : transcription.beats.beatSeconds)
            if (t > truth.front() - 0.07 && t < truth.back() + 0.07) found.push_back(t);
        const double error = std::fabs(transcription.beats.beatsPerMinute / piece.beatsPerMinute - 1);
        const double f = beatF(found, truth);
        // The meter and its phase: the downbeat must fall on a written one.
        const BeatClock clock(transcription.beats);
        const double downbeatTime = transcription.beats.beatSeconds.empty()
                                        ? 0
                                        : transcription.beats.beatSeconds[static_cast<std::size_t>(
                                              std::min<int>(transcription.meter.firstDownbeat,
                                                            static_cast<int>(transcription.beats.beatSeconds.size()) - 1))];
        const double downbeatBeat = std::round((downbeatTime - 1.0) * piece.beatsPerMinute / 60.0);
        const bool meterRight = transcription.meter.beatsPerBar == piece.beatsPerBar &&
                                std::fmod(downbeatBeat, piece.beatsPerBar) == 0;
        // Note values of the notes found.
        const std::vector<ScoreNote> values = quantise(transcription.notes, clock, transcription.meter).notes;
        const double downbeatOffset = downbeatBeat * unitsPerBeat;
        int hits = 0, matched = 0;
        std::vector<bool> used(piece.notes.size(), false);
        for (std::size_t n = 0; n < transcription.notes.size(); ++n) {
            const TranscribedNote& note = transcription.notes[n];
            for (std::size_t w = 0; w < piece.notes.size(); ++w) {
                const Written& written = piece.notes[w];
                if (used[w] || written.key != note.key || std::fabs(secondsOf(piece, written.beat) - note.startSeconds) > 0.05)
                    continue;
                used[w] = true;
                ++matched;
                // The quantised note with this key nearest in start.
                for (const ScoreNote& value : values)
                    if (value.key == note.key &&
                        value.start + static_cast<std::int64_t>(downbeatOffset) ==
                            static_cast<std::int64_t>(std::lround(written.beat * unitsPerBeat)) &&
                        value.length == static_cast<std::int64_t>(std::lround(written.value * unitsPerBeat))) {
                        ++hits;
                        break;
                    }
                break;
            }
        }
        std::printf("%-30s %7.1f %7.1f %5.1f%% %6.2f %7s %6.0f%%\n", piece.name.c_str(), piece.beatsPerMinute,
                    transcription.beats.beatsPerMinute, 100 * error, f, meterRight ? "right" : "wrong",
                    matched ? 100.0 * hits / matched : 0.0);
        tempoOk += error <= 0.04;
        beatSum += f;
        valueHits += hits;
        valueAll += matched;
    }
    std::printf("tempo within 4%%: %.0f of %zu; mean beat F %.2f; values right %.0f%% of %.0f notes found\n\n", tempoOk,
                all.size(), beatSum / all.size(), valueAll ? 100 * valueHits / valueAll : 0.0, valueAll);
}

} // namespace

int main() {
    measure("Tuning set (the settings were looked at on these):", tuningPieces());
    measure("Held-out set:", heldOutPieces());
    return 0;
}
