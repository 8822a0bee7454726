#pragma once

#include <string>
#include <string_view>

// What the first bytes of a file say it is, for the message when no reader
// takes it: "a MIDI file", "a PNG picture", ... (translated). Empty when
// they say nothing known. start holds up to the first 64 bytes.
std::string fileKind(std::string_view start);
