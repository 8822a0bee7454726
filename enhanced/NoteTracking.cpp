#include "enhanced/NoteTracking.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "enhanced/AnalysisFrame.h"
#include "enhanced/SlidingMaximum.h"

using namespace enhanced;

namespace {

// The settings, with their times in analysis steps: the one place where
// the tracking's seconds become steps.
struct StepCounts {
    const TrackingSettings& settings;
    int median;      // odd
    int bridged;
    std::uint32_t shortest;
    int reattack;
    std::uint32_t reach;  // how far an attack is looked for around where a note was found
    double windowRise;    // steps from a tenth to half of a sudden attack's rise
    double onsetLead;     // steps from an attack's half-way point back to its start
    int release;          // steps a release's fall is looked for over
    int releaseLead;      // steps from the release's half-way point back to the note's end
    double join;          // a note found this near an onset began there
    double agree;         // unless it was found this near it
    double lookBack;      // how far back an onset since which the key held up is looked for
    double restartGap;    // a key silent this long may begin again without an onset
    double unsupportedShortest; // a note away from any onset must last this long
    std::size_t nearby;   // how far either side the strongest strength sets the levels
    double octaveAttack;  // how much later than its attack an octave's low note may begin
    double octaveAttackLongest; // how long such an attack lasts at most
    double adjoining;     // a note's key may still be heard this long after its release
    double coveredEnd;
    double coveredBefore;
    double coveredAfter;
    double coveredShort;

    StepCounts(const TrackingSettings& settings, double stepSeconds)
        : settings(settings),
          median(2 * static_cast<int>(std::lround(settings.medianSeconds / stepSeconds / 2)) + 1),
          bridged(static_cast<int>(std::lround(settings.bridgedSeconds / stepSeconds))),
          shortest(static_cast<std::uint32_t>(std::max(1L, std::lround(settings.shortestNoteSeconds / stepSeconds)))),
          reattack(std::max(1, static_cast<int>(std::lround(settings.reattackSeconds / stepSeconds)))),
          reach(static_cast<std::uint32_t>(std::lround(windowSeconds / stepSeconds))),
          // A Hann window holds a tenth of what follows its centre when the
          // centre is 0.21 windows before it.
          windowRise(0.21 * windowSeconds / stepSeconds), onsetLead(settings.onsetLeadSeconds / stepSeconds),
          release(std::max(1, static_cast<int>(std::lround(settings.releaseSeconds / stepSeconds)))),
          releaseLead(static_cast<int>(std::lround(settings.releaseLeadSeconds / stepSeconds))),
          join(settings.onsetJoinSeconds / stepSeconds), agree(settings.onsetAgreeSeconds / stepSeconds),
          lookBack(settings.onsetLookBackSeconds / stepSeconds),
          restartGap(settings.restartGapSeconds / stepSeconds),
          unsupportedShortest(settings.unsupportedShortestSeconds / stepSeconds),
          nearby(static_cast<std::size_t>(std::lround(settings.levelNearbySeconds / stepSeconds))),
          octaveAttack(settings.octaveAttackSeconds / stepSeconds),
          octaveAttackLongest(settings.octaveAttackSeconds * 2 / stepSeconds),
          // A note's end was moved back to its release: the key was still
          // heard for up to releaseSeconds after it.
          adjoining((settings.bridgedSeconds + settings.releaseSeconds) / stepSeconds),
          coveredEnd(settings.coveredEndSeconds / stepSeconds), coveredBefore(settings.coveredBeforeSeconds / stepSeconds),
          coveredAfter(settings.coveredAfterSeconds / stepSeconds), coveredShort(settings.coveredShortSeconds / stepSeconds) {}
};

// The track of one key, read across a matrix of floats or of short floats.
class Track {
public:
    Track(const KeyMatrix<float>& matrix, std::size_t key) : floats_(&matrix), key_(key), steps_(matrix.steps()) {}
    Track(const KeyMatrix<ShortFloat>& matrix, std::size_t key) : shorts_(&matrix), key_(key), steps_(matrix.steps()) {}

    float at(std::int64_t step) const {
        if (step < 0 || step >= steps_) return 0.0f;
        const auto at = static_cast<std::uint32_t>(step);
        return floats_ ? floats_->at(at, key_) : fromShortFloat(shorts_->at(at, key_));
    }
    std::uint32_t steps() const { return steps_; }

