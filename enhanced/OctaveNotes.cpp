/*
 * Shifts notes by an octave where a verdict on their features is high enough. octaveCandidates
 * pairs notes with the free keys twelve semitones below and above, and describe fills one feature
 * array per pair from the key tracks, the note probabilities and the recording's timbre.
 * moveOctaveNotes hands these arrays to the verdict, keeps at most one shift per note and applies
 * the shifts from the most probable down. Candidates refer to notes by index, so the vector must
 * keep its order until the last move is done.
 */
#include "enhanced/OctaveNotes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "enhanced/HumRemoval.h"
#include "enhanced/OnsetDetection.h"
#include "enhanced/NoteActivation.h"
#include "enhanced/NoteEvidence.h"
#include "enhanced/OctaveNoteModel.h"
#include "enhanced/SmallNetwork.h"

namespace {

constexpr int octave = 12;

// Both ends are inclusive: steps 10 to 20 overlap 20 to 30, but not 21 to 30.
bool overlaps(const TrackedNote& a, const TrackedNote& b) { return a.firstStep <= b.lastStep && b.firstStep <= a.lastStep; }

// ofKey holds indices into notes, so it is valid only while notes keeps its order.
bool anyOverlaps(const std::vector<TrackedNote>& notes, const std::vector<std::size_t>& ofKey, const TrackedNote& note) {
    return std::any_of(ofKey.begin(), ofKey.end(), [&](std::size_t other) { return overlaps(notes[other], note); });
}

// What the note model and the estimator make of one key over steps [first, last).
struct KeyEvidence {
    double sounding = 0.0;
    // Share of the steps with a strength above zero: 3 of 4 steps give 0.75.
    double heardShare = 0.0;
    double strength = 0.0;
    double presence = 0.0;
};

// Averages over [first, last); an empty range gives all zeros, which also avoids dividing by zero.
// The caller keeps last within the steps that both sources have.
KeyEvidence evidenceOf(const KeyTracks& tracks, const NoteProbabilities& probabilities, std::size_t key,
                       std::uint32_t first, std::uint32_t last) {
    KeyEvidence evidence;
    if (first >= last) return evidence;
    std::uint32_t heard = 0;
    for (std::uint32_t step = first; step < last; ++step) {
        const float strength = fromShortFloat(tracks.strengths.at(step, key));
        heard += strength > 0.0f;
        evidence.strength += strength;
        evidence.presence += fromShortFloat(tracks.presences.at(step, key));
    }
    const double steps = static_cast<double>(last - first);
    evidence.sounding = probabilities.meanSounding(key, first, last);
    evidence.heardShare = heard / steps;
    evidence.strength /= steps;
    evidence.presence /= steps;
    return evidence;
}

// The largest share of the steps in which one key's pitch was found: near 1
// where a steady tone (hum) sounds, which also sways what the analysis takes
// for the recording's timbre.
double steadiestShare(const KeyMatrix<ShortFloat>& strengths) {
    if (strengths.steps() == 0) return 0.0;
    std::uint32_t most = 0;
    for (std::size_t key = 0; key < strengths.keys(); ++key) most = std::max(most, foundSteps(strengths, key));
    return most / static_cast<double>(strengths.steps());
}

// Fills all octaveNoteFeatureCount values of f; their order is the model's input order, so it
// can't change without the model. key and target are matrix columns, counted from the lowest key,
// while note.key is the absolute key. The note must begin before the common steps end, or the
// spans below would be empty.
void describe(float* f, const TrackedNote& note, int shift, std::size_t key, std::size_t target, std::uint32_t company,
              const KeyTracks& tracks, const NoteProbabilities& probabilities, const float* timbre, double steadiest,
              double stepSeconds, const OctaveNoteSettings& settings) {
    const std::size_t keys = commonKeys(tracks, probabilities);
    const std::uint32_t steps = commonSteps(tracks, probabilities);
    const std::uint32_t end = std::min(note.lastStep + 1, steps);
    const auto spanSteps = static_cast<std::uint32_t>(std::max(1.0, std::round(settings.spanSeconds / stepSeconds)));
    // The opening of the note, at least one step long and cut at the note's end; f[3] and f[4]
    // average over the whole note instead, f[5] and f[6] over this opening.
    const std::uint32_t spanEnd = std::min(end, note.firstStep + spanSteps);
    // Clamped at zero before the cast, since converting a negative double to an unsigned type is
    // undefined.
    const auto onset = static_cast<std::uint32_t>(std::max(0.0, std::round(note.onsetStep)));
    const KeyEvidence own = evidenceOf(tracks, probabilities, key, note.firstStep, spanEnd);
    const KeyEvidence there = evidenceOf(tracks, probabilities, target, note.firstStep, spanEnd);
    // A thousandth of the note's peak, so that it follows the recording's level; the floor keeps
    // it above zero.
    const double scale = 1e-3 * std::max(note.peak, 1e-9f);
    // The key an octave away on the side opposite the target: for key 30 and shift 12 it is 18. It
    // may fall off either end of the grid, and f[12] is then 0.
    const int beyond = static_cast<int>(key) - shift;
    f[0] = static_cast<float>(shift / octave);
    // Octaves from key 69: key 57 gives -1.
    f[1] = static_cast<float>((note.key - 69) / 12.0);
    f[2] = static_cast<float>(std::min(4.0, (note.lastStep + 1 - note.firstStep) * stepSeconds));
    f[3] = static_cast<float>(probabilities.meanSounding(key, note.firstStep, end));
    f[4] = static_cast<float>(probabilities.meanSounding(target, note.firstStep, end));
    f[5] = static_cast<float>(own.sounding);
    f[6] = static_cast<float>(there.sounding);
    f[7] = probabilities.onsetPeak(onset, key, settings.onsetReachSteps);
    f[8] = probabilities.onsetPeak(onset, target, settings.onsetReachSteps);
    f[9] = static_cast<float>(own.heardShare);
    f[10] = static_cast<float>(there.heardShare);
    f[11] = logRatio(there.strength, own.strength, scale);
    f[12] = beyond >= 0 && static_cast<std::size_t>(beyond) < keys
                ? static_cast<float>(probabilities.meanSounding(static_cast<std::size_t>(beyond), note.firstStep, spanEnd))
                : 0.0f;
    f[13] = note.onsetProbability;
    f[14] = static_cast<float>(std::min(company, mostCompany));
    f[15] = logRatio(there.presence, own.presence, scale);
    const auto reach = static_cast<int>(settings.onsetReachSteps);
    f[16] = largestRise(tracks.rises, key, onset, reach);
    f[17] = largestRise(tracks.rises, target, onset, reach);
    f[18] = static_cast<float>(steadiest);
    // The lower key's odd partials against its even ones, in what sounds
    // before anything is taken out: a lower note that sounds has its 3rd and
    // 5th partials, an octave's leftover has not.
    const std::size_t lower = std::min(key, target);
    // Partials above the top of the grid count as 0.
    const auto presenceAt = [&](std::size_t above) {
        const std::size_t at = lower + above;
        return at < keys ? evidenceOf(tracks, probabilities, at, note.firstStep, spanEnd).presence : 0.0;
    };
    const double presenceScale = 1e-3 * std::max(own.presence, 1e-9);
    // 19 and 12 semitones above the lower key lie its 3rd and 2nd partials; 28 and 24 above, its
    // 5th and 4th.
    f[19] = logRatio(presenceAt(19), presenceAt(12), presenceScale);
    f[20] = logRatio(presenceAt(28), presenceAt(24), presenceScale);
    std::copy(timbre, timbre + timbreFeatures, f + 21);
}

} // namespace

