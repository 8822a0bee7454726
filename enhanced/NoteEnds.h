#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "enhanced/KeyMatrix.h"
#include "enhanced/NoteDecoding.h"
#include "enhanced/ShortFloat.h"
#include "enhanced/TrackedNote.h"

// Where a note ends.
//
// The decoder ends a note where its sound fades or where the note model
// hears it let go. Neither is where the player let go of the key when the
// sound outlasts the key (an organ's or a string's release, a room's ring)
// or dies before it (a held piano note). Most written notes end where
// another begins (the next chord, the melody's next note): on the training's
// later music 0.75 of the note ends were right, and of the rest 0.70 lay at
// another note's onset.
//
// So a note may end at its decoded end, at any onset of another note after
// its start (before or after that end) until its key is struck again or
// reachSeconds after that end, or where the note model hears a faint
// release before that end. A learned verdict
// (enhanced/NoteEndModel.h, trained by train/note_ends.py on music of its
// own) weighs each place from the note model's probabilities and the key's
// level around it, the notes that begin, sound and end there and the
// recording's timbre; the note ends at the place it finds likeliest. Note
// F1 with ends: tuning set of bench/note_figures.py 0.733 -> 0.760, the
// training's later music 0.624 -> 0.666 (note F1 unchanged), and 0.767
// and 0.676 with the releases. With a verdict of an earlier training
// (0.764 and 0.668), favouring the decoded end by 0.1 gave 0.762 and
// 0.663, by 0.2 0.755 and 0.654. One network's choice among a note's
// places moves with the seed it was trained from (seeds 1-3 on the same
// rows: the four tuning sets' ends summed 2.644, 2.656, 2.650), so the
// verdict is a mean: of five networks from seeds 1-5, 2.691 (2.671 with
// the one network trained before it); of those five and five more that
// also learnt from the renders in a hall, 2.694, and in a hall 0.680
// against 0.675 (train/README.md).
struct NoteEndSettings {
    // The places looked at after the decoded end: a held piano note dies
    // away in a second or two, and a chord is rarely held longer than this
    // (the renders' chords last up to about 3 s).
    double reachSeconds = 4.0;
    // Onsets this close are one place (a chord's notes begin within it).
    int togetherSteps = 1;
    // The most onsets a note may end at: a note held under a fast melody
    // would have hundreds.
    int mostOnsets = 24;
    // The shortest note (as the decoder's).
    double shortestSeconds = 0.06;
    // A note may also end where the note model hears a release (a peak of
    // its offset probability within two steps either side), fainter than
    // the decoder needs (0.15): an organ's release or a room's ring hides
    // the fall of the sound. Of the later music's notes that ended late,
    // half had no onset near their end. Releases from 0.015 gave 0.771 /
    // 0.672 (tuning set / later music, with ends), from 0.05 0.767 / 0.676
    // with a third fewer places; a second seed moves them by 0.004.
    float leastRelease = 0.05f;
    // The most releases a note may end at: a long note's vibrato or tremolo
    // makes a peak every few steps. As many as onsets, so neither kind
    // crowds out the other.
    int mostReleases = 24;
    // A note the verdict ends well before its decoded end while its key
    // still sounds is a repeated key the decoder ran together with it (a
    // bow's or an organ's repeat in a legato voice brings no onset the model
    // is sure of, and the verdict ends the note at the next chord): the rest
    // is a note of its own, begun at that end, where at least
    // restartSeconds are left at a mean sounding probability of
    // restartSounding. Note F1 / with ends (before: 0.8812 / 0.7489 on the
    // tuning set's 240 renders, 0.8365 / 0.6834 on the later music): rests
    // from 0.2 s at 0.5 gave 0.8800 / 0.7479 and 0.8330 / 0.6812 (a held
    // bass under an arpeggio cut at its notes), at 0.7 0.8831 / 0.7513 and
    // 0.8367 / 0.6839; from 0.4 s at 0.7 0.8842 / 0.7522 and 0.8382 /
    // 0.6848; from 0.6 s at 0.6 0.8853 / 0.7526 and 0.8388 / 0.6854; from
    // 0.8 s at 0.5, 0.6 or 0.7 0.8852-0.8853 / 0.7529-0.7530 and 0.8389-
    // 0.8392 / 0.6855-0.6857; from 1 s at 0.7 0.8845 / 0.7524. Asking for
    // a dip of the sound at the end (a bow's change) lost a third of the
    // gain: most repeats run on without one. With the restrike threshold
    // then raised to 0.2 (DecodingSettings), rests from 0.4, 0.6, 0.8 and
    // 1 s (at 0.7, 0.6, 0.6, 0.6) gave 0.8845, 0.8857, 0.8858 and 0.8849
    // on the tuning renders and 0.8397, 0.8405, 0.8406 and 0.8394 on the
    // later music.
    double restartSeconds = 0.8;
    float restartSounding = 0.6f;
    // The verdict may end the note at the release the note model hears
    // just before the next chord: the rest, the repeat, begins with the
    // first onset of another note within restartOnsetSeconds of that end.
    double restartOnsetSeconds = 0.06;
    // Also the peaks of the note model's onset probability inside the note
    // (of at least leastRestrike): where a repeat of its key may begin
    // (RepeatedKeys). The end verdict never learnt from them.
    bool restrikes = false;
    float leastRestrike = 0.02f;
};

