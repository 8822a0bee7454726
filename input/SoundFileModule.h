#pragma once

#include "input/SoundFileDecoder.h"

// The sound-file module's entry: its functions, as a table.
struct SoundFileModule {
    DecodedRecording (*decodeFile)(const std::string& path, const DecodeRequest& request);
    DecodedRecording (*decodeBytes)(std::string_view bytes, const DecodeRequest& request);
};

inline constexpr const char* soundFileModuleName = "sound-files";
inline constexpr const char* soundFileModuleEntry = "wav2midi_sound_file_module";
