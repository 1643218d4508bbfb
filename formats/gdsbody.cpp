#include "formats/gdsbody.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <system_error>

#include "database/gdselement.h"
#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "database/layoutheap.h"
#include "formats/gdsstream.h"

using namespace gdsrec;

namespace {

const char* const kGdsError = "GDSError";

int32_t GetBE32s(const uint8_t* p)
{
    return int32_t(GdsGetBE32(p));
}

// Chunk entries are the records' own bytes. An entry whose length word is 0 (no record is
// shorter than its 4-byte header) is a control entry: kind, then two pointers.
enum : uint8_t { kControlBegin = 1, kControlEnd = 2 };
constexpr size_t kControlBytes = 4 + 2 * sizeof(void*);

// Bodies are handed over in chunks of this size; a job takes structures until it has
// about as much (a worker's share should not end up in one tiny structure after another).
constexpr size_t kChunkBytes = 128 * 1024;
constexpr size_t kJobBytes = 256 * 1024;

}  // namespace

// ---------------------------------------------------------------- body reader

CGdsBodyReader::CGdsBodyReader(CLayerRegistry* registry) : m_registry(registry) {}

void CGdsBodyReader::Begin(CGDSLib* lib, CGDSStructure* s)
{
    // References ended in the last body change the hierarchy: said once for all of them.
    if (m_addedRefs && m_lib)
        m_lib->NoteHierarchyChange();
    m_addedRefs = false;
    m_lib = lib;
    m_s = s;
    m_inElement = false;
    m_inNode = false;
    m_pointCount = 0;
    m_hint = nullptr;
    // The name index belongs to the library it was looked up in; a library that replaced
    // a dropped one may sit at the same address.
    m_lastName.clear();
    m_lastNameIndex = -1;
}

void CGdsBodyReader::Record(const GdsRecord& rec)
{
    const uint8_t type = rec.type;
    if (m_inNode) {
        // A NODE element is passed over up to its ENDEL (or the end of its structure).
        if (type == R_ENDEL)
            m_inNode = false;
        return;
    }
    switch (type) {
    case R_BOUNDARY:
    case R_PATH:
    case R_SREF:
    case R_AREF:
    case R_TEXT:
    case R_BOX: StartElement(type); return;
    case R_NODE:
        if (m_lib && m_s) {
            m_inElement = false;
            m_inNode = true;
            ++m_skippedNodes;
        }
        return;
    default: break;
    }
    if (!m_lib)
        return;
    CGDSStructure* s = m_s;
    switch (type) {
    case R_LAYER:
        GdsCheckCount(rec, 2, 1, "Incorrect number of layers in GDS file!");
        if (m_inElement)
            s->SetElemLayer(GdsGetBE16(rec.data));
        return;
    case R_DATATYPE:
        GdsCheckCount(rec, 2, 1, "Incorrect number of datatypes in GDS file!");
        if (m_inElement)
            s->SetElemDataType(GdsGetBE16(rec.data));
        return;
    case R_BOXTYPE:
        GdsCheckCount(rec, 2, 1, "Incorrect number of boxtypes!");
        if (m_inElement)
            s->SetElemDataType(GdsGetBE16(rec.data));
        return;
    case R_NODETYPE:
        GdsCheckCount(rec, 2, 1, "Incorrect number of nodetypes!");
        return;
    case R_TEXTTYPE:
        GdsCheckCount(rec, 2, 1, "Incorrect number of texttypes in GDS file!");
        if (m_inElement)
            s->SetElemTextType(GdsGetBE16(rec.data));
        return;
    case R_PATHTYPE:
        GdsCheckCount(rec, 2, 1, "Incorrect number of pathtypes!");
        if (m_inElement)
            s->SetElemPathType(int16_t(GdsGetBE16(rec.data)));
        return;
    case R_WIDTH:
        GdsCheckCount(rec, 4, 1, "Incorrect number of widths in GDS file!");
        if (m_inElement)
            s->SetElemWidth(GetBE32s(rec.data));
        return;
    case R_BGNEXTN:
        GdsCheckCount(rec, 4, 1, "Incorrect number of bgnextns in GDS file!");
        if (m_inElement)
            s->SetElemBgnExtn(GetBE32s(rec.data));
        return;
    case R_ENDEXTN:
        GdsCheckCount(rec, 4, 1, "Incorrect number of endextns in GDS file!");
        if (m_inElement)
            s->SetElemEndExtn(GetBE32s(rec.data));
        return;
    case R_XY: OnXY(rec); return;
    case R_ENDEL: OnEndEl(); return;
    case R_SNAME:
        if (m_inElement) {
            const size_t n = GdsTextLength(rec);
            if (n)
                OnSName(reinterpret_cast<const char*>(rec.data), n);
        }
        return;
    case R_COLROW:
        GdsCheckCount(rec, 2, 2, "Incorrect number of COLROW!");
        if (m_inElement)
            s->SetElemColRow(GdsGetBE16(rec.data), GdsGetBE16(rec.data + 2));
        return;
    case R_PRESENTATION:
        if (m_inElement)
            s->SetElemPresentation(rec.data, int(rec.dataLength));
        return;
    case R_STRING:
        if (m_inElement) {
            const size_t n = GdsTextLength(rec);
            if (n) {
                m_text.assign(reinterpret_cast<const char*>(rec.data), n);
                s->SetElemString(m_text.c_str());
            }
        }
        return;
    case R_STRANS:
        if (m_inElement)
            s->SetElemStrans(rec.data, int(rec.dataLength));
        return;
    case R_MAG:
        GdsCheckCount(rec, 8, 1, "Incorrect number of magnification factor!");
        if (m_inElement)
            s->SetElemMag(GdsReal8ToDouble(rec.data));
        return;
    case R_ANGLE:
        GdsCheckCount(rec, 8, 1, "Incorrect number of Angles!");
        if (m_inElement)
            s->SetElemAngle(GdsReal8ToDouble(rec.data));
        return;
    default:
        // Everything else (properties, library tables, tape records, unknown types) is
        // passed over.
        return;
    }
}

