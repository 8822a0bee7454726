/*
 * Checks the option words from the command line and turns them into typed values in
 * CommandOptions. Numbers pass through number or wholeNumber, then a range test; a word that fails
 * yields a translated line built by refusal, and an empty string means no problem. The method is
 * settled first, because the default frequencies and the frame check depend on it, and the grid
 * check reads the frequencies stored just before it.
 */
#include "cli/OptionValues.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "text/Text.h"

namespace {

// The grid's budget of tones: the analyses refuse more (see the settings check).
constexpr double maxGridTones = 4096;
constexpr long maxTonesPerOctave = 4096;
constexpr double maxFrameSeconds = 5.0;   // a longer frame exceeds the analysis's frame budget at 48 kHz
constexpr double maxHertz = 1e6;          // far above any sample rate's half
constexpr long maxJobs = 1024;
constexpr long maxChannel = 65535;        // the channel count's field has 16 bits
constexpr double minTempo = 20.0;         // the beat tracker's slowest and fastest tempo, and a margin
constexpr double maxTempo = 300.0;

// The whole word as a number in the C locale's form, or nothing.
std::optional<double> number(const std::string& word) {
    // strtod on an empty word reads nothing and leaves end at the terminator, so it would pass as
    // 0.
    if (word.empty()) return std::nullopt;
    char* end = nullptr;
    // strtod sets errno on a range error but never clears it, so an old ERANGE would refuse a good
    // word.
    errno = 0;
    const double value = std::strtod(word.c_str(), &end);
    // Refuses trailing text as in "12x", values out of double's range such as "1e999", and the
    // words "inf" and "nan", which strtod accepts.
    if (*end != '\0' || errno == ERANGE || !std::isfinite(value)) return std::nullopt;
    return value;
}

// Accepts any spelling of a whole value, so "12.0" and "1e2" pass while "12.5" does not. The 1e9
// limit keeps the cast within a 32-bit long.
std::optional<long> wholeNumber(const std::string& word) {
    const std::optional<double> value = number(word);
    if (!value || *value != std::floor(*value) || std::fabs(*value) > 1e9) return std::nullopt;
    return static_cast<long>(*value);
}

std::string refusal(const char* option, const std::string& word, const std::string& allowed) {
    return text::fill(_("{} {}: {}"), {option, word, allowed});
}

// Streams print six significant digits by default, so 4186.009 becomes "4186.01". A default bound
// thus goes through the same check, and into the same messages, as a typed one.
std::string hertzWord(double hertz) {
    std::ostringstream word;
    word << hertz;
    return word.str();
}

std::string checkFrequencies(const OptionWords& words, TranscriptionSettings& settings) {
    const FrequencyRange range = defaultRange(settings.method);
    const std::string lowWord = words.minFrequency.empty() ? hertzWord(range.lowestHz) : words.minFrequency;
    const std::string highWord = words.maxFrequency.empty() ? hertzWord(range.highestHz) : words.maxFrequency;
    const std::optional<double> low = number(lowWord);
    if (!low || *low <= 0 || *low > maxHertz)
        return refusal("--min", lowWord, _("the lowest frequency must be a number above 0 Hz"));
    const std::optional<double> high = number(highWord);
    if (!high || *high < *low || *high > maxHertz)
        return refusal("--max", highWord,
                       text::fill(_("the highest frequency must be a number from --min ({} Hz) up"), {lowWord}));
    settings.minFrequency = *low;
    settings.maxFrequency = *high;
    // The enhanced analysis's default top (C8) lies above what a recording
    // at under 8.4 kHz holds: such a recording is heard up to its own top.
    settings.highestFitsRecording = words.maxFrequency.empty() && settings.method == AnalysisMethod::enhanced;
    return {};
}

std::string checkGrid(const OptionWords& words, TranscriptionSettings& settings) {
    const std::optional<long> tones = wholeNumber(words.tonesPerOctave);
    if (!tones || *tones < 1 || *tones > maxTonesPerOctave)
        return refusal("--tones", words.tonesPerOctave,
                       text::fill(_("the tones per octave must be a whole number from 1 to {}"),
                                  {std::to_string(maxTonesPerOctave)}));
    // Octaves times tones per octave: 27.5 to 4186.01 Hz is about 7.25 octaves, so 12 tones make
    // about 87, and 600 make about 4350, which is refused.
    const double gridTones = std::log2(settings.maxFrequency / settings.minFrequency) * static_cast<double>(*tones);
    if (!(gridTones < maxGridTones))
        return refusal("--tones", words.tonesPerOctave,
                       text::fill(_("from --min to --max that makes more than {} grid tones; choose fewer"),
                                  {std::to_string(static_cast<int>(maxGridTones))}));
    settings.tonesPerOctave = static_cast<std::int32_t>(*tones);
    return {};
}

std::string checkFrame(const OptionWords& words, TranscriptionSettings& settings) {
    if (settings.method == AnalysisMethod::enhanced) return {};
    const std::optional<double> frame = number(words.frameSeconds);
    if (!frame || *frame <= 0 || *frame > maxFrameSeconds)
        return refusal("--frame", words.frameSeconds,
                       text::fill(_("the frame must be a number of seconds above 0, at most {}"),
                                  {std::to_string(static_cast<int>(maxFrameSeconds))}));
    settings.frameSeconds = *frame;
    return {};
}

std::string checkChannelAndJobs(const OptionWords& words, CommandOptions& options) {
    if (!words.channel.empty()) {
        const std::optional<long> channel = wholeNumber(words.channel);
        // "mix" is no number, so it is tested before a missing number counts as a refusal.
        if (words.channel == "mix")
            options.channel = ChannelChoice::mix();
        else if (!channel || *channel < 1 || *channel > maxChannel)
            return refusal("--channel", words.channel,
                           text::fill(_("a channel is 'mix' or a whole number from 1 to {}"), {std::to_string(maxChannel)}));
        else
            options.channel = ChannelChoice{static_cast<int>(*channel)};
    }
    // No word leaves jobs at 0, which stands for the number of cores; a typed 0 is refused.
    if (!words.jobs.empty()) {
        const std::optional<long> jobs = wholeNumber(words.jobs);
        if (!jobs || *jobs < 1 || *jobs > maxJobs)
            return refusal("-j", words.jobs,
                           text::fill(_("the jobs must be a whole number from 1 to {}"), {std::to_string(maxJobs)}));
        options.jobs = static_cast<unsigned>(*jobs);
    }
    return {};
}

std::string checkMeterAndTempo(const OptionWords& words, TranscriptionSettings& settings) {
    if (!words.meter.empty()) {
        if (words.meter != "2/4" && words.meter != "3/4" && words.meter != "4/4")
            return refusal("--meter", words.meter, _("the meter is 2/4, 3/4 or 4/4"));
        // Only three spellings get here, each starting with its digit: "3/4" gives '3' - '0' = 3.
        settings.beatsPerBarHint = words.meter[0] - '0';
    }
    if (!words.tempo.empty()) {
        const std::optional<double> tempo = number(words.tempo);
        if (!tempo || *tempo < minTempo || *tempo > maxTempo)
            return refusal("--tempo", words.tempo,
                           text::fill(_("the tempo is a number of beats per minute from {} to {}"),
                                      {std::to_string(static_cast<int>(minTempo)), std::to_string(static_cast<int>(maxTempo))}));
        settings.tempoHint = *tempo;
    }
    return {};
}

} // namespace

// options may be partly filled when a problem comes back, since each check stores its values as it
// passes; use them only after an empty result.
std::string applyOptionWords(const OptionWords& words, CommandOptions& options) {
    TranscriptionSettings& settings = options.settings;
    settings.method = words.method == "enhanced" ? AnalysisMethod::enhanced : AnalysisMethod::classic;
    if (!words.notes.empty()) options.notes = words.notes == "json" ? NotesFormat::json : NotesFormat::csv;
    if (!words.plot.empty()) options.plot = words.plot == "png" ? PictureFormat::png : PictureFormat::svg;
    if (!words.score.empty()) options.score = ScoreFormat::musicxml;
    // The braces run all the checks from left to right before the loop starts, so checkGrid finds
    // the frequencies in place. The first problem in this order is the one returned, even when
    // several words are wrong.
    for (const std::string& problem : {checkFrequencies(words, settings), checkGrid(words, settings),
                                       checkFrame(words, settings), checkChannelAndJobs(words, options),
                                       checkMeterAndTempo(words, settings)})
        if (!problem.empty()) return problem;
    return {};
}
