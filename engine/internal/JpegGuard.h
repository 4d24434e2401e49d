// The one way into libjpeg, and the way back out of our callbacks.
//
// libjpeg is C. A C++ exception must never unwind through its frames: that
// works only where the library happens to be built with unwind tables. So
// every call into the library runs inside JpegGuard, which sets a jump
// point. Every callback of ours that the library calls (error_exit,
// output_message, the source hooks, the progress monitor) and every writer
// operation (they call back into the library) does its C++ work through
// JpegCallOrJumpBack, which keeps what the work throws in the call state and
// longjmps back to the innermost guard; a callback's own errors go the same
// way through JpegRaise. The guard raises the kept exception again in C++.
//
// A longjmp skips frames without running destructors, so nothing with a
// destructor may live in a frame that a jump leaves. The frames between a
// guard and a jump are the guard's own, the body it runs, the library's C
// frames and the callback that jumps. How each stays free of such objects:
// - JpegGuard holds the jump point and two pointers; the body's closure must
//   be trivially destructible (checked), and the bodies only call the library
//   and keep plain values.
// - A callback keeps only plain locals (counts, byte buffers) and does all
//   that may throw or own memory (stream calls, event handlers, strings)
//   inside the work it hands to JpegCallOrJumpBack. That helper jumps only
//   after its try statement has ended: the work's frames are gone, its locals
//   destroyed, the exception object released into the kept exception_ptr.
//   (A jump out of a catch handler would also leave the runtime's record of
//   the caught exception behind.)
//   The work's closure and its result must be trivially destructible
//   (checked), since they live in the helper's frame across the jump.
// - The kept exception lives in the call state, which outlives the guard.
#pragma once

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs size_t and FILE declared first
#include <exception>
#include <type_traits>

#include <jpeglib.h>

#include "engine/internal/JpegRecords.h"

// What a library object's client_data points to while our code drives it.
// Whoever creates the object owns this record for the object's life.
struct TJpegCallState {
    std::jmp_buf* jump = nullptr;  // the innermost guard's jump point
    std::exception_ptr error;      // what a callback kept for the guard
};

// Attaches the call state to a compression or decompression object. A
// record that derives from TJpegCallState arrives here as its base part,
// which is what JpegCallState gives back.
template <typename Object>
void AttachJpegCallState(Object cinfo, TJpegCallState* state)
{
    Common(cinfo)->client_data = state;
}

template <typename Object>
TJpegCallState* JpegCallState(Object cinfo)
{
    return static_cast<TJpegCallState*>(Common(cinfo)->client_data);
}

// Keeps the given exception for the guard. The first one kept is the cause;
// later ones are its consequences and are dropped.
void JpegKeepException(j_common_ptr cinfo, std::exception_ptr error) noexcept;
// Jumps back to the innermost guard, which raises the kept exception. Called
// outside every guard it aborts the program: returning into the library is
// not an option.
[[noreturn]] void JpegJumpBack(j_common_ptr cinfo) noexcept;

// Raises the kept exception (after the jump); not for other callers.
[[noreturn]] void JpegRaiseKept(TJpegCallState* state);

// Runs work() for a callback and returns its result. When work throws, the
// exception is kept and the call jumps back to the guard instead of
// returning (see the top of this file for what work may hold).
template <typename Object, typename Work>
auto JpegCallOrJumpBack(Object cinfo, Work&& work) noexcept
{
    using Result = decltype(work());
    static_assert(std::is_trivially_destructible_v<std::remove_reference_t<Work>>,
                  "the work's closure lives across the jump");
    bool thrown = false;
    if constexpr (std::is_void_v<Result>) {
        try {
            work();
        } catch (...) {
            JpegKeepException(Common(cinfo), std::current_exception());
            thrown = true;
        }
        if (thrown)
            JpegJumpBack(Common(cinfo));
    } else {
        static_assert(std::is_trivially_destructible_v<Result>, "the result lives across the jump");
        Result result{};
        try {
            result = work();
        } catch (...) {
            JpegKeepException(Common(cinfo), std::current_exception());
            thrown = true;
        }
        if (thrown)
            JpegJumpBack(Common(cinfo));
        return result;
    }
}

// Raises an exception of type E, made from args, to the guard: keeps it and
// jumps back. When making it fails (no memory for its text), that failure
// is what the guard raises.
template <typename E, typename Object, typename... Args>
[[noreturn]] void JpegRaise(Object cinfo, const Args&... args) noexcept
{
    JpegCallOrJumpBack(cinfo, [&] { JpegKeepException(Common(cinfo), std::make_exception_ptr(E(args...))); });
    JpegJumpBack(Common(cinfo));
}

// Runs body(), which calls into libjpeg, under a jump point. Anything that
// goes wrong inside comes back by JpegJumpBack and leaves here as the kept
// exception. body must not throw itself: that would end the program, as it
// would leave the jump point behind.
template <typename Object, typename Body>
void JpegGuard(Object cinfo, Body&& body)
{
    static_assert(std::is_trivially_destructible_v<std::remove_reference_t<Body>>,
                  "the body's closure lives across the jump");
    TJpegCallState* const state = JpegCallState(cinfo);
    std::jmp_buf* const outer = state->jump;
    std::jmp_buf point;
    state->jump = &point;
    if (setjmp(point) == 0) {
        [&]() noexcept { body(); }();
        state->jump = outer;
    } else {
        state->jump = outer;
        JpegRaiseKept(state);
    }
}
