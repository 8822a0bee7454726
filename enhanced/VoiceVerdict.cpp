/*
 * Binds the model's constants into one compile-time network and returns what logisticNetwork
 * computes from the features, which must hold voice_model::inputs values.
 */
#include "enhanced/VoiceVerdict.h"

#include "enhanced/SmallNetwork.h"
#include "enhanced/VoiceVerdictModel.h"

double voiceProbability(const float* features) {
    using namespace voice_model;
    static_assert(voice_model::inputs <= smallNetworkMaxInputs);
    static constexpr SmallNetwork network{voice_model::inputs, voice_model::hidden, inputMean, inputSpread,
                                          hiddenWeights, hiddenBias, outputWeights, outputBias};
    return logisticNetwork(network, features);
}
