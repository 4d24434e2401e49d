/*
 * Carries one exception past libjpeg's C frames: it is stored in the call state, the jump drops
 * those frames, and the guard then throws it.
 */
#include "engine/internal/JpegGuard.h"

#include <cstdlib>
#include <utility>

#include "engine/Exceptions.h"

void JpegKeepException(j_common_ptr cinfo, std::exception_ptr error) noexcept
{
    TJpegCallState* state = JpegCallState(cinfo);
    if (!state->error)
        state->error = std::move(error);
}

void JpegJumpBack(j_common_ptr cinfo) noexcept
{
    TJpegCallState* state = cinfo->client_data ? JpegCallState(cinfo) : nullptr;
    if (!state || !state->jump) {
        std::fputs("libjpeg called back outside a guarded call\n", stderr);
        std::abort();
    }
    std::longjmp(*state->jump, 1);
}

void JpegRaiseKept(TJpegCallState* state)
{
    // Emptied before the throw, or the next failure on this object would be dropped in favour of
    // this one.
    std::exception_ptr error = std::exchange(state->error, nullptr);
    if (!error)
        throw Exception("libjpeg returned without a reason");
    std::rethrow_exception(error);
}
