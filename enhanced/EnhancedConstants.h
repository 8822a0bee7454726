#pragma once

#include <algorithm>
#include <cstddef>

// Settings of the enhanced analysis, each with the reason for its value.
// They were chosen on rendered pieces of piano, flute, guitar, organ and
// strings and on quiet copies of them.
namespace enhanced {

// The recording is analysed at a rate of at least this (partials above
// 6 kHz are not used), which makes the transforms a few times smaller.
constexpr double analysisRate = 14000.0;

// Analysis steps of 20 ms: onsets must land within 50 ms, and a step of
// 20 ms places one within 10 ms of where it lies.
constexpr double hopSeconds = 0.02;

// Spectrum window: long enough to part the semitones of the bass.
constexpr double windowSeconds = 0.2;
// The transform is this many times the window (zeros appended), so that a
// partial's peak is found to a fraction of a bin.
constexpr int paddingFactor = 2;

// Harmonics summed for a candidate, and the highest partial considered.
constexpr int maxHarmonics = 20;
constexpr double highestPartialHz = 6000.0;
// Partials are used up to this share of the analysed rate, where the
// decimation filter cuts off.
constexpr double usableRateShare = 0.45;

// The highest partial used at a sample rate.
inline double highestPartial(double sampleRate) {
    return std::min(highestPartialHz, usableRateShare * sampleRate);
}

// The intervals (semitones) above a note where its strongest partials sit:
// the octave, the twelfth and the double octave.
constexpr int lowPartialIntervals[] = {12, 19, 24};
constexpr bool isLowPartialInterval(int semitones) {
    for (int interval : lowPartialIntervals)
        if (semitones == interval) return true;
    return false;
}

// A partial is looked for within this share of its frequency (a quarter
// of a semitone), so that the stretched partials of strings still count.
constexpr double partialTolerance = 0.01;

// Harmonic weights (f0 + shift) / (h f0 + spread): low partials count most,
// and more so for high fundamentals.
constexpr double weightShiftHz = 27.0;
constexpr double weightSpreadHz = 320.0;

// How much of a found sound's partials is taken out: at least this share
// of each, and all of it up to the mean of its neighbouring partials.
constexpr float removedPartialShare = 0.5f;

// The hand rules the trained octave choice replaced (train/README.md); they
// decide only while its training rows are gathered. The octave below a
// found pitch is taken instead when its odd partials reach this share of
// its even ones and its salience this share.
constexpr float lowerOctaveOddShare = 0.3f;
constexpr float lowerOctaveSalienceShare = 0.3f;
// ... and when its fundamental reaches this share of its second partial.
constexpr float lowerOctaveFundamentalShare = 0.07f;

// A pitch found after the first must have a fundamental of at least this
// share of the strongest of its first fundamentalPartials partials: the
// leftovers of found sounds (an organ's rank sounding a fifth up, the
// partials an octave below a found note) have none.
constexpr float furtherFundamentalShare = 0.15f;
constexpr std::size_t fundamentalPartials = 4;

// ... and (the same rules) a found pitch whose odd partials are weaker than
// this share of its even ones is the octave above it.
constexpr float upperOctaveOddShare = 0.45f;

// Pitches found in one frame at most, and how weak a further pitch may be
// against the frame's strongest.
constexpr int maxPolyphony = 6;
constexpr float polyphonyRatio = 0.2f;
// A pitch whose partials all belong to an already found pitch (an octave,
// a twelfth above it) is a voice where the trained verdict gives it at
// least this probability (train/README.md). The hand rule it replaced -
// salience at least overtoneRatio of the first - still decides while the
// training rows are gathered, so that they do not depend on the model.
constexpr double voiceVerdictThreshold = 0.5;
constexpr float overtoneRatio = 0.4f;

// A pitch counts only where its salience reaches this many times the
// salience a flat spectrum at the frame's median magnitude would give it.
// Found pitches of white noise and of dithered silence reach at most 2.8
// times (99 % under 2.2); notes of the rendered pieces, in a room with
// noise 40 dB under them too, lost none up to 12 times.
constexpr float noiseSalienceRatio = 6.0f;

// Strength tracks are smoothed by a running median over this time, which
// removes the flicker of frame-by-frame estimates without moving edges.
constexpr double medianSeconds = 0.21;

// A note sounds while its strength stays within these decibels of the
// strongest strength (on, then held): relative levels make the notes the
// same at any recording level. The strongest is that within
// levelNearbySeconds either side (a soft passage keeps its notes after a
// loud one), but at least levelFloorDecibels under the recording's
// strongest; a note is held at least down to the hold level of the whole
// recording (in a soft passage, down to its on level). The hold level is
// low so that a decaying note (piano, guitar) lasts while it is heard; a
// note let go ends at its release (below) long before.
constexpr double noteOnDecibels = -18.0;
constexpr double noteHoldDecibels = -36.0;
constexpr double levelNearbySeconds = 3.0;
constexpr double levelFloorDecibels = -40.0;

// Dips inside a note up to this long are bridged; notes shorter than
// shortestNoteSeconds are dropped.
constexpr double bridgedSeconds = 0.15;
constexpr double shortestNoteSeconds = 0.15;

// A note of the same key starts again where its strength, having fallen
// under reattackDipShare of its peak, rises by this factor within
// reattackSeconds.
constexpr float reattackDipShare = 0.5f;
constexpr float reattackRise = 4.0f;
constexpr double reattackSeconds = 0.1;
// ... and where the key's salience itself rises by this factor.
constexpr float reattackPresenceRise = 1.3f;

// A note ends at its release: the first step after its peak where its
// strength is under releaseShare of its largest within releaseSeconds
// before (the spectrum's 0.2 s window halves a sound at the moment it
// stops), releaseLeadSeconds earlier, for the ring that instruments and
// rooms add after the key is let go. Note ends within 50 ms of the written
// ones (rendered pieces, three sets): 0.31 without the release, with the
// hold level at -24 dB; this rule and -36 dB raised the note F1 with ends
// from 0.43 / 0.43 / 0.30 to 0.67 / 0.65 / 0.63.
constexpr float releaseShare = 0.5f;
constexpr double releaseSeconds = 0.2;
constexpr double releaseLeadSeconds = 0.04;

// The half-way point of a strength's rise lags the attack by about this much
// (more for the slow attacks of bowed and blown notes, less for struck ones).
constexpr double onsetLeadSeconds = 0.015;
// A gradual attack began this many times its extra rise time before the
// half-way point (a linear swell reaches half after half its length).
constexpr double gradualAttackFactor = 1.25;

// A short note an octave above a note that starts at most this much later
// is taken for that note's attack (and such an attack lasts at most twice
// this long).
constexpr double octaveAttackSeconds = 0.3;

// Voices covered by a new note an octave or a twelfth below them: where
// fewer notes sound coveredAfterSeconds after its onset than
// coveredBeforeSeconds before it (or than usually sound), a note that ends at most
// coveredEndSeconds after the onset goes on with the low note unless a note
// within coveredVoiceStep semitones of it begins there; and a voice that
// ended there within coveredVoiceLeap semitones of the octave or twelfth
// (and moved to no note that near it) is taken to have moved there.
constexpr double coveredEndSeconds = 0.3;
constexpr double coveredBeforeSeconds = 0.1;
constexpr double coveredAfterSeconds = 0.3;
constexpr int coveredVoiceStep = 2;
constexpr int coveredVoiceLeap = 4;
// A note shorter than this, begun where more notes sound than usually do,
// that is an octave, a twelfth or two octaves above a sounding note, is its
// partial.
constexpr double coveredShortSeconds = 0.4;

// Onsets: the flux of magnitudes compressed as log(1 + fluxCompression x),
// x the magnitude against the recording's RMS level and window; a peak of
// the flux within onsetPeakSteps either side that stands above the mean
// of onsetMeanSteps either side by onsetPeakShare of the largest flux.
constexpr double fluxCompression = 10.0;
// Bins below this hold hum and rumble rather than notes.
constexpr double lowestFluxHz = 40.0;
constexpr int onsetPeakSteps = 3;
constexpr int onsetMeanSteps = 10;
constexpr float onsetPeakShare = 0.15f;
// ... where the largest flux is that within onsetNearbySteps either side
// (a soft passage keeps its onsets after a loud one), but at least
// onsetFloorShare of the recording's largest (no onsets in the noise of a
// pause).
constexpr std::size_t onsetNearbySteps = 150;
constexpr float onsetFloorShare = 0.05f;
// A note found this near an onset began at that onset.
constexpr double onsetJoinSeconds = 0.3;
// ... unless it was found within this of the onset: the flux of a sudden
// attack peaks about 25 ms early, and the key's own track is exact then.
constexpr double onsetAgreeSeconds = 0.04;
// Onsets are reliable where at least this share of them lie within half of
// onsetJoinSeconds of a note's own start; unreliable ones move no note
// later than its own start.
constexpr double onsetReliableShare = 0.7;
// A note of a key that sounded until at most this long before, found where
// no onset is, is the same note after a dip.
constexpr double restartGapSeconds = 0.5;
// A note found further from any onset began at the latest onset up to this
// long before it since which its key's salience held up.
constexpr double onsetLookBackSeconds = 1.0;
// A note shorter than this found where no onset is, is dropped.
constexpr double unsupportedShortestSeconds = 0.5;

// Repeated notes: at an onset inside a note, each of the key's first
// repeatPartials partials is heard in windows of repeatWindowSeconds from
// repeatLeadSeconds before to repeatChangeSeconds after it, every
// repeatStepSeconds, against its settled amplitude repeatBeforeSeconds
// before and repeatAfterSeconds after; a summed swing of repeatSwing
// (natural log) splits the note. Notes shorter than repeatShortestSeconds
// are not split off.
constexpr int repeatPartials = 4;
constexpr double repeatWindowSeconds = 0.05;
constexpr double repeatLeadSeconds = 0.02;
constexpr double repeatChangeSeconds = 0.2;
constexpr double repeatStepSeconds = 0.01;
constexpr double repeatBeforeSeconds = 0.08;
constexpr double repeatAfterSeconds = 0.3;
constexpr double repeatSwing = 3.5;
// ... or a summed rise of repeatRise (natural log) of the partials' loudest
// moment within repeatRiseSeconds after the onset over their mean level at
// repeatRiseBaseSeconds before it.
constexpr double repeatRise = 2.0;
constexpr double repeatRiseSeconds = 0.12;
constexpr double repeatRiseBaseSeconds[] = {0.14, 0.11, 0.08};
constexpr double repeatShortestSeconds = 0.2;
// A note of a key found again at most this long after the key's note ended,
// without those signs, is the same note.
constexpr double heldRestartSeconds = 0.3;
// The partials after the change must keep this share of their amplitude
// before it: a note that fades there ends rather than begins again.
constexpr double repeatSustainShare = 0.5;
// An onset where another note begins within repeatStartReachSeconds is a
// chord change. Elsewhere a held note's breath or vibrato may show as an
// onset of its own: there a note is split only where the recording's onsets
// are reliable (at least repeatReliableShare of them are where some note
// begins), and on the stronger signs repeatAloneSwing or repeatAloneRise.
constexpr double repeatStartReachSeconds = 0.05;
constexpr double repeatReliableShare = 0.7;
constexpr double repeatAloneSwing = 4.5;
constexpr double repeatAloneRise = 3.0;

// Velocity: the note's strength in decibels under the strongest, over this
// range, gives velocity 127 down to 1.
constexpr double velocityRangeDecibels = 48.0;

} // namespace enhanced
