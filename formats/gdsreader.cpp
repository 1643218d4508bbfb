#include "formats/gdsreader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <wx/log.h>

#include "database/dbutils.h"
#include "database/gdselement.h"
#include "database/gdslib.h"
#include "database/shellservices.h"
#include "formats/gdserror.h"
#include "formats/gdsstream.h"
#include "formats/gzstream.h"
#include "formats/loadservices.h"
#include "formats/textformat.h"

using namespace gdsrec;

namespace {

std::atomic<double> g_progressStep{0.01};

const char* const kGdsError = "GDSError";
const char* const kFileError = "GDSParser: File Error";
const char* const kAddError = "GDSReader: Add In File Error";

int32_t GetBE32s(const uint8_t* p)
{
    return int32_t(GdsGetBE32(p));
}

void LowMemoryExit()
{
    const std::string text = OutOfMemoryText();
    std::fputs(text.c_str(), stderr);
    wxLogInfo("%s", text.c_str());
    wxLog::FlushActive();
    std::exit(-200);
}

}  // namespace

double GetProgressStep()
{
    return g_progressStep.load(std::memory_order_relaxed);
}

void SetProgressStep(double step)
{
    g_progressStep.store(step, std::memory_order_relaxed);
}

void MarkStructures(std::vector<CGDSStructure*>& structures, uint8_t value)
{
    for (CGDSStructure* s : structures)
        if (s)
            s->SetShow(value);
}

// ---------------------------------------------------------------- life cycle

CGDSReader::CGDSReader()
{
    m_points.reserve(1024);
}

CGDSReader::~CGDSReader() = default;

void CGDSReader::SetLibrary(CGDSLib* lib)
{
    if (!lib || lib == m_current)
        return;
    ReleaseCurrent();
    m_current = lib;
}

// ---------------------------------------------------------------- queries

CGDSLib* CGDSReader::GetLibrary() const
{
    if (!m_libraries.empty())
        return m_libraries.front();
    if (m_current)
        return m_current;
    throw CGDSError("No library found", kGdsError, 0);
}

// ---------------------------------------------------------------- reading

void CGDSReader::ParseFile(const char* path)
{
    if (!path)
        return;
    if (m_fileType == LOAD_TYPE_GDS) {
        if (m_addInFile) {
            CGDSfile pre;
            if (!pre.Open(path))
                throw CGDSError(Printf("CGDSReader::ParseFile cannot open file %s!", path), "GDSReader: File Error", 0);
            PrecheckAdd(pre, path);
        }
        CGDSfile in;
        if (!in.Open(path))
            throw CGDSError(Printf("CGDSReader::ParseFile cannot open file %s!", path), "GDSReader: File Error", 0);
        CReadAheadScope ahead(in);
        RunRecords(in, path, in.FileSize(), false);
        in.Close();
        return;
    }
    if (m_fileType == LOAD_TYPE_GDS_GZ) {
        auto open = [&](CGZipGDS& gz) {
            if (!gz.Open(path, zlib::CZipper::ModeRead))
                throw CGDSError(Printf("Could not open file %s\n", path), kFileError, 0);
            if (!gz.IsCompressed())
                throw CGDSError(Printf("CGDSReader::ScanFile file %s is not zipped!", path), kFileError, 0);
        };
        if (m_addInFile) {
            CGZipGDS pre;
            open(pre);
            PrecheckAdd(pre, path);
        }
        CGZipGDS gz;
        open(gz);
        CReadAheadScope ahead(gz);
        RunRecords(gz, path, FileSizeOf(path), true);
        gz.Close();
        return;
    }
    throw CGDSError(Printf("CGDSReader::ParseFile file %s unknown type!", path), kFileError, 0);
}

void CGDSReader::ParseInput(CByteInput& in, const char* name, uint64_t size)
{
    RunRecords(in, name ? name : "", size, false);
}

