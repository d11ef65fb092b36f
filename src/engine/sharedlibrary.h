#pragma once
// A shared library opened the first time one of its functions is needed, so
// that a run which never needs it does not pay for loading it and everything
// it depends on. The entry points the engine calls are defined as small
// forwarding functions (see SharedLibrary::Forward) under the library's own
// names, so callers include the library's headers and call it as usual.

#include <mutex>

namespace engine {

class SharedLibrary {
public:
    // `soname` as the dynamic loader knows it, e.g. "libcurl.so.4".
    explicit constexpr SharedLibrary(const char* soname) : soname_(soname) {}
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // The address of `symbol`, opening the library first if needed. A library
    // or symbol that is missing ends the program with a message naming it, as
    // the loader would have at start-up when it was linked directly.
    void* Symbol(const char* symbol);
    // Whether the library has been opened (for tests and start-up figures).
    bool isOpen() const;

    // The function `F` of this library, looked up once.
    template <class F>
    F Function(const char* symbol) {
        return reinterpret_cast<F>(Symbol(symbol));
    }

private:
    const char* soname_;
    std::once_flag opened_;
    void* handle_ = nullptr;
};

namespace detail {
template <class F>
struct ResultOf;
template <class R, class... A>
struct ResultOf<R (*)(A...)> {
    using type = R;
};
}  // namespace detail

}  // namespace engine

// Defines `name` with C linkage to call the same function of `library` (a
// SharedLibrary), looked up on the first call. `params` is the parameter list
// as declared in the library's header, `args` the matching argument list.
#define TRAMLINE_FORWARD(library, name, params, args)                                         \
    extern "C" engine::detail::ResultOf<decltype(&name)>::type name params {                  \
        static const auto target = (library).Function<decltype(&name)>(#name);               \
        return target args;                                                                   \
    }