void CGdsBodyReader::StartElement(int recordType)
{
    m_inElement = false;
    if (!m_s)
        return;
    switch (recordType) {
    case R_BOUNDARY: m_s->NewBoundary(); m_elemKind = ELEM_BOUNDARY; break;
    case R_PATH: m_s->NewPath(); m_elemKind = ELEM_PATH; break;
    case R_SREF: m_s->NewSRef(); m_elemKind = ELEM_SREF; break;
    case R_AREF: m_s->NewARef(); m_elemKind = ELEM_AREF; break;
    case R_TEXT: m_s->NewText(); m_elemKind = ELEM_TEXT; break;
    case R_BOX: m_s->NewBox(); m_elemKind = ELEM_BOX; break;
    default: return;
    }
    m_inElement = true;
    m_pointCount = 0;
}

void CGdsBodyReader::OnXY(const GdsRecord& rec)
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
        m_points.resize(std::max<size_t>((size_t(m_pointCount) + n) * 2, 1024));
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

void CGdsBodyReader::OnEndEl()
{
    if (!m_inElement)
        return;
    m_inElement = false;
    CGDSStructure* s = m_s;
    if (m_pointCount > 0) {
        if (CGDSElement* e = s->GetCurrentElement()) {
            // Compressed straight from the record, without a raw copy.
            e->SetXYCompressed(m_points.data(), m_pointCount);
        }
        m_pointCount = 0;
    }
    const int layer = s->GetElemLayer();
    const int datatype = s->GetElemDataType();
    if (layer != m_lastLayer || datatype != m_lastDatatype) {
        m_lastPair = m_registry->GetLayerRecord(layer, datatype);
        m_lastLayer = layer;
        m_lastDatatype = datatype;
    }
    s->EndElement(m_lastPair, &m_hint, false);
    m_addedRefs |= m_elemKind == ELEM_SREF || m_elemKind == ELEM_AREF;
}

void CGdsBodyReader::OnSName(const char* name, size_t n)
{
    if (m_lastNameIndex < 0 || n != m_lastName.size() || std::memcmp(name, m_lastName.data(), n) != 0) {
        int index = -1;
        if (!m_lib->LocateNdx4Sname(std::string_view(name, n), &index))
            return;
        m_lastName.assign(name, n);
        m_lastNameIndex = index;
    }
    m_s->SetElemSNameIndex(m_lastNameIndex);
}

// ---------------------------------------------------------------- worker pool

namespace {
std::atomic<int> g_defaultWorkers{-1};
}

void CGdsBodyPool::SetDefaultWorkers(int n)
{
    g_defaultWorkers.store(n < 0 ? -1 : std::min(n, 16), std::memory_order_relaxed);
}

