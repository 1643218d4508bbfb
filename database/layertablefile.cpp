/*
 * Reads and writes layer tables as comma-separated text, in a 2D form of 11 columns or a 3D form
 * of 14, and copies parsed rows onto existing styles. Writing builds the whole text first (header,
 * then one row per style in map order) and passes it to CReplacingFile, which is committed only
 * after every byte is written. Reading skips a byte-order mark, reads lines through CCsvReader,
 * skips comment, header and short lines, and validates each remaining line with CheckRow. The
 * first bad row clears all rows and fills LayerTableError with a line number and a 1-based column.
 */
#include "database/layertablefile.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <unordered_set>

#include "database/csvreader.h"
#include "database/fillpatterns.h"
#include "database/replacefile.h"

namespace {

// The two headers as the forms have always been written: the 2D one has no
// blank after "Fill Pattern Id,", the 3D one has.
const char* const kHeader2D =
    "Visible, Layer#, DataType, Fill Solid Color, Draw Hatch, Fill Color, Fill Pattern Id,"
    "Outline Color, Outline Type, Outline Width, Description";
const char* const kHeader3D =
    "Visible, Layer#, DataType, Fill Solid Color, Draw Hatch, Fill Color, Fill Pattern Id, "
    "Outline Color, Outline Type, Outline Width, Description, "
    "Z-Order, Height, Z-Level";

// Indexed by Column, so its order must match the enum and both headers; the names appear in error
// messages.
const char* const kColumnNames[14] = {
    "Visible",      "Layer#",        "DataType",    "Fill Solid Color", "Draw Hatch",
    "Fill Color",   "Fill Pattern Id", "Outline Color", "Outline Type",   "Outline Width",
    "Description",  "Z-Order",       "Height",      "Z-Level",
};

// Field positions within a row; the last three exist only in the 3D form.
enum Column {
    kColVisible, kColLayer, kColDatatype, kColFillSolid, kColDrawHatch, kColFillColour,
    kColPattern, kColOutlineColour, kColPenStyle, kColPenWidth, kColDescription,
    kColOrder, kColHeight, kColZLevel,
};

// ------------------------------------------------------------------ writing

void AppendInt(std::string& out, long long v)
{
    // 24 bytes hold any long long, which needs at most 20 characters with its sign, so to_chars
    // cannot run out of room, and unlike printf it ignores the locale.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Shortest text that reads back as the same float, whatever the C locale.
void AppendFloat(std::string& out, float v)
{
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Components are separated by blanks, not commas, so a colour stays a single field. Example:
// 0xFF6820 is written as 255 104 32.
void AppendColour(std::string& out, std::uint32_t rgb)
{
    AppendInt(out, (rgb >> 16) & 255u);
    out += ' ';
    AppendInt(out, (rgb >> 8) & 255u);
    out += ' ';
    AppendInt(out, rgb & 255u);
}

// A description that would split the row or lose its quotes is quoted; line
// ends would split the file, so they become blanks.
void AppendDescription(std::string& out, const char* text)
{
    // A style without a description gets an empty field, and ApplyLayerTableRows never applies an
    // empty description.
    if (!text)
        return;
    std::string d(text);
    for (char& c : d)
        if (c == '\r' || c == '\n')
            c = ' ';
    // Quotes are doubled inside the quoted form. Example: the text a,"b" is written as "a,""b""".
    if (d.find_first_of(",\"") == std::string::npos) {
        out += d;
        return;
    }
    out += '"';
    for (char c : d) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

void AppendRow(std::string& out, const LayerStatus& s, LayerTableForm form)
{
    // Flags are written as 1 or 0, and ParseFlag reads anything but 0 as set.
    out += s.m_visible ? '1' : '0';
    out += ',';
    AppendInt(out, s.m_layer);
    out += ',';
    AppendInt(out, s.m_datatype);
    out += ',';
    out += s.m_fillSolid ? '1' : '0';
    out += ',';
    out += s.m_drawHatch ? '1' : '0';
    out += ',';
    AppendColour(out, s.GetFillRGB());
    out += ',';
    // No pattern is written as 0. Reading the row back cannot give a pattern to a style without
    // one, because ApplyLayerTableRows only changes the pattern of styles that already have one.
    AppendInt(out, s.HasPattern() ? s.GetPatternIndex() : 0);
    out += ',';
    AppendColour(out, s.GetOutlineRGB());
    out += ',';
    AppendInt(out, s.m_penStyle);
    out += ',';
    AppendInt(out, s.m_penWidth);
    out += ',';
    AppendDescription(out, s.GetDescription());
    // The three 3D columns are appended only in the 3D form, so each row is as wide as its header.
    if (form == LayerTableForm::Form3D) {
        out += ',';
        AppendInt(out, s.m_order3D);
        out += ',';
        AppendFloat(out, s.m_height3D);
        out += ',';
        AppendFloat(out, s.m_zLevel3D);
    }
    out += '\n';
}

// ------------------------------------------------------------------ reading

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string Trimmed(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

// The number text of a field: blanks around it and one leading '+' dropped
// (from_chars takes neither); false when nothing is left.
bool NumberText(const std::string& field, std::string& t)
{
    t = Trimmed(field);
    // Only one '+' is dropped, so ++5 fails while +5 reads as 5.
    if (!t.empty() && t[0] == '+')
        t.erase(0, 1);
    return !t.empty() && t[0] != '+';
}

// The whole text as a 32-bit integer.
bool ParseInt32(const std::string& field, std::int32_t& value)
{
    std::string t;
    if (!NumberText(field, t))
        return false;
    const char* end = t.data() + t.size();
    const auto r = std::from_chars(t.data(), end, value);
    // Requiring ptr == end refuses trailing text such as 12abc. A value outside 32 bits is
    // reported as out of range, and value is left unchanged.
    return r.ec == std::errc() && r.ptr == end;
}

// The whole text as a finite single-precision number.
bool ParseFiniteFloat(const std::string& field, float& value)
{
    std::string t;
    if (!NumberText(field, t))
        return false;
    const char* end = t.data() + t.size();
    float v = 0.0f;
    const auto r = std::from_chars(t.data(), end, v, std::chars_format::general);
    // Text such as inf or nan parses but is refused by isfinite; value is written only on success.
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// Exactly three whole numbers separated by blanks; each taken modulo 256.
bool ParseColour(const std::string& field, std::uint8_t rgb[3])
{
    size_t i = 0;
    int n = 0;
    std::uint8_t out[3] = {0, 0, 0};
    // Splits the field on blanks. Example: 300 -1 5 gives 44 255 5. A fourth number fails on n ==
    // 3, an empty field fails on n != 3, and rgb is untouched on failure.
    while (true) {
        while (i < field.size() && IsBlank(field[i]))
            ++i;
        if (i == field.size())
            break;
        size_t j = i;
        while (j < field.size() && !IsBlank(field[j]))
            ++j;
        std::int32_t v = 0;
        if (n == 3 || !ParseInt32(field.substr(i, j - i), v))
            return false;
        out[n++] = std::uint8_t(std::uint32_t(v) & 255u);
        i = j;
    }
    if (n != 3)
        return false;
    std::memcpy(rgb, out, 3);
    return true;
}

// Only exactly "0" clears a flag.
bool ParseFlag(const std::string& field)
{
    // A field of " 0" and an empty field both count as set.
    return field != "0";
}

bool StartsWithNoCase(const std::string& s, const char* prefix)
{
    // Only ASCII letters are folded to lower case.
    const size_t n = std::strlen(prefix);
    if (s.size() < n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        char a = s[i], b = prefix[i];
        if (a >= 'A' && a <= 'Z')
            a = char(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z')
            b = char(b - 'A' + 'a');
        if (a != b)
            return false;
    }
    return true;
}

// 1-based column of byte `pos` of a line: separators before it that stand
// outside quotes, plus one.
int ColumnAt(const std::string& line, size_t pos)
{
    int column = 1;
    bool quoted = false;
    // A doubled quote toggles twice and so changes nothing. Example: in a,"b,c",d the d stands in
    // column 3, because the comma inside quotes is not counted.
    for (size_t i = 0; i < pos && i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ',' && !quoted)
            ++column;
    }
    return column;
}

// Editors on other systems begin UTF-8 text with a byte-order mark.
void SkipByteOrderMark(std::istream& in)
{
    // Only a stream that can go back is looked at: the bytes read must not be lost.
    const std::istream::pos_type start = in.tellg();
    // tellg returns -1 for a stream that cannot seek, and clear resets the failbit that tellg may
    // have set.
    if (start == std::istream::pos_type(-1)) {
        in.clear();
        return;
    }
    char mark[3] = {0, 0, 0};
    in.read(mark, 3);
    // A mark is consumed. After a short read or different bytes, the stream flags are cleared and
    // the stream goes back to where it started.
    if (in.gcount() == 3 && std::memcmp(mark, "\xEF\xBB\xBF", 3) == 0)
        return;
    in.clear();
    in.seekg(start);
}

void SetError(LayerTableError& error, const std::string& name, int line, int column, const std::string& why)
{
    error.line = line;
    error.column = column;
    char head[64];
    // The two numbers take at most 11 characters each, so the head stays well below 64 bytes.
    std::snprintf(head, sizeof head, ": line %d, column %d: ", line, column);
    error.message = "Error reading layer file " + name + head + why;
}

class CRowChecker {
public:
    // Holds references to the reader, the name and the error, so a checker must not outlive them.
    CRowChecker(const CCsvReader& csv, const std::string& name, int line, LayerTableError& error)
        : m_csv(csv), m_name(name), m_line(line), m_error(error)
    {
    }

    bool Int(int col, std::int32_t& v)
    {
        if (ParseInt32(m_csv.GetField(col), v))
            return true;
        return Fail(col, std::string(kColumnNames[col]) + " is not a whole number of 32 bits");
    }
    bool IntRange(int col, std::int32_t& v, std::int32_t lo, std::int32_t hi)
    {
        if (!Int(col, v))
            return false;
        if (v >= lo && v <= hi)
            return true;
        return Fail(col, std::string(kColumnNames[col]) + " must lie from " + std::to_string(lo) + " to " +
                             std::to_string(hi));
    }
    bool Colour(int col, std::uint8_t rgb[3])
    {
        if (ParseColour(m_csv.GetField(col), rgb))
            return true;
        return Fail(col, std::string(kColumnNames[col]) + " must be three whole numbers (red green blue)");
    }
    bool Float(int col, float& v)
    {
        if (ParseFiniteFloat(m_csv.GetField(col), v))
            return true;
        return Fail(col, std::string(kColumnNames[col]) + " is not a finite number");
    }

private:
    bool Fail(int col, const std::string& why)
    {
        // Columns are 0-based here but 1-based in messages.
        SetError(m_error, m_name, m_line, col + 1, why);
        return false;
    }

    const CCsvReader& m_csv;
    const std::string& m_name;
    int m_line;
    LayerTableError& m_error;
};

bool CheckRow(const CCsvReader& csv, const std::string& name, int line, LayerTableForm form, LayerTableRow& row,
              LayerTableError& error)
{
    CRowChecker check(csv, name, line, error);
    row.line = line;
    // Flags cannot fail. The other checks run in column order, so the leftmost bad field is the
    // one reported. On failure row is partly filled, and the caller discards it.
    row.visible = ParseFlag(csv.GetField(kColVisible));
    row.fillSolid = ParseFlag(csv.GetField(kColFillSolid));
    row.drawHatch = ParseFlag(csv.GetField(kColDrawHatch));
    // Pen style must lie within kPenSolid..kPenDotDash (100..104), and pen width within 0..100.
    if (!check.Int(kColLayer, row.layer) || !check.Int(kColDatatype, row.datatype) ||
        !check.Colour(kColFillColour, row.fill) || !check.Int(kColPattern, row.patternIndex) ||
        !check.Colour(kColOutlineColour, row.outline) ||
        !check.IntRange(kColPenStyle, row.penStyle, kPenSolid, kPenDotDash) ||
        !check.IntRange(kColPenWidth, row.penWidth, 0, 100))
        return false;
    // The description is not checked; an empty one is later ignored when rows are applied.
    row.description = csv.GetField(kColDescription);
    row.has3D = form == LayerTableForm::Form3D;
    // In the 3D form, z-order must be non-negative and both height and z-level must be finite.
    if (row.has3D &&
        (!check.IntRange(kColOrder, row.order3D, 0, INT32_MAX) || !check.Float(kColHeight, row.height3D) ||
         !check.Float(kColZLevel, row.zLevel3D)))
        return false;
    return true;
}

}  // namespace

int LayerTableColumns(LayerTableForm form)
{
    return form == LayerTableForm::Form3D ? 14 : 11;
}

const char* LayerTableHeader(LayerTableForm form)
{
    return form == LayerTableForm::Form3D ? kHeader3D : kHeader2D;
}

std::string FormatLayerTable(const LayerMap& layers, LayerTableForm form)
{
    std::string out;
    // Reserves an estimate of 64 bytes per row.
    out.reserve(64 + layers.size() * 64);
    out += LayerTableHeader(form);
    out += '\n';
    // Map order is key order; null styles are left out.
    for (const auto& kv : layers)
        if (kv.second)
            AppendRow(out, *kv.second, form);
    return out;
}

void WriteLayerTable(std::ostream& out, const LayerMap& layers, LayerTableForm form)
{
    out << FormatLayerTable(layers, form);
}

bool WriteLayerTableFile(const std::string& path, const LayerMap& layers, LayerTableForm form,
                         LayerTableError& error)
{
    // Resets the error so that a success leaves no stale message.
    error = LayerTableError();
    CReplacingFile file;
    if (!file.Open(path.c_str())) {
        error.message = "Error opening file:" + path;
        return false;
    }
    const std::string text = FormatLayerTable(layers, form);
    // A short write or a failed Commit abandons the file and reports a write error.
    if (std::fwrite(text.data(), 1, text.size(), file.Stream()) != text.size() || !file.Commit()) {
        file.Abandon();
        error.message = "Error writing file:" + path;
        return false;
    }
    return true;
}

bool ReadLayerTable(std::istream& in, const std::string& name, LayerTableForm form,
                    std::vector<LayerTableRow>& rows, LayerTableError& error)
{
    rows.clear();
    error = LayerTableError();
    SkipByteOrderMark(in);
    CCsvReader csv(&in, ",");
    csv.SetMaxLineLength(kLayerTableMaxLine);
    const int needed = LayerTableColumns(form);
    std::string line;
    int lineNo = 0;
    // Records the error and empties rows, so a failed read never returns part of a table.
    auto fail = [&](int column, const std::string& why) {
        SetError(error, name, lineNo, column, why);
        rows.clear();
        return false;
    };
    while (true) {
        const bool got = csv.ReadLine(line);
        ++lineNo;
        // Checked before got, so an over-long last line also fails. The column reported is the one
        // reached at the end of the text that was kept.
        if (csv.LineTooLong())
            return fail(ColumnAt(line, line.size()),
                        "the line is longer than " + std::to_string(kLayerTableMaxLine) + " bytes");
        if (!got)
            break;
        const size_t nul = line.find('\0');
        if (nul != std::string::npos)
            return fail(ColumnAt(line, nul), "the line holds a NUL byte");
        // Lines starting with // are skipped, and so is any line starting with Visible in any
        // letter case, which covers the header.
        if (line.compare(0, 2, "//") == 0 || StartsWithNoCase(line, "Visible"))
            continue;
        // Lines with too few fields are skipped without an error; fields beyond the form's count
        // are never read.
        if (csv.GetFieldCount() < needed)
            continue;
        LayerTableRow row;
        // CheckRow has already filled error.
        if (!CheckRow(csv, name, lineNo, form, row, error)) {
            rows.clear();
            return false;
        }
        rows.push_back(std::move(row));
    }
    // bad() separates a failed read from an ordinary end of input.
    if (in.bad())
        return fail(1, "the file could not be read");
    return true;
}

bool ReadLayerTableFile(const std::string& path, LayerTableForm form, std::vector<LayerTableRow>& rows,
                        LayerTableError& error)
{
    rows.clear();
    // Binary mode passes every byte unchanged, with no line-end translation.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // The error is reset here only on this path, because ReadLayerTable resets it on every
        // other path.
        error = LayerTableError();
        error.message = "Error opening file:" + path;
        return false;
    }
    return ReadLayerTable(in, path, form, rows, error);
}

int ApplyLayerTableRows(const std::vector<LayerTableRow>& rows, LayerMap& layers, std::vector<LayerKey>* changed)
{
    int applied = 0;
    // Keeps changed free of duplicate keys.
    std::unordered_set<LayerKey> seen;
    for (const LayerTableRow& row : rows) {
        // Looks rows up with the map's own key. A pair without a style is skipped, never created.
        const LayerKey key = MakeLayerKey(row.layer, row.datatype);
        auto it = layers.find(key);
        if (it == layers.end() || !it->second)
            continue;
        LayerStatus& s = *it->second;
        s.m_visible = row.visible;
        s.m_fillSolid = row.fillSolid;
        s.m_drawHatch = row.drawHatch;
        s.m_fillColour = wxColour(row.fill[0], row.fill[1], row.fill[2], wxALPHA_OPAQUE);
        // The brush is rebuilt so that it matches the new fill colour.
        s.m_fillBrush = wxBrush(s.m_fillColour, wxBRUSHSTYLE_SOLID);
        // The pattern changes only when the style already has one and the row's index is below
        // kFillPatternCount; -1 or a larger index keeps the current pattern.
        if (s.HasPattern() && row.patternIndex >= 0 && row.patternIndex < kFillPatternCount)
            s.SetPatternIndex(row.patternIndex);
        s.m_outlineColour = wxColour(row.outline[0], row.outline[1], row.outline[2], wxALPHA_OPAQUE);
        s.m_penStyle = row.penStyle;
        s.m_penWidth = row.penWidth;
        // An empty field keeps the old text, so rows written for styles without a description
        // change nothing here.
        if (!row.description.empty())
            s.SetDescription(row.description.c_str());
        // The 3D settings are taken only from rows read in the 3D form.
        if (row.has3D) {
            s.m_order3D = row.order3D;
            s.m_height3D = row.height3D;
            s.m_zLevel3D = row.zLevel3D;
        }
        // applied counts every row applied, so two rows for one pair count twice and the later row
        // wins. changed lists each key once, in the order of first change.
        ++applied;
        if (changed && seen.insert(key).second)
            changed->push_back(key);
    }
    return applied;
}
