#pragma once

#include <dlfcn.h>

// The managed runtime's own native libraries (its TLS and its platform
// support, opened by the runtime when managed code first calls them) are
// closed again by the runtime's shutdown. Under AddressSanitizer they are
// kept mapped until the process ends instead, so that the leak check at exit
// can still name their frames (the project's suppression file lists them);
// a closed library's frames would show as unknown code. Other builds close
// them as the runtime does.
inline void KeepRuntimeLibrariesForLeakCheck()
{
#if defined(__SANITIZE_ADDRESS__)
    for (const char* name : {"libmono-btls-shared.so", "libmono-native.so.0"})
    {
        // Only a library the runtime opened: RTLD_NOLOAD opens nothing new,
        // and RTLD_NODELETE keeps it past the runtime's close.
        if (void* handle = dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE))
            dlclose(handle);
    }
#endif
}
