/*
 * Writes a document's layout as a GDS-II stream: every record is built through Header and the Put
 * functions into a byte buffer that is flushed to the FILE of a CReplacingFile, which WriteFile
 * commits only after ENDLIB has reached it and abandons on any throw. WriteFile writes the library
 * records, then WriteStructures writes each structure followed, through the m_waiting queue that
 * WriteReference fills and DrainWaiting empties, by the structures it references; m_written keeps
 * any structure from being written twice. With an extraction request only the active top structure
 * is written, and the request's clipper calls back into the public Write functions to add clipped
 * or placed elements to the open structure. m_writing names the structure being written in error
 * messages.
 */
#include "formats/gdswriter.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "database/gdselement.h"
#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "database/hierarchy.h"
#include "database/layerstatus.h"
#include "database/replacefile.h"
#include "formats/gdsstream.h"
#include "formats/loadservices.h"

using namespace gdsrec;

namespace {

// Second argument of CGDSError for file and I/O failures; the other errors pass "GDSError".
const char* const kFileError = "GDSParser: File Error";
// Put flushes before the buffer would grow past this; WriteFile reserves it once.
constexpr size_t kBufferSize = size_t(1) << 20;
// 8191 points of 8 bytes are 65528 data bytes, 65532 with the header, within the 16-bit record
// length.
constexpr int kMaxPointsPerRecord = 8191;  // (65535 - 4) / 8
// Limit on a name record's padded data: 65530 plus the 4-byte header gives 65534.
constexpr size_t kMaxRecordData = 65530;   // even, header included below 65535

// Formats up to two %s arguments; the buffer holds the format, both strings and 64 spare bytes, so
// snprintf has room for the whole message. A format with one %s passes an empty b, which is
// ignored.
std::string Text(const char* fmt, const std::string& a, const std::string& b = std::string())
{
    std::vector<char> buf(std::strlen(fmt) + a.size() + b.size() + 64);
    std::snprintf(buf.data(), buf.size(), fmt, a.c_str(), b.c_str());
    return buf.data();
}

// 1 and 2 pass through; any other value gives 0, so the result fits a two-bit field of
// PRESENTATION.
int JustificationBits(int v)
{
    return v >= 1 && v <= 2 ? v : 0;
}

}  // namespace

CDBGDSWriter::CDBGDSWriter() = default;

CDBGDSWriter::~CDBGDSWriter() = default;

// ---------------------------------------------------------------- output

void CDBGDSWriter::Flush()
{
    // With nothing buffered no write is tried, so a null m_file does not throw here.
    if (m_buf.empty())
        return;
    // A null file or a short fwrite throws; errno may be 0 then, so EIO names the error instead.
    if (!m_file || std::fwrite(m_buf.data(), 1, m_buf.size(), m_file) != m_buf.size()) {
        const int err = errno;
        throw CGDSError(Text("Cannot write file %s: %s", m_path, std::strerror(err ? err : EIO)), kFileError, 0);
    }
    // Cleared only after success; on a throw WriteFile's handler drops the bytes.
    m_buf.clear();
}

void CDBGDSWriter::Put(const void* data, size_t n)
{
    // Bytes are only appended here; they reach the file in Flush.
    if (m_buf.size() + n > kBufferSize)
        Flush();
    const uint8_t* p = static_cast<const uint8_t*>(data);
    m_buf.insert(m_buf.end(), p, p + n);
}

void CDBGDSWriter::Put16(uint16_t v)
{
    // Big-endian: 600 becomes 0x02 0x58.
    const uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
    Put(b, 2);
}

void CDBGDSWriter::Put32(uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
    Put(b, 4);
}

void CDBGDSWriter::Header(uint8_t type, uint8_t dataType, size_t dataLength)
{
    // The length is cut to 16 bits; callers keep data at most 65530 bytes (Name) or 65528 (XY).
    // m_bytesWritten counts each record when its header is put, before it is flushed.
    const size_t length = dataLength + 4;
    Put16(uint16_t(length));
    const uint8_t b[2] = {type, dataType};
    Put(b, 2);
    m_bytesWritten += length;
}

void CDBGDSWriter::Int16(uint8_t type, int64_t value, const char* what)
{
    // A null m_writing, outside any structure, gives an empty structure name in the message.
    if (value < 0 || value > 65535) {
        const char* name = m_writing ? m_writing->GetName() : nullptr;
        throw CGDSError(Text("Cannot write %s: a value outside 0..65535 in structure %s.", what,
                             std::string(name ? name : "")) ,
                        "GDSError", 0);
    }
    // Data type 2 is a two-byte integer; Int32 uses 3, Real 5, Name 6, PRESENTATION and STRANS 1,
    // Record0 0.
    Header(type, 2, 2);
    Put16(uint16_t(value));
}

