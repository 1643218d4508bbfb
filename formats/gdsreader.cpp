/*
 * Reads a GDS-II stream, plain or gzipped, into libraries and their structures. RunRecords pulls
 * records one at a time, and Dispatch acts on the library and structure header records itself.
 * Every other record is body: it goes to the in-thread CGdsBodyReader, or, while m_toPool is set,
 * to a CGdsBodyPool whose workers build the elements. OnBgnStr opens a structure, and ENDSTR, the
 * next BGNSTR, BGNLIB or ENDLIB close it through CloseStructure. WaitBodies runs before the units
 * or the library change and at ENDLIB. In add-in-file mode, PrecheckAdd scans the whole file
 * first, and a failed read rolls back the structures and layer pairs it added.
 */
#include "formats/gdsreader.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <wx/log.h>

#include "database/dbutils.h"
#include "database/gdselement.h"
#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/layoutheap.h"
#include "database/shellservices.h"
#include "formats/gdsbody.h"
#include "formats/gdsstream.h"
#include "formats/gzstream.h"
#include "formats/loadservices.h"
#include "formats/textformat.h"

using namespace gdsrec;

namespace {

// Fraction of the input between two progress updates, shared by all readers; RunRecords sets it
// for each file.
std::atomic<double> g_progressStep{0.01};

const char* const kGdsError = "GDSError";
const char* const kFileError = "GDSParser: File Error";
const char* const kAddError = "GDSReader: Add In File Error";

// Does not return: the message goes to stderr and the log, the log is flushed, and the process
// exits with -200.
void LowMemoryExit()
{
    const std::string text = OutOfMemoryText();
    std::fputs(text.c_str(), stderr);
    wxLogInfo("%s", text.c_str());
    wxLog::FlushActive();
    std::exit(-200);
}

// Input bytes still to come when the heap stops preparing segments ahead: a plain file
// builds records of about half its size.
constexpr uint64_t kFillEnough = 3u << 20;

// Records the reading thread acts on itself; everything else inside a structure is body.
bool IsHeadRecord(uint8_t type)
{
    // NODE counts as a head record so that a run of body records handed to the pool stops before
    // it; Dispatch then passes the element over itself.
    switch (type) {
    case R_BGNLIB:
    case R_LIBNAME:
    case R_UNITS:
    case R_ENDLIB:
    case R_BGNSTR:
    case R_STRNAME:
    case R_ENDSTR:
    case R_NODE: return true;
    default: return false;
    }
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
    // Null entries are passed over.
    for (CGDSStructure* s : structures)
        if (s)
            s->SetShow(value);
}

// ---------------------------------------------------------------- life cycle

CGDSReader::CGDSReader() = default;

CGDSReader::~CGDSReader() = default;

void CGDSReader::SetLibrary(CGDSLib* lib)
{
    // A null library, or the one already current, leaves everything as it is; any other library
    // first releases the current one.
    if (!lib || lib == m_current)
        return;
    ReleaseCurrent();
    m_current = lib;
}

// ---------------------------------------------------------------- queries

CGDSLib* CGDSReader::GetLibrary() const
{
    // The first listed library wins over the current one; with neither, the call throws.
    if (!m_libraries.empty())
        return m_libraries.front();
    if (m_current)
        return m_current;
    throw CGDSError("No library found", kGdsError, 0);
}

// ---------------------------------------------------------------- reading

void CGDSReader::ParseFile(const char* path)
{
    // A null path reads nothing and raises no error.
    if (!path)
        return;
    if (m_fileType == LOAD_TYPE_GDS) {
        if (m_addInFile) {
            // In add-in-file mode the file is opened twice: once for the checks of PrecheckAdd,
            // then again for the real read, so a mismatch is found before anything is added.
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
        // Both the precheck and the real read need a gzip file; a plain file opened this way is
        // refused.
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
        // The size is the file's size on disk, so progress is measured against the compressed
        // position.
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
    // The merge target is the current library, else the first listed one.
    CGDSLib* lib = m_current;
    if (!lib) {
        if (m_libraries.empty())
            throw CGDSError("Could not add info to empty Library", kAddError, 0);
        lib = m_libraries.front();
    }
    // Names from this file seen so far: a name repeated inside the added file is refused as well
    // as one already in the library.
    std::set<std::string> names;
    GdsRecord rec;
    for (;;) {
        const GdsRecordStatus st = GdsNextRecord(in, rec);
        if (st != GdsRecordStatus::Ok)
            GdsThrowStreamEnd(st, rec, in, name);
        // Ends at ENDLIB; a stream that ends or breaks before it throws through GdsThrowStreamEnd.
        if (rec.type == R_ENDLIB)
            return;
        if (rec.type == R_UNITS) {
            GdsCheckCount(rec, 8, 2, "Unexpected number of units while reading GDS file!");
            const double u1 = GdsReal8ToDouble(rec.data), u2 = GdsReal8ToDouble(rec.data + 8);
            // Units are compared after conversion to float, as OnUnits does for the real read.
            if (!FloatsNearlyEqual(float(u1), float(lib->GetUnit()), 1) ||
                !FloatsNearlyEqual(float(u2), float(lib->GetMetersPerUnit()), 1))
                throw CGDSError(Printf("Units of current Library (%g,%g)\nand added file (%g,%g) do not match!\nPlease sync them first.",
                                       lib->GetUnit(), lib->GetMetersPerUnit(), u1, u2),
                                kAddError, 0);
        } else if (rec.type == R_STRNAME) {
            const size_t n = GdsTextLength(rec);
            // An empty name is checked as "EMPTYSTRNAME", the name OnStrName gives such a
            // structure.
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
        if (GetAvailableMemory() < kLowMemoryLimit) {
            // No worker may go on building while the process ends.
            if (m_pool)
                m_pool->Abandon();
            LowMemoryExit();
        }
    }
    ILoadFrame* frame = GetLoadFrame();
    if (frame) {
        char text[64];
        std::snprintf(text, sizeof text, gzip ? "reading %.2f%% unzipped" : "reading %.2f%%", progress * 100.0);
        frame->SetStatusMessage(text, 0);
    }
    // The next threshold moves by one step from the last one, not from the current progress.
    m_nextProgress += GetProgressStep();
    // Cancelling throws only when the user also declines to resume.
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
    // For a 64 MB file the step is 128000 / 67108864, about 0.0019, i.e. an update every 128000
    // bytes; a 10 MB file gets 0.0128, capped at 0.01. A zero size keeps 0.01.
    const double step = size ? std::min(0.01, 128000.0 / double(size)) : 0.01;
    SetProgressStep(step);
    m_nextProgress = 0;
    m_progressSteps = 0;
    uint64_t nextBytes = 0;
    zlib::CGZip* gz = gzip ? dynamic_cast<zlib::CGZip*>(&in) : nullptr;

    m_endLib = false;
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

    // Structure bodies go to workers, unless the read must be undone or filtered on the way.
    const bool serial = m_addInFile || (m_selection && !m_readAll);
    // A non-negative m_bodyThreads overrides the count chosen by file size.
    const int threads = serial ? 0 : m_bodyThreads >= 0 ? m_bodyThreads : CGdsBodyPool::WorkersFor(size);
    std::unique_ptr<CGdsBodyPool> pool;
    if (threads > 0) {
        pool = std::make_unique<CGdsBodyPool>(threads, this);
        // When no thread could be started, the pool is dropped and every body is read on this
        // thread.
        if (!pool->Running())
            pool.reset();
    }
    CGdsBodyReader body(this);
    // If the current library still has an open structure, body records go on into it.
    body.Begin(m_current, m_current ? m_current->GetCurrentStructure() : nullptr);
    m_body = &body;
    m_pool = pool.get();
    m_toPool = false;
    // Clears the pointers to the local body reader and pool on every way out, thrown or not.
    struct Detach {
        CGDSReader* r;
        ~Detach() { r->m_body = nullptr; r->m_pool = nullptr; r->m_toPool = false; }
    } detach{this};
    try {
        try {
            GdsRecord rec;
            uint32_t counter = 0;
            bool nearEnd = false;
            for (;;) {
                if (m_toPool && !m_inNode && !m_skipStructure) {
                    // Inside a structure handed to the workers: pass on runs of body
                    // records as they sit in the input, stopping at anything read here.
                    const uint8_t* p = in.Data();
                    // Limited by Room() so the whole run fits in the chunk being filled.
                    const size_t avail = std::min(in.Buffered(), m_pool->Room());
                    size_t run = 0;
                    // The scan stops at a length under 4, a record that reaches past the buffered
                    // bytes, or a head record; GdsNextRecord below then reads that record
                    // normally.
                    while (run + 4 <= avail) {
                        const size_t len = GdsGetBE16(p + run);
                        if (len < 4 || run + len > avail || IsHeadRecord(p[run + 2]))
                            break;
                        run += len;
                    }
                    if (run) {
                        m_pool->AddRecords(p, run);
                        in.Advance(run);
                        // A bulk run counts as 64 records toward the 1024-record checkpoint.
                        counter += 64;
                    }
                }
                const GdsRecordStatus st = GdsNextRecord(in, rec);
                if (st != GdsRecordStatus::Ok)
                    GdsThrowStreamEnd(st, rec, in, name);
                // The first record and about every 1024th after it.
                const bool check = counter == 0 || counter >= 1024;
                // The counter restarts at 1 after each check, so checks come about every 1024
                // records.
                counter = check ? 1 : counter + 1;
                if (check) {
                    if (gz && size) {
                        const double progress = double(gz->GetCompressedPos()) / double(size);
                        if (progress >= m_nextProgress)
                            ProgressUpdate(progress, true);
                    }
                    // A worker's failure ends the read: no use going on.
                    if (m_pool && m_pool->Failed())
                        WaitBodies();
                }
                // Plain input checks progress against a byte position, not the record counter.
                if (!gz && in.Position() >= nextBytes) {
                    const double progress = size ? std::min(1.0, double(in.Position()) / double(size)) : 0.0;
                    if (progress >= m_nextProgress)
                        ProgressUpdate(progress, false);
                    // A zero size never reaches UINT64_MAX, so progress is checked once.
                    nextBytes = size ? uint64_t(std::ceil(m_nextProgress * double(size))) : UINT64_MAX;
                    // Runs once, when at most 3 MB remain of a file larger than that.
                    if (!nearEnd && size > kFillEnough && in.Position() + kFillEnough >= size) {
                        // What is left needs about one segment of the heap: the one ready.
                        LayoutHeapFillAheadEnough();
                        nearEnd = true;
                    }
                }
                // ENDLIB ends the loop: bytes after it are never read.
                if (rec.type == R_ENDLIB) {
                    OnEndLib();
                    if (ILoadFrame* frame = GetLoadFrame())
                        frame->SetStatusMessage(" ", 0);
                    break;
                }
                Dispatch(rec);
            }
        } catch (...) {
            // Bodies handed out earlier in the file come first: their failure is the one
            // to report.
            if (m_pool) {
                // Waiting on the workers lets an earlier failure from them be rethrown by Wait in
                // place of this one.
                std::exception_ptr here = std::current_exception();
                WaitBodies();
                std::rethrow_exception(here);
            }
            throw;
        }
        // A merge must not close a reference cycle.
        if (target)
            CheckReferenceCycles();
    } catch (...) {
        if (target) {
            // Structures past the recorded count are removed from the end.
            while (target->GetStructures().size() > before)
                target->RemoveLastStructure();
            for (auto it = m_registry.begin(); it != m_registry.end();) {
                if (pairsBefore.count(it->first)) {
                    ++it;
                } else {
                    // Registry entries this read added are deleted; the cached pair is reset
                    // because it may point at one of them.
                    delete it->second;
                    it = m_registry.erase(it);
                }
            }
            m_lastPair = nullptr;
            m_lastLayer = m_lastDatatype = -2;
        }
        throw;
    }
    // The total adds the NODE elements counted by the in-thread reader and by the pool's jobs.
    m_skippedNodes = body.SkippedNodes() + (pool ? pool->SkippedNodes() : 0);
    if (m_skippedNodes > 0)
        wxLogMessage("%lld NODE element(s) in file %s were skipped: NODE elements are not shown.",
                     static_cast<long long>(m_skippedNodes), GetFileNameFromPath(name));
}

void CGDSReader::Dispatch(const GdsRecord& rec)
{
    const uint8_t type = rec.type;
    // A structure outside the selection drops every record up to its ENDSTR, NODE ones included.
    if (m_skipStructure && type != R_ENDSTR)
        return;
    if (m_inNode) {
        // A NODE element is passed over up to its ENDEL (or the end of its structure).
        if (type == R_ENDEL) {
            // ENDEL is still forwarded so the body reader ends its own NODE skip and counts it.
            m_inNode = false;
            Body(rec);
            return;
        }
        // Only ENDSTR and BGNSTR end the skip early; they then fall through to their normal
        // handling.
        if (type != R_ENDSTR && type != R_BGNSTR)
            return;
        m_inNode = false;
    }
    CGDSLib* lib = m_current;
    switch (type) {
    case R_BGNLIB:
        // A structure left open is finished as at BGNSTR and ENDLIB, while its library
        // lives; the library, never ended, then makes way for the new one.
        if (lib && lib->GetCurrentStructure())
            CloseStructure();
        // Every body handed out is read before the library is replaced.
        WaitBodies();
        OnBgnLib(rec);
        m_body->Begin(m_current, nullptr);
        return;
    case R_LIBNAME:
        // A merge keeps the target library's name.
        if (lib && !m_addInFile) {
            const size_t n = GdsTextLength(rec);
            if (n)
                lib->SetLibName(std::string(reinterpret_cast<const char*>(rec.data), n).c_str());
        }
        return;
    case R_UNITS:
        // Every body handed out is read before the units are set.
        WaitBodies();
        OnUnits(rec);
        return;
    case R_BGNSTR: OnBgnStr(rec); return;
    case R_STRNAME: OnStrName(rec); return;
    case R_ENDSTR: OnEndStr(); return;
    case R_NODE:
        // NODE outside an open structure is still forwarded but starts no skip here.
        if (lib && lib->GetCurrentStructure())
            m_inNode = true;
        Body(rec);
        return;
    default: Body(rec); return;
    }
}

void CGDSReader::Body(const GdsRecord& rec)
{
    // m_toPool is true only between OnBgnStr and CloseStructure with a pool present.
    if (m_toPool)
        m_pool->Add(rec);
    else
        m_body->Record(rec);
}

void CGDSReader::WaitBodies()
{
    if (m_pool)
        m_pool->Wait();
}

void CGDSReader::CloseStructure()
{
    if (m_toPool) {
        // In the pool case the library only leaves the structure; the worker finishes it on the
        // end marker. Serially the library ends it with m_doc.
        m_pool->EndStructure();
        m_current->LeaveStructure();
        m_toPool = false;
    } else {
        m_current->EndStructure(m_doc);
    }
    // The reader drops the finished structure so stray records are only checked.
    m_body->Begin(m_current, nullptr);
}

void CGDSReader::OnBgnLib(const GdsRecord& rec)
{
    // The record holds twelve 16-bit words: two stamps of six fields each.
    if (rec.dataLength != 24)
        throw CGDSError("Incorrect size of BGNLIB record!", kGdsError, 0);
    // A merge creates no library; the records go into the existing one.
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
        // A stored value below 1900 is read as years since 1900.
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
    // The count is checked even without a current library, so a malformed record always fails.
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
    // The checked units go to the library and, when there is one, to the document.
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
    // A structure left open (no ENDSTR) is finished before the next one starts.
    if (m_current->GetCurrentStructure())
        CloseStructure();
    CGDSStructure* s = BeginStructure();
    // From here until CloseStructure, body records go to the pool.
    if (m_pool) {
        m_pool->StartStructure(m_current, s);
        m_toPool = true;
    } else {
        m_body->Begin(m_current, s);
    }
}

void CGDSReader::OnStrName(const GdsRecord& rec)
{
    const size_t n = GdsTextLength(rec);
    const char* name = n ? reinterpret_cast<const char*>(rec.data) : "EMPTYSTRNAME";
    const size_t len = n ? n : std::strlen("EMPTYSTRNAME");
    // Named after its first elements (unusual): the structure's workers finish first.
    if (m_toPool && m_pool->HasBody())
        WaitBodies();
    m_skipStructure = false;
    // A structure outside the selection is still created and named, then removed at its ENDSTR.
    if (m_selection && !m_readAll && m_selection->find(std::string(name, len)) == m_selection->end())
        m_skipStructure = true;
    if (m_current)
        m_current->SetStrName(name, int(len));
}

void CGDSReader::OnEndStr()
{
    if (!m_current)
        return;
    // A structure still open is closed normally; otherwise the library's EndStructure is called
    // directly.
    if (m_current->GetCurrentStructure())
        CloseStructure();
    else
        m_current->EndStructure(m_doc);
    if (m_skipStructure) {
        // Removal comes after closing, so the skipped structure is finished before it is dropped.
        m_current->RemoveLastStructure();
        m_skipStructure = false;
    }
}

void CGDSReader::OnEndLib()
{
    m_endLib = true;
    if (!m_current) {
        // Even without a library, the read waits for every body handed out.
        WaitBodies();
        return;
    }
    if (m_current->GetCurrentStructure())
        CloseStructure();
    WaitBodies();
    // A merge adds no library; otherwise the current one is listed once.
    if (!m_addInFile && std::find(m_libraries.begin(), m_libraries.end(), m_current) == m_libraries.end())
        m_libraries.push_back(m_current);
}
