/*
 * Loads the library on the first symbol lookup, once even across threads, and aborts with the
 * loader's message on any failure.
 */
#include "engine/sharedlibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {
[[noreturn]] void Fail(const char* what, const char* name) {
    const char* why = dlerror();
    std::fprintf(stderr, "tramline: cannot load %s %s: %s\n", what, name, why ? why : "unknown error");
    std::abort();
}
}  // namespace

void* SharedLibrary::Symbol(const char* symbol) {
    std::call_once(opened_, [this] {
        // RTLD_NOW makes unresolved functions fail here, not in a later call; RTLD_LOCAL keeps the
        // library's names out of global lookup.
        handle_ = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
        if (!handle_) Fail("library", soname_);
    });
    void* address = dlsym(handle_, symbol);
    if (!address) Fail("function", symbol);
    return address;
}

bool SharedLibrary::isOpen() const { return handle_ != nullptr; }

}  // namespace engine
