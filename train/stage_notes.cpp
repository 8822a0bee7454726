// Writes the notes the enhanced analysis has after one of its stages
// (enhanced/NoteStages.h), one a line: the MIDI key, the onset and the end
// in seconds. train/stage_figures.py scores them stage by stage.
//
//   stage_notes RECORDING.wav STAGE    (decoded, unstruckAdded, humRemoved, partialsJudged, octavesMoved,
//                                       oneVoiceGhostsDropped, repeatsParted, endsChosen, spuriousDropped)
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <iterator>

#include "RecordingTracks.h"
#include "enhanced/NoteStages.h"

namespace {

struct NamedStage {
    const char* name;
    NoteStage stage;
};
constexpr NamedStage stages[] = {
    {"decoded", NoteStage::decoded},           {"unstruckAdded", NoteStage::unstruckAdded},
    {"humRemoved", NoteStage::humRemoved},     {"partialsJudged", NoteStage::partialsJudged},
    {"octavesMoved", NoteStage::octavesMoved}, {"oneVoiceGhostsDropped", NoteStage::oneVoiceGhostsDropped},
    {"repeatsParted", NoteStage::repeatsParted}, {"endsChosen", NoteStage::endsChosen},
    {"spuriousDropped", NoteStage::spuriousDropped}};

} // namespace

int main(int argc, char** argv) {
    const auto named = argc == 3 ? std::find_if(std::begin(stages), std::end(stages),
                                                [&](const NamedStage& s) { return std::strcmp(s.name, argv[2]) == 0; })
                                 : std::end(stages);
    if (named == std::end(stages)) {
        std::fprintf(stderr, "usage: stage_notes RECORDING.wav STAGE\n");
        return 2;
    }
    const RecordingTracks recording = recordingTracks(argv[1]);
    const StagedNotes staged = stagedNotes(recording.tracks, recording.candidates.lowestKey, recording.stepSeconds, named->stage);
    for (const TrackedNote& note : staged.notes)
        std::printf("%d %.4f %.4f\n", note.key, note.onsetStep * recording.stepSeconds,
                    (note.lastStep + 1) * recording.stepSeconds);
    return 0;
}