int CGdsBodyPool::WorkersFor(uint64_t bytes)
{
    int fixed = g_defaultWorkers.load(std::memory_order_relaxed);
    if (fixed < 0) {
        // QVR_BODY_THREADS=N fixes the count for every file (0 to 16).
        static const int fromEnvironment = [] {
            const char* text = std::getenv("QVR_BODY_THREADS");
            if (!text || *text < '0' || *text > '9')
                return -1;
            return int(std::min(std::strtol(text, nullptr, 10), 16L));
        }();
        fixed = fromEnvironment;
    }
    if (fixed >= 0)
        return fixed;
    // Threads pay only on files of some size; the reading thread itself, the read-ahead and
    // the heap's fill-ahead each keep a core busy too.
    if (bytes < 8u * 1024 * 1024)
        return 0;
    const unsigned cores = std::thread::hardware_concurrency();
    if (cores < 3)
        return 0;
    return int(std::min<unsigned>(cores - 2, 3));
}

CGdsBodyPool::CGdsBodyPool(int workers, CLayerRegistry* registry)
    : m_registry(registry), m_maxChunks(size_t(std::max(workers, 1)) + 3)
{
    try {
        for (int i = 0; i < workers; ++i)
            m_threads.emplace_back([this] { WorkerLoop(); });
    } catch (const std::system_error&) {
        // Fewer workers than asked (see Running).
    }
}

CGdsBodyPool::~CGdsBodyPool()
{
    Abandon();
}

void CGdsBodyPool::Abandon()
{
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_stop = true;
        for (auto& job : m_jobs)
            job->dead = true;
    }
    m_workWake.notify_all();
    for (std::thread& t : m_threads)
        if (t.joinable())
            t.join();
    m_threads.clear();
}

void CGdsBodyPool::StartStructure(CGDSLib* lib, CGDSStructure* s)
{
    if (m_job && m_job->bytes >= kJobBytes)
        CloseJob();
    if (!m_job) {
        auto job = std::make_unique<Job>(m_registry);
        m_job = job.get();
        std::lock_guard<std::mutex> lk(m_mutex);   // workers take ended jobs off the list
        m_jobs.push_back(std::move(job));
    }
    PutControl(kControlBegin, lib, s);
    m_bodyStarted = false;
}

void CGdsBodyPool::Add(const GdsRecord& rec)
{
    // The record's own bytes, header included (the header sits just before its data).
    AddRecords(rec.data - 4, rec.length);
}

size_t CGdsBodyPool::Room()
{
    constexpr size_t kMaxRecord = 65535;
    if (m_fill && kChunkBytes - m_fill->size < kMaxRecord)
        SubmitChunk();
    if (!m_fill) {
        std::unique_lock<std::mutex> lk(m_mutex);
        TakeChunk(lk);
    }
    return kChunkBytes - m_fill->size;
}

void CGdsBodyPool::AddRecords(const uint8_t* bytes, size_t n)
{
    Put(bytes, n);
    m_bodyStarted = true;
}

void CGdsBodyPool::EndStructure()
{
    if (m_job)
        PutControl(kControlEnd, nullptr, nullptr);
}

void CGdsBodyPool::PutControl(uint8_t kind, CGDSLib* lib, CGDSStructure* s)
{
    uint8_t entry[kControlBytes] = {0, 0, kind, 0};
    std::memcpy(entry + 4, &lib, sizeof lib);
    std::memcpy(entry + 4 + sizeof lib, &s, sizeof s);
    Put(entry, sizeof entry);
}

void CGdsBodyPool::Put(const void* data, size_t n)
{
    // n is at most one record or Room(), never more than a chunk.
    if (m_fill && m_fill->size + n > kChunkBytes)
        SubmitChunk();
    if (!m_fill) {
        std::unique_lock<std::mutex> lk(m_mutex);
        TakeChunk(lk);
    }
    std::memcpy(m_fill->bytes.get() + m_fill->size, data, n);
    m_fill->size += n;
    m_job->bytes += n;
}

void CGdsBodyPool::TakeChunk(std::unique_lock<std::mutex>& lk)
{
    // Bounded: the caller waits while every chunk is handed over and not yet read.
    while (m_freeChunks.empty() && m_chunks.size() >= m_maxChunks && !m_stop)
        m_doneWake.wait(lk);
    if (!m_freeChunks.empty()) {
        m_fill = m_freeChunks.back();
        m_freeChunks.pop_back();
    } else {
        m_chunks.push_back(std::make_unique<Chunk>());
        m_fill = m_chunks.back().get();
        m_fill->bytes.reset(new uint8_t[kChunkBytes]);
    }
    m_fill->size = 0;
}

