/*
 * Shortens or lengthens decoded notes by moving their last step to the place a small network finds
 * likeliest. For one note at a time, visitPlaces gathers the decoded end, other notes' onsets,
 * faint releases and, if asked, restrikes, and describePlace turns each into a row of features.
 * chooseNoteEnds scores the rows and writes the winners back only after all notes are scored,
 * while endPlaces and visitEndPlaces give the same places to callers. A NoteLayout built
 * beforehand from the notes as decoded is shared by all places. Where restrikes are asked for, the
 * onset peaks must have been put in order first.
 */
#include "enhanced/NoteEnds.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "enhanced/NoteActivation.h"
#include "enhanced/NoteEndModel.h"
#include "enhanced/SmallNetwork.h"
#include "enhanced/VectorKernels.h"

namespace {

// Also the answer for silence, where the logarithm has no finite value; it equals the lower clamp
// in decibelsUnder, so silence and a very faint level read alike.
constexpr float quietestDecibels = -60.0f;

// An amplitude ratio in decibels: half the reference gives about -6, ten times gives 20, the upper
// limit. The negated comparisons also send a NaN to the quietest value, which a plain <= 0 would
// let through.
float decibelsUnder(double value, double reference) {
    if (!(reference > 0.0) || !(value > 0.0)) return quietestDecibels;
    return static_cast<float>(std::clamp(20.0 * std::log10(value / reference), -60.0, 20.0));
}

// Keeps a crowded passage from giving the network a count far beyond the others: with most at 8, 3
// stays 3 and 40 becomes 8.
float capped(std::size_t count, std::size_t most) { return static_cast<float>(std::min(count, most)); }

// lastStep is the last step that sounds, so ends are handled as the step after it: a note whose
// last step is 9 ends at 10, and end minus first is its length.
std::uint32_t endStep(const TrackedNote& note) { return note.lastStep + 1; }

// onsetStep can lie between steps or before the first; it is rounded, and held at 0 before the
// cast, since a negative value would become a huge unsigned step.
std::uint32_t onsetStepOf(const TrackedNote& note) {
    return static_cast<std::uint32_t>(std::max(0L, std::lround(note.onsetStep)));
}

// What is the same for every place: the notes by onset, and how many notes
// sound and end at each step.
struct NoteLayout {
    struct Onset {
        std::uint32_t step;
        int key;
        std::size_t index;
    };
    // The order by step is what lets from() search by halves; index leads back to the note, as
    // sorting loses its position.
    std::vector<Onset> onsets; // by step
    std::vector<std::uint16_t> sounding;
    std::vector<std::uint16_t> ending;
    std::vector<std::uint32_t> nextStrike; // each note's key's next onset, or past the last step
    float loudest = 0.0f;

    // Counts the sounding notes by their changes, so a long note costs no more than a short one. A
    // note on steps 2 to 4 adds 1 at step 2 and takes it away at 5; the running sum is then 1 at
    // 2, 3 and 4. Slot number steps stands for the end of the recording, hence the extra entries.
    NoteLayout(const std::vector<TrackedNote>& notes, std::uint32_t steps) : sounding(steps + 1, 0), ending(steps + 1, 0) {
        std::vector<int> change(steps + 2, 0);
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const TrackedNote& note = notes[i];
            onsets.push_back({onsetStepOf(note), note.key, i});
            const std::uint32_t first = std::min(note.firstStep, steps);
            const std::uint32_t end = std::min(endStep(note), steps);
            // A note wholly past the last step has first and end both held to steps and adds
            // nothing to the sounding count, though its end is still counted in the last slot.
            if (first < end) {
                ++change[first];
                --change[end];
            }
            // Stays at 65535 rather than wrapping to 0, as the counts are 16 bits wide.
            ending[end] = static_cast<std::uint16_t>(std::min(ending[end] + 1, 0xFFFF));
            loudest = std::max(loudest, note.peak);
        }
        std::stable_sort(onsets.begin(), onsets.end(), [](const Onset& a, const Onset& b) { return a.step < b.step; });
        // steps + 1 lies beyond any usable place, so the last note of a key is limited only by the
        // reach and the recording's end.
        nextStrike.assign(notes.size(), steps + 1);
        std::vector<std::size_t> byKey(notes.size());
        std::iota(byKey.begin(), byKey.end(), std::size_t{0});
        // Sorted by key and then by the unrounded onset, each note is followed directly by the
        // next note of its key, if there is one.
        std::stable_sort(byKey.begin(), byKey.end(), [&](std::size_t a, std::size_t b) {
            return notes[a].key != notes[b].key ? notes[a].key < notes[b].key : notes[a].onsetStep < notes[b].onsetStep;
        });
        for (std::size_t i = 0; i + 1 < byKey.size(); ++i)
            if (notes[byKey[i + 1]].key == notes[byKey[i]].key) nextStrike[byKey[i]] = onsetStepOf(notes[byKey[i + 1]]);
        int count = 0;
        for (std::uint32_t step = 0; step <= steps; ++step) {
            count += change[step];
            sounding[step] = static_cast<std::uint16_t>(std::clamp(count, 0, 0xFFFF));
        }
    }

