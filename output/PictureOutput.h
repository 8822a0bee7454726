#pragma once

#include <string>

#include "core/Transcription.h"

enum class PictureFormat { png, svg };

// A picture of a transcription: the strength of every grid frequency over
// time, the onsets as vertical lines and the written notes as boxes, with
// note names on the pitch axis and seconds on the time axis. Returns the
// file's bytes; empty when cairo cannot render.
std::string pictureBytes(const Transcription& transcription, PictureFormat format, const std::string& title);