void CGDSReader::PrecheckAdd(CByteInput& in, const char* name)
{
    CGDSLib* lib = m_current;
    if (!lib) {
        if (m_libraries.empty())
            throw CGDSError("Could not add info to empty Library", kAddError, 0);
        lib = m_libraries.front();
    }
    std::set<std::string> names;
    GdsRecord rec;
    for (;;) {
        const GdsRecordStatus st = GdsNextRecord(in, rec);
        if (st != GdsRecordStatus::Ok)
            GdsThrowStreamEnd(st, rec, in, name);
        if (rec.type == R_ENDLIB)
            return;
        if (rec.type == R_UNITS) {
            GdsCheckCount(rec, 8, 2, "Unexpected number of units while reading GDS file!");
            const double u1 = GdsReal8ToDouble(rec.data), u2 = GdsReal8ToDouble(rec.data + 8);
            if (!FloatsNearlyEqual(float(u1), float(lib->GetUnit()), 1) ||
                !FloatsNearlyEqual(float(u2), float(lib->GetMetersPerUnit()), 1))
                throw CGDSError(Printf("Units of current Library (%g,%g)\nand added file (%g,%g) do not match!\nPlease sync them first.",
                                       lib->GetUnit(), lib->GetMetersPerUnit(), u1, u2),
                                kAddError, 0);
        } else if (rec.type == R_STRNAME) {
            const size_t n = GdsTextLength(rec);
            std::string s = n ? std::string(reinterpret_cast<const char*>(rec.data), n) : std::string("EMPTYSTRNAME");
            if (lib->FindStructure(std::string_view(s)) || !names.insert(s).second)
                throw CGDSError(Printf("CGDSLib::SetStrName Structure %s found again!", s.c_str()), "Assign StrName", 0);
        }
    }
}

void CGDSReader::ProgressUpdate(double progress, bool gzip)
{
    // The headroom is probed every eighth step, never more than about 1 MB of input apart:
    // far inside the low-memory margin, and a big file no longer costs a system call per
    // 128 KB read.
    if ((m_progressSteps++ & 7) == 0) {
        CheckAvailableMemory();
        if (GetAvailableMemory() < kLowMemoryLimit)
            LowMemoryExit();
    }
    ILoadFrame* frame = GetLoadFrame();
    if (frame) {
        char text[64];
        std::snprintf(text, sizeof text, gzip ? "reading %.2f%% unzipped" : "reading %.2f%%", progress * 100.0);
        frame->SetStatusMessage(text, 0);
    }
    m_nextProgress += GetProgressStep();
    if (frame && !frame->UpdateProgress(int(progress * 100.0)) && !frame->AskResumeProgress())
        throw CGDSError("Canceled reading!", kFileError, 0);
}

void CGDSReader::RunRecords(CByteInput& in, const char* name, uint64_t size, bool gzip)
{
    if (ILoadFrame* frame = GetLoadFrame()) {
        const char* base = GetFileNameFromPath(name);
        frame->CreateProgressDialog(Printf("Read File %s (Stage 4)", base ? base : name),
                                    "Wait until the process terminates or press [Cancel]");
    }
    const double step = size ? std::min(0.01, 128000.0 / double(size)) : 0.01;
    SetProgressStep(step);
    m_nextProgress = 0;
    m_progressSteps = 0;
    uint64_t nextBytes = 0;
    zlib::CGZip* gz = gzip ? dynamic_cast<zlib::CGZip*>(&in) : nullptr;

    m_endLib = false;
    m_inElement = false;
    m_inNode = false;
    m_skipStructure = false;
    m_skippedNodes = 0;
    m_lastElement = nullptr;
    m_lastLayer = m_lastDatatype = -2;
    m_lastPair = nullptr;

    // In add-in-file mode nothing of a failed merge stays in the library.
    CGDSLib* target = m_addInFile ? (m_current ? m_current : (m_libraries.empty() ? nullptr : m_libraries.front())) : nullptr;
    const size_t before = target ? target->GetStructures().size() : 0;
    std::set<LayerKey> pairsBefore;
    if (target)
        for (const auto& kv : m_registry)
            pairsBefore.insert(kv.first);
    try {
        GdsRecord rec;
        uint32_t counter = 0;
        for (;;) {
            const GdsRecordStatus st = GdsNextRecord(in, rec);
            if (st != GdsRecordStatus::Ok)
                GdsThrowStreamEnd(st, rec, in, name);
            if (gz) {
                if ((++counter & 1023) == 1 && size) {
                    const double progress = double(gz->GetCompressedPos()) / double(size);
                    if (progress >= m_nextProgress)
                        ProgressUpdate(progress, true);
                }
            } else if (in.Position() >= nextBytes) {
                const double progress = size ? std::min(1.0, double(in.Position()) / double(size)) : 0.0;
                if (progress >= m_nextProgress)
                    ProgressUpdate(progress, false);
                nextBytes = size ? uint64_t(std::ceil(m_nextProgress * double(size))) : UINT64_MAX;
            }
            if (rec.type == R_ENDLIB) {
                OnEndLib();
                if (ILoadFrame* frame = GetLoadFrame())
                    frame->SetStatusMessage(" ", 0);
                break;
            }
            Dispatch(rec);
        }
        // A merge must not close a reference cycle.
        if (target)
            CheckReferenceCycles();
    } catch (...) {
        if (target) {
            while (target->GetStructures().size() > before)
                target->RemoveLastStructure();
            for (auto it = m_registry.begin(); it != m_registry.end();) {
                if (pairsBefore.count(it->first)) {
                    ++it;
                } else {
                    delete it->second;
                    it = m_registry.erase(it);
                }
            }
            m_lastPair = nullptr;
            m_lastLayer = m_lastDatatype = -2;
        }
        m_inElement = false;
        throw;
    }
    if (m_skippedNodes > 0)
        wxLogMessage("%lld NODE element(s) in file %s were skipped: NODE elements are not shown.",
                     static_cast<long long>(m_skippedNodes), GetFileNameFromPath(name));
}