    // Smallest strength of the steps before step, within reach, and its step.
    std::pair<float, std::uint32_t> lowestBefore(std::uint32_t step, int reach) const {
        float lowest = at(static_cast<std::int64_t>(step) - 1);
        std::uint32_t where = step - 1;
        for (int back = 2; back <= reach && back <= static_cast<int>(step); ++back) {
            if (at(static_cast<std::int64_t>(step) - back) < lowest) {
                lowest = at(static_cast<std::int64_t>(step) - back);
                where = step - static_cast<std::uint32_t>(back);
            }
        }
        return {lowest, where};
    }

private:
    const KeyMatrix<float>* floats_ = nullptr;
    const KeyMatrix<ShortFloat>* shorts_ = nullptr;
    std::size_t key_;
    std::uint32_t steps_;
};

// Where the note's strength first rises share of the way from the dip
// before it to its peak (interpolated between steps).
double risePoint(const Track& track, std::uint32_t first, std::uint32_t last, std::uint32_t reach, float share) {
    float peak = 0.0f;
    for (std::uint32_t step = first; step <= last && step <= first + reach; ++step) peak = std::max(peak, track.at(step));
    // Back through the rise to the dip before it.
    std::int64_t dip = first;
    while (dip > 0 && track.at(dip - 1) <= track.at(dip) && first - dip < reach) --dip;
    const float level = track.at(dip) + share * (peak - track.at(dip));
    std::int64_t step = dip;
    while (track.at(step) < level && step < last) ++step;
    const float before = track.at(step - 1);
    const float at = track.at(step);
    if (step == 0 || at <= before || before >= level) return static_cast<double>(step);
    return static_cast<double>(step - 1) + (level - before) / (at - before);
}

// The attack: a window centred on a sudden attack holds half the note, so
// the half-way point of the rise marks it; a rise that takes longer than the
// window alone explains is a gradual attack, which began earlier.
double attackStep(const Track& track, std::uint32_t first, std::uint32_t last, const StepCounts& counts) {
    const std::uint32_t reach = counts.reach;
    const double half = risePoint(track, first, last, reach, 0.5f);
    const double tenth = risePoint(track, first, last, reach, 0.1f);
    const double gradual = std::max(0.0, (half - tenth) - counts.windowRise);
    return std::max(0.0, half - counts.settings.gradualAttackFactor * gradual);
}

// The on and hold levels of every step.
struct Levels {
    std::vector<float> on;
    std::vector<float> hold;
};

// Levels relative to the strongest strength nearby, so that a soft
// passage after a loud one keeps its notes, but not below a floor under the
// recording's strongest (no notes from the noise of a pause). The hold
// level stays that of the whole recording where it is lower than the on
// level: the release between repeated notes of a softer voice still ends
// them.
Levels levelsOf(const KeyMatrix<float>& strengths, float strongest, const StepCounts& counts) {
    const std::uint32_t steps = strengths.steps();
    std::vector<float> loudest(steps, 0.0f);
    for (std::uint32_t step = 0; step < steps; ++step)
        for (std::size_t key = 0; key < strengths.keys(); ++key)
            loudest[step] = std::max(loudest[step], strengths.at(step, key));
    const std::vector<float> nearby = nearbyMaxima(loudest, counts.nearby);
    const TrackingSettings& settings = counts.settings;
    const auto floor = static_cast<float>(strongest * std::pow(10.0, settings.levelFloorDecibels / 20.0));
    const auto onShare = static_cast<float>(std::pow(10.0, settings.noteOnDecibels / 20.0));
    const auto holdShare = static_cast<float>(std::pow(10.0, settings.noteHoldDecibels / 20.0));
    Levels levels{std::vector<float>(steps), std::vector<float>(steps)};
    const float globalHold = holdShare * strongest;
    for (std::uint32_t step = 0; step < steps; ++step) {
        const float level = std::max(floor, nearby[step]);
        levels.on[step] = onShare * level;
        levels.hold[step] = std::min(levels.on[step], std::max(holdShare * level, globalHold));
    }
    return levels;
}

// Where a note found in [first, last] was let go: the step its strength
// fell under releaseShare of its largest within the release window before,
// not to come back within the window after (a bow change, a beat of the
// vibrato or a step lost to a louder sound comes back), and that level.
struct Release {
    std::uint32_t step;
    float level;
};

std::optional<Release> releaseOf(const Track& track, std::uint32_t first, std::uint32_t last, const StepCounts& counts) {
    std::uint32_t peakStep = first;
    for (std::uint32_t step = first; step <= last; ++step)
        if (track.at(step) > track.at(peakStep)) peakStep = step;
    for (std::uint32_t step = peakStep + 1; step <= last; ++step) {
        float recent = 0.0f;
        for (std::uint32_t back = std::max<std::int64_t>(peakStep, std::int64_t{step} - counts.release); back < step; ++back)
            recent = std::max(recent, track.at(back));
        const float level = counts.settings.releaseShare * recent;
        if (track.at(step) >= level) continue;
        float after = 0.0f;
        for (std::uint32_t ahead = step + 1; ahead <= last && ahead <= step + static_cast<std::uint32_t>(counts.release);
             ++ahead)
            after = std::max(after, track.at(ahead));
        if (after < level) return Release{step, level};
    }
    return std::nullopt;
}

void trackKey(const Track& track, const Track& presence, int key, const Levels& levels, const StepCounts& counts,
              std::vector<TrackedNote>& notes) {
    const std::uint32_t steps = track.steps();
    // Emits the note found in [first, last], ended at its release if it
    // was let go inside (releaseLead steps early, for the ring that follows
    // the key); returns that release.
    const auto emit = [&](std::uint32_t first, std::uint32_t last, float peak) {
        const std::optional<Release> release = releaseOf(track, first, last, counts);
        if (last + 1 - first < counts.shortest) return release;
        if (release)
            last = static_cast<std::uint32_t>(
                std::max<std::int64_t>(first, std::int64_t{release->step} - 1 - counts.releaseLead));
        const double attack = attackStep(presence, first, last, counts);
        notes.push_back({key, std::max(0.0, attack - counts.onsetLead), first, last, peak});
        return release;
    };
    std::uint32_t step = 0;
    while (step < steps) {
        if (track.at(step) < levels.on[step]) {
            ++step;
            continue;
        }
        std::uint32_t first = step;
        std::uint32_t last = step;
        float peak = track.at(step);
        std::uint32_t peakStep = step;
        int gap = 0;
        for (++step; step < steps; ++step) {
            const float s = track.at(step);
            if (s < levels.hold[step]) {
                if (++gap > counts.bridged) break;
                continue;
            }
            gap = 0;
            // A new attack: the strength fell well below the note's peak
            // after that peak, and now jumps up from the dip.
            // The key's own presence must dip and rise as well: a note that
            // only lost a few steps' competition is the same note.
            const auto [dip, dipStep] = track.lowestBefore(step, counts.reattack);
            const float presenceDip = presence.lowestBefore(step, counts.reattack).first;
            const TrackingSettings& settings = counts.settings;
            if (s >= levels.on[step] && peakStep < dipStep && dip < settings.reattackDipShare * peak &&
                s >= settings.reattackRise * dip && presence.at(step) >= settings.reattackPresenceRise * presenceDip) {
                emit(first, last, peak);
                first = step;
                peak = 0.0f;
            }
            last = step;
            if (s > peak) {
                peak = s;
                peakStep = step;
            }
        }
        const std::optional<Release> release = emit(first, last, peak);
        step = last + 1;
        if (release) {
            // After a release the key is looked at again where it comes back
            // (struck again while its ring still sounds), or when the ring
            // has had its window to fade.
            step = release->step + 1;
            while (step <= last && step <= release->step + static_cast<std::uint32_t>(counts.release) &&
                   track.at(step) < release->level)
                ++step;
        }
    }
}

// Each key's track through a running median, which removes single-step
// flicker of the frame-by-frame estimates without moving the edges. In
// place, a key at a time, so a long recording needs no second matrix.
void smoothByMedian(KeyMatrix<float>& strengths, int medianSteps) {
    const std::uint32_t steps = strengths.steps();
    const int half = medianSteps / 2;
    if (half < 1) return;
    std::vector<float> raw(steps);
    std::vector<float> window;
    for (std::size_t key = 0; key < strengths.keys(); ++key) {
        for (std::uint32_t step = 0; step < steps; ++step) raw[step] = strengths.at(step, key);
        const auto at = [&](std::int64_t step) {
            return step < 0 || step >= static_cast<std::int64_t>(steps) ? 0.0f : raw[static_cast<std::size_t>(step)];
        };
        // Most of a key's track is silent: a window with fewer sounding
        // steps than half has a median of 0 without sorting.
        int sounding = 0;
        for (int d = -half; d < half; ++d) sounding += at(d) > 0.0f;
        for (std::uint32_t step = 0; step < steps; ++step) {
            sounding += at(static_cast<std::int64_t>(step) + half) > 0.0f;
            float& value = strengths.at(step, key);
            if (sounding <= half) {
                value = 0.0f;
            } else {
                window.clear();
                for (int d = -half; d <= half; ++d) window.push_back(at(static_cast<std::int64_t>(step) + d));
                std::nth_element(window.begin(), window.begin() + half, window.end());
                value = window[static_cast<std::size_t>(half)];
            }
            sounding -= at(static_cast<std::int64_t>(step) - half) > 0.0f;
        }
    }
}

// A low note whose octave, twelfth or double octave partial stands out
// while it speaks (organ pipes, bowed or struck bass) is also found as a
// short note that far up, starting about when it does: the short note is
// that partial, and the low note began with the earlier of the two. Not so
// where its key sounded until just before: that is an upper voice going on
// over the new low note.
void mergeOctaveAttacks(std::vector<TrackedNote>& notes, const StepCounts& counts) {
    const double lateness = counts.octaveAttack;
    const double shortness = counts.octaveAttackLongest;
    const double adjoining = counts.adjoining;
    const auto goesOn = [&](const TrackedNote& attack) {
        return std::any_of(notes.begin(), notes.end(), [&](const TrackedNote& other) {
            return other.key == attack.key && other.lastStep < attack.firstStep &&
                   other.lastStep + 1 + adjoining >= attack.firstStep;
        });
    };
    std::vector<bool> merged(notes.size(), false);
    for (std::size_t a = 0; a < notes.size(); ++a) {
        TrackedNote& attack = notes[a];
        if (attack.lastStep - attack.firstStep > shortness || goesOn(attack)) continue;
        for (std::size_t b = 0; b < notes.size(); ++b) {
            TrackedNote& low = notes[b];
            const int interval = attack.key - low.key;
            const bool partialOfLow = isLowPartialInterval(interval);
            if (merged[b] || !partialOfLow || low.lastStep <= attack.lastStep) continue;
            if (low.onsetStep > attack.onsetStep + lateness || low.onsetStep + lateness < attack.onsetStep) continue;
            low.onsetStep = std::min(low.onsetStep, attack.onsetStep);
            low.firstStep = std::min(low.firstStep, attack.firstStep);
            merged[a] = true;
            break;
        }
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < notes.size(); ++i)
        if (!merged[i]) notes[kept++] = notes[i];
    notes.resize(kept);
}

// The onset nearest step within reach of it (the later of two as near), or
// -1 when there is none.
double nearestOnset(const std::vector<double>& onsets, double step, double reach) {
    const auto after = std::lower_bound(onsets.begin(), onsets.end(), step);
    double nearest = -1.0;
    if (after != onsets.end() && *after - step <= reach) nearest = *after;
    if (after != onsets.begin() && step - *(after - 1) <= reach && (nearest < 0.0 || step - *(after - 1) < nearest - step))
        nearest = *(after - 1);
    return nearest;
}

// Whether a note found at step began at an onset within reach of it, or at
// the recording's start.
bool beginsAtOnset(const std::vector<double>& onsets, double step, double reach) {
    return step <= reach || nearestOnset(onsets, step, reach) >= 0.0;
}

// The latest onset from lookBack steps before step up to reach before it
// after which the key's salience did not fall (more than the fading of the
// chord before explains) and held up until step: a slow bass under louder
// voices (whose partials it shares) wins its frames only well after its
// attack. A dip of the salience in between would be where the note began.
double heldOnsetBefore(const Track& presence, const std::vector<double>& onsets, double step, double reach,
                       double lookBack) {
    constexpr float heldShare = 0.7f;
    constexpr float fallShare = 0.8f; // the fading of the chord before may take this much
    const auto from = std::lower_bound(onsets.begin(), onsets.end(), step - lookBack);
    const auto to = std::lower_bound(onsets.begin(), onsets.end(), step - reach);
    for (auto it = to; it != from;) {
        --it;
        const auto at = static_cast<std::int64_t>(std::lround(*it));
        float before = 0.0f;
        for (std::int64_t d = 1; d <= 3; ++d) before = std::max(before, presence.at(at - d));
        const float after = presence.at(at + 3);
        if (!(after > 0.0f) || after < fallShare * before) continue;
        bool held = true;
        for (std::int64_t between = at + 3; between <= static_cast<std::int64_t>(step) && held; ++between)
            held = presence.at(between) >= heldShare * after;
        if (held) return *it;
    }
    return -1.0;
}

// Whether most detected onsets (at least share of them) lie near where
// some note's own track began: a flute's breath and vibrato give many
// onsets where nothing begins.
bool onsetsAreReliable(const std::vector<TrackedNote>& notes, const std::vector<double>& detected, double reach,
                       double share) {
    if (detected.empty()) return false;
    std::vector<double> starts;
    for (const TrackedNote& note : notes) starts.push_back(note.onsetStep);
    std::sort(starts.begin(), starts.end());
    const auto explained = std::count_if(detected.begin(), detected.end(),
                                         [&](double onset) { return nearestOnset(starts, onset, reach) >= 0.0; });
    return static_cast<double>(explained) >= share * static_cast<double>(detected.size());
}

// A note found near an onset began at it: the onsets come from the whole
// spectrum's rise, which is sharper than one key's track.
void snapToOnsets(std::vector<TrackedNote>& notes, const KeyMatrix<ShortFloat>& presences, int lowestKey,
                  const std::vector<double>& onsets, const StepCounts& counts) {
    // Where onsets are unreliable, their flux peaks also lag gradual
    // attacks: a note is moved later only where they are reliable.
    const bool reliable = onsetsAreReliable(notes, onsets, 0.5 * counts.join, counts.settings.onsetReliableShare);
    for (TrackedNote& note : notes) {
        double nearest = nearestOnset(onsets, note.onsetStep, counts.join);
        if (nearest < 0.0) {
            const Track presence(presences, static_cast<std::size_t>(note.key - lowestKey));
            nearest = heldOnsetBefore(presence, onsets, note.onsetStep, counts.join, counts.lookBack);
        }
        if (nearest < 0.0) continue;
        // An onset after the note has ended, or so near its end that it
        // would leave less than the shortest note, is another note's.
        if (nearest + counts.shortest > note.lastStep + 1) continue;
        // A sudden attack's own track is already exact, and the flux,
        // which rises as soon as the attack enters the window, is early.
        if (std::fabs(note.onsetStep - nearest) <= counts.agree) continue;
        if (reliable || nearest < note.onsetStep + 2.0 * counts.agree) note.onsetStep = nearest;
    }
}

// Where the whole spectrum shows no onset, a key that sounded until just
// before did not begin again: the note that seems to start there is the
// same note after a dip (the beating of an ensemble, a louder voice
// winning the competition for a while).
void joinUnsupportedRestarts(std::vector<TrackedNote>& notes, const std::vector<double>& onsets, double reach,
                             double gapSteps) {
    joinRestarts(notes, gapSteps, [&](const TrackedNote& note) { return !beginsAtOnset(onsets, note.onsetStep, reach); });
}

// A short note where no onset is, is the flicker of a partial.
void dropUnsupportedShortNotes(std::vector<TrackedNote>& notes, const std::vector<double>& onsets, double reach,
                               double shortSteps) {
    std::erase_if(notes, [&](const TrackedNote& note) {
        return !beginsAtOnset(onsets, note.onsetStep, reach) && note.lastStep + 1 - note.firstStep < shortSteps;
    });
}

// How many notes sound at step.
long soundingAt(const std::vector<TrackedNote>& notes, double step) {
    return std::count_if(notes.begin(), notes.end(),
                         [&](const TrackedNote& n) { return n.onsetStep <= step && n.lastStep >= step; });
}

// Whether a note within leap semitones of key (other than key) begins
// within reach of step.
bool neighbourBegins(const std::vector<TrackedNote>& notes, int key, int leap, double step, double reach) {
    return std::any_of(notes.begin(), notes.end(), [&](const TrackedNote& n) {
        return n.key != key && std::abs(n.key - key) <= leap && std::fabs(n.onsetStep - step) <= reach;
    });
}

// A voice an octave or a twelfth above a new low note has all its partials
// in common with it, so the low note's partials often cover it: its track
// ends (or never begins) though it sounds on. Where fewer notes sound after
// the low note's onset than before it or than usually sound (a voice went
// missing), such a voice is kept:
// - a note of it that ends just after the onset goes on with the low note,
//   unless a note a step or two from it begins there (where it moved);
// - otherwise, where a voice near the octave or twelfth ended at the onset
//   and moved to no note beside it, it moved to that octave or twelfth.
// Either sounds until the low note ends or a note a few semitones from it
// begins (where it moved on). The other way round, a short note that makes
// more notes than usually sound, an octave or a twelfth above one of them,
// is that note's partial.
class CoveredVoices {
public:
    CoveredVoices(std::vector<TrackedNote>& notes, const StepCounts& counts)
        : notes_(notes), reach_(counts.coveredEnd), before_(counts.coveredBefore), after_(counts.coveredAfter),
          short_(counts.coveredShort), voiceStep_(counts.settings.coveredVoiceStep),
          voiceLeap_(counts.settings.coveredVoiceLeap), usualVoices_(usualVoices()) {}

