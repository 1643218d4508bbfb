/*
 * Formats printf arguments into a std::string, measuring the length first.
 */
#include "formats/textformat.h"

#include <cstdarg>
#include <cstdio>

std::string Printf(const char* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    va_list ap2;
    // One va_list serves one pass only; the copy feeds the writing pass.
    va_copy(ap2, ap);
    const int n = std::vsnprintf(nullptr, 0, fmt, ap);
    va_end(ap);
    std::string s(n > 0 ? size_t(n) : 0, '\0');
    if (n > 0)
        std::vsnprintf(&s[0], size_t(n) + 1, fmt, ap2);
    va_end(ap2);
    return s;
}
