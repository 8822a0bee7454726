#include <cmath>
#include <iomanip>
#include <sstream>

#include "analysis/PitchAnalyzer.h"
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

} // namespace

std::string analysisSettingsProblem(const PitchAnalyzer& analyzer, const WaveFile& wave) {
    if (!std::isfinite(analyzer.minFrequency) || !std::isfinite(analyzer.maxFrequency) ||
        !std::isfinite(analyzer.frameSeconds))
        return "Parametry analyzy musi byt konecna cisla";
    if (!(analyzer.minFrequency > 0.0)) return "Minimalni frekvence musi byt vetsi nez 0";
    if (analyzer.maxFrequency < analyzer.minFrequency)
        return "Maximalni frekvence nesmi byt mensi nez minimalni frekvence";
    if (analyzer.tonesPerOctave < 1) return "Pocet tonu v oktave musi byt alespon 1";
    const double stepRatio = std::pow(2.0, 1.0 / analyzer.tonesPerOctave);
    const double binQuotient = std::log(analyzer.maxFrequency / analyzer.minFrequency) / std::log(stepRatio);
    if (!(binQuotient < maxBinCount)) return "Frekvencni mrizka by mela prilis mnoho tonu";
    const double frameLength = static_cast<double>(wave.sampleRate) * analyzer.frameSeconds;
    if (!(frameLength >= 2.0)) return "Ramec analyzy musi mit alespon 2 vzorky";
    if (!(frameLength <= maxFrameLength)) return "Ramec analyzy je prilis dlouhy";
    // Above half the sample rate a bin only meets mirror images of lower
    // tones and would add notes that were never played.
    const double highestHeld = static_cast<double>(wave.sampleRate) / 2.0;
    if (analyzer.maxFrequency > highestHeld) {
        std::ostringstream text;
        text << "Maximalni frekvence nesmi byt vyssi nez polovina vzorkovaci frekvence souboru, tedy "
             << highestHeld << " Hz";
        return text.str();
    }
    const double bins = std::floor(binQuotient) + 1.0;
    const double length = std::floor(frameLength);
    const double samples = static_cast<double>(wave.sampleCount);
    const double frames = std::floor(samples / length);
    if (frames > 0 && bins * length > maxKernelValues)
        return "Analyza by byla prilis narocna: mrizka tonu krat delka ramce prekracuje " + budgetText(maxKernelValues);
    if (bins * samples > maxCorrelationWork)
        return "Analyza by byla prilis narocna: mrizka tonu krat pocet vzorku prekracuje " + budgetText(maxCorrelationWork);
    if (bins * frames > maxFrameCorrelations)
        return "Analyza by byla prilis narocna: mrizka tonu krat pocet ramcu prekracuje " + budgetText(maxFrameCorrelations);
    return {};
}
