#include <cmath>
#include <iomanip>
#include <sstream>

#include "analysis/PitchAnalyzer.h"
#include "text/Text.h"
#include "wave/WaveFile.h"

namespace {

// Each bin keeps one correlation per frame and one cosine per frame position;
// beyond this many bins a long recording would exhaust the memory, and a
// musical grid never needs that many.
constexpr double maxBinCount = 4096.0;

// Budgets that keep a crafted header or answer from taking unbounded time or
// memory. Every ordinary use passes them: an hour of 48 kHz audio over the
// piano's range (27.5 to 4186 Hz) at 48 tones per octave (353 bins) needs
// 6.1e10 multiply-adds, 1.3e7 frame correlations and kernels of 1.7e6 values.
//
// A frame is held as doubles in a block of 16 frames per thread.
constexpr double maxFrameLength = 262144.0;
// Multiply-adds of the frame correlation: bins times correlated samples
// (about 4 s on one core of a current machine).
constexpr double maxCorrelationWork = 1e11;
// Kernel and resynthesis cosines: bins times the frame length.
constexpr double maxKernelValues = 1e8;
// Frame correlations kept: bins times frames (8 bytes each).
constexpr double maxFrameCorrelations = 5e7;

std::string budgetText(double budget) {
    std::ostringstream text;
    text << std::fixed << std::setprecision(0) << budget;
    return text.str();
}

std::string tooCostly(const std::string& measure, double budget) {
    return text::fill(text::pick("Analyza by byla prilis narocna: {} prekracuje {}",
                                 N_("the analysis would be too costly: {} exceed {}")),
                      {measure, budgetText(budget)});
}

} // namespace

std::string analysisSettingsProblem(const PitchAnalyzer& analyzer, const WaveFile& wave) {
    if (!std::isfinite(analyzer.minFrequency) || !std::isfinite(analyzer.maxFrequency) ||
        !std::isfinite(analyzer.frameSeconds))
        return text::pick("Parametry analyzy musi byt konecna cisla", N_("the analysis settings must be finite numbers"));
    if (!(analyzer.minFrequency > 0.0)) return text::pick("Minimalni frekvence musi byt vetsi nez 0", N_("the lowest frequency must be greater than 0"));
    if (analyzer.maxFrequency < analyzer.minFrequency)
        return text::pick("Maximalni frekvence nesmi byt mensi nez minimalni frekvence", N_("the highest frequency must not be below the lowest"));
    if (analyzer.tonesPerOctave < 1) return text::pick("Pocet tonu v oktave musi byt alespon 1", N_("the tones per octave must be at least 1"));
    const double stepRatio = std::pow(2.0, 1.0 / analyzer.tonesPerOctave);
    const double binQuotient = std::log(analyzer.maxFrequency / analyzer.minFrequency) / std::log(stepRatio);
    if (!(binQuotient < maxBinCount)) return text::pick("Frekvencni mrizka by mela prilis mnoho tonu", N_("the frequency grid would have too many tones"));
    const double frameLength = static_cast<double>(wave.sampleRate) * analyzer.frameSeconds;
    if (!(frameLength >= 2.0)) return text::pick("Ramec analyzy musi mit alespon 2 vzorky", N_("the analysis frame must hold at least 2 samples"));
    if (!(frameLength <= maxFrameLength)) return text::pick("Ramec analyzy je prilis dlouhy", N_("the analysis frame is too long"));
    // Above half the sample rate a bin only meets mirror images of lower
    // tones and would add notes that were never played.
    const double highestHeld = static_cast<double>(wave.sampleRate) / 2.0;
    if (analyzer.maxFrequency > highestHeld) {
        std::ostringstream hertz;
        hertz << highestHeld;
        return text::fill(text::pick("Maximalni frekvence nesmi byt vyssi nez polovina vzorkovaci frekvence souboru, tedy {} Hz",
                                     N_("the highest frequency must not exceed half the file's sample rate, {} Hz")),
                          {hertz.str()});
    }
    const double bins = std::floor(binQuotient) + 1.0;
    const double length = std::floor(frameLength);
    const double samples = static_cast<double>(wave.sampleCount);
    const double frames = std::floor(samples / length);
    if (frames > 0 && bins * length > maxKernelValues)
        return tooCostly(text::pick("mrizka tonu krat delka ramce", N_("grid tones times frame length")), maxKernelValues);
    if (bins * samples > maxCorrelationWork)
        return tooCostly(text::pick("mrizka tonu krat pocet vzorku", N_("grid tones times samples")), maxCorrelationWork);
    if (bins * frames > maxFrameCorrelations)
        return tooCostly(text::pick("mrizka tonu krat pocet ramcu", N_("grid tones times frames")), maxFrameCorrelations);
    return {};
}
