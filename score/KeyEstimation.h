#pragma once

#include <vector>

#include "score/Score.h"

// The key signature from the notes: the major or minor key whose
// Krumhansl-Kessler profile best correlates with how long each pitch class
// sounds (Krumhansl 1990). Sets score.fifths and score.minor.
void estimateKey(Score& score);
