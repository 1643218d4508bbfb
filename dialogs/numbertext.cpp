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
std::string GeneralText(double v, int digits)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out.precision(digits);
    out << v;
    return out.str();
}

// "%.*g" in the C locale with the fewest digits (6 and up) whose text reads back as `ok`
// accepts; false, with the 17-digit text, when none does.
template <class ReadsBack>
bool ShortestText(double v, ReadsBack ok, std::string& s)
{
    for (int digits = 6; digits <= 17; ++digits) {
        s = GeneralText(v, digits);
        double back = 0;
        if (ParseFieldDouble(s, back) && ok(back))
            return true;
    }
    return false;
}
}  // namespace

wxString FormatFieldDouble(double v)
{
    // As few digits as reading back exactly needs.
    std::string s;
    ShortestText(v, [v](double back) { return back == v; }, s);
    return wxString(s);
}

wxString FormatFieldShort(double v)
{
    return wxString(GeneralText(v, 6));
}

wxString FormatFieldLength(double db, double unit)
{
    const double v = db * unit;
    if (!(unit > 0) || !std::isfinite(v) || db != std::nearbyint(db))
        return FormatFieldDouble(v);
    // The product carries float noise (567002 x 0.001 is 567.0020000000001): the text
    // only has to come back to the same whole number of database units.
    std::string s;
    if (ShortestText(v, [db, unit](double back) { return std::nearbyint(back / unit) == db; }, s))
        return wxString(s);
    return FormatFieldDouble(v);
}
