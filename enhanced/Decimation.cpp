/*
 * Lowers the sample rate by a whole factor while the input arrives in blocks. push queues input
 * and lets filterReady compute what is complete, takeReady hands over results in between, and
 * finish computes the rest against zeros. Output indices count from the recording's start: taken_
 * plus the held results gives the next one, and pendingStart_ ties the queue to input positions.
 * With a factor of 1 the samples pass straight through, without filter or queue.
 */
#include "enhanced/Decimation.h"

#include <algorithm>
#include <cmath>

#include "enhanced/AnalysisFrame.h"
#include "enhanced/VectorKernels.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr int tapsPerSide = 8; // per unit of the factor

// A windowed-sinc low-pass at a little under the new Nyquist frequency.
std::vector<float> lowPass(int factor) {
    const int half = tapsPerSide * factor;
    std::vector<float> taps(2 * half + 1);
    const double cutoff = enhanced::usableRateShare / factor; // cycles per input sample
    double sum = 0.0;
    for (int i = -half; i <= half; ++i) {
        // At the centre the quotient would be 0 / 0, so its limit is used.
        const double sinc = i == 0 ? 2 * cutoff : std::sin(2 * pi * cutoff * i) / (pi * i);
        const double blackman = 0.42 + 0.5 * std::cos(pi * i / half) + 0.08 * std::cos(2 * pi * i / half);
        taps[static_cast<std::size_t>(i + half)] = static_cast<float>(sinc * blackman);
        sum += sinc * blackman;
    }
    // Dividing by the sum makes the taps add up to 1, so a constant signal keeps its level.
    for (float& tap : taps) tap = static_cast<float>(tap / sum);
    // Zeros after the last tap fill the vectors of the dot products.
    taps.resize((taps.size() + enhanced::vectorPadding - 1) / enhanced::vectorPadding * enhanced::vectorPadding, 0.0f);
    return taps;
}

} // namespace

// At 44100 Hz and a minimum of 14000 the quotient 3.15 gives factor 3 and 14700 outputs per
// second; a rate below the minimum keeps factor 1.
Decimator::Decimator(std::uint32_t sampleRate, double minimumRate)
    : factor_(std::max(1, static_cast<int>(std::floor(sampleRate / minimumRate)))),
      half_(tapsPerSide * factor_),
      pendingStart_(-half_) {
    result_.sampleRate = sampleRate / static_cast<std::uint32_t>(factor_);
    if (factor_ == 1) return;
    taps_ = lowPass(factor_);
    // These zeros stand for the input before the recording, so output 0 can be centred on sample
    // 0.
    pending_.assign(static_cast<std::size_t>(half_), 0.0f);
}

void Decimator::push(const float* samples, std::size_t count) {
    pushed_ += count;
    if (factor_ == 1) {
        result_.samples.insert(result_.samples.end(), samples, samples + count);
        return;
    }
    pending_.insert(pending_.end(), samples, samples + count);
    filterReady(pushed_);
}

// Computes every output whose samples (taps included) have all come and
// that the recording surely has ((k + 1) * factor samples), then drops the
// input no later output needs.
void Decimator::filterReady(std::uint64_t available) {
    const auto factor = static_cast<std::int64_t>(factor_);
    const auto reach = std::max<std::int64_t>(factor, static_cast<std::int64_t>(taps_.size()) - half_);
    const auto first = static_cast<std::int64_t>(taken_ + result_.samples.size());
    // With factor 3 and a reach of 32, 100 samples give end 23: output 22 needs 66 + 32 samples,
    // output 23 would need 101. Too little input is tested first, because a negative difference
    // divides toward zero and could declare output 0 ready.
    const std::int64_t end = static_cast<std::int64_t>(available) < reach
                                 ? first
                                 : std::max(first, (static_cast<std::int64_t>(available) - reach) / factor + 1);
    if (end > first) {
        result_.samples.resize(static_cast<std::size_t>(end) - taken_);
        // The queue position of the first tap for output first; trimming below stops at this same
        // input, so the offset cannot be negative.
        const std::int64_t offset = first * factor - half_ - pendingStart_;
        enhanced::filterAndKeep(pending_.data() + offset, taps_.data(), taps_.size(), static_cast<std::size_t>(factor),
                                result_.samples.data() + (first - static_cast<std::int64_t>(taken_)),
                                static_cast<std::size_t>(end - first));
    }
    const std::int64_t keepFrom = end * factor - half_;
    if (keepFrom > pendingStart_) {
        pending_.erase(pending_.begin(), pending_.begin() + (keepFrom - pendingStart_));
        pendingStart_ = keepFrom;
    }
}

DecimatedSignal Decimator::takeReady() {
    DecimatedSignal ready;
    ready.sampleRate = result_.sampleRate;
    ready.samples.swap(result_.samples);
    // Counting what was handed out keeps the numbering running, so the next outputs continue at
    // the following index.
    taken_ += ready.samples.size();
    return ready;
}

DecimatedSignal Decimator::finish() {
    if (factor_ > 1) {
        // The last outputs read zeros beyond the recording's end.
        const std::uint64_t outputs = pushed_ / static_cast<std::uint64_t>(factor_);
        // Enough zeros for the last outputs to be filtered without reading past the queue. The
        // count rounds down: 100 samples at factor 3 make 33 outputs, and the sample left over
        // gives none.
        pending_.resize(pending_.size() + taps_.size() + static_cast<std::size_t>(factor_), 0.0f);
        const auto fullEnd = static_cast<std::int64_t>(outputs);
        const auto first = static_cast<std::int64_t>(taken_ + result_.samples.size());
        if (fullEnd > first) {
            result_.samples.resize(static_cast<std::size_t>(fullEnd) - taken_);
            const std::int64_t offset = first * factor_ - half_ - pendingStart_;
            enhanced::filterAndKeep(pending_.data() + offset, taps_.data(), taps_.size(),
                                    static_cast<std::size_t>(factor_),
                                    result_.samples.data() + (first - static_cast<std::int64_t>(taken_)),
                                    static_cast<std::size_t>(fullEnd - first));
        }
        pending_ = {};
    }
    return std::move(result_);
}

DecimatedSignal decimate(const std::vector<float>& samples, std::uint32_t sampleRate, double minimumRate) {
    Decimator decimator(sampleRate, minimumRate);
    decimator.push(samples.data(), samples.size());
    return decimator.finish();
}
