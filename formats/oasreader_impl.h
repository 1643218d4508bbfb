#pragma once
// Helpers shared by the source files of the OASIS reader.
#include <cstdint>
#include <string>

#include "formats/oasstream.h"
#include "formats/textformat.h"

namespace oasimpl {

constexpr const char* kReadCaption = "OAS Read Error";

[[noreturn]] inline void ThrowRange()
{
    throw COASError("coordinate out of range", kReadCaption);
}

inline int64_t Add(int64_t a, int64_t b)
{
    int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        ThrowRange();
    return r;
}

inline int64_t Mul(int64_t a, int64_t b)
{
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r))
        ThrowRange();
    return r;
}

inline int32_t ToCoord(int64_t v)
{
    if (v < INT32_MIN || v > INT32_MAX)
        ThrowRange();
    return int32_t(v);
}

// An unsigned-integer read as a signed 64-bit value.
inline int64_t ToSigned(uint64_t v)
{
    if (v > uint64_t(INT64_MAX))
        ThrowRange();
    return int64_t(v);
}

}  // namespace oasimpl