// What the verdict weighs of a place: whether it is the decoded end; the
// note's length if it ended there (seconds, at most 8); how far the place
// lies from the decoded end (seconds, within ±4) and the two lengths'
// ratio (log2, within ±4); how many notes begin there, the nearest of their
// keys (semitones, at most 24) and how many onsets came before it in the
// note; the key's level just before, at and after it against the note's
// peak (dB, at least -60); the share of the steps before it in which the
// key was heard; how many other notes sound there, end there, and began
// with the note; the note's peak against the recording's loudest note (dB);
// the recording's timbre features; the note model's mean sounding
// probability of the key in the three steps before and from the place, and
// its largest offset probability within two steps of it; between the place
// and the decoded end, the mean sounding probability and the key's mean
// level against the note's peak (dB); whether it is a release.
inline constexpr std::size_t noteEndFeatureCount = 27;
enum class EndKind {
    decoded, // the decoder's end
    onset,   // another note's onset
    release, // a peak of the offset probability before the decoded end
    restrike, // a peak of the key's onset probability inside the note
};
struct EndPlace {
    std::size_t index = 0;  // the note's, in the notes
    std::uint32_t step = 0; // the note would end before this step
    EndKind kind = EndKind::decoded;
    float features[noteEndFeatureCount] = {};
};

// Every place each note may end (timbre: the activation's timbre
// features), each note's in order of step.
std::vector<EndPlace> endPlaces(const std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths,
                                const NoteProbabilities& probabilities, int lowestKey, const float* timbre,
                                double stepSeconds, const NoteEndSettings& settings = {});

// The same, handed to visit one note's places at a time (a long recording's
// places are never all held at once); notes whose key lies outside the
// strengths have none.
void visitEndPlaces(const std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths,
                    const NoteProbabilities& probabilities, int lowestKey, const float* timbre, double stepSeconds,
                    const std::function<void(const std::vector<EndPlace>&)>& visit, const NoteEndSettings& settings = {});

// The verdict's probability that a note ends at a place.
double noteEndProbability(const float* features);
// The same for rows places' features at once (noteEndFeatureCount a row).
void noteEndProbabilities(const float* features, std::size_t rows, double* out);

// The steps [first, end) of note as a note of its own (its key within the
// strengths and probabilities; first < end): begun at first where first
// lies after the note's first step, with no onset probability then; its
// peak the key's largest strength there (the note's, where the estimator
// did not hear the key), its heard steps and sounding probabilities those
// of the steps.
TrackedNote notePart(const TrackedNote& note, std::uint32_t first, std::uint32_t end, const KeyMatrix<ShortFloat>& strengths,
                     const NoteProbabilities& probabilities, int lowestKey);

// The part of note from end (a step before its decoded end) on, as a note
// of its own begun there, where its key sounds on at least
// settings.restartSeconds at a mean sounding probability of
// settings.restartSounding; its peak is the key's largest strength there
// (the note's, where the estimator did not hear the key).
std::optional<TrackedNote> soundingRest(const TrackedNote& note, std::uint32_t end, const KeyMatrix<ShortFloat>& strengths,
                                        const NoteProbabilities& probabilities, int lowestKey, double stepSeconds,
                                        const NoteEndSettings& settings = {});

// Ends every note at its likeliest place; where its key sounds on well
// after that place, the rest is a note of its own (appended to notes).
void chooseNoteEnds(std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths,
                    const NoteProbabilities& probabilities, int lowestKey, const float* timbre, double stepSeconds,
                    const NoteEndSettings& settings = {});
