// The one way into libjpeg, and the way back out of our callbacks.
//
// libjpeg is C. A C++ exception must never unwind through its frames: that
// works only where the library happens to be built with unwind tables. So
// every call into the library runs inside JpegGuard, which sets a jump
// point; every callback of ours that the library calls (error_exit,
// output_message, the source hooks, the progress monitor) and every writer
// operation (they call back into the library) catches its own C++
// exceptions, keeps them in the call state and longjmps back to the
// innermost guard, which raises the kept exception again in C++. No object
// with a destructor may live between the jump point and the jump: the guard
// holds only trivially destructible locals, and each callback leaves every
// block holding such objects (try blocks included) before it jumps.
#pragma once

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs size_t and FILE declared first
#include <exception>

#include <jpeglib.h>

// What a decompression object's client_data points to while our code drives
// it. Whoever creates the object owns this record for the object's life.
struct TJpegCallState {
    std::jmp_buf* jump = nullptr;  // the innermost guard's jump point
    std::exception_ptr error;      // what a callback kept for the guard
};

inline TJpegCallState* JpegCallState(j_common_ptr cinfo)
{
    return static_cast<TJpegCallState*>(cinfo->client_data);
}

// Keeps the exception in flight (call inside a catch block) for the guard.
void JpegKeepException(j_common_ptr cinfo) noexcept;
// Keeps the given exception for the guard.
void JpegKeepException(j_common_ptr cinfo, std::exception_ptr error) noexcept;
// Jumps back to the innermost guard, which raises the kept exception. Called
// outside every guard it aborts the program: returning into the library is
// not an option.
[[noreturn]] void JpegJumpBack(j_common_ptr cinfo) noexcept;

// Raises the kept exception (after the jump); not for other callers.
[[noreturn]] void JpegRaiseKept(TJpegCallState* state);

// Runs body(), which calls into libjpeg, under a jump point. body must not
// throw; anything that goes wrong inside comes back by JpegJumpBack and
// leaves here as the kept exception.
template <typename Body>
void JpegGuard(j_common_ptr cinfo, Body&& body)
{
    TJpegCallState* const state = JpegCallState(cinfo);
    std::jmp_buf* const outer = state->jump;
    std::jmp_buf point;
    state->jump = &point;
    if (setjmp(point) == 0) {
        body();
        state->jump = outer;
    } else {
        state->jump = outer;
        JpegRaiseKept(state);
    }
}

template <typename Body>
void JpegGuard(j_decompress_ptr cinfo, Body&& body)
{
    JpegGuard(reinterpret_cast<j_common_ptr>(cinfo), static_cast<Body&&>(body));
}
