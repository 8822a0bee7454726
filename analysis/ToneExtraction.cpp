#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>

#include "analysis/AnalysisConstants.h"
#include "analysis/PitchAnalyzer.h"
#include "text/Text.h"
#include "analysis/WorkSplit.h"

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

// Largest |cosine| over ranges of one frame's positions. Within a frame the
// magnitude at position i is |cos[i]| * |a| for the frame's correlation a,
// and rounding is monotonic, so the largest magnitude of a range is the
// largest |cosine| of the range times |a|, and the first loud position of a
// range can be ruled out without visiting it.
class CosineMaxima {
public:
    CosineMaxima(const std::vector<double>& cosines, std::uint64_t hold) : hold_(hold) {
        const std::size_t length = cosines.size();
        magnitudes_.resize(length);
        for (std::size_t i = 0; i < length; ++i) magnitudes_[i] = std::fabs(cosines[i]);
        prefix_.resize(length);
        suffix_.resize(length);
        for (std::size_t i = 0; i < length; ++i)
            prefix_[i] = i == 0 ? magnitudes_[0] : std::max(prefix_[i - 1], magnitudes_[i]);
        for (std::size_t i = length; i-- > 0;)
            suffix_[i] = i + 1 == length ? magnitudes_[i] : std::max(suffix_[i + 1], magnitudes_[i]);
        if (hold > 0 && hold < length) windows_ = slidingMaxima(hold);
    }

    double at(std::size_t i) const { return magnitudes_[i]; }
    double fromOn(std::size_t i) const { return suffix_[i]; }

    // Largest |cosine| of positions [from, to) of a frame, to > from.
    double over(std::size_t from, std::size_t to) const {
        if (from == 0) return prefix_[to - 1];
        if (to == magnitudes_.size()) return suffix_[from];
        if (to - from == hold_) return windows_[from];
        double largest = 0.0;
        for (std::size_t i = from; i < to; ++i) largest = std::max(largest, magnitudes_[i]);
        return largest;
    }

private:
    // windows[i]: the largest |cosine| of [i, i + width) for every window
    // inside the frame, by the usual queue of candidate maxima.
    std::vector<double> slidingMaxima(std::size_t width) const {
        const std::size_t length = magnitudes_.size();
        std::vector<double> windows(length - width + 1);
        std::deque<std::size_t> candidates;
        for (std::size_t i = 0; i < length; ++i) {
            while (!candidates.empty() && magnitudes_[candidates.back()] <= magnitudes_[i]) candidates.pop_back();
            candidates.push_back(i);
            if (candidates.front() + width <= i) candidates.pop_front();
            if (i + 1 >= width) windows[i + 1 - width] = magnitudes_[candidates.front()];
        }
        return windows;
    }

    std::uint64_t hold_;
    std::vector<double> magnitudes_;
    std::vector<double> prefix_;
    std::vector<double> suffix_;
    std::vector<double> windows_;
};

// The tone scan of one bin over the magnitudes |binSignals|, frame by frame.
class BinScan {
public:
    BinScan(const std::vector<double>& amplitudes, const CosineMaxima& cosines, std::uint64_t frameLength,
            std::uint64_t scanLength, double loudMagnitude)
        : amplitudes_(amplitudes), cosines_(cosines), frameLength_(frameLength), scanLength_(scanLength),
          loud_(loudMagnitude) {}

    // First position p >= from with a loud magnitude and p < end, or end.
    std::uint64_t nextLoud(std::uint64_t from, std::uint64_t end) const {
        std::uint64_t frame = from / frameLength_;
        std::uint64_t offset = from - frame * frameLength_;
        for (std::uint64_t frameStart = frame * frameLength_; frameStart < end;
             frameStart += frameLength_, ++frame, offset = 0) {
            const double a = std::fabs(amplitudes_[frame]);
            if (!(cosines_.fromOn(offset) * a >= loud_)) continue;
            const std::uint64_t last = std::min(frameLength_, end - frameStart);
            for (std::uint64_t i = offset; i < last; ++i)
                if (cosines_.at(i) * a >= loud_) return frameStart + i;
        }
        return end;
    }