void CGDSReader::Dispatch(const GdsRecord& rec)
{
    const uint8_t type = rec.type;
    if (m_skipStructure && type != R_ENDSTR)
        return;
    if (m_inNode) {
        // A NODE element is passed over up to its ENDEL (or the end of its structure).
        if (type == R_ENDEL) {
            m_inNode = false;
            return;
        }
        if (type != R_ENDSTR && type != R_BGNSTR)
            return;
        m_inNode = false;
    }
    CGDSLib* lib = m_current;
    switch (type) {
    case R_BGNLIB: OnBgnLib(rec); return;
    case R_LIBNAME:
        if (lib && !m_addInFile) {
            const size_t n = GdsTextLength(rec);
            if (n)
                lib->SetLibName(std::string(reinterpret_cast<const char*>(rec.data), n).c_str());
        }
        return;
    case R_UNITS: OnUnits(rec); return;
    case R_BGNSTR: OnBgnStr(rec); return;
    case R_STRNAME: OnStrName(rec); return;
    case R_ENDSTR: OnEndStr(); return;
    case R_BOUNDARY:
    case R_PATH:
    case R_SREF:
    case R_AREF:
    case R_TEXT:
    case R_BOX: StartElement(type); return;
    case R_NODE:
        if (lib && lib->GetCurrentStructure()) {
            m_inElement = false;
            m_inNode = true;
            ++m_skippedNodes;
        }
        return;
    default: break;
    }
    if (!lib)
        return;
    switch (type) {
    case R_LAYER:
        GdsCheckCount(rec, 2, 1, "Incorrect number of layers in GDS file!");
        if (m_inElement)
            lib->SetLayer(GdsGetBE16(rec.data));
        return;
    case R_DATATYPE:
        GdsCheckCount(rec, 2, 1, "Incorrect number of datatypes in GDS file!");
        if (m_inElement)
            lib->SetDataType(GdsGetBE16(rec.data));
        return;
    case R_BOXTYPE:
        GdsCheckCount(rec, 2, 1, "Incorrect number of boxtypes!");
        if (m_inElement)
            lib->SetDataType(GdsGetBE16(rec.data));
        return;
    case R_NODETYPE:
        GdsCheckCount(rec, 2, 1, "Incorrect number of nodetypes!");
        return;
    case R_TEXTTYPE:
        GdsCheckCount(rec, 2, 1, "Incorrect number of texttypes in GDS file!");
        if (m_inElement)
            lib->SetTextType(GdsGetBE16(rec.data));
        return;
    case R_PATHTYPE:
        GdsCheckCount(rec, 2, 1, "Incorrect number of pathtypes!");
        if (m_inElement)
            lib->SetPathType(int16_t(GdsGetBE16(rec.data)));
        return;
    case R_WIDTH:
        GdsCheckCount(rec, 4, 1, "Incorrect number of widths in GDS file!");
        if (m_inElement)
            lib->SetWidth(GetBE32s(rec.data));
        return;
    case R_BGNEXTN:
        GdsCheckCount(rec, 4, 1, "Incorrect number of bgnextns in GDS file!");
        if (m_inElement)
            lib->SetBgnExtn(GetBE32s(rec.data));
        return;
    case R_ENDEXTN:
        GdsCheckCount(rec, 4, 1, "Incorrect number of endextns in GDS file!");
        if (m_inElement)
            lib->SetEndExtn(GetBE32s(rec.data));
        return;
    case R_XY: OnXY(rec); return;
    case R_ENDEL: OnEndEl(); return;
    case R_SNAME:
        if (m_inElement) {
            const size_t n = GdsTextLength(rec);
            if (n)
                lib->SetSName(reinterpret_cast<const char*>(rec.data), int(n));
        }
        return;
    case R_COLROW:
        GdsCheckCount(rec, 2, 2, "Incorrect number of COLROW!");
        if (m_inElement)
            lib->SetColRow(GdsGetBE16(rec.data), GdsGetBE16(rec.data + 2));
        return;
    case R_PRESENTATION:
        if (m_inElement)
            lib->SetPresentation(rec.data, int(rec.dataLength));
        return;
    case R_STRING:
        if (m_inElement) {
            const size_t n = GdsTextLength(rec);
            if (n) {
                m_text.assign(reinterpret_cast<const char*>(rec.data), n);
                lib->SetString(m_text.c_str());
            }
        }
        return;
    case R_STRANS:
        if (m_inElement)
            lib->SetStrans(rec.data, int(rec.dataLength));
        return;
    case R_MAG:
        GdsCheckCount(rec, 8, 1, "Incorrect number of magnification factor!");
        if (m_inElement)
            lib->SetMag(GdsReal8ToDouble(rec.data));
        return;
    case R_ANGLE:
        GdsCheckCount(rec, 8, 1, "Incorrect number of Angles!");
        if (m_inElement)
            lib->SetAngle(GdsReal8ToDouble(rec.data));
        return;
    default:
        // Everything else (properties, library tables, tape records, unknown types) is
        // passed over: the record fetch has already stepped over its data.
        return;
    }
}

