// Google Benchmark figures of the exact analysis, stage by stage:
//   BM_Correlation/threads:N/target:T
//                             the frame correlation alone, in multiply-adds
//                             per second (items_per_second), on the best
//                             (T=0) and the next instruction set, with the
//                             core's peak rate and the share reached;
//                             unbounded:1 sizes the passes as if the caches
//                             had no limit (one pass a frame)
//   BM_ToneScan, BM_OnsetScan the scans of a 10-minute recording
//   BM_Load                   reading a 10-minute 48 kHz stereo file
//   BM_LeanAnalysis, BM_LiteralAnalysis
//                             30 s of 44.1 kHz mono at 55-1760 Hz, 12 tones
//                             per octave: this analysis against one that keeps
//                             every array of the literal design
//   BM_NoteActivation         one evaluation of the enhanced analysis's note
//                             model (items_per_second: key-steps a second)
//   BM_NoteEndVerdict         the note-end verdict on one place, or on the
//                             16 places of one note at once (items: places)
// Run: build/bench/analysis_benchmark [--benchmark_filter=REGEX]
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <thread>
#include <vector>
#include <unistd.h>

#include <hwy/targets.h>

#include "analysis/CorrelationKernel.h"
#include "analysis/PitchAnalyzer.h"
#include "enhanced/NoteActivation.h"
#include "enhanced/NoteEnds.h"
#include "enhanced/SmallMath.h"
#include "bench/LongRecording.h"
#include "bench/PeakRate.h"
#include "support/LiteralAnalysis.h"
#include "wave/WaveFile.h"

