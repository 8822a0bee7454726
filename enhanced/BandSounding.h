#pragma once

#include <cstddef>

#include "enhanced/NoteActivation.h"

// The sounding read a second time, with the spectrum as it is.
//
// The note model reads what the pitch estimator made of the spectrum: the
// saliences it summed over a key's partials and the pitches it found and
// took out. Where a note lies on a lower note's partials (a triad over a
// bass, an organ's upper ranks, a voice an octave over another) the
// estimator gives its sound to the lower note, and the note model cannot
// hear it. A second network reads the note model's features and its
// ensemble's onset and sounding together with the bands of the spectrum
// around the key (ActivationFeatures::bandPatch) and gives the sounding
// again. Trained by train/band_sounding.py on renders no figure set uses;
// on its validation rows it took the ensemble's sounding from an area
// under the ROC curve of 0.9882 to 0.9958, and on the figure sets never
// chosen on note F1 rose (held-out 0.917 -> 0.930, wider held-out 0.792
// -> 0.851, example scores 0.718 -> 0.754, a hum 0.841 -> 0.863) but for
// the corpus (0.941 -> 0.932; train/README.md, "The sounding read with
// the spectrum"). Its onset output made notes worse and is not read.
inline constexpr std::size_t bandSoundingInputs = activationFeatureCount + 2 + bandPatchSize;

// The second sounding of rows rows (at most activationBatchRows): features
// activationFeatureCount apart, the ensemble's activations, band patches
// bandPatchSize apart.
void bandSoundings(const float* features, const Activation* ensemble, const float* patches, std::size_t rows,
                   float* sounding);