void CGDSReader::OnBgnLib(const GdsRecord& rec)
{
    if (rec.dataLength != 24)
        throw CGDSError("Incorrect size of BGNLIB record!", kGdsError, 0);
    if (m_addInFile) {
        // The library of a new document is current without being listed.
        if (!m_current && m_libraries.empty())
            throw CGDSError("Could not add info to empty Library", kAddError, 0);
        if (!m_current)
            m_current = m_libraries.front();
        return;
    }
    ReleaseCurrent();
    m_current = new CGDSLib();
    int w[12];
    for (int i = 0; i < 12; ++i)
        w[i] = GdsGetBE16(rec.data + 2 * i);
    // Most writers store years since 1900, some the full year.
    for (int half = 0; half < 2; ++half) {
        int* d = w + 6 * half;
        const int year = d[0] < 1900 ? d[0] + 1900 : d[0];
        char text[64];
        std::snprintf(text, sizeof text, "%4d-%02d-%02d %02d:%02d:%02d", year, d[1], d[2], d[3], d[4], d[5]);
        if (half == 0)
            m_current->SetModTime(text);
        else
            m_current->SetAccessTime(text);
    }
}

void CGDSReader::OnUnits(const GdsRecord& rec)
{
    GdsCheckCount(rec, 8, 2, "Unexpected number of units while reading GDS file!");
    const double u1 = GdsReal8ToDouble(rec.data);
    const double u2 = GdsReal8ToDouble(rec.data + 8);
    if (!m_current)
        return;
    if (m_addInFile) {
        if (FloatsNearlyEqual(float(u1), float(m_current->GetUnit()), 1) &&
            FloatsNearlyEqual(float(u2), float(m_current->GetMetersPerUnit()), 1))
            return;
        throw CGDSError(Printf("Units of current Library (%g,%g)\nand added file (%g,%g) do not match!\nPlease sync them first.",
                               m_current->GetUnit(), m_current->GetMetersPerUnit(), u1, u2),
                        kAddError, 0);
    }
    GdsCheckUnits(u1, u2);
    m_current->SetUnit(u1);
    m_current->SetMetersPerUnit(u2);
    if (m_doc) {
        m_doc->SetUserUnitsPerDbUnit(u1);
        m_doc->SetMetersPerDbUnit(u2);
    }
}

