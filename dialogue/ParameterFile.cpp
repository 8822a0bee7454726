#include "dialogue/ParameterFile.h"

#include "analysis/PitchAnalyzer.h"

bool readParameterFile(std::istream& in, PitchAnalyzer& analyzer) {
    // Which character separates the values does not matter; it is thrown away.
    char separator = 0;
    in >> analyzer.maxFrequency >> separator >> analyzer.minFrequency >> separator >>
        analyzer.tonesPerOctave >> separator >> analyzer.frameSeconds;
    return !in.fail();
}
