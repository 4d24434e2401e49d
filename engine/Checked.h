// 32-bit coordinate arithmetic that refuses to wrap.
#pragma once

#include <cstdint>

#include "engine/Exceptions.h"

// The builtin computes the sum without wrapping and reports whether it fits in 32 bits, so
// INT32_MAX + 1 throws EIntOverflow instead of being undefined signed overflow.
inline int32_t CheckedAdd(int32_t a, int32_t b)
{
    int32_t r;
    if (__builtin_add_overflow(a, b, &r))
        throw EIntOverflow();
    return r;
}

inline int32_t CheckedSub(int32_t a, int32_t b)
{
    int32_t r;
    if (__builtin_sub_overflow(a, b, &r))
        throw EIntOverflow();
    return r;
}

inline int32_t CheckedMul(int32_t a, int32_t b)
{
    int32_t r;
    if (__builtin_mul_overflow(a, b, &r))
        throw EIntOverflow();
    return r;
}
