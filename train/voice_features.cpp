// Writes, for the training of the voice verdict, every verdict the enhanced
// analysis takes on a pitch whose partials could all be a found pitch's:
// one line per verdict, "seconds key feature...", on standard output.
//
//   voice_features RECORDING.wav
#include <cstdio>
#include <iostream>
#include <sstream>

#include "analysis/WorkSplit.h"
#include "core/EnhancedTranscription.h"
#include "core/Transcription.h"
#include "enhanced/AnalysisFrame.h"
#include "enhanced/PitchEstimation.h"
#include "wave/WaveFile.h"

namespace {

// Frames come one after another on the one worker, a step apart.
class PrintedLog : public VoiceDecisionLog {
public:
    void frame() override { ++frames_; }
    bool decision(int key, const float* features, bool ruleSaysVoice) override {
        std::printf("%.3f %d", (frames_ - 1) * enhanced::hopSeconds, key);
        for (std::size_t i = 0; i < voiceFeatureCount; ++i) std::printf(" %.5g", features[i]);
        std::printf("\n");
        return ruleSaysVoice;
    }
    int octave(int key, const float* features, int ruleChoice) override {
        std::printf("O %.3f %d", (frames_ - 1) * enhanced::hopSeconds, key);
        for (std::size_t i = 0; i < octaveFeatureCount; ++i) std::printf(" %.5g", features[i]);
        std::printf("\n");
        return ruleChoice;
    }

private:
    long frames_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: voice_features RECORDING.wav\n");
        return 2;
    }
    analysis::workerLimit = 1;
    PrintedLog log;
    setVoiceDecisionLog(&log);
    TranscriptionSettings settings;
    settings.method = AnalysisMethod::enhanced;
    settings.minFrequency = defaultRange(AnalysisMethod::enhanced).lowestHz;
    settings.maxFrequency = defaultRange(AnalysisMethod::enhanced).highestHz;
    EnhancedTranscriber transcriber(settings);
    WaveFile wave;
    std::ostringstream warnings;
    wave.loadSignal(argv[1], warnings, ChannelChoice::mix(), transcriber);
    transcriber.finish();
    return 0;
}