    // Notes covered as they went on.
    void carry() {
        std::vector<std::pair<std::size_t, std::uint32_t>> carried;
        for (std::size_t i = 0; i < notes_.size(); ++i) {
            const TrackedNote& upper = notes_[i];
            for (const TrackedNote& low : notes_) {
                const int interval = upper.key - low.key;
                if (interval != 12 && interval != 19) continue;
                // The low note begins during the upper one, which ends soon
                // after, and sounds on well beyond.
                if (low.onsetStep <= upper.onsetStep + before_ || low.onsetStep > upper.lastStep) continue;
                if (upper.lastStep > low.onsetStep + reach_ || low.lastStep <= upper.lastStep + after_) continue;
                if (neighbourBegins(notes_, upper.key, voiceStep_, low.onsetStep, before_)) continue;
                if (missingVoices(low.onsetStep) <= 0) continue;
                carried.push_back({i, voiceEnd(upper.key, low.onsetStep, low.lastStep)});
                break;
            }
        }
        for (const auto& [i, last] : carried) notes_[i].lastStep = std::max(notes_[i].lastStep, last);
    }

    // Voices covered as they moved.
    void add() {
        std::vector<TrackedNote> added;
        for (const TrackedNote& low : notes_) {
            const double onset = low.onsetStep;
            if (low.lastStep <= onset + after_) continue;
            const auto addedHere = std::count_if(added.begin(), added.end(), [&](const TrackedNote& n) {
                return std::fabs(n.onsetStep - onset) <= before_;
            });
            if (missingVoices(onset) - addedHere <= 0) continue;
            for (int interval : lowPartialIntervals) {
                const int key = low.key + interval;
                if (sounds(notes_, key, onset) || sounds(added, key, onset) || !voiceEndedNear(key, onset)) continue;
                TrackedNote voice = low;
                voice.key = key;
                voice.lastStep = voiceEnd(key, onset, low.lastStep);
                added.push_back(voice);
                break;
            }
        }
        notes_.insert(notes_.end(), added.begin(), added.end());
    }

