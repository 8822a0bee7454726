#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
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
// against 0.675 (train/README.md). Each network learns to choose among a
// note's places (a softmax over them, with 0.3 of each place's own
// cross-entropy beside it), not to weigh each place alone: on the
// validation notes the likeliest place is right for 0.866 of them against
// 0.854 (in a hall 0.844 against 0.820).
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
    // A note the verdict ended well before its decoded end while its key
    // still sounded was once parted there, the rest a note of its own (a
    // repeated key the decoder ran together). Since the repeat verdict
    // (RepeatedKeys) parts such keys before the ends are chosen, that rule
    // moved the tuning sets by 0.0001 or less, and with the verdict that
    // learns to choose among a note's places it cost 0.004 of note F1 (a
    // high piano note ending right while its ring sounds on gained a note
    // at its end), so it is gone (train/README.md).
    // Where the note model was sure of the key (a mean of sureBeforeStop
    // in the three steps before the decoded end) and then hears it under
    // leastSoundingPast between the decoded end and a place after it, the
    // sound stopped: the key was let go, and the place is none. Of the
    // training's 53,635 such places 0.03 % were right (of its 470,866
    // places past the decoded end, 15 %); a piano's held note that fades
    // is not sure before its decoded end. Yet a note that stopped in a
    // recording unlike the training's (a plain synthesised organ) was
    // carried on over a second of silence to the next note. Asking
    // nothing of before (every place past the end under 0.02, 0.29 of them):
    // the four tuning sets' ends +0.006, the bass set's -0.007 (a held
    // piano bass ended where it fades).
    float sureBeforeStop = 0.7f;
    float leastSoundingPast = 0.02f;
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

// Ends every note at its likeliest place.
void chooseNoteEnds(std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths,
                    const NoteProbabilities& probabilities, int lowestKey, const float* timbre, double stepSeconds,
                    const NoteEndSettings& settings = {});
