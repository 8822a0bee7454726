#pragma once

#include <string>

#include "core/Transcription.h"
#include "score/Score.h"

// The score of a transcription, titled title. The classic analysis's notes
// are values already (whole, half and quarter notes at 20 ticks a quarter):
// they are written as they are, in 4/4 from the first note. The enhanced
// analysis's notes are quantised on its beats, in its meter. The key
// signature comes from the notes.
Score buildScore(const Transcription& transcription, const std::string& title);
