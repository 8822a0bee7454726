#include "tools/DemoSongs.h"

#include <cmath>

#include "tools/Synth.h"

// The demo recordings are tuned to the analysis they will meet:
// - every frequency is a multiple of 5 Hz, so with frames of 0.1 s each
//   partial meets every frame start at phase 0 or pi and the per-frame
//   correlation of a held note does not flicker;
// - every attack falls on a frame start, so no frame smears an attack;
// - notes stay above the onset threshold until their release and 0.25 s of
//   quiet precede each attack, so the onset detection finds exactly one
//   onset per attack.
namespace {

constexpr double gapSeconds = 0.25;
constexpr double leadIn = 0.2; // two frames of silence

// Frequencies in Hz: multiples of 5 Hz close to the equal-tempered pitches.
constexpr double A2 = 110, C3 = 130, E3 = 165, F3 = 175, Fs3 = 185, G3 = 195, A3 = 220, B3 = 245;
constexpr double C4 = 260, D4 = 295, E4 = 330, F4 = 350, G4 = 390, A4 = 440;

constexpr double whole = 2.0, half = 1.0, quarter = 0.5; // seconds

struct MelodyNote {
    double frequency;
    double seconds;
};

std::vector<double> silence(double seconds) {
    return std::vector<double>(static_cast<std::size_t>(std::llround(seconds * demoSampleRate)), 0.0);
}

// Notes one after another from start, each sounding for its length less the gap.
std::vector<SynthNote> sequence(const std::vector<MelodyNote>& melody, double start, double amplitude) {
    std::vector<SynthNote> notes;
    double t = start;
    for (const MelodyNote& note : melody) {
        notes.push_back({note.frequency, t, note.seconds - gapSeconds, amplitude});
        t += note.seconds;
    }
    return notes;
}

// Each chord held for a whole note, one after another from the lead-in.
std::vector<SynthNote> heldChords(const std::vector<std::vector<double>>& chords, double amplitude) {
    std::vector<SynthNote> notes;
    for (std::size_t i = 0; i < chords.size(); ++i)
        for (double frequency : chords[i])
            notes.push_back({frequency, leadIn + whole * static_cast<double>(i), whole - gapSeconds, amplitude});
    return notes;
}

const Timbre piano{{1.0, 0.3, 0.1}, 3.0};
const Timbre lead{{1.0, 0.3, 0.1}, 6.0};
const Timbre pad{{1.0}, 1000.0, 0.02, 0.1}; // an organ-like pad that does not fade

constexpr double lastNoteExtra = 0.25; // the recording runs on after the last note

// G major, D major, E minor and C major, two seconds each.
std::vector<std::int16_t> chordRecording() {
    const std::vector<std::vector<double>> chords = {
        {G3, B3, D4}, {Fs3, A3, D4}, {G3, B3, E4}, {G3, C4, E4}};
    std::vector<double> mix = silence(leadIn + whole * static_cast<double>(chords.size()) + lastNoteExtra);
    addNotes(mix, heldChords(chords, 7500.0), piano, demoSampleRate);
    return toSamples(mix);
}

// A plain melody of quarter, half and whole notes.
std::vector<std::int16_t> melodyRecording() {
    const std::vector<MelodyNote> melody = {
        {E4, quarter}, {D4, quarter}, {C4, half},
        {D4, quarter}, {E4, quarter}, {G4, half},
        {A4, whole},
        {G4, half}, {E4, quarter}, {D4, quarter},
        {C4, whole}};
    double seconds = leadIn + lastNoteExtra;
    for (const MelodyNote& note : melody) seconds += note.seconds;
    std::vector<double> mix = silence(seconds);
    addNotes(mix, sequence(melody, leadIn, 9000.0), piano, demoSampleRate);
    return toSamples(mix);
}

// A melody over soft held chords (A minor, F major, C major, A minor). The
// chords stay below the onset threshold, so only the melody marks onsets,
// and they come out with the last melody note of their bar, in which they end.
std::vector<std::int16_t> melodyOverChordsRecording() {
    const std::vector<std::vector<double>> chords = {{A2, C3, E3}, {C3, F3, A3}, {C3, E3, G3}, {A2, C3, E3}};
    const std::vector<MelodyNote> melody = {
        {A4, half}, {E4, half},
        {F4, quarter}, {G4, quarter}, {A4, half},
        {G4, half}, {E4, quarter}, {C4, quarter},
        {A4, whole}};
    std::vector<double> mix = silence(leadIn + whole * static_cast<double>(chords.size()) + lastNoteExtra);
    addNotes(mix, heldChords(chords, 1800.0), pad, demoSampleRate);
    addNotes(mix, sequence(melody, leadIn, 6500.0), lead, demoSampleRate);
    return toSamples(mix);
}

} // namespace

std::vector<DemoSong> makeDemoSongs() {
    return {{"Stay_With_Me.wav", melodyRecording()},
            {"Heart_of_Courage.wav", melodyOverChordsRecording()},
            {"g_d_e_c.wav", chordRecording()}};
}
