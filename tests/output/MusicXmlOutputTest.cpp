// The MusicXML writer: every voice fills every bar, ties and tuplets come in
// pairs, pitches are spelled in the key, and MuseScore opens and renders
// what it writes (when MuseScore 3 is installed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "output/MusicXmlOutput.h"
#include "support/TempDir.h"

namespace {

// Chords, a second voice, a note tied over the bar line, triplets, a pickup
// and both staves.
Score sampleScore() {
    Score score;
    score.title = "Test & <score>";
    score.meter = Meter{3, 0};
    score.fifths = -1;
    score.tripletBeats = {4};
    score.notes = {
        {72, -12, 12},                              // pickup beat
        {60, 0, 36}, {64, 0, 36}, {67, 0, 12},     // a chord, then a shorter top
        {71, 12, 6}, {70, 18, 6},                   // eighths (B flat spelled in F major)
        {74, 24, 28},                               // tied over the bar line into the triplets
        {76, 48, 4}, {77, 52, 4}, {79, 56, 4},     // a triplet beat
        {48, 0, 36}, {43, 36, 72}, {55, 48, 12},   // bass: a voice over a held note
    };
    return score;
}

// The text between the end of each opening tag that starts with open and
// the next close, in order.
std::vector<std::string> bodies(const std::string& text, const std::string& open, const std::string& close) {
    std::vector<std::string> found;
    for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at)) {
        const std::size_t start = text.find('>', at) + 1;
        const std::size_t end = text.find(close, start);
        if (end == std::string::npos) break;
        found.push_back(text.substr(start, end - start));
        at = end + close.size();
    }
    return found;
}

// The number in the first <duration> of text, or -1.
long durationIn(const std::string& text) {
    const std::vector<std::string> durations = bodies(text, "<duration>", "</duration>");
    return durations.empty() ? -1 : std::stol(durations[0]);
}

TEST(MusicXmlOutput, EveryVoiceFillsEveryBar) {
    const std::string xml = musicXmlBytes(sampleScore());
    EXPECT_NE(xml.find("<work-title>Test &amp; &lt;score&gt;</work-title>"), std::string::npos);
    EXPECT_NE(xml.find("<fifths>-1</fifths>"), std::string::npos);
    EXPECT_NE(xml.find("<step>B</step><alter>-1</alter>"), std::string::npos) << "B flat in F major";
    const std::vector<std::string> measures = bodies(xml, "<measure", "</measure>");
    ASSERT_EQ(measures.size(), 4u); // the pickup's bar and three more
    for (std::size_t m = 0; m < measures.size(); ++m) {
        long voice = 0;
        std::vector<long> totals;
        // Notes and backups in the order written: a backup starts the next voice.
        const std::string& bar = measures[m];
        for (std::size_t at = bar.find('<'); at != std::string::npos; at = bar.find('<', at + 1)) {
            if (bar.compare(at, 8, "<backup>") == 0) {
                const std::size_t end = bar.find("</backup>", at);
                EXPECT_EQ(durationIn(bar.substr(at, end - at)), 36) << "backup a bar, measure " << m + 1;
                totals.push_back(voice);
                voice = 0;
                at = end;
            } else if (bar.compare(at, 6, "<note>") == 0) {
                const std::size_t end = bar.find("</note>", at);
                const std::string body = bar.substr(at, end - at);
                at = end;
                if (body.find("<chord/>") != std::string::npos) continue;
                const long duration = durationIn(body);
                ASSERT_GT(duration, 0) << "a note without its duration, measure " << m + 1;
                voice += duration;
            }
        }
        totals.push_back(voice);
        for (long total : totals) EXPECT_EQ(total, 36) << "measure " << m + 1;
        EXPECT_GE(totals.size(), 2u) << "both staves";
    }
    const auto count = [&](const char* text) {
        std::size_t n = 0;
        for (std::size_t at = xml.find(text); at != std::string::npos; at = xml.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("<tie type=\"start\"/>"), count("<tie type=\"stop\"/>"));
    EXPECT_GT(count("<tie type=\"start\"/>"), 0u);
    EXPECT_EQ(count("<tuplet type=\"start\""), count("<tuplet type=\"stop\"/>"));
    EXPECT_GE(count("<tuplet type=\"start\""), 1u);
}

TEST(MusicXmlOutput, MuseScoreRendersIt) {
    if (std::system("command -v mscore3 > /dev/null 2>&1") != 0) GTEST_SKIP() << "MuseScore 3 (mscore3) is not installed";
    const TempDir dir;
    dir.write("score.musicxml", musicXmlBytes(sampleScore()));
    const std::string command = "cd '" + dir.path().string() +
                                "' && env QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=. HOME=. "
                                "mscore3 -o score.pdf score.musicxml > log.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << readFileBytes(dir.file("log.txt"));
    EXPECT_GT(readFileBytes(dir.file("score.pdf")).size(), 1000u);
    const std::string log = readFileBytes(dir.file("log.txt"));
    for (const char* complaint : {"Error", "error", "implicit tuplet", "incomplete", "Warning"})
        EXPECT_EQ(log.find(complaint), std::string::npos) << log;
}

} // namespace