    // The onsets from step on.
    std::vector<Onset>::const_iterator from(std::uint32_t step) const {
        return std::lower_bound(onsets.begin(), onsets.end(), step, [](const Onset& o, std::uint32_t s) { return o.step < s; });
    }

    // Adds the counts from reach steps before step to reach after. The position is worked out
    // signed, so that near step 0 it goes negative and is passed over instead of wrapping.
    std::size_t countNear(const std::vector<std::uint16_t>& counts, std::uint32_t step, int reach) const {
        std::size_t total = 0;
        for (int d = -reach; d <= reach; ++d) {
            const std::int64_t at = static_cast<std::int64_t>(step) + d;
            if (at >= 0 && at < static_cast<std::int64_t>(counts.size())) total += counts[static_cast<std::size_t>(at)];
        }
        return total;
    }
};

// The mean of read(step) over steps [first, last) within the recording's
// steps, 0 where none lie in it.
template <typename Read>
double meanOver(std::uint32_t steps, std::int64_t first, std::int64_t last, Read read) {
    // The range is cut to the recording before dividing, so the mean is over the steps really
    // read: [-2, 2) averages steps 0 and 1 and divides by 2, not 4.
    first = std::max<std::int64_t>(first, 0);
    last = std::min<std::int64_t>(last, steps);
    if (first >= last) return 0.0;
    double sum = 0.0;
    for (std::int64_t step = first; step < last; ++step) sum += read(static_cast<std::uint32_t>(step));
    return sum / static_cast<double>(last - first);
}

double meanStrength(const KeyMatrix<ShortFloat>& strengths, std::size_t key, std::int64_t first, std::int64_t last) {
    return meanOver(strengths.steps(), first, last, [&](std::uint32_t step) { return fromShortFloat(strengths.at(step, key)); });
}

// The note model's mean sounding probability of key between two steps,
// whichever comes first.
float soundingBetween(const NoteProbabilities& probabilities, std::size_t key, std::int64_t one, std::int64_t other) {
    return static_cast<float>(probabilities.meanSounding(key, std::min(one, other), std::max(one, other)));
}

// Over steps [first, last) cut to the recording; 0 where the range is empty.
double largestOffset(const NoteProbabilities& probabilities, std::size_t key, std::int64_t first, std::int64_t last) {
    double largest = 0.0;
    for (std::int64_t step = std::max<std::int64_t>(first, 0); step < std::min<std::int64_t>(last, probabilities.steps()); ++step)
        largest = std::max<double>(largest, probabilities.offset(static_cast<std::uint32_t>(step), key));
    return largest;
}

// What stays the same for all places of one note, worked out once. It holds a reference into the
// notes, so the vector must not be resized while it is in use.
struct NoteContext {
    const TrackedNote& note;
    std::size_t index;
    std::size_t key; // in the strengths
    std::size_t beganWith;
};

