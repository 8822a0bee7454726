#include <algorithm>
#include <cmath>
#include <numeric>

#include "analysis/AnalysisConstants.h"
#include "analysis/PitchAnalyzer.h"

namespace {

struct ToneEvent {
    double frequency;
    double start;
    double end;
    double peak;
};

// Smallest magnitude y with y / peak > threshold. Division rounds
// monotonically, so y / peak > threshold exactly when y >= the result, and
// the scan can compare raw magnitudes without dividing each one.
double smallestMagnitudeAbove(double threshold, double peak) {
    double y = threshold * peak;
    while (y / peak > threshold) y = std::nextafter(y, 0.0);
    while (!(y / peak > threshold)) y = std::nextafter(y, HUGE_VAL);
    return y;
}

// The tone scan of one bin over the normalised signal. A frame whose
// correlation is below the loud magnitude holds no loud position (a cosine
// never exceeds 1), so such frames are passed over whole.
class BinScan {
public:
    BinScan(const std::vector<double>& amplitudes, const std::vector<double>& cosines,
            std::uint64_t scanLength, double loudMagnitude)
        : amplitudes_(amplitudes), cosines_(cosines), frameLength_(cosines.size()),
          scanLength_(scanLength), loud_(loudMagnitude) {}

    // First position p >= from with a loud magnitude and p < end, or end.
    std::uint64_t nextLoud(std::uint64_t from, std::uint64_t end) const {
        std::uint64_t found = end;
        forEachInLoudFrames(from, end, [&](std::uint64_t p) {
            if (magnitude(p) < loud_) return true;
            found = p;
            return false;
        });
        return found;
    }

    // Largest magnitude in [from, end) among the loud ones; 0 when none is loud.
    double loudestIn(std::uint64_t from, std::uint64_t end) const {
        double loudest = 0.0;
        forEachInLoudFrames(from, end, [&](std::uint64_t p) {
            loudest = std::max(loudest, magnitude(p));
            return true;
        });
        return loudest >= loud_ ? loudest : 0.0;
    }

    // |binSignals| at p.
    double magnitude(std::uint64_t p) const {
        return std::fabs(cosines_[p % frameLength_] * amplitudes_[p / frameLength_]);
    }

    std::uint64_t scanLength() const { return scanLength_; }

private:
    // Calls visit(p) in ascending order for the positions of [from, end) that
    // lie in frames loud enough to hold a loud position, until visit returns false.
    template <typename Visit>
    void forEachInLoudFrames(std::uint64_t from, std::uint64_t end, Visit visit) const {
        std::uint64_t p = from;
        while (p < end) {
            const std::uint64_t frame = p / frameLength_;
            const std::uint64_t frameEnd = std::min(end, (frame + 1) * frameLength_);
            if (std::fabs(amplitudes_[frame]) >= loud_) {
                for (; p < frameEnd; ++p)
                    if (!visit(p)) return;
            }
            p = frameEnd;
        }
    }

    const std::vector<double>& amplitudes_;
    const std::vector<double>& cosines_;
    std::uint64_t frameLength_;
    std::uint64_t scanLength_;
    double loud_;
};

// Walks one bin: a tone opens at a loud position, stays open while every
// look-ahead window of hold positions holds a loud value (the position
// between two windows is examined by neither), closes at the first quiet
// window and is dropped when the scan runs out while it is open.
template <typename Emit>
void scanTones(const BinScan& scan, double frequency, std::uint64_t hold, double globalPeak, Emit emit) {
    const std::uint64_t scanLength = scan.scanLength();
    const std::uint64_t lastPosition = scanLength - hold; // the scan runs while p < lastPosition
    std::uint64_t p = 0;
    while (p < lastPosition) {
        p = scan.nextLoud(p, lastPosition);
        if (p == lastPosition) return;
        const std::uint64_t start = p;
        double peak = scan.magnitude(p) / globalPeak;
        while (p < lastPosition) {
            const double loudest = scan.loudestIn(p, p + hold);
            if (loudest == 0.0) {
                emit(ToneEvent{frequency, static_cast<double>(start), static_cast<double>(p + hold), peak});
                break;
            }
            peak = std::max(peak, loudest / globalPeak);
            p += hold + 1;
        }
        ++p;
    }
}

} // namespace

void PitchAnalyzer::extractTones(std::uint32_t frameCount, std::uint32_t frameLength, std::uint32_t sampleRate) {
    const std::uint64_t scanLength =
        frameCount == 0 ? 0 : static_cast<std::uint64_t>(frameCount - 1) * frameLength;
    const std::uint32_t scannedFrames = frameCount == 0 ? 0 : frameCount - 1;

    // Every scanned frame starts with cosine 1 and no cosine exceeds 1, so
    // the largest |binSignals| below scanLength is the largest |correlation|.
    globalPeak = 0.0;
    for (const std::vector<double>& amplitudes : frameAmplitudes)
        for (std::uint32_t frame = 0; frame < scannedFrames; ++frame)
            globalPeak = std::max(globalPeak, std::fabs(amplitudes[frame]));

    std::vector<ToneEvent> tones;
    if (globalPeak > 0.0) {
        const double loudMagnitude = smallestMagnitudeAbove(analysis::toneThreshold, globalPeak);
        for (std::uint32_t bin = 0; bin <= lastBin && bin < frameAmplitudes.size(); ++bin) {
            const double frequency = binFrequencies[bin];
            const double hold =
                std::floor(static_cast<double>(sampleRate) * analysis::toneHoldPeriods / frequency);
            // A window as long as the scanned signal never fits: no tone.
            if (!(hold < static_cast<double>(scanLength))) continue;
            const BinScan scan(frameAmplitudes[bin], frameCosines[bin], scanLength, loudMagnitude);
            scanTones(scan, frequency, static_cast<std::uint64_t>(hold), globalPeak,
                      [&](const ToneEvent& tone) { tones.push_back(tone); });
        }
    }

    // Emitted by bin and within a bin by start; a stable sort by start keeps
    // the lower frequency first among equal starts.
    std::stable_sort(tones.begin(), tones.end(),
                     [](const ToneEvent& a, const ToneEvent& b) { return a.start < b.start; });
    toneCount = static_cast<std::uint32_t>(tones.size());
    for (std::vector<double>& row : toneEvents) row.assign(toneCount, 0.0);
    for (std::uint32_t c = 0; c < toneCount; ++c) {
        toneEvents[frequencyRow][c] = tones[c].frequency;
        toneEvents[startRow][c] = tones[c].start;
        toneEvents[endRow][c] = tones[c].end;
        toneEvents[peakRow][c] = tones[c].peak;
    }
}