    // A short note that begins where more notes sound than usually do, an
    // octave, a twelfth or two octaves above a sounding note, is the low
    // note's partial standing out at a change of the chord.
    void dropShortOvertones() {
        std::vector<bool> dropped(notes_.size(), false);
        for (std::size_t i = 0; i < notes_.size(); ++i) {
            const TrackedNote& n = notes_[i];
            if (n.lastStep + 1 - n.onsetStep >= short_) continue;
            const double at = n.onsetStep + before_;
            long sounding = 0;
            for (std::size_t j = 0; j < notes_.size(); ++j)
                if (!dropped[j] && notes_[j].onsetStep <= at && notes_[j].lastStep >= at) ++sounding;
            if (sounding <= usualVoices_) continue;
            const bool overtone = std::any_of(notes_.begin(), notes_.end(), [&](const TrackedNote& low) {
                return isLowPartialInterval(n.key - low.key) && low.onsetStep <= at && low.lastStep >= at;
            });
            if (overtone) dropped[i] = true;
        }
        std::size_t kept = 0;
        for (std::size_t i = 0; i < notes_.size(); ++i)
            if (!dropped[i]) notes_[kept++] = notes_[i];
        notes_.resize(kept);
    }

private:
    // The last step of a voice at key from step on, at most last: it moves
    // where a note a step or two from it begins.
    std::uint32_t voiceEnd(int key, double step, std::uint32_t last) const {
        for (const TrackedNote& n : notes_)
            if (n.key != key && std::abs(n.key - key) <= voiceLeap_ && n.onsetStep > step + before_ &&
                n.onsetStep < last)
                last = std::max<std::uint32_t>(static_cast<std::uint32_t>(std::ceil(step)), static_cast<std::uint32_t>(std::ceil(n.onsetStep)) - 1);
        return last;
    }

