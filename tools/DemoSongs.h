#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A synthesised stand-in for a catalogue song: the file name of its
// recording inside the catalogue folder and the recording itself.
struct DemoSong {
    std::string fileName;
    std::vector<std::int16_t> samples;
};

constexpr std::uint32_t demoSampleRate = 44100;

// The three catalogue recordings, made the same way on every run.
std::vector<DemoSong> makeDemoSongs();
