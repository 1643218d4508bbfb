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

wxString FormatFieldDouble(double v)
{
    // "%g" in the C locale, with as few digits as reading back exactly needs.
    std::string s;
    for (int digits = 6; digits <= 17; ++digits) {
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out.precision(digits);
        out << v;
        s = out.str();
        std::istringstream in(s);
        in.imbue(std::locale::classic());
        double back = 0;
        if ((in >> back) && back == v)
            break;
    }
    return wxString(s);
}