// Fills one row for the network. The slots are known by index alone, and the model's weights,
// means and spreads are tied to that order, so moving a slot or changing its scale or limits calls
// for a model trained on the new row. Levels are relative to the note's own peak, so a soft and a
// loud note with the same decay look alike.
EndPlace describePlace(const NoteContext& context, std::uint32_t step, EndKind kind, std::size_t onsetsBefore,
                       const NoteLayout& layout, const KeyMatrix<ShortFloat>& strengths,
                       const NoteProbabilities& probabilities, const float* timbre, double stepSeconds,
                       const NoteEndSettings& settings) {
    const TrackedNote& note = context.note;
    EndPlace place;
    place.index = context.index;
    place.step = step;
    place.kind = kind;
    float* f = place.features;
    // Both lengths are at least one step, which keeps the logarithm below finite even for a place
    // at or before the onset. Ending at step 50 of a decoded 100 gives log2(0.5) = -1.
    const double length = std::max(1.0, step - note.onsetStep);
    const double decodedLength = std::max(1.0, endStep(note) - note.onsetStep);
    f[0] = kind == EndKind::decoded ? 1.0f : 0.0f;
    f[1] = static_cast<float>(std::min(8.0, length * stepSeconds));
    f[2] = static_cast<float>(std::clamp((static_cast<double>(step) - endStep(note)) * stepSeconds, -4.0, 4.0));
    f[3] = static_cast<float>(std::clamp(std::log2(length / decodedLength), -4.0, 4.0));
    // The notes that begin here.
    std::size_t beginning = 0;
    // 24 means both that no other note begins here and that the nearest lies two octaves or more
    // away; the count in the slot before tells these apart.
    int nearestKey = 24;
    // Compared before subtracting, as the unsigned step would wrap near the start of the
    // recording.
    for (auto onset = layout.from(step >= static_cast<std::uint32_t>(settings.togetherSteps) ? step - settings.togetherSteps : 0);
         onset != layout.onsets.end() && onset->step <= step + settings.togetherSteps; ++onset) {
        if (onset->index == context.index) continue;
        ++beginning;
        nearestKey = std::min(nearestKey, std::abs(onset->key - note.key));
    }
    f[4] = capped(beginning, 8);
    f[5] = static_cast<float>(nearestKey);
    f[6] = capped(onsetsBefore, 8);
    // Three stretches that touch but do not overlap: three steps before the place, three from it,
    // and six after those. Together they show whether the sound falls at the place, falls later or
    // goes on.
    f[7] = decibelsUnder(meanStrength(strengths, context.key, std::int64_t{step} - 3, step), note.peak);
    f[8] = decibelsUnder(meanStrength(strengths, context.key, step, std::int64_t{step} + 3), note.peak);
    f[9] = decibelsUnder(meanStrength(strengths, context.key, std::int64_t{step} + 3, std::int64_t{step} + 9), note.peak);
    std::size_t heard = 0;
    // A place may lie past the last strength or, in principle, before the note's first step; then
    // the loop reads nothing and the divisor of at least 1 gives a share of 0.
    const std::uint32_t heardUntil = std::min(step, strengths.steps());
    for (std::uint32_t s = note.firstStep; s < heardUntil; ++s) heard += fromShortFloat(strengths.at(s, context.key)) > 0.0f;
    f[10] = static_cast<float>(heard / std::max(1.0, static_cast<double>(heardUntil) - note.firstStep));
    // Other notes sounding and ending here (this one sounds until its
    // decoded end and ends there).
    const bool selfSounds = step >= note.firstStep && step < endStep(note);
    // The layout counts this note too, so it is taken out where it sounds: three sounding notes
    // with this one among them give 2. The test for more than 0 keeps the unsigned difference from
    // wrapping.
    const std::size_t sounding = step < layout.sounding.size() ? layout.sounding[step] : 0;
    f[11] = capped(sounding - (selfSounds && sounding > 0 ? 1 : 0), 8);
    const std::size_t ending = layout.countNear(layout.ending, step, 2);
    // The same two steps as the window of countNear above; if one changes the other must, or the
    // note's own end would be counted as another's.
    const bool selfEnds = std::abs(static_cast<std::int64_t>(step) - endStep(note)) <= 2;
    f[12] = capped(ending - (selfEnds && ending > 0 ? 1 : 0), 8);
    f[13] = capped(context.beganWith, 8);
    f[14] = decibelsUnder(note.peak, layout.loudest);
    // The next slot written by number is 21, so there is room for six timbre values here; more
    // would be overwritten by the lines below.
    std::copy(timbre, timbre + timbreFeatures, f + 15);
    const std::int64_t at = step;
    f[21] = static_cast<float>(probabilities.meanSounding(context.key, at - 3, at));
    f[22] = static_cast<float>(probabilities.meanSounding(context.key, at, at + 3));
    f[23] = static_cast<float>(largestOffset(probabilities, context.key, at - 2, at + 3));
    // How much the key sounds between here and the decoded end, either way.
    const std::int64_t decodedEnd = endStep(note);
    // At the decoded end itself this stretch is empty: the mean sounding is then 0 and the level
    // -60 dB, which does not mean that the key was silent.
    const std::int64_t first = std::min(at, decodedEnd);
    const std::int64_t last = std::max(at, decodedEnd);
    f[24] = soundingBetween(probabilities, context.key, at, decodedEnd);
    f[25] = decibelsUnder(meanStrength(strengths, context.key, first, last), note.peak);
    // A restrike has 0 both here and in the first slot, just as an onset has, so the network
    // cannot tell those two kinds apart by their flags.
    f[26] = kind == EndKind::release ? 1.0f : 0.0f;
    return place;
}