static_assert(octaveNoteFeatureCount == 21 + timbreFeatures);

// Candidates come out in the order of notes, the lower shift first, so both shifts of one note are
// neighbours; moveOctaveNotes relies on this.
std::vector<OctaveCandidate> octaveCandidates(const std::vector<TrackedNote>& notes, const KeyTracks& tracks,
                                              const NoteProbabilities& probabilities, int lowestKey, const float* timbre,
                                              double stepSeconds, const OctaveNoteSettings& settings) {
    const KeyMatrix<ShortFloat>& strengths = tracks.strengths;
    const std::size_t keys = commonKeys(tracks, probabilities);
    const auto ofKey = notesOfKeys(notes, lowestKey, keys);
    const std::uint32_t steps = commonSteps(tracks, probabilities);
    const Company company = companyOf(notes, steps);
    // Filled on first use, so a key that several notes aim at is scanned once.
    std::vector<std::optional<bool>> steady(keys);
    const double steadiest = notes.empty() ? 0.0 : steadiestShare(strengths);
    std::vector<OctaveCandidate> candidates;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const TrackedNote& note = notes[i];
        const int key = note.key - lowestKey;
        // The step check also keeps the lookup in company.notes below within range.
        if (!inKeys(key, keys) || note.firstStep >= steps) continue;
        for (const int shift : {-octave, octave}) {
            const int target = key + shift;
            if (!inKeys(target, keys)) continue;
            const auto at = static_cast<std::size_t>(target);
            // A key already sounding during the note can't take it, as two notes of one key would
            // then overlap.
            if (anyOverlaps(notes, ofKey[at], note)) continue;
            if (!steady[at]) steady[at] = pitchIsSteady(strengths, at, settings.steadyShare);
            if (*steady[at]) continue;
            OctaveCandidate candidate{i, shift, {}};
            // The count at the note's first step, less one for the note itself.
            describe(candidate.features, note, shift, static_cast<std::size_t>(key), at, company.notes[note.firstStep] - 1, tracks, probabilities,
                     timbre, steadiest, stepSeconds, settings);
            candidates.push_back(candidate);
        }
    }
    return candidates;
}

