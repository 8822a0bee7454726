#pragma once

#include "output/PictureOutput.h"

// The picture module's entry: its functions, as a table.
struct PictureModule {
    std::string (*render)(const Transcription& transcription, PictureFormat format, const std::string& title);
};

inline constexpr const char* pictureModuleName = "picture";
inline constexpr const char* pictureModuleEntry = "wav2midi_picture_module";