// The onsets of other notes from shortest steps into the note until last,
// those within togetherSteps of the one before as one.
void addOnsets(std::vector<std::pair<std::uint32_t, EndKind>>& found, const TrackedNote& note, std::size_t index,
               std::uint32_t last, std::uint32_t shortest, const NoteLayout& layout, const NoteEndSettings& settings) {
    // The distance is measured from the last onset kept, not the last one seen: with togetherSteps
    // of 1, onsets at 10, 11 and 12 give places at 10 and 12. The earliest are kept when there are
    // more than mostOnsets.
    std::uint32_t previous = 0;
    int added = 0;
    for (auto onset = layout.from(note.firstStep + shortest); onset != layout.onsets.end() && onset->step <= last; ++onset) {
        if (onset->index == index || (added > 0 && onset->step <= previous + settings.togetherSteps)) continue;
        if (added == settings.mostOnsets) break;
        found.push_back({onset->step, EndKind::onset});
        ++added;
        previous = onset->step;
    }
}

// The peaks of the offset probability from shortest steps into the note
// until its decoded end.
void addReleases(std::vector<std::pair<std::uint32_t, EndKind>>& found, const TrackedNote& note, std::size_t key,
                 std::uint32_t shortest, const NoteProbabilities& probabilities, const NoteEndSettings& settings) {
    const std::int64_t count = probabilities.steps();
    int added = 0;
    for (std::int64_t step = note.firstStep + shortest; step < std::min<std::int64_t>(endStep(note), count); ++step) {
        // Read back from four bits, so only certain values occur: 9/225 = 0.04 and 16/225 = 0.071
        // are neighbours, and a threshold of 0.05 lets through what the model gave from about
        // 0.054 up.
        const float value = probabilities.offset(static_cast<std::uint32_t>(step), key);
        if (value < settings.leastRelease) continue;
        bool peak = true;
        for (std::int64_t other = std::max<std::int64_t>(0, step - 2); other <= std::min(count - 1, step + 2) && peak; ++other) {
            const float near = probabilities.offset(static_cast<std::uint32_t>(other), key);
            // Greater than the two steps before but only no less than the two after, so a flat top
            // counts once, at its first step. Equal neighbours are common, as the values are so
            // coarse.
            peak = other == step || (other < step ? near < value : near <= value);
        }
        if (!peak) continue;
        found.push_back({static_cast<std::uint32_t>(step), EndKind::release});
        if (++added == settings.mostReleases) break;
    }
}

