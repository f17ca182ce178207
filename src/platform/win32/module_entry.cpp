// The loader reports the module's load and unload to DllMain: the module's
// attach and detach.
#include "platform/module_entry.h"

#include <windows.h>

// The C name and stdcall convention are what the C runtime's DLL start-up
// calls; under any other name the runtime's own empty DllMain is linked in
// its place, without a word from the linker. It is not exported: the loader
// enters through the start-up code, and the module exports only its export.
//
// Detach runs under the loader lock. What it does is safe there on an
// unload by FreeLibrary: the host unloads only once its calls into the
// module have returned, so no other thread holds the module's locks. It
// reads and writes the controller's memory and posts (never sends) window
// messages, none of which waits on another thread; user32 is a load-time
// import and stays initialised until this detach has run. It frees the
// encoder library, which Microsoft warns against in general: here only this
// module loaded it and only this module calls it, so its own detach runs
// nested on this thread, which holds the loader lock already, and nothing
// is left to use it.
//
// At process termination (reserved non-null) detach is skipped: the other
// threads were stopped wherever they were, perhaps holding a lock of ours or
// in the middle of the heap, and the encoder library, loaded after this
// module, has had its own detach already, so closing the encoder could hang
// or crash the ending process. A recording still running is left as written
// so far, and the controller sees the host's process end by itself.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    zel5::platform::OnModuleAttach();
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    zel5::platform::OnModuleDetach();
  }
  return TRUE;
}
