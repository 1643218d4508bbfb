#pragma once
// Helpers shared by the source files of the OASIS reader.
#include <cstdint>
#include <string>

#include "formats/oasstream.h"
#include "formats/textformat.h"

// OASIS record types: the first byte of a record.
namespace oasrec {
enum : uint8_t {
    R_PAD = 0, R_START = 1, R_END = 2, R_CELLNAME = 3, R_CELLNAME_REF = 4, R_TEXTSTRING = 5,
    R_TEXTSTRING_REF = 6, R_PROPNAME = 7, R_PROPNAME_REF = 8, R_PROPSTRING = 9, R_PROPSTRING_REF = 10,
    R_LAYERNAME = 11, R_LAYERNAME_TEXT = 12, R_CELL_REF = 13, R_CELL = 14, R_XYABSOLUTE = 15,
    R_XYRELATIVE = 16, R_PLACEMENT = 17, R_PLACEMENT_MA = 18, R_TEXT = 19, R_RECTANGLE = 20,
    R_POLYGON = 21, R_PATH = 22, R_TRAPEZOID = 23, R_TRAPEZOID_A = 24, R_TRAPEZOID_B = 25,
    R_CTRAPEZOID = 26, R_CIRCLE = 27, R_PROPERTY = 28, R_PROPERTY_REPEAT = 29, R_XNAME = 30,
    R_XNAME_REF = 31, R_XELEMENT = 32, R_XGEOMETRY = 33, R_CBLOCK = 34,
};
}  // namespace oasrec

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
