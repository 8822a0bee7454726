// Writes the synthesised catalogue recordings into the given folder. A
// recording that is already there is left alone, so that a user's own
// recording under a catalogue name is never overwritten.
#include <filesystem>
#include <iostream>

#include "tools/DemoSongs.h"
#include "tools/Synth.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_demo_songs FOLDER\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    for (const DemoSong& song : makeDemoSongs()) {
        const std::filesystem::path path = folder / song.fileName;
        if (std::filesystem::exists(path)) continue;
        if (!writeMonoWave(path.string(), song.samples, demoSampleRate)) {
            std::cerr << "cannot write " << path << "\n";
            return 1;
        }
        std::cout << "made " << path.string() << "\n";
    }
    return 0;
}
