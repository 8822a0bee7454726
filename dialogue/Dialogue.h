#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

struct TranscriptionSettings;

// The console dialogue: a loop of passes, each of which lets the user pick a
// catalogue song or an own recording, transcribes it to a MIDI file and asks
// whether to go on. Answers are read word by word from one continuous input.
class Dialogue {
public:
    Dialogue(std::istream& in, std::ostream& out) : in_(in), out_(out) {}

    // Runs passes until the user declines another; returns the exit status.
    int run();

private:
    enum class PassEnd { nextPass, backToMenu, quit };

    PassEnd runPass(std::uint32_t choice);
    std::uint32_t askChoice();
    void askOwnRecording(TranscriptionSettings& settings, std::string& wavePath, std::string& outputName);
    bool askAnotherSong();
    void writeMidi(const std::string& outputName, const std::string& midiBytes, const std::string& wavePath);
    void explainCatalogueFolder();
    std::string catalogueFile(const char* path) const;

    // Writes prompt and reads a T, repeating the prompt while the answer
    // cannot be read as a T.
    template <typename T>
    T ask(const char* prompt, int statusAtEnd);
    template <typename T>
    std::optional<T> read(int statusAtEnd);

    std::istream& in_;
    std::ostream& out_;
};