void CDBGDSWriter::Int32(uint8_t type, int32_t value)
{
    Header(type, 3, 4);
    // Negative values go out as their two's complement.
    Put32(uint32_t(value));
}

void CDBGDSWriter::Real(uint8_t type, double value)
{
    Header(type, 5, 8);
    uint8_t b[8];
    DoubleToGdsReal8(value, b);
    Put(b, 8);
}

void CDBGDSWriter::Name(uint8_t type, const char* text)
{
    const size_t n = text ? std::strlen(text) : 0;
    // Odd lengths get one NUL so the record stays even: "TOP" (3) becomes 4 bytes T, O, P, 0; an
    // empty text writes only the header.
    const size_t padded = n + (n & 1);
    // The message quotes at most the first 32 characters.
    if (padded > kMaxRecordData)
        throw CGDSError(Text("Cannot write the name or text beginning \"%s\": longer than a GDS-II record holds.",
                             std::string(text, std::min<size_t>(n, 32))),
                        "GDSError", 0);
    Header(type, 6, padded);
    if (n)
        Put(text, n);
    if (n & 1) {
        const uint8_t zero = 0;
        Put(&zero, 1);
    }
}

void CDBGDSWriter::XY(const int32_t* xy, int count)
{
    // One record holds at most 8191 points; longer lists go on in further XY records.
    int done = 0;
    // Points split over records of at most 8191: 20000 points give records of 8191, 8191 and 3618.
    do {
        const int k = std::min(count - done, kMaxPointsPerRecord);
        Header(R_XY, 3, size_t(k) * 8);
        for (int i = 0; i < k; ++i) {
            // The buffer holds interleaved x, y pairs.
            Put32(uint32_t(xy[2 * (done + i)]));
            Put32(uint32_t(xy[2 * (done + i) + 1]));
        }
        done += k;
    } while (done < count);
}

void CDBGDSWriter::Strans(const CGDSElement* e, const PlacedStrans* placed)
{
    // Bit 0x80 of the first byte marks reflection; 0x04 and 0x02 of the second mark absolute
    // magnification and angle. MAG and ANGLE always follow, even for an identity transform.
    Header(R_STRANS, 1, 2);
    // A placed transform replaces reflection, magnification and angle; the absolute flags stay the
    // element's.
    const bool reflected = placed ? placed->reflected : e->IsReflected();
    const uint8_t b[2] = {uint8_t(reflected ? 0x80 : 0),
                          uint8_t((e->IsAbsMag() ? 0x04 : 0) | (e->IsAbsAngle() ? 0x02 : 0))};
    Put(b, 2);
    Real(R_MAG, placed ? placed->mag : e->GetMag());
    Real(R_ANGLE, placed ? placed->angle : e->GetAngle());
}

// ---------------------------------------------------------------- file

void CDBGDSWriter::WriteFile(const char* path)
{
    // Without a document or path nothing is written and nothing is thrown.
    if (!m_doc || !path)
        return;
    m_path = path;
    // A request that cannot be met is refused before any file is made.
    if (m_extract)
        CheckExtractSpec();
    CReplacingFile out;
    if (!out.Open(path))
        throw CGDSError(Text("Cannot open file %s!", path), kFileError, 0);
    // The FILE is borrowed from out; m_file is cleared before out commits or is abandoned.
    m_file = out.Stream();
    m_buf.reserve(kBufferSize);
    try {
        // HEADER with stream version 600.
        Header(R_HEADER, 2, 2);
        Put16(600);
        CGDSStructure* top = m_doc->GetActiveTopStructure();
        CGDSLib* lib = top ? top->GetLibrary() : nullptr;
        // Fills m_dates before BGNLIB; the same twelve words go into every BGNSTR.
        WriteDates();
        // 24 bytes: twelve two-byte words, the modification time and then the access time.
        Header(R_BGNLIB, 2, 24);
        for (uint16_t w : m_dates)
            Put16(w);
        Name(R_LIBNAME, lib && lib->GetLibName() ? lib->GetLibName() : "unknown");
        // UNITS holds two eight-byte reals: user units per database unit, then meters per database
        // unit.
        Header(R_UNITS, 5, 16);
        uint8_t b[8];
        DoubleToGdsReal8(m_doc->GetUserUnitsPerDbUnit(), b);
        Put(b, 8);
        DoubleToGdsReal8(m_doc->GetMetersPerDbUnit(), b);
        Put(b, 8);
        WriteStructures();
        Record0(R_ENDLIB);
        Flush();
        // Cleared before Commit so no later Flush can write to the committed stream.
        m_file = nullptr;
        if (!out.Commit()) {
            const int err = errno;
            throw CGDSError(Text("Cannot write file %s: %s", m_path, std::strerror(err)), kFileError, 0);
        }
    } catch (...) {
        // Any throw in the try, a failed Commit included, abandons the replacing file, drops the
        // buffered bytes and passes the exception on.
        m_file = nullptr;
        out.Abandon();
        m_buf.clear();
        throw;
    }
}

