#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/Transcription.h"
#include "output/PictureOutput.h"
#include "wave/SampleConversion.h"

enum class NotesFormat { json, csv };
enum class ScoreFormat { musicxml };

// What the command was asked to do.
struct CommandOptions {
    std::vector<std::string> inputs;
    std::string output;                 // empty: beside each input
    TranscriptionSettings settings;
    std::optional<NotesFormat> notes;
    std::optional<PictureFormat> plot;
    std::optional<ScoreFormat> score;
    // Which channel is analysed; unset: the mix for the enhanced analysis,
    // the first channel for the exact one (as the dialogue reads it).
    std::optional<ChannelChoice> channel;
    unsigned jobs = 0;                  // 0: the number of cores
    bool quiet = false;
    bool noClobber = false;             // leave every existing output alone
};

// The name that stands for standard output as an output.
inline constexpr const char* standardOutputName = "-";

// Where one input's files go.
struct OutputPaths {
    std::string midi;
    std::string notes; // empty when no notes are asked for
    std::string plot;  // empty when no picture is asked for
    std::string score; // empty when no score is asked for
};