// The peaks of the key's onset probability from shortest steps into the
// note until shortest steps before its decoded end.
void addRestrikes(std::vector<std::pair<std::uint32_t, EndKind>>& found, const TrackedNote& note, std::size_t key,
                  std::uint32_t shortest, const NoteProbabilities& probabilities, const NoteEndSettings& settings) {
    // Leaves at least the shortest length on both sides of a restrike. It also keeps the last step
    // of the search from falling before its first, or wrapping below 0 for a very short note.
    if (endStep(note) < note.firstStep + 2 * shortest) return;
    for (const OnsetPeak& peak : probabilities.onsetPeaks(key, note.firstStep + shortest, endStep(note) - shortest))
        if (peak.probability >= settings.leastRestrike) found.push_back({peak.step, EndKind::restrike});
}

// The notes that began within two steps of the note's onset, itself not counted.
std::size_t beganWith(const TrackedNote& note, std::size_t index, const NoteLayout& layout) {
    const std::uint32_t onset = onsetStepOf(note);
    std::size_t count = 0;
    for (auto other = layout.from(onset >= 2 ? onset - 2 : 0); other != layout.onsets.end() && other->step <= onset + 2; ++other)
        count += other->index != index;
    return count;
}

// Hands each note's places, in order of step, to visit; one note's at a
// time, so that a long recording's places are never all held at once.
template <typename Visit>
void visitPlaces(const std::vector<TrackedNote>& notes, const NoteLayout& layout, const KeyMatrix<ShortFloat>& strengths,
                 const NoteProbabilities& probabilities, int lowestKey, const float* timbre, double stepSeconds,
                 const NoteEndSettings& settings, Visit visit) {
    if (notes.empty() || stepSeconds <= 0) return;
    const std::uint32_t steps = strengths.steps();
    // With steps of 0.02 s, for example, 4 s of reach are 200 steps and 0.06 s are 3. The shortest
    // is at least one step, so no place is looked for at the note's very first step.
    const auto reach = static_cast<std::uint32_t>(std::lround(settings.reachSeconds / stepSeconds));
    const auto shortest = static_cast<std::uint32_t>(std::max(1L, std::lround(settings.shortestSeconds / stepSeconds)));
    std::vector<std::pair<std::uint32_t, EndKind>> found;
    std::vector<EndPlace> places;
    for (std::size_t index = 0; index < notes.size(); ++index) {
        const TrackedNote& note = notes[index];
        if (note.key < lowestKey || static_cast<std::size_t>(note.key - lowestKey) >= strengths.keys()) continue;
        const NoteContext context{note, index, static_cast<std::size_t>(note.key - lowestKey), beganWith(note, index, layout)};
        const std::uint32_t decodedEnd = endStep(note);
        // The decoded end is put in first, and the stable sort below keeps it ahead of an onset at
        // the same step. As it is never dropped as silent, each note visited has at least one
        // place.
        found.assign(1, {decodedEnd, EndKind::decoded});
        // Whichever comes first limits the search: a decoded end at 100 with a reach of 200, the
        // key's next strike at 250 and 1000 steps gives 250. An onset exactly at that limit still
        // counts.
        addOnsets(found, note, index, std::min({decodedEnd + reach, layout.nextStrike[index], steps}), shortest, layout, settings);
        addReleases(found, note, context.key, shortest, probabilities, settings);
        if (settings.restrikes) addRestrikes(found, note, context.key, shortest, probabilities, settings);
        std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        // Sure of the key up to its decoded end: the sound stopped there.
        const bool stopped = probabilities.meanSounding(context.key, std::int64_t{decodedEnd} - 3, decodedEnd) >=
                             settings.sureBeforeStop;
        std::size_t onsetsBefore = 0;
        places.clear();
        for (const auto& [step, kind] : found) {
            // Tests the whole stretch from the decoded end to the place, not just its
            // surroundings, so a later place can pass again if the key comes back strongly enough
            // to lift the mean.
            const bool silentPast = stopped && step > decodedEnd &&
                                    soundingBetween(probabilities, context.key, decodedEnd, step) < settings.leastSoundingPast;
            if (!silentPast)
                places.push_back(describePlace(context, step, kind, onsetsBefore, layout, strengths, probabilities,
                                               timbre, stepSeconds, settings));
            // Counted after the place is described, so a place does not count itself, and also
            // where the place was dropped: the onset still came before the later ones.
            onsetsBefore += kind == EndKind::onset;
        }
        // The buffer is emptied and filled again for the next note, so visit must copy whatever it
        // wants to keep.
        visit(places);
    }
}

} // namespace

