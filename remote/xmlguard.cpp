#include "remote/xmlguard.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include <tinyxml.h>

// Every step below moves through the text exactly as TinyXML 2.6.2's parser
// does with the encoding given as UTF-8 (same byte classes, same C library
// calls, so the same locale), returning null where it fails. Only what
// decides where the parser goes next is kept; no node is built.
namespace {

using Byte = unsigned char;

bool IsWhite(char c)
{
    return std::isspace(static_cast<Byte>(c)) || c == '\n' || c == '\r';
}

bool IsNameStart(Byte b)
{
    return (b < 127 ? std::isalpha(b) != 0 : true) || b == '_';
}

bool IsNameByte(Byte b)
{
    return (b < 127 ? std::isalnum(b) != 0 : true) || b == '_' || b == '-' || b == '.' || b == ':';
}

// Bytes TinyXML takes as one character after a lead byte.
int Utf8Length(Byte b)
{
    if (b < 0xC2)
        return 1;
    if (b < 0xE0)
        return 2;
    if (b < 0xF0)
        return 3;
    return b < 0xF5 ? 4 : 1;
}

int Lower(int v)
{
    // TinyXML passes plain (signed) chars here.
    return v < 128 ? std::tolower(v) : v;
}

bool StartsWith(const char* p, const char* tag, bool ignoreCase)
{
    if (!p || !*p)
        return false;
    if (ignoreCase) {
        while (*p && *tag && Lower(*p) == Lower(*tag)) {
            ++p;
            ++tag;
        }
    } else {
        while (*p && *tag && *p == *tag) {
            ++p;
            ++tag;
        }
    }
    return *tag == 0;
}

const char* SkipWhite(const char* p)
{
    if (!p || !*p)
        return nullptr;
    while (*p) {
        const Byte* u = reinterpret_cast<const Byte*>(p);
        // Byte-order marks and the two UTF-8 non-characters count as blanks.
        if (u[0] == 0xEF && ((u[1] == 0xBB && u[2] == 0xBF) || (u[1] == 0xBF && u[2] == 0xBE) ||
                             (u[1] == 0xBF && u[2] == 0xBF))) {
            p += 3;
            continue;
        }
        if (!IsWhite(*p))
            break;
        ++p;
    }
    return p;
}

const char* Entity(const char* p)
{
    if (p[1] == '#' && p[2]) {
        const bool hex = p[2] == 'x';
        if (hex && !p[3])
            return nullptr;
        const char* q = std::strchr(p + (hex ? 3 : 2), ';');
        if (!q)
            return nullptr;
        const std::ptrdiff_t delta = q - p;
        for (--q; *q != (hex ? 'x' : '#'); --q) {
            const char c = *q;
            const bool digit = (c >= '0' && c <= '9') || (hex && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
            if (!digit)
                return nullptr;
        }
        return p + delta + 1;
    }
    static const char* const kNamed[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
    for (const char* e : kNamed)
        if (std::strncmp(e, p, std::strlen(e)) == 0)
            return p + std::strlen(e);
    return p + 1;
}

const char* NextChar(const char* p)
{
    const int n = Utf8Length(static_cast<Byte>(*p));
    if (n == 1)
        return *p == '&' ? Entity(p) : p + 1;
    // A lead byte takes the next bytes whatever they are, a terminator too.
    return p + n;
}

// Text up to a one-byte end mark, blanks kept (attribute values); null when
// the text ends first or right after the mark.
const char* QuotedText(const char* p, char end)
{
    while (p && *p && *p != end)
        p = NextChar(p);
    if (p && *p)
        ++p;
    return p && *p ? p : nullptr;
}

const char* Name(const char* p, std::pair<const char*, std::size_t>* name)
{
    if (!p || !*p || !IsNameStart(static_cast<Byte>(*p)))
        return nullptr;
    const char* start = p;
    while (*p && IsNameByte(static_cast<Byte>(*p)))
        ++p;
    if (name)
        *name = {start, std::size_t(p - start)};
    return p;
}

const char* Attribute(const char* p, std::pair<const char*, std::size_t>* name)
{
    p = SkipWhite(p);
    if (!p || !*p)
        return nullptr;
    p = Name(p, name);
    if (!p || !*p)
        return nullptr;
    p = SkipWhite(p);
    if (!p || !*p || *p != '=')
        return nullptr;
    p = SkipWhite(p + 1);
    if (!p || !*p)
        return nullptr;
    if (*p == '\'' || *p == '"')
        return QuotedText(p + 1, *p);
    while (*p && !IsWhite(*p) && *p != '/' && *p != '>') {
        if (*p == '\'' || *p == '"')
            return nullptr;
        ++p;
    }
    return p;
}

// Character data between elements; returns where the '<' after it is, null
// when the text ends first or right after it.
const char* Text(const char* p)
{
    p = SkipWhite(p);
    while (p && *p && *p != '<')
        p = IsWhite(*p) ? p + 1 : NextChar(p);
    return p && *p && p[1] ? p : nullptr;
}

// Comments and CDATA sections: everything up to their end mark.
const char* UntilMark(const char* p, const char* mark, bool nullAtEnd)
{
    while (p && *p && !StartsWith(p, mark, false))
        ++p;
    if (p && *p)
        p += std::strlen(mark);
    return nullAtEnd && p && !*p ? nullptr : p;
}

const char* Declaration(const char* p)
{
    p = SkipWhite(p);
    if (!p || !*p || !StartsWith(p, "<?xml", true))
        return nullptr;
    p += 5;
    while (p && *p) {
        if (*p == '>')
            return p + 1;
        p = SkipWhite(p);
        if (StartsWith(p, "version", true) || StartsWith(p, "encoding", true) || StartsWith(p, "standalone", true)) {
            p = Attribute(p, nullptr);
        } else {
            while (p && *p && *p != '>' && !IsWhite(*p))
                ++p;
        }
    }
    return nullptr;
}

const char* Unknown(const char* p)
{
    p = SkipWhite(p);
    if (!p || !*p || *p != '<')
        return nullptr;
    ++p;
    while (*p && *p != '>')
        ++p;
    return *p == '>' ? p + 1 : p;
}

enum class Kind { None, Declaration, Comment, CData, Unknown, Element };

Kind Identify(const char* p)
{
    p = SkipWhite(p);
    if (!p || !*p || *p != '<')
        return Kind::None;
    if (StartsWith(p, "<?xml", true))
        return Kind::Declaration;
    if (StartsWith(p, "<!--", false))
        return Kind::Comment;
    if (StartsWith(p, "<![CDATA[", false))
        return Kind::CData;
    if (StartsWith(p, "<!", false))
        return Kind::Unknown;
    return IsNameStart(static_cast<Byte>(p[1])) ? Kind::Element : Kind::Unknown;
}

// Any node but an element.
const char* Leaf(Kind kind, const char* p)
{
    switch (kind) {
    case Kind::Declaration: return Declaration(p);
    case Kind::Comment: return UntilMark(SkipWhite(p) + 4, "-->", false);
    case Kind::CData: return UntilMark(p + 9, "]]>", true);
    case Kind::Unknown: return Unknown(p);
    default: return nullptr;
    }
}

// The end of "</name>" (blanks allowed before the '>') at p, or null;
// compared as TinyXML does, never past a terminator.
const char* EndTag(const char* p, const std::pair<const char*, std::size_t>& name)
{
    if (p[0] != '<' || p[1] != '/')
        return nullptr;
    p += 2;
    for (std::size_t i = 0; i < name.second; ++i, ++p)
        if (!*p || *p != name.first[i])
            return nullptr;
    p = SkipWhite(p);
    return p && *p == '>' ? p + 1 : nullptr;
}

class CNestingScan {
public:
    CNestingScan(int depthLimit, int attributeLimit) : m_depthLimit(depthLimit), m_attributeLimit(attributeLimit) {}

    // An element and everything inside it, without recursion. Null where
    // TinyXML fails or a limit was passed.
    const char* Element(const char* p)
    {
        std::vector<std::pair<const char*, std::size_t>> open;
        bool startTag = true;
        for (;;) {
            if (startTag) {
                m_result.depth = std::max(m_result.depth, int(open.size()) + 1);
                if (m_result.depth > m_depthLimit)
                    return nullptr;
                bool opened = false;
                p = StartTag(p, open, opened);
                if (!p)
                    return nullptr;
                if (!opened && open.empty())
                    return p;
            }
            // Inside the innermost open element: its content, then its end tag.
            p = SkipWhite(p);
            startTag = false;
            while (p && *p) {
                if (*p != '<') {
                    p = SkipWhite(Text(p));
                    continue;
                }
                if (p[1] == '/') {
                    p = EndTag(p, open.back());
                    if (!p)
                        return nullptr;
                    open.pop_back();
                    if (open.empty())
                        return p;
                    p = SkipWhite(p);
                    continue;
                }
                const Kind kind = Identify(p);
                if (kind == Kind::Element) {
                    startTag = true;
                    break;
                }
                p = SkipWhite(Leaf(kind, p));
            }
            if (!startTag)
                return nullptr;  // the text ended inside an element
        }
    }

    CXmlNesting m_result;

private:
    // The start tag at p; `opened` when it is not an empty-element tag (the
    // element's name is then pushed).
    const char* StartTag(const char* p, std::vector<std::pair<const char*, std::size_t>>& open, bool& opened)
    {
        p = SkipWhite(p);
        if (!p || !*p || *p != '<')
            return nullptr;
        std::pair<const char*, std::size_t> name;
        p = Name(SkipWhite(p + 1), &name);
        if (!p || !*p)
            return nullptr;
        m_attributes.clear();
        for (;;) {
            p = SkipWhite(p);
            if (!p || !*p)
                return nullptr;
            if (*p == '/')
                return p[1] == '>' ? p + 2 : nullptr;
            if (*p == '>') {
                open.push_back(name);
                opened = true;
                return p + 1;
            }
            std::pair<const char*, std::size_t> attribute;
            p = Attribute(p, &attribute);
            if (!p || !*p)
                return nullptr;
            for (const auto& a : m_attributes)
                if (a.second == attribute.second && std::memcmp(a.first, attribute.first, a.second) == 0)
                    return nullptr;  // TinyXML gives up at a repeated attribute
            m_attributes.push_back(attribute);
            m_result.maxAttributes = std::max(m_result.maxAttributes, int(m_attributes.size()));
            if (m_result.maxAttributes > m_attributeLimit)
                return nullptr;
        }
    }

    int m_depthLimit;
    int m_attributeLimit;
    std::vector<std::pair<const char*, std::size_t>> m_attributes;
};

}  // namespace

CXmlNesting MeasureTinyXmlNesting(const char* text, int depthLimit, int attributeLimit)
{
    CNestingScan scan(depthLimit, attributeLimit);
    const char* p = SkipWhite(text);
    while (p && *p) {
        const Kind kind = Identify(p);
        if (kind == Kind::None)
            break;
        p = SkipWhite(kind == Kind::Element ? scan.Element(p) : Leaf(kind, p));
    }
    return scan.m_result;
}

bool ParseRequestXml(const std::string& text, TiXmlDocument& doc)
{
    std::string copy = text.substr(0, text.find('\0'));
    copy.append(8, '\0');
    const CXmlNesting n = MeasureTinyXmlNesting(copy.c_str(), kMaxRequestXmlDepth, kMaxRequestXmlAttributes);
    if (n.depth > kMaxRequestXmlDepth || n.maxAttributes > kMaxRequestXmlAttributes)
        return false;
    doc.Parse(copy.c_str(), nullptr, TIXML_ENCODING_UTF8);
    return true;
}