    // Voices that sounded before the onset, or usually sound, and not
    // after it.
    long missingVoices(double onset) const {
        return std::max(soundingAt(notes_, onset - before_), usualVoices_) - soundingAt(notes_, onset + after_);
    }

    // The median count of notes sounding just after a note begins.
    long usualVoices() const {
        std::vector<long> counts;
        for (const TrackedNote& n : notes_) counts.push_back(soundingAt(notes_, n.onsetStep + after_));
        if (counts.empty()) return 0;
        const auto middle = counts.begin() + static_cast<std::ptrdiff_t>(counts.size() / 2);
        std::nth_element(counts.begin(), middle, counts.end());
        return *middle;
    }

    bool sounds(const std::vector<TrackedNote>& notes, int key, double onset) const {
        return std::any_of(notes.begin(), notes.end(), [&](const TrackedNote& n) {
            return n.key == key && n.onsetStep <= onset + after_ && n.lastStep + before_ >= onset;
        });
    }

    // A note near key that began before the onset and ended at it, whose
    // voice moved to no note beside it.
    bool voiceEndedNear(int key, double onset) const {
        return std::any_of(notes_.begin(), notes_.end(), [&](const TrackedNote& ended) {
            if (ended.key == key || std::abs(ended.key - key) > voiceLeap_) return false;
            if (ended.onsetStep >= onset - before_ || ended.lastStep + before_ < onset || ended.lastStep > onset + reach_)
                return false;
            return !neighbourBegins(notes_, ended.key, voiceLeap_, onset, before_);
        });
    }

