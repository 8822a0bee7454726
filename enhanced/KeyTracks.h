#pragma once

#include <cstdint>
#include <vector>

#include "enhanced/CompactSignal.h"
#include "enhanced/KeyMatrix.h"
#include "enhanced/OnsetDetection.h"
#include "enhanced/PitchEstimation.h"
#include "enhanced/ShortFloat.h"

// The frame loop: every analysis step's spectrum, its rise against the
// step before (the onset detection function), the pitches found in it, and
// how much each key's partials rose in a short spectrum, and the spectrum's
// peak in each key's semitone.
// The key x step tables are kept as ShortFloat: they hold the whole
// recording, and are only read as decades or against levels far apart.
struct KeyTracks {
    KeyMatrix<ShortFloat> strengths; // of the pitches found
    KeyMatrix<ShortFloat> presences; // of every key before any was taken out
    std::vector<float> flux;         // how much the spectrum rose, per step
    KeyMatrix<std::uint8_t> rises;   // how much each key's partials rose (riseByte)
    KeyMatrix<ShortFloat> bands;     // the spectrum's peak in each key's semitone (KeyBands)
};

// The tracks of steps analysis steps, hop samples of signal apart, on all cores.
KeyTracks keyTracks(const CompactSignal& signal, const PitchCandidates& candidates, std::uint32_t hop,
                    std::uint32_t steps, const PitchSettings& pitchSettings = {},
                    const OnsetSettings& onsetSettings = {});
