/*
 * Renders a Score as a MusicXML piano part on two staves with up to two voices each. voices first
 * distributes the notes of the whole piece into chords per staff and voice; musicXmlBytes then
 * walks the bars, and writeVoiceInBar cuts each voice at the bar lines and fills its gaps with
 * rests. pieces breaks each span into printable values, guided by the set of triplet beats. Times
 * are in grid units, unitsPerBeat to a quarter. Each voice written must fill its bar exactly, or
 * the backup before the next one misses the bar's start.
 */
#include "output/MusicXmlOutput.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <sstream>

#include "text/Text.h"

namespace {

// Notes from middle C up go to the treble staff.
constexpr int middleC = 60;
constexpr int staves = 2;
constexpr int voicesPerStaff = 2;

// A written value: its length in grid units, its type, dots and whether it
// is a triplet (three in the time of two).
struct Value {
    std::int64_t units;
    const char* type;
    int dots;
    bool triplet;
};

// Longest first; a length is written as a sum of these.
constexpr std::array<Value, 12> values = {{{48, "whole", 0, false},
                                           {36, "half", 1, false},
                                           {24, "half", 0, false},
                                           {18, "quarter", 1, false},
                                           {12, "quarter", 0, false},
                                           {9, "eighth", 1, false},
                                           {8, "quarter", 0, true},
                                           {6, "eighth", 0, false},
                                           {4, "eighth", 0, true},
                                           {3, "16th", 0, false},
                                           {2, "16th", 0, true},
                                           {1, "32nd", 0, true}}};

// Sounding notes of one voice: the keys that start together and last alike.
struct Chord {
    std::int64_t start;
    std::int64_t length;
    std::vector<int> keys;
};

// Reads the source one character at a time, so the ampersands it inserts are not escaped again.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The chords of each voice of each staff. A chord goes to the first voice
// that is free at its start; where none is, the first voice's sounding
// chord ends there (a third voice would be hard to read).
std::array<std::array<std::vector<Chord>, voicesPerStaff>, staves> voices(const std::vector<ScoreNote>& notes) {
    std::array<std::array<std::vector<Chord>, voicesPerStaff>, staves> result;
    for (int staff = 0; staff < staves; ++staff) {
        // Notes that start together and last alike are one chord; longer ones first.
        std::map<std::pair<std::int64_t, std::int64_t>, std::vector<int>> byStart;
        // The negated length makes the map list the longest chord of a start first: lengths 24 and
        // 6 sort as -24 and -6. Staff 0 takes middle C and above, staff 1 the rest.
        for (const ScoreNote& note : notes)
            if ((note.key >= middleC) == (staff == 0)) byStart[{note.start, -note.length}].push_back(note.key);
        auto& staffVoices = result[static_cast<std::size_t>(staff)];
        for (const auto& [when, keys] : byStart) {
            const std::int64_t start = when.first;
            Chord chord{start, -when.second, keys};
            std::sort(chord.keys.begin(), chord.keys.end());
            bool placed = false;
            // Chords arrive in order of start, so looking at a voice's last chord is enough to
            // know whether it is free. This also keeps each voice sorted and free of overlaps,
            // which writeVoiceInBar builds on.
            for (auto& voice : staffVoices)
                if (voice.empty() || voice.back().start + voice.back().length <= start) {
                    voice.push_back(chord);
                    placed = true;
                    break;
                }
            if (!placed) {
                Chord& sounding = staffVoices[0].back();
                // A chord from 0 lasting 48, met by a third one at 12, keeps 12 units.
                sounding.length = start - sounding.start;
                // When the sounding chord began at this very start nothing of it is left, and the
                // new chord takes its place; an entry of length 0 must not stay in the voice.
                if (sounding.length <= 0) staffVoices[0].pop_back();
                staffVoices[0].push_back(chord);
            }
        }
    }
    return result;
}

// Pitch spelling in the key: sharps in sharp keys and C major, flats in flat keys.
void writePitch(std::ostringstream& out, int key, int fifths) {
    static const char* const sharpSteps[12] = {"C", "C", "D", "D", "E", "F", "F", "G", "G", "A", "A", "B"};
    static const int sharpAlters[12] = {0, 1, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0};
    static const char* const flatSteps[12] = {"C", "D", "D", "E", "E", "F", "G", "G", "A", "A", "B", "B"};
    static const int flatAlters[12] = {0, -1, 0, -1, 0, 0, -1, 0, -1, 0, -1, 0};
    // Key 61 has pc 1, which is C with alter 1 in a sharp key and D with alter -1 in a flat one.
    const int pc = key % 12;
    const bool flats = fifths < 0;
    const int alter = flats ? flatAlters[pc] : sharpAlters[pc];
    out << "<pitch><step>" << (flats ? flatSteps[pc] : sharpSteps[pc]) << "</step>";
    if (alter != 0) out << "<alter>" << alter << "</alter>";
    // Key 60 gives 60 / 12 - 1 = 4, the octave that middle C opens. The tables hold no B sharp or
    // C flat, so the spelling never shifts the octave.
    out << "<octave>" << key / 12 - 1 << "</octave></pitch>";
}

// One written piece of a chord or a rest.
struct Piece {
    std::int64_t start;
    // Points into the constant values table, so pieces can be copied and returned freely.
    const Value* value;
    bool tupletStart = false;
    bool tupletStop = false;
};

// Looks for an exact length with the wanted triplet flag, then settles for the longest value that
// fits, triplet or not: 2 units asked for as plain give the triplet 16th. Without an exact match
// the result may be shorter than asked.
const Value* valueOf(std::int64_t units, bool triplet) {
    for (const Value& value : values)
        if (value.units == units && value.triplet == triplet) return &value;
    for (const Value& value : values)
        if (value.units <= units) return &value;
    return &values.back();
}

// Rounds down where the built-in division rounds toward zero, so that times before 0 fall into the
// right beat: -1 divided by 12 gives -1, not 0. The divisor must be positive.
std::int64_t floorDivide(std::int64_t a, std::int64_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The span from .. to as written pieces. A triplet beat is written as
// eighth triplets (or a triplet quarter), one complete group a beat, or as
// a quarter when one piece fills it; other spans as the longest plain
// values that fit, never into a triplet beat.
std::vector<Piece> pieces(std::int64_t from, std::int64_t to, const std::set<std::int64_t>& triplets) {
    std::vector<Piece> result;
    // Each pass writes either one piece of a triplet beat or the whole plain stretch up to the
    // next such beat.
    for (std::int64_t at = from; at < to;) {
        const std::int64_t beat = floorDivide(at, unitsPerBeat);
        const std::int64_t beatStart = beat * unitsPerBeat, beatEnd = beatStart + unitsPerBeat;
        if (triplets.count(beat)) {
            // The usual piece is a third of the beat, 4 units. A span covering the beat from its
            // start becomes one quarter of 12, and two thirds starting on the first or second
            // third become one triplet quarter of 8.
            std::int64_t length = 4;
            if (at == beatStart && to >= beatEnd) length = 12;
            else if ((at - beatStart) % 4 == 0 && at - beatStart <= 4 && to >= at + 8) length = 8;
            length = std::min(length, to - at);
            const bool whole = length == unitsPerBeat;
            // A quarter that fills the beat belongs to no group, so it gets neither triplet flag
            // nor bracket. Otherwise the piece at the beat's start opens the bracket and the one
            // reaching its end closes it. These may belong to different chords or rests of the
            // voice.
            result.push_back({at, valueOf(length, !whole && length % 4 == 0), !whole && at == beatStart,
                              !whole && at + length == beatEnd});
            at += length;
            continue;
        }
        std::int64_t end = to;
        // Stops the plain stretch at the next triplet beat: with 12 units a beat, a span from 0 to
        // 48 whose beat 2 is a triplet is plain only up to 24.
        for (std::int64_t b = beat + 1; b * unitsPerBeat < to; ++b)
            if (triplets.count(b)) {
                end = b * unitsPerBeat;
                break;
            }
        for (std::int64_t left = end - at; left > 0;) {
            // The table runs from long to short, so the first plain value that fits is the
            // longest: 30 units become a half of 24 and an eighth of 6. A remainder of 1 or 2 fits
            // no plain value and is written with this last row, one unit at a time, so the loop
            // ends for any length.
            const Value* value = &values.back();
            for (const Value& candidate : values)
                if (!candidate.triplet && candidate.units <= left) {
                    value = &candidate;
                    break;
                }
            if (value->units > left) value = valueOf(left, true);
            result.push_back({at, value});
            at += value->units;
            left -= value->units;
        }
    }
    return result;
}

// The format prescribes the order of a note's children: voice, type, dots, time-modification,
// staff. Callers therefore write pitch, duration and ties before this and notations after it.
void writeNoteTail(std::ostringstream& out, const Value& value, int voice, int staff) {
    out << "<voice>" << voice << "</voice><type>" << value.type << "</type>";
    for (int d = 0; d < value.dots; ++d) out << "<dot/>";
    if (value.triplet) out << "<time-modification><actual-notes>3</actual-notes><normal-notes>2</normal-notes></time-modification>";
    out << "<staff>" << staff << "</staff>";
}

// Ties belong to each note of a chord, but the bracket belongs to the chord as a whole and goes
// only on its first note. The early return avoids an empty notations element.
void writeNotations(std::ostringstream& out, bool tieBack, bool tieOn, const Piece& piece, bool first) {
    const bool tuplet = first && (piece.tupletStart || piece.tupletStop);
    if (!tieBack && !tieOn && !tuplet) return;
    out << "<notations>";
    if (tieBack) out << "<tied type=\"stop\"/>";
    if (tieOn) out << "<tied type=\"start\"/>";
    if (first && piece.tupletStart) out << "<tuplet type=\"start\" bracket=\"yes\"/>";
    if (first && piece.tupletStop) out << "<tuplet type=\"stop\"/>";
    out << "</notations>";
}

void writeRest(std::ostringstream& out, std::int64_t from, std::int64_t to, const std::set<std::int64_t>& triplets,
               int voice, int staff) {
    for (const Piece& piece : pieces(from, to, triplets)) {
        out << "<note><rest/><duration>" << piece.value->units << "</duration>";
        writeNoteTail(out, *piece.value, voice, staff);
        // Rests are never tied, but they pass true for first, because a triplet group may begin or
        // end with a rest and needs its bracket mark there.
        writeNotations(out, false, false, piece, true);
        out << "</note>";
    }
}

void writeChordPiece(std::ostringstream& out, const std::vector<int>& keys, const Piece& piece, bool tieBack,
                     bool tieOn, int voice, int staff, int fifths) {
    for (std::size_t k = 0; k < keys.size(); ++k) {
        out << "<note>";
        // Marks the note as starting together with the one before it; without it the keys would
        // follow one another and overfill the bar.
        if (k > 0) out << "<chord/>";
        writePitch(out, keys[k], fifths);
        out << "<duration>" << piece.value->units << "</duration>";
        // The tie elements concern the sound; writeNotations adds the matching tied elements,
        // which draw the curve.
        if (tieBack) out << "<tie type=\"stop\"/>";
        if (tieOn) out << "<tie type=\"start\"/>";
        writeNoteTail(out, *piece.value, voice, staff);
        writeNotations(out, tieBack, tieOn, piece, k == 0);
        out << "</note>";
    }
}

// One voice within one bar: its chords, clipped to the bar, and rests
// between them; every voice fills its bar, so that the next one backs up
// to its start.
void writeVoiceInBar(std::ostringstream& out, const std::vector<Chord>& chords, std::int64_t barStart,
                     std::int64_t barLength, const std::set<std::int64_t>& triplets, int voice, int staff, int fifths) {
    // Everything before this position in the bar is already written.
    std::int64_t at = barStart;
    const std::int64_t barEnd = barStart + barLength;
    for (const Chord& chord : chords) {
        const std::int64_t from = std::max({chord.start, barStart, at});
        const std::int64_t to = std::min(chord.start + chord.length, barEnd);
        // Skips chords outside this bar, since the voice's complete list is scanned for each bar.
        if (to <= from) continue;
        if (from > at) writeRest(out, at, from, triplets, voice, staff);
        const std::vector<Piece> parts = pieces(from, to, triplets);
        for (std::size_t p = 0; p < parts.size(); ++p) {
            // A tie joins the pieces of one chord and also crosses bar lines. In bars of 48, a
            // chord from 36 lasting 24 is written as 36 to 48 with a tie on, then as 48 to 60 in
            // the next bar with a tie back.
            const bool tieBack = p > 0 || chord.start < from;
            const bool tieOn = p + 1 < parts.size() || chord.start + chord.length > to;
            writeChordPiece(out, chord.keys, parts[p], tieBack, tieOn, voice, staff, fifths);
        }
        at = to;
    }
    if (at < barEnd) writeRest(out, at, barEnd, triplets, voice, staff);
}

// Both ends are half open: a chord that ends exactly at from, or starts exactly at to, does not
// count.
bool hasNotesIn(const std::vector<Chord>& chords, std::int64_t from, std::int64_t to) {
    return std::any_of(chords.begin(), chords.end(),
                       [&](const Chord& c) { return c.start < to && c.start + c.length > from; });
}

void writeAttributes(std::ostringstream& out, const Score& score) {
    // With divisions equal to the grid units of a quarter, lengths can be written as durations
    // without conversion.
    out << "<attributes><divisions>" << unitsPerBeat << "</divisions><key><fifths>" << score.fifths
        << "</fifths><mode>" << (score.minor ? "minor" : "major") << "</mode></key><time><beats>"
        << score.meter.beatsPerBar << "</beats><beat-type>4</beat-type></time><staves>2</staves>"
        << "<clef number=\"1\"><sign>G</sign><line>2</line></clef>"
        << "<clef number=\"2\"><sign>F</sign><line>4</line></clef></attributes>";
    // Adding 0.5 before the cast rounds to the nearest whole tempo: 119.6 is written as 120.
    out << "<direction placement=\"above\"><direction-type><metronome><beat-unit>quarter</beat-unit><per-minute>"
        << static_cast<int>(score.beatsPerMinute + 0.5) << "</per-minute></metronome></direction-type><sound tempo=\""
        << static_cast<int>(score.beatsPerMinute + 0.5) << "\"/></direction>";
}

} // namespace

std::string musicXmlBytes(const Score& score) {
    const auto staffVoices = voices(score.notes);
    const std::set<std::int64_t> triplets(score.tripletBeats.begin(), score.tripletBeats.end());
    // At least one beat, as the bar arithmetic below divides by this length.
    const std::int64_t barLength = static_cast<std::int64_t>(std::max(1, score.meter.beatsPerBar)) * unitsPerBeat;
    // Starting with one bar's length gives a score without notes a single bar of rests.
    std::int64_t first = 0, last = barLength;
    for (const ScoreNote& note : score.notes) {
        first = std::min(first, note.start);
        last = std::max(last, note.start + note.length);
    }
    // Rounds down to the bar holding the earliest note, also before 0: with bars of 48, first =
    // -10 has the remainder 38, and (-10 - 38) / 48 gives bar -1.
    const std::int64_t firstBar = (first - (((first % barLength) + barLength) % barLength)) / barLength;
    // Rounds up so that a bar begun at the end is written in full: last = 100 with firstBar -1
    // gives (100 + 48 + 47) / 48 = 4 bars.
    const std::int64_t bars = (last - firstBar * barLength + barLength - 1) / barLength;

    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        << "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
           "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
        << "<score-partwise version=\"4.0\">\n<work><work-title>" << escaped(text::utf8Escaped(score.title))
        << "</work-title></work>\n<identification><encoding><software>wav2midi</software></encoding></identification>\n"
        << "<part-list><score-part id=\"P1\"><part-name>Piano</part-name>"
           "<score-instrument id=\"P1-I1\"><instrument-name>Piano</instrument-name></score-instrument>"
           "<midi-instrument id=\"P1-I1\"><midi-channel>1</midi-channel><midi-program>1</midi-program>"
           "</midi-instrument></score-part></part-list>\n<part id=\"P1\">\n";
    for (std::int64_t b = 0; b < bars; ++b) {
        const std::int64_t barStart = (firstBar + b) * barLength;
        // Numbers count from 1 even when the first bar lies before time 0.
        out << "<measure number=\"" << b + 1 << "\">";
        if (b == 0) writeAttributes(out, score);
        bool wroteAny = false;
        for (int staff = 0; staff < staves; ++staff)
            for (int voice = 0; voice < voicesPerStaff; ++voice) {
                const std::vector<Chord>& chords = staffVoices[static_cast<std::size_t>(staff)][static_cast<std::size_t>(voice)];
                // A staff's first voice is written even when silent, so that the staff shows
                // rests; the second appears only in bars where it sounds.
                if (voice > 0 && !hasNotesIn(chords, barStart, barStart + barLength)) continue;
                // Returns to the start of the bar, which works because the voice before it
                // advanced by exactly barLength.
                if (wroteAny) out << "<backup><duration>" << barLength << "</duration></backup>";
                // Voice numbers run on across the staves, 1 and 2 on the upper, 3 and 4 on the
                // lower, so that no number is shared between them.
                writeVoiceInBar(out, chords, barStart, barLength, triplets, staff * voicesPerStaff + voice + 1,
                                staff + 1, score.fifths);
                wroteAny = true;
            }
        out << "</measure>\n";
    }
    out << "</part>\n</score-partwise>\n";
    return out.str();
}
