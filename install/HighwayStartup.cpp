// Highway 1.0 measures the resolution of its benchmark timer in a static
// initializer of libhwy.so: some 4 ms of spinning at every start of every
// process that links it, almost half of what `wav2midi --version` took.
// The program never uses that timer (it is for Highway's nanobenchmark), so
// it provides the function itself; the library's call goes through its PLT
// and the dynamic linker binds it to this definition, which the link
// exports (see CMakeLists.txt). Later Highway versions compute the value
// on first use, so the override is limited to the version that needs it.
#include <hwy/highway.h>
#include <hwy/nanobenchmark.h>

#if HWY_MAJOR == 1 && HWY_MINOR == 0
namespace hwy::platform {

// One tick: nanobenchmark would read its measurements at this resolution.
__attribute__((visibility("default"))) uint64_t TimerResolution() { return 1; }

} // namespace hwy::platform
#endif
