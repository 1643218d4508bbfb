#pragma once
// Helpers of the OASIS reader tests: building OASIS bytes, reading them, and listing
// what a library holds.
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "database/gdselement.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "formats/byteinput.h"
#include "formats/oasreader.h"
#include "formats/oasstream.h"

namespace oastest {

// OASIS bytes written field by field.
class OasBytes {
public:
    OasBytes& Raw(std::initializer_list<int> bytes)
    {
        for (int b : bytes)
            data.push_back(uint8_t(b));
        return *this;
    }
    OasBytes& U(uint64_t v)
    {
        do {
            uint8_t b = v & 0x7F;
            v >>= 7;
            if (v)
                b |= 0x80;
            data.push_back(b);
        } while (v);
        return *this;
    }
    OasBytes& S(int64_t v) { return U(v < 0 ? (uint64_t(-v) << 1) | 1 : uint64_t(v) << 1); }
    OasBytes& Str(const std::string& s)
    {
        U(s.size());
        data.insert(data.end(), s.begin(), s.end());
        return *this;
    }
    OasBytes& Real(double v)
    {
        U(7);
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i)
            data.push_back(uint8_t(bits >> (8 * i)));
        return *this;
    }
    // Magic and START with unit 1000 and the offset table in START.
    OasBytes& Header(double unit = 1000.0)
    {
        for (const char c : std::string("%SEMI-OASIS\r\n"))
            data.push_back(uint8_t(c));
        U(1).Str("1.0").Real(unit).U(0);
        for (int i = 0; i < 12; ++i)
            U(0);
        return *this;
    }
    OasBytes& End()
    {
        U(2).Str("").U(0);
        return *this;
    }
    OasBytes& Append(const std::vector<uint8_t>& more)
    {
        data.insert(data.end(), more.begin(), more.end());
        return *this;
    }
    std::vector<uint8_t> data;
};

inline std::unique_ptr<COASReader> ReadBytes(const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<COASReader> r(new COASReader());
    COASMemStream in(bytes.data(), bytes.size());
    r->ParseInput(in, "test.oas", bytes.size());
    return r;
}

// One element as text: "boundary L D x y x y ...", "path L D type width bgn end x y ...",
// "text L D x y string", "sref NAME flip mag angle x y", "aref NAME flip mag angle cols rows x y x y x y".
inline std::string Describe(const CGDSElement* e)
{
    std::string s;
    char buf[128];
    const int n = e->GetNumPoints();
    std::vector<int32_t> xy(size_t(n) * 2);
    if (n)
        e->DecodeXY(xy.data());
    auto pts = [&]() {
        for (int i = 0; i < n; ++i) {
            std::snprintf(buf, sizeof buf, " %d %d", xy[2 * i], xy[2 * i + 1]);
            s += buf;
        }
    };
    switch (e->GetKind()) {
    case ELEM_BOUNDARY:
        std::snprintf(buf, sizeof buf, "boundary %d %d", e->GetLayer(), e->GetDataType());
        s = buf;
        pts();
        break;
    case ELEM_PATH:
        std::snprintf(buf, sizeof buf, "path %d %d %d %g %g %g", e->GetLayer(), e->GetDataType(), e->GetPathType(),
                      e->GetRawWidth(), e->GetBgnExtn() / e->GetUnit(), e->GetEndExtn() / e->GetUnit());
        s = buf;
        pts();
        break;
    case ELEM_TEXT:
        std::snprintf(buf, sizeof buf, "text %d %d", e->GetLayer(), e->GetDataType());
        s = buf;
        pts();
        s += " ";
        s += e->GetString() ? e->GetString() : "";
        break;
    case ELEM_SREF:
    case ELEM_AREF:
        s = e->GetKind() == ELEM_SREF ? "sref " : "aref ";
        s += e->GetSName() ? e->GetSName() : "?";
        std::snprintf(buf, sizeof buf, " %d %g %g", e->IsReflected() ? 1 : 0, e->GetMag(), e->GetAngle());
        s += buf;
        if (e->GetKind() == ELEM_AREF) {
            std::snprintf(buf, sizeof buf, " %d %d", e->GetColumns(), e->GetRows());
            s += buf;
        }
        pts();
        break;
    default:
        s = "other";
    }
    return s;
}

// Every element of a structure, in layer-list order then references.
inline std::vector<std::string> ListStructure(const CGDSStructure* s)
{
    std::vector<std::string> out;
    if (auto* lists = s->GetLayerLists())
        for (const LayerElemList* l : *lists)
            for (const CGDSElement* e : l->elements)
                out.push_back(Describe(e));
    if (auto* refs = s->GetReferences())
        for (const CGDSElement* e : *refs)
            out.push_back(Describe(e));
    return out;
}

inline std::vector<std::string> ListAll(const COASReader& r)
{
    std::vector<std::string> out;
    for (CGDSLib* lib : r.GetLibraries())
        for (CGDSStructure* s : lib->GetStructures()) {
            out.push_back(std::string("cell ") + (s->GetName() ? s->GetName() : "?"));
            for (auto& line : ListStructure(s))
                out.push_back(line);
        }
    return out;
}

// Per (layer, datatype): boundaries, paths, texts of every structure's own elements.
using LayerCountMap = std::map<std::pair<int, int>, std::tuple<int64_t, int64_t, int64_t>>;

inline void CountLibrary(const CGDSLib* lib, LayerCountMap& counts)
{
    for (CGDSStructure* s : lib->GetStructures()) {
        auto* lists = s->GetLayerLists();
        if (!lists)
            continue;
        for (const LayerElemList* l : *lists)
            for (const CGDSElement* e : l->elements) {
                auto& c = counts[{e->GetLayer(), e->GetDataType()}];
                if (e->GetKind() == ELEM_BOUNDARY || e->GetKind() == ELEM_BOX)
                    ++std::get<0>(c);
                else if (e->GetKind() == ELEM_PATH)
                    ++std::get<1>(c);
                else if (e->GetKind() == ELEM_TEXT)
                    ++std::get<2>(c);
            }
    }
}

}  // namespace oastest
