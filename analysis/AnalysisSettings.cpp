#include <cmath>
#include <sstream>

#include "analysis/PitchAnalyzer.h"
#include "wave/WaveFile.h"

namespace {

// Each bin keeps one correlation per frame and one cosine per frame position;
// beyond this many bins a long recording would exhaust the memory, and a
// musical grid never needs that many.
constexpr double maxBinCount = 4096.0;

// frameLength is held in an unsigned 32-bit integer.
constexpr double maxFrameLength = 4294967295.0;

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
    return {};
}
