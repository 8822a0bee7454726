// The program's decoder: loads the sound-file module on the first call.
#include "input/SoundFileModule.h"
#include "install/Modules.h"

namespace {

const SoundFileModule& soundFileModule() {
    static const SoundFileModule& module =
        modules::moduleTable<SoundFileModule>(soundFileModuleName, soundFileModuleEntry);
    return module;
}

} // namespace

DecodedRecording decodeSoundFile(const std::string& path, const DecodeRequest& request) {
    return soundFileModule().decodeFile(path, request);
}

DecodedRecording decodeSoundBytes(std::string_view bytes, const DecodeRequest& request) {
    return soundFileModule().decodeBytes(bytes, request);
}