TrackedNote notePart(const TrackedNote& note, std::uint32_t first, std::uint32_t end, const KeyMatrix<ShortFloat>& strengths,
                     const NoteProbabilities& probabilities, int lowestKey) {
    const auto key = static_cast<std::size_t>(note.key - lowestKey);
    TrackedNote part = note;
    // A part that starts with the note keeps its exact, unrounded onset and its probability; a
    // later part gets a whole step.
    if (first > note.firstStep) {
        part.onsetStep = first;
        part.onsetProbability = 0.0f;
    }
    part.firstStep = first;
    part.lastStep = end - 1;
    part.soundingMean = static_cast<float>(probabilities.meanSounding(key, first, end));
    part.soundingPeak = 0.0f;
    part.peak = 0.0f;
    part.foundSteps = 0;
    // Unlike the mean above, this loop does not cut the range to the recording, so end must not
    // exceed the steps of the strengths or of the probabilities.
    for (std::uint32_t step = first; step < end; ++step) {
        part.soundingPeak = std::max(part.soundingPeak, probabilities.sounding(step, key));
        const float strength = fromShortFloat(strengths.at(step, key));
        part.peak = std::max(part.peak, strength);
        part.foundSteps += strength > 0.0f;
    }
    // Not heard again by the estimator: as loud as the note it is part of.
    if (!(part.peak > 0.0f)) part.peak = note.peak;
    return part;
}

void visitEndPlaces(const std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths,
                    const NoteProbabilities& probabilities, int lowestKey, const float* timbre, double stepSeconds,
                    const std::function<void(const std::vector<EndPlace>&)>& visit, const NoteEndSettings& settings) {
    // The layout is a temporary, but lives until the whole call has returned, so the references to
    // it inside stay valid.
    visitPlaces(notes, NoteLayout(notes, strengths.steps()), strengths, probabilities, lowestKey, timbre, stepSeconds,
                settings, visit);
}

std::vector<EndPlace> endPlaces(const std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths,
                                const NoteProbabilities& probabilities, int lowestKey, const float* timbre,
                                double stepSeconds, const NoteEndSettings& settings) {
    std::vector<EndPlace> all;
    visitPlaces(notes, NoteLayout(notes, strengths.steps()), strengths, probabilities, lowestKey, timbre, stepSeconds,
                settings, [&](const std::vector<EndPlace>& places) { all.insert(all.end(), places.begin(), places.end()); });
    return all;
}

namespace {

// The members' first layers side by side as one layer, each member's
// standardisation folded into its weights and bias, so that one pass in
// vector lanes weighs a note's places by every member at once.
struct FoldedEndVerdict {
    // Member m owns the units from m * hidden up to the next member's; with 4 hidden units each,
    // member 2 would have 8 to 11. noteEndProbabilities reads the layer by the same rule.
    static constexpr std::size_t units = note_end_model::members * note_end_model::hidden;
    static_assert(units % enhanced::vectorPadding == 0, "the layer's units fill whole vectors");
    std::vector<float> weights = std::vector<float>(noteEndFeatureCount * units); // input-major
    std::vector<float> bias = std::vector<float>(units);
};

const FoldedEndVerdict& foldedEndVerdict() {
    static_assert(note_end_model::inputs == noteEndFeatureCount);
    // Folded on the first call and then only read; the language makes this initialisation happen
    // once even if several threads arrive together.
    static const FoldedEndVerdict verdict = [] {
        using namespace note_end_model;
        FoldedEndVerdict folded;
        for (std::size_t m = 0; m < members; ++m)
            foldStandardisation(inputs, hidden, inputMean[m], inputSpread[m], hiddenWeights[m], hiddenBias[m], nullptr,
                                FoldedEndVerdict::units, m * hidden, folded.weights.data(), folded.bias.data());
        return folded;
    }();
    return verdict;
}

} // namespace

