// The program's pictureBytes: loads the picture module on the first call.
#include "install/Modules.h"
#include "output/PictureModule.h"

std::string pictureBytes(const Transcription& transcription, PictureFormat format, const std::string& title) {
    static const PictureModule& module = modules::moduleTable<PictureModule>(pictureModuleName, pictureModuleEntry);
    return module.render(transcription, format, title);
}