    // Largest magnitude in [from, end) if it is loud; 0 otherwise.
    double loudestIn(std::uint64_t from, std::uint64_t end) const {
        double loudest = 0.0;
        std::uint64_t frame = from / frameLength_;
        std::uint64_t offset = from - frame * frameLength_;
        for (std::uint64_t frameStart = frame * frameLength_; frameStart < end;
             frameStart += frameLength_, ++frame, offset = 0) {
            const std::uint64_t last = std::min(frameLength_, end - frameStart);
            if (last > offset) loudest = std::max(loudest, cosines_.over(offset, last) * std::fabs(amplitudes_[frame]));
        }
        return loudest >= loud_ ? loudest : 0.0;
    }

    // |binSignals| at p.
    double magnitude(std::uint64_t p) const {
        const std::uint64_t frame = p / frameLength_;
        return cosines_.at(p - frame * frameLength_) * std::fabs(amplitudes_[frame]);
    }

    std::uint64_t scanLength() const { return scanLength_; }

private:
    const std::vector<double>& amplitudes_;
    const CosineMaxima& cosines_;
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
    this->frameLength = frameLength;
    this->sampleRate = sampleRate;

    // Every scanned frame starts with cosine 1 and no cosine exceeds 1, so
    // the largest |binSignals| below scanLength is the largest |correlation|.
    globalPeak = 0.0;
    for (const std::vector<double>& amplitudes : frameAmplitudes)
        for (std::uint32_t frame = 0; frame < scannedFrames; ++frame)
            globalPeak = std::max(globalPeak, std::fabs(amplitudes[frame]));

    // Each bin's tones come out in order of start; bins are scanned on all
    // cores and their lists joined in bin order.
    const auto binCount = static_cast<std::uint32_t>(std::min<std::size_t>(lastBin + std::size_t{1}, frameAmplitudes.size()));
    std::vector<std::vector<ToneEvent>> binTones(binCount);
    std::atomic<std::uint64_t> found = 0;
    if (globalPeak > 0.0) {
        const double loudMagnitude = smallestMagnitudeAbove(analysis::toneThreshold, globalPeak);
        const std::uint32_t binsPerThread = std::max<std::uint32_t>(1, (1u << 22) / std::max<std::uint32_t>(1, frameCount));
        forEachShare(binCount, binsPerThread, [&](std::uint32_t firstBin, std::uint32_t endBin) {
            for (std::uint32_t bin = firstBin; bin < endBin; ++bin) {
                const double frequency = binFrequencies[bin];
                const double hold = std::floor(static_cast<double>(sampleRate) * analysis::toneHoldPeriods / frequency);
                // A window as long as the scanned signal never fits: no tone.
                if (!(hold < static_cast<double>(scanLength))) continue;
                // A bin without a loud frame holds no loud position: its
                // cosines are not even computed.
                const auto& amplitudes = frameAmplitudes[bin];
                if (std::none_of(amplitudes.begin(), amplitudes.begin() + scannedFrames,
                                 [&](double a) { return std::fabs(a) >= loudMagnitude; }))
                    continue;
                const CosineMaxima cosines(resynthesisCosines(bin), static_cast<std::uint64_t>(hold));
                const BinScan scan(frameAmplitudes[bin], cosines, frameLength, scanLength, loudMagnitude);
                scanTones(scan, frequency, static_cast<std::uint64_t>(hold), globalPeak,
                          [&](const ToneEvent& tone) { binTones[bin].push_back(tone); });
                if (found += binTones[bin].size(); found > analysis::maxToneEvents) return;
            }
        });
    }
    if (found > analysis::maxToneEvents)
        throw AnalysisTooLarge(text::fill(
            text::pick("Analyza by vytvorila prilis mnoho tonu (vice nez {}); zvolte uzsi rozsah nebo mene tonu v oktave",
                       N_("the analysis would make too many tones (more than {}); choose a narrower range or fewer "
                          "tones per octave")),
            {std::to_string(analysis::maxToneEvents)}));

    std::size_t total = 0;
    for (const auto& tones : binTones) total += tones.size();
    std::vector<ToneEvent> tones;
    tones.reserve(total);
    for (auto& list : binTones) {
        tones.insert(tones.end(), list.begin(), list.end());
        std::vector<ToneEvent>().swap(list);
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
