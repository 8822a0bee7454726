#include "input/RecordingInput.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

#include "input/FileKind.h"
#include "input/SoundFileDecoder.h"
#include "text/Text.h"

namespace {

// Enough of the start to tell WAVE from other forms and to name a file.
constexpr std::size_t sniffBytes = 64;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string readWhole(std::FILE* stream, const char* failure) {
    std::string bytes;
    char block[1 << 16];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, stream)) > 0;) bytes.append(block, got);
    if (std::ferror(stream)) throw std::runtime_error(failure);
    return bytes;
}

// A temporary file, removed when it goes.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (descriptor_ >= 0) ::close(descriptor_);
        if (named_) std::remove(path_.c_str());
    }
    // Makes one in the system's temporary folder (TMPDIR); false when none
    // can be made. Where the system names open files (/proc/self/fd), its
    // name goes at once and it is read by that one: nothing is left behind
    // even when the program is stopped while reading.
    bool create() {
        std::error_code error;
        const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        if (error) return false;
        std::string name = (folder / "wav2midi-input-XXXXXX").string();
        descriptor_ = ::mkstemp(name.data());
        if (descriptor_ < 0) return false;
        const std::string byDescriptor = "/proc/self/fd/" + std::to_string(descriptor_);
        if (::access(byDescriptor.c_str(), R_OK) == 0 && std::remove(name.c_str()) == 0) {
            path_ = byDescriptor;
        } else {
            path_ = name;
            named_ = true;
        }
        return true;
    }
    // Appends count bytes; how many reached the file (all but where it
    // ran out of room).
    std::size_t append(const char* bytes, std::size_t count) {
        std::size_t written = 0;
        while (written < count) {
            const ::ssize_t done = ::write(descriptor_, bytes + written, count - written);
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) break;
            written += static_cast<std::size_t>(done);
        }
        return written;
    }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    bool named_ = false; // path_ is its name in the folder, removed at the end
    int descriptor_ = -1;
};

// Where the recording's bytes come from: a regular file is read where it
// lies. Standard input, a pipe or a device can be read only once, and a
// reader may need to read again (another decoder after ours refuses), so
// their bytes are copied to a temporary file first: memory does not grow
// with the recording. Where no temporary file can be had (no temporary
// folder, no room left in it), they are taken into memory.
struct Source {
    bool inMemory = false;
    std::string bytes;
    std::unique_ptr<TemporaryFile> copy; // read in place of the input
};

// Copies stream to a temporary file, or into memory where that fails
// (with what had reached the file).
Source copiedSource(std::FILE* stream, const char* failure) {
    auto copy = std::make_unique<TemporaryFile>();
    if (!copy->create()) return {true, readWhole(stream, failure), nullptr};
    char block[1 << 16];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, stream)) > 0;) {
        const std::size_t written = copy->append(block, got);
        if (written == got) continue;
        const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(copy->path().c_str(), "rb"));
        if (!file) throw std::runtime_error(failure);
        std::string bytes = readWhole(file.get(), failure);
        bytes.append(block + written, got - written);
        bytes += readWhole(stream, failure);
        return {true, std::move(bytes), nullptr};
    }
    if (std::ferror(stream)) throw std::runtime_error(failure);
    return {false, {}, std::move(copy)};
}

Source openSource(const std::string& input) {
    if (input == standardInputName) return copiedSource(stdin, _("cannot read standard input"));
    std::error_code error;
    const auto status = std::filesystem::status(input, error);
    if (std::filesystem::is_directory(status)) throw std::runtime_error(_("this is a folder, not a recording"));
    if (error || std::filesystem::is_regular_file(status)) return {};
    const std::unique_ptr<std::FILE, FileCloser> stream(std::fopen(input.c_str(), "rb"));
    if (!stream) throw std::runtime_error(_("cannot open the recording"));
    return copiedSource(stream.get(), _("cannot read the recording"));
}

std::string fileStart(const std::string& path) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) throw std::runtime_error(_("cannot open the recording"));
    std::string start(sniffBytes, '\0');
    start.resize(std::fread(start.data(), 1, start.size(), file.get()));
    return start;
}

// A RIFF (or RIFX, which our reader reads with a warning) form "WAVE". RF64
// and BW64 have the same form but 64-bit sizes: libsndfile reads them.
bool isWave(std::string_view start) {
    if (start.size() < 12 || start.substr(8, 4) != "WAVE") return false;
    const std::string_view magic = start.substr(0, 4);
    return magic != "RF64" && magic != "BW64";
}

void readWave(const std::string& input, const Source& source, const InputRequest& request,
              LoadedRecording& recording) {
    std::ostringstream warnings;
    const bool inMemory = source.inMemory;
    const std::string_view bytes = source.bytes;
    if (request.fullPrecision) {
        SignalCollector collector(recording.signal);
        SampleSink& sink = request.sink ? *request.sink : collector;
        if (inMemory)
            recording.wave.loadSignalBytes(bytes, warnings, request.channel, sink);
        else
            recording.wave.loadSignal(input, warnings, request.channel, sink);
    } else if (inMemory) {
        recording.wave.loadBytes(bytes, warnings, request.channel);
    } else {
        recording.wave.load(input, warnings, request.channel);
    }
    std::istringstream lines(warnings.str());
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) recording.warnings.push_back(line);
}

void takeDecoded(DecodedRecording&& decoded, LoadedRecording& recording) {
    WaveFile& wave = recording.wave;
    wave.sampleRate = decoded.sampleRate;
    wave.channels = static_cast<std::int16_t>(decoded.channels);
    wave.samples = std::move(decoded.samples);
    recording.signal = std::move(decoded.signal);
    wave.sampleCount = decoded.sampleCount;
}

// Why neither reader took the file, naming it when its first bytes tell.
std::string unreadable(std::string_view start, const std::string& libraryReason) {
    const std::string kind = fileKind(start);
    if (!kind.empty()) return text::fill(_("not a recording this program reads: {}"), {kind});
    // Another RIFF form: what our WAVE reader says of it.
    if (start.substr(0, 4) == "RIFF" || start.substr(0, 4) == "RIFX") return _("not a WAVE file");
    return text::fill(_("unknown recording format (libsndfile: {})"), {libraryReason});
}

} // namespace

void loadRecording(const std::string& input, const InputRequest& request, LoadedRecording& recording) {
    const Source source = openSource(input);
    const std::string& path = source.copy ? source.copy->path() : input;
    const std::string start = source.inMemory ? source.bytes.substr(0, sniffBytes) : fileStart(path);
    const DecodeRequest decodeRequest{request.channel, request.fullPrecision, request.sink};
    const auto decode = [&] {
        return source.inMemory ? decodeSoundBytes(source.bytes, decodeRequest) : decodeSoundFile(path, decodeRequest);
    };
    if (isWave(start)) {
        try {
            readWave(path, source, request, recording);
            return;
        } catch (const UnsupportedEncoding& refusal) {
            // Compressed WAVE: libsndfile decodes some of these encodings.
            try {
                takeDecoded(decode(), recording);
                return;
            } catch (const UnknownFormat&) {
                throw refusal;
            }
        }
    }
    try {
        takeDecoded(decode(), recording);
    } catch (const UnknownFormat& failure) {
        throw std::runtime_error(unreadable(start, failure.what()));
    }
}