namespace {

// The long recording, loaded once: 10 minutes of 48 kHz stereo music.
const WaveFile& longRecording() {
    static WaveFile wave;
    static bool loaded = false;
    if (!loaded) {
        const std::string path = (std::filesystem::temp_directory_path() /
                                  ("analysis_benchmark-" + std::to_string(::getpid()) + ".wav")).string();
        writeLongRecording(path, 600.0);
        wave.load(path);
        std::filesystem::remove(path);
        loaded = true;
    }
    return wave;
}

void setUp(PitchAnalyzer& analyzer, double minimum, double maximum, int tones) {
    analyzer.minFrequency = minimum;
    analyzer.maxFrequency = maximum;
    analyzer.tonesPerOctave = tones;
    analyzer.frameSeconds = 0.1;
}

// The long recording against the 120 kernels of 55-1760 Hz at 24
// tones per octave, with frames of 0.1 s, on each instruction set this
// build carries and the processor runs (the second argument indexes them,
// best first). Beside the rate: the core's peak rate for the same
// instruction set and the share of it reached (per thread).
void BM_Correlation(benchmark::State& state) {
    const WaveFile& wave = longRecording();
    const auto threads = static_cast<unsigned>(state.range(0));
    const std::vector<std::int64_t> targets = hwy::SupportedAndGeneratedTargets();
    const auto targetIndex = static_cast<std::size_t>(state.range(1));
    if (targetIndex >= targets.size()) {
        state.SkipWithError("the processor runs fewer instruction sets");
        return;
    }
    hwy::SetSupportedTargetsForTest(targets[targetIndex]);
    const PeakRate peak = measurePeakRate();
    // unbounded:1 takes each frame in one pass, as if the caches were unbounded.
    const analysis::CacheSizes caches =
        state.range(2) == 1 ? analysis::CacheSizes{SIZE_MAX / 2, SIZE_MAX / 2} : analysis::machineCacheSizes();
    PitchAnalyzer analyzer;
    setUp(analyzer, 55, 1760, 24);
    analyzer.computeBinFrequencies();
    const std::uint32_t frameLength = 4800;
    const std::uint32_t frames = 6000;
    const std::size_t bins = analyzer.binFrequencies.size();
    analyzer.makeWindow(frameLength);
    std::vector<std::vector<double>> kernels(bins), amplitudes(bins, std::vector<double>(frames));
    std::vector<const double*> kernelPointers;
    std::vector<double*> amplitudePointers;
    for (std::size_t b = 0; b < bins; ++b) {
        analyzer.makeKernel(analyzer.binFrequencies[b], frameLength, wave);
        kernels[b] = analyzer.kernel;
        kernelPointers.push_back(kernels[b].data());
        amplitudePointers.push_back(amplitudes[b].data());
    }
    std::chrono::duration<double> elapsed{0};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::jthread> workers;
        for (unsigned t = 0; t < threads; ++t)
            workers.emplace_back([&, t] {
                analysis::correlateFrames(wave.samples.data(), frameLength, frames * t / threads,
                                          frames * (t + 1) / threads, kernelPointers.data(), amplitudePointers.data(),
                                          bins, caches);
            });
        workers.clear();
        elapsed += std::chrono::steady_clock::now() - start;
    }
    benchmark::DoNotOptimize(amplitudes[0][0]);
    const double multiplyAdds = static_cast<double>(frames) * frameLength * static_cast<double>(bins);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * multiplyAdds));
    state.SetLabel(peak.target);
    state.counters["peak_per_core"] = benchmark::Counter(peak.multiplyAddsPerSecond, benchmark::Counter::kDefaults,
                                                         benchmark::Counter::kIs1000);
    state.counters["share"] = multiplyAdds * static_cast<double>(state.iterations()) / elapsed.count() /
                              (peak.multiplyAddsPerSecond * threads);
    state.counters["pass"] = analysis::samplesPerPass(frameLength, bins, caches);
    hwy::SetSupportedTargetsForTest(0);
}
BENCHMARK(BM_Correlation)
    ->ArgsProduct({{1, 2}, {0, 1}, {0, 1}})
    ->ArgNames({"threads", "target", "unbounded"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ToneScan(benchmark::State& state) {
    const WaveFile& wave = longRecording();
    PitchAnalyzer analyzer;
    setUp(analyzer, 55, 1760, 24);
    analyzer.analyze(wave);
    const std::uint32_t frameLength = analyzer.frameLength;
    const std::uint32_t frameCount = wave.sampleCount / frameLength;
    for (auto _ : state) analyzer.extractTones(frameCount, frameLength, wave.sampleRate);
    state.counters["tones"] = analyzer.toneCount;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * wave.sampleCount *
                            static_cast<std::int64_t>(analyzer.binFrequencies.size()));
}
BENCHMARK(BM_ToneScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OnsetScan(benchmark::State& state) {
    const WaveFile& wave = longRecording();
    PitchAnalyzer analyzer;
    for (auto _ : state) analyzer.detectOnsets(wave);
    state.counters["onsets"] = analyzer.onsetCount;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * wave.sampleCount * 2);
}
BENCHMARK(BM_OnsetScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Load(benchmark::State& state) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("load_benchmark-" + std::to_string(::getpid()) + ".wav")).string();
    writeLongRecording(path, 600.0);
    for (auto _ : state) {
        WaveFile wave;
        wave.load(path);
        benchmark::DoNotOptimize(wave.samples.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * std::filesystem::file_size(path)));
    std::filesystem::remove(path);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime();

// 30 s of notes and chords at 44.1 kHz.
const WaveFile& thirtySeconds() {
    static WaveFile wave;
    if (wave.sampleCount == 0) {
        wave.samples = thirtySecondSamples();
        wave.sampleRate = 44100;
        wave.sampleCount = static_cast<std::uint32_t>(wave.samples.size());
    }
    return wave;
}

void BM_LeanAnalysis(benchmark::State& state) {
    const WaveFile& wave = thirtySeconds();
    std::uint32_t tones = 0;
    for (auto _ : state) {
        PitchAnalyzer analyzer;
        setUp(analyzer, 55, 1760, 12);
        analyzer.analyze(wave);
        analyzer.detectOnsets(wave);
        tones = analyzer.toneCount;
    }
    state.counters["tones"] = tones;
}
BENCHMARK(BM_LeanAnalysis)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LiteralAnalysis(benchmark::State& state) {
    const WaveFile& wave = thirtySeconds();
    std::size_t tones = 0;
    for (auto _ : state) {
        tones = literal::literalTones(wave, {55, 1760, 12, 0.1})[0].size();
        benchmark::DoNotOptimize(literal::literalOnsets(wave).size());
    }
    state.counters["tones"] = static_cast<double>(tones);
}
BENCHMARK(BM_LiteralAnalysis)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The average activation of a key at a step, one row at a time (0) or a
// batch of activationBatchRows at once, as the decoder weighs them (1);
// items are rows.
void BM_NoteActivation(benchmark::State& state) {
    const std::size_t rows = state.range(0) == 0 ? 1 : activationBatchRows;
    std::vector<float> features(rows * activationFeatureCount);
    for (std::size_t i = 0; i < features.size(); ++i) features[i] = std::sin(static_cast<float>(i)) - 1.0f;
    Activation out[activationBatchRows];
    for (auto _ : state) {
        features[0] += 1e-7f; // a new input every time
        noteActivations(features.data(), rows, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows));
}
BENCHMARK(BM_NoteActivation)->Arg(0)->Arg(1);

void BM_NoteEndVerdict(benchmark::State& state) {
    const auto rows = static_cast<std::size_t>(state.range(0));
    std::vector<float> features(rows * noteEndFeatureCount);
    for (std::size_t i = 0; i < features.size(); ++i) features[i] = std::sin(static_cast<float>(i)) * 4.0f;
    std::vector<double> out(rows);
    for (auto _ : state) {
        features[0] += 1e-7f; // a new input every time
        noteEndProbabilities(features.data(), rows, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * rows));
}
BENCHMARK(BM_NoteEndVerdict)->Arg(1)->Arg(16);

// The noise level of one analysis step: the median of the 2,400 magnitudes
// where partials are looked for, by reordering a copy of them all (0) or by
// eighths of an octave (1). The spectra are noise falling three decades
// across the bins with a loud partial every 97th, 64 of them in turn: one
// spectrum again and again would let the branch predictor learn its order.
void BM_NoiseMedian(benchmark::State& state) {
    std::mt19937 random(3);
    std::normal_distribution<float> gauss;
    std::vector<std::vector<float>> spectra(64, std::vector<float>(2400));
    for (std::vector<float>& magnitudes : spectra)
        for (std::size_t b = 0; b < magnitudes.size(); ++b) {
            const float re = gauss(random);
            const float im = gauss(random);
            const float slope = std::pow(10.0f, -3.0f * static_cast<float>(b) / static_cast<float>(magnitudes.size()));
            magnitudes[b] = slope * std::sqrt(re * re + im * im) * (b % 97 == 0 ? 300.0f : 1.0f);
        }
    std::vector<float> scratch;
    std::size_t next = 0;
    for (auto _ : state) {
        const std::vector<float>& magnitudes = spectra[next++ % spectra.size()];
        float median;
        if (state.range(0) == 0) {
            scratch.assign(magnitudes.begin(), magnitudes.end());
            median = medianOf(scratch, 0.0f);
        } else {
            median = medianOfMagnitudes(magnitudes.data(), magnitudes.size(), scratch, 0.0f);
        }
        benchmark::DoNotOptimize(median);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 2400));
}
BENCHMARK(BM_NoiseMedian)->Arg(0)->Arg(1);

} // namespace

BENCHMARK_MAIN();