void CGdsBodyPool::SubmitChunk()
{
    if (!m_fill)
        return;
    Chunk* chunk = m_fill;
    m_fill = nullptr;
    chunk->seq = m_nextSeq++;
    std::lock_guard<std::mutex> lk(m_mutex);
    m_job->pending.push_back(chunk);
    ++m_inFlight;
    Schedule(m_job);
}

void CGdsBodyPool::CloseJob()
{
    if (!m_job)
        return;
    SubmitChunk();
    std::lock_guard<std::mutex> lk(m_mutex);
    m_job->closed = true;
    if (!m_job->running && !m_job->queued && m_job->pending.empty())
        FinishJob(m_job);
    m_job = nullptr;
}

void CGdsBodyPool::Schedule(Job* job)
{
    if (job->running || job->queued)
        return;
    job->queued = true;
    m_runQueue.push_back(job);
    m_workWake.notify_one();
}

void CGdsBodyPool::FinishJob(Job* job)
{
    m_skippedNodes += job->reader.SkippedNodes();
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
        if (it->get() == job) {
            m_jobs.erase(it);
            break;
        }
    }
    m_doneWake.notify_all();
}

void CGdsBodyPool::Wait()
{
    SubmitChunk();
    {
        std::unique_lock<std::mutex> lk(m_mutex);
        while (m_inFlight > 0 && !m_stop)
            m_doneWake.wait(lk);
    }
    if (m_error)
        std::rethrow_exception(m_error);
}

int64_t CGdsBodyPool::SkippedNodes() const
{
    // Jobs still listed have not been counted yet.
    std::lock_guard<std::mutex> lk(m_mutex);
    int64_t n = m_skippedNodes;
    for (const auto& job : m_jobs)
        n += job->reader.SkippedNodes();
    return n;
}

void CGdsBodyPool::WorkerLoop()
{
    // Records go to this thread's own heap spans: no lock for each of millions of blocks.
    LayoutHeapThreadCache cache;
    std::unique_lock<std::mutex> lk(m_mutex);
    for (;;) {
        while (!m_stop && m_runQueue.empty())
            m_workWake.wait(lk);
        if (m_stop)
            break;
        Job* job = m_runQueue.front();
        m_runQueue.pop_front();
        job->queued = false;
        job->running = true;
        while (!job->pending.empty() && !m_stop) {
            Chunk* chunk = job->pending.front();
            job->pending.pop_front();
            const bool skip = job->dead;
            lk.unlock();
            std::exception_ptr error;
            if (!skip) {
                try {
                    ReadChunk(*job, *chunk);
                } catch (...) {
                    error = std::current_exception();
                }
            }
            lk.lock();
            if (error) {
                job->dead = true;
                if (chunk->seq < m_errorSeq) {
                    m_errorSeq = chunk->seq;
                    m_error = error;
                }
                m_failed.store(true, std::memory_order_relaxed);
            }
            m_freeChunks.push_back(chunk);
            --m_inFlight;
            m_doneWake.notify_all();
        }
        job->running = false;
        if (job->closed && job->pending.empty())
            FinishJob(job);
    }
    lk.unlock();
    // A body left unfinished (a failure) may leave the thread's spare record behind.
    CGDSStructure::EndThreadRead();
}

void CGdsBodyPool::ReadChunk(Job& job, const Chunk& chunk)
{
    const uint8_t* p = chunk.bytes.get();
    const uint8_t* end = p + chunk.size;
    GdsRecord rec;
    while (p < end) {
        const uint16_t len = GdsGetBE16(p);
        if (len == 0) {
            CGDSLib* lib;
            CGDSStructure* s;
            std::memcpy(&lib, p + 4, sizeof lib);
            std::memcpy(&s, p + 4 + sizeof lib, sizeof s);
            if (p[2] == kControlBegin) {
                job.reader.Begin(lib, s);
            } else {
                if (job.reader.Structure())
                    job.reader.Structure()->FinishRead();
                job.reader.Begin(nullptr, nullptr);
            }
            p += kControlBytes;
            continue;
        }
        rec.length = len;
        rec.type = p[2];
        rec.dataType = p[3];
        rec.data = p + 4;
        rec.dataLength = uint32_t(len - 4);
        p += len;
        job.reader.Record(rec);
    }
}