void CGDSReader::OnBgnStr(const GdsRecord& rec)
{
    if (rec.dataLength != 24)
        throw CGDSError("Incorrect size of BGNSTR record!", kGdsError, 0);
    if (!m_current)
        return;
    m_inElement = false;
    // A structure left open (no ENDSTR) is finished before the next one starts.
    BeginStructure();
}

void CGDSReader::OnStrName(const GdsRecord& rec)
{
    const size_t n = GdsTextLength(rec);
    const char* name = n ? reinterpret_cast<const char*>(rec.data) : "EMPTYSTRNAME";
    const size_t len = n ? n : std::strlen("EMPTYSTRNAME");
    m_skipStructure = false;
    if (m_selection && !m_readAll && m_selection->find(std::string(name, len)) == m_selection->end())
        m_skipStructure = true;
    if (m_current)
        m_current->SetStrName(name, int(len));
}

void CGDSReader::OnEndStr()
{
    m_inElement = false;
    if (!m_current)
        return;
    m_current->EndStructure(m_doc);
    if (m_skipStructure) {
        m_current->RemoveLastStructure();
        m_skipStructure = false;
    }
}

void CGDSReader::StartElement(int recordType)
{
    m_inElement = false;
    if (!m_current || !m_current->GetCurrentStructure())
        return;
    switch (recordType) {
    case R_BOUNDARY: m_current->NewBoundary(); m_elemKind = ELEM_BOUNDARY; break;
    case R_PATH: m_current->NewPath(); m_elemKind = ELEM_PATH; break;
    case R_SREF: m_current->NewSRef(); m_elemKind = ELEM_SREF; break;
    case R_AREF: m_current->NewARef(); m_elemKind = ELEM_AREF; break;
    case R_TEXT: m_current->NewText(); m_elemKind = ELEM_TEXT; break;
    case R_BOX: m_current->NewBox(); m_elemKind = ELEM_BOX; break;
    default: return;
    }
    m_inElement = true;
    m_pointCount = 0;
}

void CGDSReader::OnXY(const GdsRecord& rec)
{
    if ((rec.dataLength / 4) % 2 != 0)
        throw CGDSError("Uneven number of coord pairs!", kGdsError, 0);
    const unsigned n = rec.dataLength / 8;
    if (!m_inElement || n == 0)
        return;
    // XY records that follow each other in one element continue its point list (how
    // elements of more than 8191 points are written); the points go to the element at ENDEL.
    if (size_t(m_pointCount) + n > size_t(kMaxElementPoints))
        throw CGDSError("Too many points in one element!", kGdsError, 0);
    // Repeated vertices of polygons and paths carry nothing; other kinds keep them.
    const bool dropRepeats = m_elemKind == ELEM_BOUNDARY || m_elemKind == ELEM_PATH;
    if (m_points.size() < (size_t(m_pointCount) + n) * 2)
        m_points.resize((size_t(m_pointCount) + n) * 2);
    int32_t* out = m_points.data();
    const uint8_t* p = rec.data;
    int k = m_pointCount;
    int32_t lx = k ? out[2 * k - 2] : 0, ly = k ? out[2 * k - 1] : 0;
    for (unsigned j = 0; j < n; ++j, p += 8) {
        const int32_t x = GetBE32s(p), y = GetBE32s(p + 4);
        if (k > 0 && dropRepeats && x == lx && y == ly)
            continue;
        out[2 * k] = x;
        out[2 * k + 1] = y;
        lx = x;
        ly = y;
        ++k;
    }
    m_pointCount = k;
}

void CGDSReader::OnEndEl()
{
    if (!m_inElement)
        return;
    m_inElement = false;
    if (m_pointCount > 0) {
        CGDSStructure* s = m_current->GetCurrentStructure();
        if (CGDSElement* e = s ? s->GetCurrentElement() : nullptr) {
            // Compressed straight from the record, without a raw copy.
            e->SetXYCompressed(m_points.data(), m_pointCount);
        }
        m_pointCount = 0;
    }
    EndElement();
}

void CGDSReader::OnEndLib()
{
    m_endLib = true;
    m_inElement = false;
    if (!m_current)
        return;
    if (m_current->GetCurrentStructure())
        m_current->EndStructure(m_doc);
    if (!m_addInFile && std::find(m_libraries.begin(), m_libraries.end(), m_current) == m_libraries.end())
        m_libraries.push_back(m_current);
}
