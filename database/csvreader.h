#pragma once
#include <istream>
#include <string>
#include <vector>

// Reads a text stream line by line and splits each line into fields at any of a set of
// separator characters, honouring double-quoted fields ("" inside quotes is one quote).
// Used for the layer table files.
class CCsvReader {
public:
    CCsvReader(std::istream* input, std::string separators);

    // Reads the next line (CR LF, lone CR or lone LF end it; a last line without a line end
    // counts too), splits it and copies it to `line`. False at the end of the stream with
    // nothing read, and after a read error.
    bool ReadLine(std::string& line);
    // Refuses lines longer than `bytes` (0, the default: no limit): ReadLine then
    // stops with false, `line` holding the first `bytes` bytes, and LineTooLong()
    // tells it apart from the end of the stream.
    void SetMaxLineLength(size_t bytes) { m_maxLine = bytes; }
    bool LineTooLong() const { return m_tooLong; }
    // Splits the current line again; returns the field count.
    int Split();
    // Field n of the last split, or an empty string when out of range.
    std::string GetField(int n) const;
    int GetFieldCount() const { return m_nfield; }
    // The quoted-field step of Split: reads from `pos` (just after the opening quote) into
    // `field`; returns the end position (the separator after the field, or the line length).
    int ReadQuoted(const std::string& line, std::string& field, int pos) const;

private:
    std::istream* m_input;
    std::string m_line;
    std::vector<std::string> m_fields;   // reused from line to line; never shrinks
    int m_nfield = 0;
    std::string m_sep;
    size_t m_maxLine = 0;
    bool m_tooLong = false;
};
