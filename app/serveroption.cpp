#include "app/serveroption.h"

#include <cstdint>

namespace {
// Leading integer of `text` ("+80x" gives 80); values far outside the port
// range saturate instead of overflowing.
std::int64_t LeadingInteger(const wxString& text)
{
    size_t i = 0;
    bool negative = false;
    if (i < text.length() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < text.length() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value < 1000000)
            value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}
}  // namespace

int QvrParseServerPort(const std::vector<wxString>& args)
{
    std::int64_t port = 0;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] != "-svr")
            continue;
        if (i + 1 < args.size()) {
            port = LeadingInteger(args[i + 1]);
            ++i;
        } else {
            port = kQvrDefaultServerPort;
        }
    }
    // A port is 16 bits: anything outside 1..65535 starts nothing rather than
    // wrapping onto another port.
    return (port >= 1 && port <= 65535) ? static_cast<int>(port) : 0;
}