    std::vector<TrackedNote>& notes_;
    double reach_;
    double before_;
    double after_;
    double short_;
    int voiceStep_;
    int voiceLeap_;
    long usualVoices_;
};

} // namespace

std::vector<TrackedNote> trackNotes(KeyMatrix<float>& strengths, const KeyMatrix<ShortFloat>& presences,
                                    const std::vector<double>& onsets, int lowestKey, double stepSeconds,
                                    const TrackingSettings& settings) {
    const StepCounts counts(settings, stepSeconds);
    const std::vector<float>& values = strengths.values();
    const float strongest = values.empty() ? 0.0f : *std::max_element(values.begin(), values.end());
    std::vector<TrackedNote> tracked;
    if (!(strongest > 0.0f)) return tracked;
    const Levels levels = levelsOf(strengths, strongest, counts);
    smoothByMedian(strengths, counts.median);
    for (std::size_t key = 0; key < strengths.keys(); ++key)
        trackKey(Track(strengths, key), Track(presences, key), lowestKey + static_cast<int>(key), levels, counts, tracked);
    joinUnsupportedRestarts(tracked, onsets, counts.join, counts.restartGap);
    snapToOnsets(tracked, presences, lowestKey, onsets, counts);
    dropUnsupportedShortNotes(tracked, onsets, counts.join, counts.unsupportedShortest);
    mergeOctaveAttacks(tracked, counts);
    CoveredVoices covered(tracked, counts);
    covered.carry();
    covered.add();
    covered.dropShortOvertones();
    return tracked;
}
