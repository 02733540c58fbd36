// Linked into every program of the sanitizer build (VESKO_SANITIZE): libraries
// loaded at run time stay mapped until the process ends.
//
// The Vulkan loader unloads its driver when the instance goes away, and the GL
// driver behind the OpenGL ES fallback is unloaded the same way. LeakSanitizer
// checks at exit, when those modules are gone: what they still held is reported
// from "<unknown module>" (or from whatever library was mapped at the same address
// since), so no suppression can name it, and memory the driver keeps in its own
// globals shows as leaked even where it is still reachable. With the modules left
// mapped, the driver's globals are scanned like any other and a leak in a driver
// carries that driver's file name, which tests/sanitizer/lsan.supp can match.
//
// The executable's definition comes before the C library's (and before the
// sanitizer runtime's interceptor) in symbol lookup; the link exports it so that
// libraries loaded later bind to it as well.
#include <dlfcn.h>

extern "C" int dlclose(void* /*handle*/) noexcept { return 0; }
