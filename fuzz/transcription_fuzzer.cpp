// The whole transcription of a tiny recording, with settings, method and
// samples taken from the input, through to the MIDI bytes and the notes.
// The recording stays under a second at 8 to 48 kHz and the grid under 400
// bins, so one run takes milliseconds.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>

#include "analysis/PitchAnalyzer.h"
#include "core/Transcription.h"
#include "output/MidiOutput.h"
#include "output/NotesOutput.h"
#include "wave/WaveFile.h"

namespace {

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    template <typename T>
    T take() {
        T value{};
        const std::size_t n = std::min(sizeof(T), size_);
        std::memcpy(&value, data_, n);
        data_ += n;
        size_ -= n;
        return value;
    }

    const std::uint8_t* rest() const { return data_; }
    std::size_t restSize() const { return size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    WaveFile wave;
    wave.sampleRate = 8000 + input.take<std::uint16_t>() % 40001;
    TranscriptionSettings settings;
    settings.minFrequency = 20.0 + input.take<std::uint16_t>() % 4000;
    settings.maxFrequency = settings.minFrequency * (1.0 + input.take<std::uint8_t>() / 16.0);
    settings.tonesPerOctave = 1 + input.take<std::uint8_t>() % 48;
    settings.frameSeconds = (1 + input.take<std::uint8_t>()) / 512.0;
    settings.method = input.take<std::uint8_t>() % 2 == 0 ? AnalysisMethod::classic : AnalysisMethod::enhanced;
    const std::size_t count = std::min<std::size_t>(input.restSize() / 2, wave.sampleRate);
    wave.samples.resize(count);
    if (count > 0) std::memcpy(wave.samples.data(), input.rest(), count * 2);
    wave.sampleCount = static_cast<std::uint32_t>(count);

    if (!transcriptionSettingsProblem(wave, settings).empty()) return 0;
    try {
        const Transcription transcription = transcribe(wave, settings);
        const std::string midi = midiFileBytes(transcription);
        if (midi.size() < 22 || midi.compare(0, 4, "MThd") != 0) __builtin_trap();
        (void)notesCsv(transcription);
        (void)notesJson(transcription, {"in.wav", "out.mid", settings});
    } catch (const AnalysisTooLarge&) {
    }
    return 0;
}
