#include "enhanced/VoiceVerdict.h"

#include <cmath>

#include "enhanced/VoiceVerdictModel.h"

double voiceProbability(const float* features) {
    using namespace voice_model;
    double inputs[voice_model::inputs];
    for (std::size_t i = 0; i < voice_model::inputs; ++i) inputs[i] = (features[i] - inputMean[i]) / inputSpread[i];
    double sum = outputBias;
    for (std::size_t h = 0; h < voice_model::hidden; ++h) {
        double unit = hiddenBias[h];
        for (std::size_t i = 0; i < voice_model::inputs; ++i) unit += inputs[i] * hiddenWeights[i * voice_model::hidden + h];
        sum += std::tanh(unit) * outputWeights[h];
    }
    return 1.0 / (1.0 + std::exp(-sum));
}
