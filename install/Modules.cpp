/*
 * Finds a module's shared library, loads it and returns the address of its entry symbol, turning a
 * failure of either step into one std::runtime_error.
 */
#include "install/Modules.h"

#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>

#include <dlfcn.h>

#include "install/SharedFiles.h"
#include "text/Text.h"

namespace fs = std::filesystem;

namespace modules {

std::string modulePath(const std::string& name) {
    const std::string file = "wav2midi-" + name + ".so";
    const fs::path here = shared::executableFolder();
    if (here.empty()) return file;
    // With the program in /usr/bin, the second candidate lies in /usr/lib/wav2midi.
    for (const fs::path& candidate : {here / file, here.parent_path() / "lib" / "wav2midi" / file}) {
        std::error_code error;
        if (fs::is_regular_file(candidate, error)) return candidate.string();
    }
    // Without a slash in the name, dlopen searches the dynamic linker's own paths.
    return file;
}

const void* moduleEntry(const std::string& name, const char* entry) {
    // dlopen counts its own references; the lock only keeps dlerror's text
    // with the call that set it.
    static std::mutex lock;
    const std::lock_guard guard(lock);
    const std::string path = modulePath(name);
    // The handle is not closed, so the returned address stays valid. RTLD_NOW makes unresolved
    // symbols fail here.
    void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const void* address = module ? ::dlsym(module, entry) : nullptr;
    if (address == nullptr) {
        const char* reason = ::dlerror();
        throw std::runtime_error(text::fill(_("the program's module {} cannot be loaded: {}"),
                                            {path, reason ? reason : "?"}));
    }
    return address;
}

} // namespace modules
