#pragma once
// Parsing request texts from outside with TinyXML without letting them crash
// the program.
//
// TinyXML 2.6.2 parses nested elements by recursion, with no limit: about
// 30,000 nested elements (100 KB of text) overrun an 8 MB stack. Naive counts
// of tags are easily fooled: TinyXML itself decides where comments, attribute
// values, unknown "<!...>" nodes and texts end, and a UTF-8 lead byte makes it
// step over the bytes that follow (a closing quote or a '<' included). So the
// nesting is measured by reading the text the way TinyXML reads it, without
// recursion, and a text it could nest deeper than kMaxRequestXmlDepth is
// refused unparsed. The same lead bytes make TinyXML read up to 7 bytes past
// the terminator: it always parses a copy followed by 8 zero bytes.
//
// An element with more than kMaxRequestXmlAttributes attributes is refused
// too: TinyXML compares each new attribute with all earlier ones, so a single
// element of millions of attributes would keep it busy for hours.
#include <string>

class TiXmlDocument;

constexpr int kMaxRequestXmlDepth = 64;
constexpr int kMaxRequestXmlAttributes = 64;

struct CXmlNesting {
    int depth = 0;          // deepest element nesting TinyXML reaches
    int maxAttributes = 0;  // most attributes it reads for one element
};

// How TinyXML (UTF-8 declared) would nest `text`, read up to the point where
// it stops, at the end or at its first error, or as soon as the depth or the
// attributes of one element exceed the given limits. `text` must be followed
// by 8 zero bytes.
CXmlNesting MeasureTinyXmlNesting(const char* text, int depthLimit, int attributeLimit);

// Parses `text` into `doc` (UTF-8 declared) unless it nests deeper than
// kMaxRequestXmlDepth or holds an element with too many attributes. False
// when refused; `doc` is then untouched. A text that is not well-formed is
// parsed as far as TinyXML gets (true).
bool ParseRequestXml(const std::string& text, TiXmlDocument& doc);
