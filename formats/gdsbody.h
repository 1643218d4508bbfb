#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "database/layerpair.h"

class CGDSLib;
class CGDSStructure;
struct GdsRecord;
struct LayerElemList;

// Builds the elements of one structure from the GDS-II records of its body: everything
// between the structure's header records and its ENDSTR. Element state (the element being
// built, its points, a NODE being passed over) lives here, so bodies of different
// structures can be read on different threads.
class CGdsBodyReader {
public:
    explicit CGdsBodyReader(CLayerRegistry* registry);

    // Starts a body: of structure s in lib, or (s null) records outside any structure,
    // which are only checked. Element state starts afresh; the body before is over.
    void Begin(CGDSLib* lib, CGDSStructure* s);
    void Record(const GdsRecord& rec);
    // True while a NODE element is passed over.
    bool InNode() const { return m_inNode; }
    CGDSStructure* Structure() const { return m_s; }
    int64_t SkippedNodes() const { return m_skippedNodes; }

private:
    void StartElement(int recordType);
    void OnXY(const GdsRecord& rec);
    void OnEndEl();
    void OnSName(const char* name, size_t n);

    CLayerRegistry* m_registry;
    CGDSLib* m_lib = nullptr;
    CGDSStructure* m_s = nullptr;
    bool m_inElement = false;
    bool m_inNode = false;
    int m_elemKind = 0;
    int64_t m_skippedNodes = 0;
    bool m_addedRefs = false;       // references ended since Begin
    std::vector<int32_t> m_points;  // x, y of the element being built
    int m_pointCount = 0;
    std::string m_text;
    // The pair of the last ended element and its list in the structure.
    int m_lastLayer = -2, m_lastDatatype = -2;
    LayerPair* m_lastPair = nullptr;
    LayerElemList* m_hint = nullptr;
    // The last referenced name of this body and its index: references come in runs of
    // one name.
    std::string m_lastName;
    int m_lastNameIndex = -1;
};

// Reads structure bodies on worker threads while the caller goes on through the file.
// The caller hands over every body record in file order between StartStructure and
// EndStructure; structures are grouped into jobs of consecutive structures, each read by
// one worker at a time, in order. A failure stops the work; Wait reports the first one in
// file order.
class CGdsBodyPool {
public:
    CGdsBodyPool(int workers, CLayerRegistry* registry);
    ~CGdsBodyPool();
    CGdsBodyPool(const CGdsBodyPool&) = delete;
    CGdsBodyPool& operator=(const CGdsBodyPool&) = delete;

    // False when no worker thread could be started: nothing may be handed over then.
    bool Running() const { return !m_threads.empty(); }

    void StartStructure(CGDSLib* lib, CGDSStructure* s);
    void Add(const GdsRecord& rec);
    // Whole body records as they sit in the input, at most Room() bytes.
    void AddRecords(const uint8_t* bytes, size_t n);
    // What the chunk being filled still takes (at least one record of the largest size).
    size_t Room();
    // The structure's body is complete: its worker finishes it (FinishRead).
    void EndStructure();
    // Whether records were handed over since StartStructure.
    bool HasBody() const { return m_bodyStarted; }
    // Waits until every record handed over is read; rethrows the first failure in file
    // order. The structure being handed over may go on afterwards.
    void Wait();
    // A worker failed: the caller may stop reading (Wait then reports the failure).
    bool Failed() const { return m_failed.load(std::memory_order_relaxed); }
    // Stops the workers at once; what they have not read stays unread.
    void Abandon();
    // NODE elements passed over (complete after Wait).
    int64_t SkippedNodes() const;

    // Worker count for a file of `bytes` (0 when not worth threads).
    static int WorkersFor(uint64_t bytes);
    // Fixes the count WorkersFor gives for any file (-1: by size and cores again).
    static void SetDefaultWorkers(int n);

private:
    struct Chunk {
        std::unique_ptr<uint8_t[]> bytes;
        size_t size = 0;
        uint64_t seq = 0;
    };
    struct Job {
        explicit Job(CLayerRegistry* registry) : reader(registry) {}
        CGdsBodyReader reader;
        std::deque<Chunk*> pending;
        size_t bytes = 0;       // handed over so far
        bool queued = false;
        bool running = false;
        bool closed = false;    // no more chunks will come
        bool dead = false;      // a chunk failed: the rest is passed over
    };

    void Put(const void* data, size_t n);
    void PutControl(uint8_t kind, CGDSLib* lib, CGDSStructure* s);
    void SubmitChunk();       // hands the chunk being filled to its job
    void CloseJob();
    void TakeChunk(std::unique_lock<std::mutex>& lk);
    void WorkerLoop();
    void ReadChunk(Job& job, const Chunk& chunk);
    void Schedule(Job* job);  // with the lock held
    void FinishJob(Job* job); // with the lock held

    CLayerRegistry* m_registry;
    mutable std::mutex m_mutex;
    std::condition_variable m_workWake;   // workers: a job to run, or stop
    std::condition_variable m_doneWake;   // the caller: a chunk came back or a job ended
    std::deque<Job*> m_runQueue;
    std::vector<std::thread> m_threads;
    std::vector<std::unique_ptr<Chunk>> m_chunks;   // every chunk made
    std::vector<Chunk*> m_freeChunks;
    std::vector<std::unique_ptr<Job>> m_jobs;       // jobs not yet ended
    size_t m_maxChunks;
    bool m_stop = false;
    // The caller's side.
    Job* m_job = nullptr;        // the job being filled
    Chunk* m_fill = nullptr;     // the chunk being filled
    uint64_t m_nextSeq = 0;
    size_t m_inFlight = 0;       // chunks handed to jobs and not yet read
    bool m_bodyStarted = false;
    // Failures.
    std::atomic<bool> m_failed{false};
    std::exception_ptr m_error;
    uint64_t m_errorSeq = UINT64_MAX;
    int64_t m_skippedNodes = 0;   // of the jobs ended
};
