#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "enhanced/CompactSignal.h"
#include "enhanced/NoteTracking.h"

// How a key played again is told from a note held on, with the reason for
// each value.
struct RepeatSettings {
    // At an onset inside a note, each of the key's first partials
    // partials is heard in windows of windowSeconds from leadSeconds before
    // to changeSeconds after it, every probeStepSeconds, against its settled
    // amplitude beforeSeconds before and afterSeconds after; a summed swing
    // of swing (natural log) splits the note.
    int partials = 4;
    double windowSeconds = 0.05;
    double leadSeconds = 0.02;
    double changeSeconds = 0.2;
    double probeStepSeconds = 0.01;
    double beforeSeconds = 0.08;
    double afterSeconds = 0.3;
    double swing = 3.5;
    // ... or a summed rise of rise (natural log) of the partials' loudest
    // moment within riseSeconds after the onset over their mean level at
    // riseBaseSeconds before it.
    double rise = 2.0;
    double riseSeconds = 0.12;
    std::array<double, 3> riseBaseSeconds = {0.14, 0.11, 0.08};
    // Notes shorter than this are not split off.
    double shortestSeconds = 0.2;
    // The partials after the change must keep this share of their amplitude
    // before it: a note that fades there ends rather than begins again.
    double sustainShare = 0.5;
    // A note of a key found again at most this long after the key's note
    // ended, without those signs, is the same note.
    double heldRestartSeconds = 0.3;
    // An onset where another note begins within startReachSeconds is a
    // chord change. Elsewhere a held note's breath or vibrato may show as an
    // onset of its own: there a note is split only where the recording's
    // onsets are reliable (at least reliableShare of them are where some
    // note begins), and on the stronger signs aloneSwing or aloneRise.
    double startReachSeconds = 0.05;
    double reliableShare = 0.7;
    double aloneSwing = 4.5;
    double aloneRise = 3.0;
};

// A key played again without a gap (legato repeated notes of an organ or a
// string section) keeps its level, so its track shows no new attack. What
// shows it is the swing of the key's own partials in the moment the old
// sound fades and the new one, of another phase, sets in, or (a struck
// string) their rise over the level they had decayed to. At every onset
// inside a note, the partials are heard in a short window before, during
// and after the change; where they swing far from both sides or rise far,
// the note is split there. A note of the key found again just after the
// note ended, without those signs, is joined to it instead. notes are in
// steps of hop samples of signal.
void splitRepeatedNotes(std::vector<TrackedNote>& notes, const std::vector<double>& onsets,
                        const CompactSignal& signal, std::uint32_t hop, const RepeatSettings& settings = {});
