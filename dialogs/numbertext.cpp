#include "dialogs/numbertext.h"

#include <cmath>
#include <locale>
#include <sstream>

bool ParseFieldDouble(const wxString& text, double& value)
{
    wxString t = text;
    t.Trim(true).Trim(false);
    double v = 0;
    if (t.empty() || !(t.ToCDouble(&v) || t.ToDouble(&v)) || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

bool ParseFieldInteger(const wxString& text, long long& value)
{
    wxString t = text;
    t.Trim(true).Trim(false);
    wxLongLong_t v = 0;
    if (t.empty() || !t.ToLongLong(&v, 10))
        return false;
    value = v;
    return true;
}

namespace {
// "%.*g" in the C locale.
std::string CText(double v, int digits)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(digits);
    out << v;
    return out.str();
}
}  // namespace

wxString FormatFieldDouble(double v)
{
    // As few digits as reading back exactly needs.
    std::string s;
    for (int digits = 6; digits <= 17; ++digits) {
        s = CText(v, digits);
        double back = 0;
        if (ParseFieldDouble(s, back) && back == v)
            break;
    }
    return wxString(s);
}

wxString FormatFieldLength(double db, double unit)
{
    const double v = db * unit;
    if (!(unit > 0) || !std::isfinite(v) || db != std::nearbyint(db))
        return FormatFieldDouble(v);
    // The product carries float noise (567002 x 0.001 is 567.0020000000001): the text
    // only has to come back to the same whole number of database units.
    for (int digits = 6; digits <= 17; ++digits) {
        const std::string s = CText(v, digits);
        double back = 0;
        if (ParseFieldDouble(s, back) && std::nearbyint(back / unit) == db)
            return wxString(s);
    }
    return FormatFieldDouble(v);
}
