/*
 * Reads a stream one character at a time into m_line and splits it into reused field strings.
 * Every exit of ReadLine calls Split, so the fields always match the returned line. Split passes
 * quoted fields to ReadQuoted.
 */
#include "database/csvreader.h"

#include <utility>

CCsvReader::CCsvReader(std::istream* input, std::string separators)
    : m_input(input), m_sep(std::move(separators))
{
}

bool CCsvReader::ReadLine(std::string& line)
{
    m_line.clear();
    // The too-long state is sticky: every later call returns false with an empty line and no
    // fields.
    if (m_tooLong) {
        Split();
        line.clear();
        return false;
    }
    bool ended = false;
    bool any = false;
    if (m_input) {
        std::istream& in = *m_input;
        std::istream::int_type c;
        while ((c = in.get()) != std::istream::traits_type::eof()) {
            if (c == '\n') {
                ended = true;
                break;
            }
            if (c == '\r') {
                ended = true;
                if (in.peek() == '\n')
                    in.get();
                break;
            }
            // The check runs before appending, so the line holds exactly m_maxLine bytes; the
            // character just read is consumed and lost.
            if (m_maxLine != 0 && m_line.size() >= m_maxLine) {
                // Stops for good: the rest of an endless line is never held in memory.
                m_tooLong = true;
                Split();
                line = m_line;
                return false;
            }
            m_line += char(c);
            any = true;
        }
        // A read error (not the end of the data) ends reading for good, so that a caller
        // reading until false stops.
        if (in.bad() || (in.fail() && !in.eof())) {
            m_line.clear();
            Split();
            line = m_line;
            return false;
        }
    }
    Split();
    line = m_line;
    // A blank line in mid-stream returns true with zero fields; false means the stream ended
    // before any character.
    return ended || any;
}

int CCsvReader::Split()
{
    m_nfield = 0;
    const size_t n = m_line.size();
    // An empty line yields no fields rather than one empty field.
    if (n == 0)
        return 0;
    size_t i = 0;
    size_t end;
    do {
        std::string field;
        if (i < n && m_line[i] == '"') {
            end = size_t(ReadQuoted(m_line, field, int(i + 1)));
        } else {
            end = m_line.find_first_of(m_sep, i);
            if (end == std::string::npos)
                end = n;
            field.assign(m_line, i, end - i);
        }
        if (size_t(m_nfield) < m_fields.size())
            m_fields[size_t(m_nfield)].swap(field);
        else
            m_fields.push_back(std::move(field));
        ++m_nfield;
        // The index steps past the separator: "a," gives fields "a" and "" because end (1) is
        // below n (2), while "a" alone stops after one field.
        i = end + 1;
    } while (end < n);
    return m_nfield;
}

std::string CCsvReader::GetField(int n) const
{
    if (n < 0 || n >= m_nfield)
        return std::string();
    return m_fields[size_t(n)];
}

int CCsvReader::ReadQuoted(const std::string& line, std::string& field, int pos) const
{
    field.clear();
    const size_t n = line.size();
    size_t j = pos < 0 ? 0 : size_t(pos);
    while (j < n) {
        if (line[j] == '"') {
            if (j + 1 < n && line[j + 1] == '"') {
                field += '"';
                j += 2;
                continue;
            }
            // Closing quote: what follows up to the next separator belongs to the field.
            size_t k = line.find_first_of(m_sep, j + 1);
            if (k == std::string::npos)
                k = n;
            // Text after the closing quote is kept, so "ab"cd gives abcd; an unterminated quote
            // takes the rest of the line.
            field.append(line, j + 1, k - (j + 1));
            return int(k);
        }
        field += line[j];
        ++j;
    }
    return int(n);
}
