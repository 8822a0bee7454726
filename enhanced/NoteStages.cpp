/*
 * Decodes a recording's notes once, then passes the same list through a fixed chain of stages that
 * edit it in place. The decoder's probabilities and the timbre features are kept beside the notes
 * in one result, where later stages read them. The chain can be cut short after a chosen stage,
 * which gives the list as that stage left it.
 */
#include "enhanced/NoteStages.h"

#include <algorithm>

#include "enhanced/OctaveNotes.h"
#include "enhanced/HumRemoval.h"
#include "enhanced/MelodyEnds.h"
#include "enhanced/NoteEnds.h"
#include "enhanced/OneVoiceGhosts.h"
#include "enhanced/PartialNotes.h"
#include "enhanced/RepeatedKeys.h"
#include "enhanced/SpuriousNotes.h"
#include "enhanced/UnstruckNotes.h"

StagedNotes stagedNotes(const KeyTracks& tracks, int lowestKey, double stepSeconds, NoteStage last) {
    StagedNotes staged;
    const ActivationFeatures features(tracks, lowestKey, stepSeconds);
    // Copied because features ends with this call, while the result goes on to the caller.
    std::copy(features.timbre(), features.timbre() + timbreFeatures, staged.timbre.begin());
    const float* timbre = staged.timbre.data();
    // An alias into the result, so each early return already carries the edits made so far.
    std::vector<TrackedNote>& notes = staged.notes;
    notes = decodeNotes(features, tracks.strengths, lowestKey, stepSeconds, &staged.probabilities);
    if (last == NoteStage::decoded) return staged;
    addUnstruckNotes(notes, tracks, staged.probabilities, lowestKey, timbre, stepSeconds);
    if (last == NoteStage::unstruckAdded) return staged;
    removeHum(notes, tracks.strengths, lowestKey, stepSeconds);
    if (last == NoteStage::humRemoved) return staged;
    judgePartialNotes(notes, tracks.strengths, lowestKey, timbre, stepSeconds);
    if (last == NoteStage::partialsJudged) return staged;
    moveOctaveNotes(notes, tracks, staged.probabilities, lowestKey, timbre, stepSeconds);
    if (last == NoteStage::octavesMoved) return staged;
    dropOneVoiceGhosts(notes, stepSeconds);
    if (last == NoteStage::oneVoiceGhostsDropped) return staged;
    partRepeats(notes, tracks.strengths, tracks.rises, staged.probabilities, lowestKey, timbre, stepSeconds);
    if (last == NoteStage::repeatsParted) return staged;
    chooseNoteEnds(notes, tracks.strengths, staged.probabilities, lowestKey, timbre, stepSeconds);
    // Belongs to endsChosen too: stopping there gives ends after both steps.
    endMelodyNotes(notes, stepSeconds);
    if (last == NoteStage::endsChosen) return staged;
    // Needs no test after it: spuriousDropped matches none above and so runs the whole chain.
    dropSpuriousNotes(notes, tracks, staged.probabilities, lowestKey, timbre, stepSeconds);
    return staged;
}