double octaveNoteProbability(const float* features) {
    using namespace octave_note_model;
    // Stops the build if the model was trained on another number of features.
    static_assert(inputs == octaveNoteFeatureCount);
    return meanVerdict(inputMean, inputSpread, hiddenWeights, hiddenBias, outputWeights, outputBias, features);
}

void moveOctaveNotes(std::vector<TrackedNote>& notes, const KeyTracks& tracks, const NoteProbabilities& probabilities,
                     int lowestKey, const float* timbre, double stepSeconds, const OctaveNoteSettings& settings,
                     OctaveVerdict verdict) {
    struct Move {
        std::size_t index;
        int shift;
        double probability;
    };
    std::vector<Move> moves;
    for (const OctaveCandidate& candidate :
         octaveCandidates(notes, tracks, probabilities, lowestKey, timbre, stepSeconds, settings)) {
        const double probability = verdict(candidate.features);
        if (probability < settings.moveThreshold) continue;
        // Looking at the last move is enough to find the note's other shift. The more probable one
        // stays; on a tie, the lower octave, which came first.
        if (!moves.empty() && moves.back().index == candidate.index) {
            if (probability > moves.back().probability) moves.back() = {candidate.index, candidate.shift, probability};
            continue;
        }
        moves.push_back({candidate.index, candidate.shift, probability});
    }
    if (moves.empty()) return;
    // The surest moves claim their keys first; equal ones keep the order of the notes.
    std::stable_sort(moves.begin(), moves.end(), [](const Move& a, const Move& b) { return a.probability > b.probability; });
    auto ofKey = notesOfKeys(notes, lowestKey, commonKeys(tracks, probabilities));
    for (const Move& move : moves) {
        TrackedNote& note = notes[move.index];
        const auto from = static_cast<std::size_t>(note.key - lowestKey);
        const auto to = static_cast<std::size_t>(static_cast<int>(from) + move.shift);
        // Checked again because an earlier move may have filled the key: if overlapping notes at
        // 48 and 72 both aim at 60, the more probable one goes there and the other stays.
        if (anyOverlaps(notes, ofKey[to], note)) continue;
        // Keeps the index lists in step with the moves, so that the checks after this one see the
        // note at its new key.
        std::erase(ofKey[from], move.index);
        ofKey[to].push_back(move.index);
        note.key += move.shift;
    }
    // Only now may the order change, since the moves and ofKey hold indices into notes.
    sortByKeyAndStep(notes);
}