void CDBGDSWriter::CheckExtractSpec()
{
    // Checks in order: a finite window, a clipper, an active top structure with a name, and, when
    // a name was asked for, that it matches; an empty structureName accepts whatever is shown.
    const WindowRecord& w = m_extract->window;
    if (!std::isfinite(w.xmin) || !std::isfinite(w.ymin) || !std::isfinite(w.xmax) || !std::isfinite(w.ymax))
        throw CGDSError("Cannot extract: the window is not a finite box.", "GDSError", 0);
    if (!m_extract->clipper)
        throw CGDSError("Cannot extract: the window has no clipper.", "GDSError", 0);
    CGDSStructure* top = m_doc->GetActiveTopStructure();
    const char* name = top ? top->GetName() : nullptr;
    if (!name)
        throw CGDSError("Cannot extract: no structure is shown.", "GDSError", 0);
    if (!m_extract->structureName.empty() && m_extract->structureName != name)
        throw CGDSError(Text("Cannot extract structure %s: the structure shown is %s.", m_extract->structureName, name),
                        "GDSError", 0);
}

void CDBGDSWriter::WriteDates()
{
    int v[12];
    bool ok = false;
    CGDSStructure* top = m_doc->GetActiveTopStructure();
    if (CGDSLib* lib = top ? top->GetLibrary() : nullptr) {
        const char* mod = lib->GetModTime();
        const char* acc = lib->GetAccessTime();
        // Both times must be present, non-empty and parse as six numbers in the "year-month-day
        // hour:minute:second" layout; otherwise both become the current local time.
        ok = mod && acc && *mod && *acc &&
             std::sscanf(mod, "%4d-%2d-%2d %2d:%2d:%2d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]) == 6 &&
             std::sscanf(acc, "%4d-%2d-%2d %2d:%2d:%2d", &v[6], &v[7], &v[8], &v[9], &v[10], &v[11]) == 6;
    }
    if (!ok) {
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        const int d[6] = {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
        for (int i = 0; i < 12; ++i)
            v[i] = d[i % 6];
    }
    for (int i = 0; i < 12; ++i) {
        // Years go out as years since 1900; any word outside 0..65535 becomes 0.
        int w = (i % 6 == 0) ? v[i] - 1900 : v[i];
        if (w < 0 || w > 65535)
            w = 0;
        m_dates[i] = uint16_t(w);
    }
}

// ---------------------------------------------------------------- structures

void CDBGDSWriter::WriteStructures()
{
    if (m_extract) {
        // Checked before the file was made: the active top structure is the one asked for.
        WriteStructure(m_doc->GetActiveTopStructure(), true);
        DrainWaiting();
        return;
    }
    std::vector<CGDSStructure*> list;
    // A structure already written as the target of an earlier reference is skipped; after each one
    // DrainWaiting writes everything it references, down to the deepest level.
    m_doc->GetStructureList(list);
    for (CGDSStructure* s : list) {
        const char* name = s ? s->GetName() : nullptr;
        if (!name || m_written.count(name))
            continue;
        WriteStructure(s);
        DrainWaiting();
    }
}

bool CDBGDSWriter::InWindow(const double* box) const
{
    // Only called when m_extract is set; box is xmin, ymin, xmax, ymax, like the window.
    const WindowRecord& w = m_extract->window;
    const double win[4] = {w.xmin, w.ymin, w.xmax, w.ymax};
    return BoxesOverlap(box, win);
}

void CDBGDSWriter::DrainWaiting()
{
    // Referenced structures follow, the smallest waiting name first.
    while (!m_waiting.empty()) {
        // The map is ordered by name, so begin() is the smallest. The entry is erased before
        // WriteStructure, which may queue new entries; names already written, whether by the list
        // or an earlier drain, are dropped.
        auto it = m_waiting.begin();
        CGDSStructure* s = it->second;
        const bool written = m_written.count(it->first) != 0;
        m_waiting.erase(it);
        if (!written)
            WriteStructure(s);
    }
}

void CDBGDSWriter::WriteStructure(CGDSStructure* s, bool extract)
{
    const char* name = s ? s->GetName() : nullptr;
    // Unnamed or already written structures are skipped, which also ends reference cycles.
    if (!name || m_written.count(name))
        return;
    double box[4];
    // In an extraction a structure whose box lies wholly outside the window gets no records at
    // all, not even BGNSTR; one without a box is written.
    if (extract && s->GetBBox(&box[0], &box[1], &box[2], &box[3]) && !InWindow(box))
        return;
    m_writing = s;
    Header(R_BGNSTR, 2, 24);
    for (uint16_t w : m_dates)
        Put16(w);
    Name(R_STRNAME, name);
    if (const std::vector<LayerElemList*>* lists = s->GetLayerLists()) {
        for (const LayerElemList* list : *lists) {
            for (const CGDSElement* e : list->elements) {
                // References are written below through ForEachRefTarget; elements with an invalid
                // box are dropped in both modes.
                if (e->IsReference() || !e->IsBBoxValid())
                    continue;
                // The style, looked up by layer and datatype, gives the layer and datatype
                // written; a missing or hidden style drops the element.
                const LayerStatus* style = m_doc->GetLayerStyle(e->GetLayer(), e->GetDataType());
                if (!style || !style->m_visible)
                    continue;
                if (!extract) {
                    WriteElement(e, style);
                    continue;
                }
                // An element without a box goes on to the clipper, which looks at its points.
                if (e->GetBBox(box[0], box[1], box[2], box[3]) && !InWindow(box))
                    continue;
                // The clipper writes through this writer's public Write functions into the open
                // structure; its return value is not used.
                m_extract->clipper->ClipElement(*this, e, style);
            }
        }
    }
    // References by the structure they lead to: resolved, or found by name. A reference
    // to a structure the library never defines cannot be written.
    ForEachRefTarget(s, s->GetLibrary(), [&](CGDSStructure* target, CGDSElement* ref) {
        // A reference with a box outside the window is dropped; one inside is flattened by the
        // clipper.
        if (!extract || !ref->GetBBox(box[0], box[1], box[2], box[3]))
            WriteReference(ref, target);  // without a box: kept, its structure written whole
        else if (InWindow(box))
            m_extract->clipper->ExpandReference(*this, m_doc, s, ref, target);
    });
    Record0(R_ENDSTR);
    // Marked written only after ENDSTR, so the structure's own references queue it in m_waiting,
    // and DrainWaiting then drops that entry.
    m_written.insert(name);
    m_writing = nullptr;
}

void CDBGDSWriter::WriteElement(const CGDSElement* e, const LayerStatus* style)
{
    // Each kind needs at least one point; a TEXT uses only the first, and other kinds, references
    // among them, write nothing here.
    const int n = e->GetNumPoints();
    const int32_t* xy = n > 0 ? e->GetXY() : nullptr;
    switch (e->GetKind()) {
    case ELEM_BOUNDARY:
        if (xy)
            WriteBoundary(style, xy, n);
        break;
    case ELEM_PATH:
        if (xy)
            WritePath(e, style, xy, n);
        break;
    case ELEM_TEXT:
        if (xy)
            WriteText(e, style, xy[0], xy[1]);
        break;
    case ELEM_BOX:
        if (xy)
            WriteBox(style, xy, n);
        break;
    default:
        break;
    }
}

void CDBGDSWriter::WriteBoundary(const LayerStatus* style, const int32_t* xy, int count)
{
    if (!style || !xy || count <= 0)
        return;
    Record0(R_BOUNDARY);
    Int16(R_LAYER, style->m_layer, "a BOUNDARY layer");
    // An element read without DATATYPE (-1) gets the default 0.
    Int16(R_DATATYPE, std::max(0, style->m_datatype), "a BOUNDARY datatype");
    XY(xy, count);
    Record0(R_ENDEL);
    ++m_polygons;
}

void CDBGDSWriter::WriteBox(const LayerStatus* style, const int32_t* xy, int count)
{
    if (!style || !xy || count <= 0)
        return;
    Record0(R_BOX);
    Int16(R_LAYER, style->m_layer, "a BOX layer");
    // The style's datatype is written as the BOXTYPE.
    Int16(R_BOXTYPE, std::max(0, style->m_datatype), "a BOX boxtype");
    XY(xy, count);
    Record0(R_ENDEL);
    ++m_boxes;
}

int32_t CDBGDSWriter::Scaled(int32_t value, double scale) const
{
    // A scale of exactly 1.0 keeps the value unrounded and unchecked.
    if (scale == 1.0)
        return value;
    // std::round sends halves away from zero: width 5 at scale 0.5 gives 2.5, written as 3.
    const double v = std::round(double(value) * scale);
    // A NaN fails this test as well and throws.
    if (!(std::fabs(v) <= double(INT32_MAX))) {
        const char* name = m_writing ? m_writing->GetName() : nullptr;
        throw CGDSError(Text("Cannot write a path of structure %s: its placed width does not fit a GDS-II record.",
                             std::string(name ? name : "")),
                        "GDSError", 0);
    }
    return int32_t(v);
}

void CDBGDSWriter::WritePath(const CGDSElement* path, const LayerStatus* style, const int32_t* xy, int count,
                             double scale)
{
    if (!path || !style || !xy || count <= 0)
        return;
    Record0(R_PATH);
    Int16(R_LAYER, style->m_layer, "a PATH layer");
    Int16(R_DATATYPE, std::max(0, style->m_datatype), "a PATH datatype");
    Header(R_PATHTYPE, 2, 2);
    // The path type goes out as a plain 16-bit cast of the element's value.
    Put16(uint16_t(path->GetPathType()));
    Int32(R_WIDTH, Scaled(path->GetPathWidth(), scale));
    // Extension records belong to type 4 only: other readers take them literally, so a
    // 0 written for a type-2 path would cut its square ends flush.
    if (path->GetPathType() == 4) {
        Int32(R_BGNEXTN, Scaled(path->GetRawBgnExtn(), scale));
        Int32(R_ENDEXTN, Scaled(path->GetRawEndExtn(), scale));
    }
    XY(xy, count);
    Record0(R_ENDEL);
    ++m_paths;
}

void CDBGDSWriter::WriteText(const CGDSElement* text, const LayerStatus* style, int32_t x, int32_t y,
                             const PlacedStrans* placed)
{
    if (!text || !style)
        return;
    // Records go TEXT, LAYER, TEXTTYPE, PRESENTATION, PATHTYPE 0, WIDTH 1, STRANS, MAG, ANGLE, XY,
    // STRING, ENDEL; the text type is the element's, not the style's.
    Record0(R_TEXT);
    Int16(R_LAYER, style->m_layer, "a TEXT layer");
    Header(R_TEXTTYPE, 2, 2);
    Put16(uint16_t(text->GetTextType()));
    const int font = text->GetFont();
    Header(R_PRESENTATION, 1, 2);
    // Second byte: font in bits 4-5, vertical justification in bits 2-3, horizontal in bits 0-1.
    // Font 2, vertical 1, horizontal 2 give 32 + 4 + 2 = 38.
    const uint8_t pres[2] = {0, uint8_t((font >= 1 && font <= 3 ? font : 0) * 16 +
                                        JustificationBits(text->GetVertJustification()) * 4 +
                                        JustificationBits(text->GetHorzJustification()))};
    Put(pres, 2);
    Header(R_PATHTYPE, 2, 2);
    Put16(0);
    Int32(R_WIDTH, 1);
    Strans(text, placed);
    const int32_t xy[2] = {x, y};
    XY(xy, 1);
    // A text without a string gets an empty one.
    Name(R_STRING, text->GetString() ? text->GetString() : "");
    Record0(R_ENDEL);
    ++m_texts;
}

void CDBGDSWriter::WriteReference(const CGDSElement* ref, const CGDSStructure* target)
{
    const char* name = target ? target->GetName() : nullptr;
    if (!name)
        return;
    const int n = ref->GetNumPoints();
    const int32_t* xy = n > 0 ? ref->GetXY() : nullptr;
    const bool aref = ref->GetKind() == ELEM_AREF;
    // A damaged reference without its points places nothing and is not written.
    if (!xy || (aref && !ref->IsValidARef()))
        return;
    Record0(aref ? R_AREF : R_SREF);
    Name(R_SNAME, name);
    Strans(ref);
    if (aref) {
        // Counts past 65535 would not fit the two 16-bit COLROW words.
        if (ref->GetColumns() > 65535 || ref->GetRows() > 65535)
            throw CGDSError(Text("Cannot write an array of more than 65535 columns or rows in structure %s.",
                                 std::string(m_writing && m_writing->GetName() ? m_writing->GetName() : "")),
                            "GDSError", 0);
        Header(R_COLROW, 2, 4);
        Put16(uint16_t(ref->GetColumns()));
        Put16(uint16_t(ref->GetRows()));
        // An AREF writes its three points; an SREF its single origin.
        XY(xy, 3);
    } else {
        XY(xy, 1);
    }
    Record0(R_ENDEL);
    ++m_refs;
    // The target is queued for DrainWaiting; emplace keeps an existing entry of the same name.
    m_waiting.emplace(name, const_cast<CGDSStructure*>(target));
}