void noteEndProbabilities(const float* features, std::size_t rows, double* out) {
    using namespace note_end_model;
    const FoldedEndVerdict& verdict = foldedEndVerdict();
    // Kept between calls to spare an allocation for each note, and one per thread so that calls
    // running at once do not share it.
    static thread_local std::vector<float> layer;
    layer.resize(rows * FoldedEndVerdict::units);
    enhanced::tanhLayer(features, rows, noteEndFeatureCount, verdict.weights.data(), verdict.bias.data(),
                        FoldedEndVerdict::units, layer.data());
    for (std::size_t r = 0; r < rows; ++r) {
        const float* hiddenOf = layer.data() + r * FoldedEndVerdict::units;
        double sum = 0.0;
        for (std::size_t m = 0; m < members; ++m) {
            double logit = outputBias[m];
            for (std::size_t h = 0; h < hidden; ++h) logit += double{hiddenOf[m * hidden + h]} * outputWeights[m][h];
            // The members' probabilities are averaged, not their logits, so one very sure member
            // cannot outvote the rest as easily: logits 0 and 4 give (0.5 + 0.982) / 2 = 0.741,
            // where their mean logit 2 would give 0.881.
            sum += 1.0 / (1.0 + std::exp(-logit));
        }
        out[r] = sum / static_cast<double>(members);
    }
}

double noteEndProbability(const float* features) {
    double probability = 0.0;
    noteEndProbabilities(features, 1, &probability);
    return probability;
}

void chooseNoteEnds(std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& strengths,
                    const NoteProbabilities& probabilities, int lowestKey, const float* timbre, double stepSeconds,
                    const NoteEndSettings& settings) {
    // Every note's places are weighed against the notes as decoded, so the
    // chosen ends are kept until all are chosen.
    if (notes.empty() || stepSeconds <= 0) return;
    const NoteLayout layout(notes, strengths.steps());
    // 0 marks a note that was never visited, such as one whose key lies outside the strengths; the
    // last loop then leaves it as decoded.
    std::vector<std::uint32_t> chosen(notes.size(), 0);
    std::vector<float> features;
    std::vector<double> verdicts;
    visitPlaces(notes, layout, strengths, probabilities, lowestKey, timbre, stepSeconds, settings,
                [&](const std::vector<EndPlace>& places) {
                    features.resize(places.size() * noteEndFeatureCount);
                    for (std::size_t p = 0; p < places.size(); ++p)
                        std::copy(places[p].features, places[p].features + noteEndFeatureCount,
                                  features.begin() + static_cast<std::ptrdiff_t>(p * noteEndFeatureCount));
                    verdicts.resize(places.size());
                    noteEndProbabilities(features.data(), places.size(), verdicts.data());
                    // Below any probability, so the first place is always taken. Only a strictly
                    // greater one replaces it, so equal places go to the earlier, and the decoded
                    // end wins over an onset at its own step.
                    double best = -1.0;
                    for (std::size_t p = 0; p < places.size(); ++p)
                        if (verdicts[p] > best) {
                            best = verdicts[p];
                            chosen[places[p].index] = places[p].step;
                        }
                });
    // A place is the first step after the note, so a choice of 20 makes 19 the last step. One at
    // or before the first step is ignored, which keeps the note at least one step long. Only
    // lastStep changes: the peak, heard steps and sounding values remain those of the decoded
    // note.
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (chosen[i] > notes[i].firstStep) notes[i].lastStep = chosen[i] - 1;
}
