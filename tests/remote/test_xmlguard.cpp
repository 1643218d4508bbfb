// Request texts that would make TinyXML overrun its stack are refused before
// it sees them, however they hide their nesting; everything else parses.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "remote/wxmlobj.h"
#include "remote/xmlguard.h"
#include "smallstack.h"

namespace {

// Joins n copies of part: Repeat("<a>", 3) gives "<a><a><a>"; the reserve sizes the result once.
std::string Repeat(const std::string& part, int n)
{
    std::string out;
    out.reserve(part.size() * size_t(n));
    for (int i = 0; i < n; ++i)
        out += part;
    return out;
}

CXmlNesting Measure(const std::string& text)
{
    // Eight zero bytes follow the text, so a lead byte in its last position can make TinyXML step
    // over the terminator and still stay inside the buffer.
    std::string padded = text;
    padded.append(8, '\0');
    return MeasureTinyXmlNesting(padded.c_str(), INT_MAX, INT_MAX);
}

// Element nesting of what TinyXML built, counted without recursion.
CXmlNesting DomNesting(const TiXmlDocument& doc)
{
    CXmlNesting n;
    // An explicit stack of (node, depth of its nearest enclosing element) replaces recursion, so
    // the 30,000-level texts cannot overflow the test's own stack.
    std::vector<std::pair<const TiXmlNode*, int>> todo;
    for (const TiXmlNode* c = doc.FirstChild(); c; c = c->NextSibling())
        todo.push_back({c, 0});
    while (!todo.empty()) {
        auto [node, depth] = todo.back();
        todo.pop_back();
        if (const TiXmlElement* e = node->ToElement()) {
            // Only elements add a level; comments, text and declarations hand their parent's depth
            // to their children, so <a><!--x--><b/></a> counts 2.
            ++depth;
            n.depth = std::max(n.depth, depth);
            int attributes = 0;
            // Attributes are counted per element, and the largest count over the whole tree is
            // kept to match the measure's maxAttributes.
            for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
                ++attributes;
            n.maxAttributes = std::max(n.maxAttributes, attributes);
        }
        for (const TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling())
            todo.push_back({c, depth});
    }
    return n;
}

struct Hostile {
    const char* name;
    std::string text;
};

// About 30,000 nested elements each, three of them hidden from a scan that
// does not read the text the way TinyXML does.
std::vector<Hostile> HostileTexts()
{
    // 30,000 levels sit far beyond kMaxRequestXmlDepth, so each text must be refused however its
    // nesting is hidden.
    const int n = 30000;
    return {
        {"plain nesting", Repeat("<a>", n)},
        {"closing tags inside comments", Repeat("<a><!-- > </a> -->", n)},
        {"a lead byte swallowing the closing quote", Repeat("<a x=\"\xF0\"/> y=\">", n)},
        {"elements in a DOCTYPE entity", "<!DOCTYPE d [<!ENTITY e \"" + Repeat("<a>", n) + "\">]><d/>"},
        {"elements after text with a lead byte", Repeat("<a>\xF0</a>", n)},
    };
}

TEST(XmlGuard, DeepOrHiddenNestingIsRefusedUnparsedOnASmallStack)
{
    for (const Hostile& h : HostileTexts()) {
        // The measure sees through each disguise itself: every hostile text reads deeper than the
        // limit.
        EXPECT_GT(Measure(h.text).depth, kMaxRequestXmlDepth) << h.name;
        // Starting at true means the check below passes only if ParseRequestXml actually returns
        // false.
        bool parsed = true;
        TiXmlDocument doc;
        OnSmallStack([&] { parsed = ParseRequestXml(h.text, doc); });
        EXPECT_FALSE(parsed) << h.name;
        // A refusal leaves the document without a root, not a partly built tree.
        EXPECT_EQ(nullptr, doc.RootElement()) << h.name;
        // Inside a request: refused whole, nothing changes.
        CWXmlObj xml;
        CRemotePreferences prefs;
        bool changed = true;
        // The prefix asks for drawGrid="true", so if any part of the request were applied before
        // the refusal, prefs.drawGrid would turn true.
        OnSmallStack([&] { changed = xml.ParsePreferences("<tns:Preferences drawGrid=\"true\">" + h.text, prefs, false); });
        EXPECT_FALSE(changed) << h.name;
        EXPECT_FALSE(prefs.drawGrid) << h.name;
    }
}

TEST(XmlGuard, ShallowRequestsParse)
{
    std::string layers = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><tns:ViewSetup><Layers>";
    for (int i = 0; i < 200; ++i)
        layers += "<Layer number=\"" + std::to_string(i) +
                  "\" datatype=\"0\"><fill_solid visible=\"true\"><color R=\"1\" G=\"2\" B=\"3\"/></fill_solid>"
                  "<outline width=\"1\" type=\"100\"><color R=\"1\" G=\"2\" B=\"3\"/></outline></Layer>";
    layers += "</Layers><GDSFileName>/tmp/a.gds</GDSFileName></tns:ViewSetup>";
    // Five levels: tns:ViewSetup, Layers, Layer, fill_solid or outline, then color; the <?xml ?>
    // declaration and GDSFileName's text add none.
    EXPECT_EQ(5, Measure(layers).depth);
    TiXmlDocument doc;
    EXPECT_TRUE(ParseRequestXml(layers, doc));
    ASSERT_NE(nullptr, doc.RootElement());
    EXPECT_STREQ("tns:ViewSetup", doc.RootElement()->Value());

    // Exactly at the limit still parses; one deeper does not.
    TiXmlDocument atLimit, beyond;
    // kMaxRequestXmlDepth nested, closed elements must parse; the one-deeper text below is refused
    // even though it is left unclosed.
    EXPECT_TRUE(ParseRequestXml(Repeat("<a>", kMaxRequestXmlDepth) + Repeat("</a>", kMaxRequestXmlDepth), atLimit));
    EXPECT_NE(nullptr, atLimit.RootElement());
    EXPECT_FALSE(ParseRequestXml(Repeat("<a>", kMaxRequestXmlDepth + 1), beyond));
}

TEST(XmlGuard, AnElementWithTooManyAttributesIsRefused)
{
    // Builds one self-closing element with n empty attributes: element(2) gives <a a0="" a1=""/>.
    auto element = [](int n) {
        std::string s = "<a";
        for (int i = 0; i < n; ++i)
            s += " a" + std::to_string(i) + "=\"\"";
        return s + "/>";
    };
    TiXmlDocument ok, refused;
    EXPECT_TRUE(ParseRequestXml(element(kMaxRequestXmlAttributes), ok));
    EXPECT_FALSE(ParseRequestXml(element(kMaxRequestXmlAttributes + 1), refused));
}

TEST(XmlGuard, TextsEndingInALeadByteParseWithinTheCopy)
{
    // TinyXML steps over the bytes a lead byte announces, the terminator too:
    // the copy it parses has room for that.
    for (const char* text : {"<a x=\"\xF0", "<a>\xF4", "<a>\xE2", "<!--\xF0", "<![CDATA[\xF0", "<a x='&#x\xF0"}) {
        TiXmlDocument doc;
        EXPECT_TRUE(ParseRequestXml(text, doc)) << text;
    }
}

// The measured nesting is TinyXML's own, on texts made of the pieces that
// change how it reads.
TEST(XmlGuard, MeasuredNestingMatchesWhatTinyXmlBuilds)
{
    const std::vector<std::string> pieces = {
        "<a>", "<a>", "<a>", "<b>", "</a>", "</b>", "<a/>", "<a x=\"1\">", "<a x='", "'", "\"", "<!--", "-->",
        "<!DOCTYPE d [", "]>", "<![CDATA[", "]]>", "<?xml version=\"1.0\"?>", "<?xml ", "&amp;", "&#x41;", "&#65;",
        "&#", "&#x", "&", ";", "\xF0", "\xE2", "\xC3", "\xEF\xBB\xBF", "\xEF", " ", "\n", "text", ">", "<", "/",
        "=", "<a x=1 y=2>", "<a x=1 x=2>", "<1>", "< a>", "</a >", "<_z:q-.1>", "</_z:q-.1>", "\x7F", "<\x80>",
    };
    // A fixed seed makes every run produce the same 20,000 texts, so a failure repeats.
    std::mt19937 rng(18);
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(1, 80);
    // Bytes start at 1 because a zero inside the text would end the C string early and hide what
    // follows from both readers.
    std::uniform_int_distribution<int> byte(1, 255);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        // In one round out of seven, every fifth piece is replaced by one random byte, mixing
        // stray bytes in among the pieces.
        for (int i = length(rng); i > 0; --i)
            text += (round % 7 == 0 && i % 5 == 0) ? std::string(1, char(byte(rng))) : pieces[pick(rng)];
        std::string padded = text;
        padded.append(8, '\0');
        const CXmlNesting measured = MeasureTinyXmlNesting(padded.c_str(), INT_MAX, INT_MAX);
        TiXmlDocument doc;
        // The same padded buffer goes to TinyXML, parsed as UTF-8, so both readers see identical
        // bytes and the same room past the end.
        doc.Parse(padded.c_str(), nullptr, TIXML_ENCODING_UTF8);
        const CXmlNesting built = DomNesting(doc);
        // ASSERT stops at the first mismatch and prints the text that caused it, so one failing
        // case is reported rather than thousands.
        ASSERT_EQ(built.depth, measured.depth) << "text: " << text;
        ASSERT_EQ(built.maxAttributes, measured.maxAttributes) << "text: " << text;
    }
}

}  // namespace
