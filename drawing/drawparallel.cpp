// Drawing the top structure's placements on several threads.
//
// The placements below the top structure are taken in the order one thread draws them.
// Each gets a footprint: the pixels its placed box covers, widened by everything that can
// ink or be read beyond it (labels, pens, path widths). A placement waits for every earlier
// one whose footprint meets its own; placements whose footprints are apart are drawn by
// different threads at once. Every decision of a walk (occupancy map, covered pixels)
// reads only pixels of its own footprint, and those see the same earlier placements in
// the same order as on one thread, so the picture is the same.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <functional>
#include <queue>
#include <system_error>
#include <thread>

#include "database/gdselement.h"
#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "drawing/boxmath.h"
#include "drawing/drawwalk.h"
#include "platform/rasterdevice.h"

namespace {

constexpr std::size_t kMaxReachDepth = 4096;
// Cells per side of the grid that finds placements whose footprints meet.
constexpr int kGrid = 64;
constexpr std::uint32_t kNone = UINT32_MAX;
// How often the drawing's own stop test is asked while threads draw (milliseconds).
std::atomic<int> g_checkInterval{50};
// Footprint comparisons before the placements are left to one thread.
constexpr std::size_t kMaxOverlapTests = std::size_t(1) << 24;

void AddDrawStats(DrawStats& to, const DrawStats& s)
{
    to.elementsDrawn += s.elementsDrawn;
    to.pointsDrawn += s.pointsDrawn;
    to.refsCulled += s.refsCulled;
    to.cyclesFound += s.cyclesFound;
    to.elementsVisited += s.elementsVisited;
    to.elementsScanned += s.elementsScanned;
    to.instancesWalked += s.instancesWalked;
    to.polygons += s.polygons;
    to.paths += s.paths;
    to.texts += s.texts;
    to.placementsOnThreads += s.placementsOnThreads;
    to.highlightOutlines += s.highlightOutlines;
    to.highlightSigns += s.highlightSigns;
}

}  // namespace

int DefaultDrawThreads()
{
    if (const char* env = std::getenv("QVR_DRAW_THREADS"))
        return std::clamp(std::atoi(env), 0, 16);
    // The drawing thread waits while these draw.
    const unsigned cores = std::thread::hardware_concurrency();
    return cores >= 2 ? int(std::min(cores, 3u)) : 0;
}

// The stop test of a walk on a worker: parks at the coordinator's request, so that the
// picture can be shown (or the drawing paused) while no worker paints.
struct CDrawWalk::ParallelRun {
    struct WorkerStop : IDrawStopTest {
        ParallelRun* run = nullptr;
        bool TestDestroy() override { return run->Checkpoint(); }
    };
    // What the walks on workers tell the canvas waits here, in order, and is passed on by
    // the drawing's own thread when they are done: a canvas may act on it at once, on its
    // thread only.
    struct Relay : ICanvasServices {
        std::mutex m;
        struct Message {
            bool log;
            std::string text;
            int level;
            std::int32_t layer, datatype;
        };
        std::vector<Message> messages;
        void SetStatusText(const std::string&, int) override {}
        void SetWaitCursor() override {}
        void RestoreModeCursor() override {}
        void LogMessage(const std::string& text, int level) override
        {
            std::lock_guard<std::mutex> lock(m);
            messages.push_back({true, text, level, 0, 0});
        }
        void OnDrawingEnd() override {}
        void CreateMissingLayerStyle(std::int32_t layer, std::int32_t datatype) override
        {
            std::lock_guard<std::mutex> lock(m);
            messages.push_back({false, std::string(), 0, layer, datatype});
        }
        void DrawBackground(CRasterDevice&, const DrawParams&) override {}
        void DrawGrid(CRasterDevice&, const DrawParams&) override {}
        void DrawAxes(CRasterDevice&, const DrawParams&) override {}
        void DrawOrigin(CRasterDevice&, const DrawParams&) override {}
        void PassOn(ICanvasServices* to)
        {
            if (to)
                for (const Message& msg : messages) {
                    if (msg.log)
                        to->LogMessage(msg.text, msg.level);
                    else
                        to->CreateMissingLayerStyle(msg.layer, msg.datatype);
                }
            messages.clear();
        }
    };

    CDrawWalk& owner;
    CGDSStructure* top;
    const std::vector<TopTask>& tasks;
    std::vector<std::vector<std::uint32_t>> dependents;
    std::vector<std::uint32_t> waiting;
    // The task is the last to walk a structure that nothing else places: the walk's
    // scratch for it can go.
    std::vector<char> lastOfTarget;
    std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<std::uint32_t>> ready;
    std::mutex m;
    std::condition_variable cvWork, cvMain;
    std::size_t done = 0;
    int busy = 0, parked = 0, running = 0;
    std::atomic<bool> gate{false};
    std::atomic<bool> stop{false};
    std::exception_ptr error;
    std::recursive_mutex shared;
    std::vector<WorkerStop*> stops;
    std::uint64_t finishedElements = 0;  // counted by workers that have ended
    Relay relay;
    DrawStats stats;
    // The selection's hits of each placement, handed on in their order once all are drawn;
    // the point selection's one hit, taken by whichever placement comes first (those that
    // could take it wait for each other: their footprints share the point's pixel).
    std::vector<std::vector<SelectionHit>> taskHits;
    std::atomic<bool> pointHit{false};

    ParallelRun(CDrawWalk& w, CGDSStructure* t, const std::vector<TopTask>& list) : owner(w), top(t), tasks(list) {}

    bool Checkpoint()
    {
        if (gate.load(std::memory_order_acquire)) {
            std::unique_lock<std::mutex> lock(m);
            ++parked;
            cvMain.notify_all();
            cvWork.wait(lock, [&] { return !gate.load(); });
            --parked;
        }
        return stop.load();
    }

    void Finish(std::uint32_t t)
    {
        std::lock_guard<std::mutex> lock(m);
        --busy;
        ++done;
        for (std::uint32_t d : dependents[t])
            if (--waiting[d] == 0)
                ready.push(d);
        cvWork.notify_all();
        cvMain.notify_all();
    }

    void Worker()
    {
        WorkerStop stopTest;
        stopTest.run = this;
        bool inTask = false;
        try {
            CRasterDevice dev;
            dev.ShareBuffer(owner.m_dev);
            dev.SetRasterOp(RasterOp::And);
            CDrawWalk walk(dev, owner.m_p, owner.m_services ? &relay : nullptr, &stopTest);
            walk.skipCovered = owner.skipCovered;
            walk.m_sharedLock = &shared;
            walk.m_occ = owner.m_occ;
            walk.m_hasMap = owner.m_hasMap;
            walk.m_sharedMap = true;
            walk.m_currentTop = top;
            walk.m_reportedCycle = owner.m_reportedCycle;
            walk.m_sharedPointHit = &pointHit;
            {
                std::lock_guard<std::mutex> lock(m);
                stops.push_back(&stopTest);
            }
            for (;;) {
                std::uint32_t t;
                {
                    std::unique_lock<std::mutex> lock(m);
                    cvWork.wait(lock, [&] { return stop.load() || done == tasks.size() || (!ready.empty() && !gate.load()); });
                    if (stop.load() || ready.empty())
                        break;
                    t = ready.top();
                    ready.pop();
                    ++busy;
                    inTask = true;
                }
                walk.m_path.assign(1, top);
                walk.m_hitSink = taskHits.empty() ? nullptr : &taskHits[t];
                walk.RunTask(tasks[t]);
                ++walk.m_stats.placementsOnThreads;
                if (lastOfTarget[t])
                    walk.ForgetStructure(tasks[t].target);
                inTask = false;
                Finish(t);
            }
            std::lock_guard<std::mutex> lock(m);
            AddDrawStats(stats, walk.m_stats);
            finishedElements += stopTest.m_elementCounter;
            stops.erase(std::find(stops.begin(), stops.end(), &stopTest));
            --running;
            cvMain.notify_all();
        } catch (...) {
            std::lock_guard<std::mutex> lock(m);
            if (!error)
                error = std::current_exception();
            stop = true;
            if (inTask)
                --busy;
            stops.erase(std::remove(stops.begin(), stops.end(), &stopTest), stops.end());
            --running;
            cvWork.notify_all();
            cvMain.notify_all();
        }
    }

    // The coordinator: waits for the workers; every so often it parks them and asks the
    // drawing's own stop test, which shows the picture so far and waits while paused.
    // False (nothing drawn) when no thread could be started.
    bool Run(int threads)
    {
        IDrawStopTest* outer = owner.m_stop;
        const std::uint64_t counted = outer ? outer->m_elementCounter : 0;
        std::vector<std::thread> pool;
        pool.reserve(std::size_t(threads));
        // Held from the start, so that the first question below comes before any drawing.
        std::unique_lock<std::mutex> lock(m);
        running = threads;
        try {
            for (int i = 0; i < threads; ++i)
                pool.emplace_back([this] { Worker(); });
        } catch (const std::system_error&) {
            running -= threads - int(pool.size());
            if (pool.empty())
                return false;
        }
        // Asked at once (a stop or pause made while the placements were gathered takes effect
        // before they are drawn), then every so often.
        auto nextLook = std::chrono::steady_clock::now();
        for (bool first = true; running > 0; first = false) {
            if (!first) {
                nextLook += std::chrono::milliseconds(g_checkInterval.load());
                cvMain.wait_until(lock, nextLook, [&] { return running == 0; });
            }
            if (running == 0 || !outer || stop.load())
                continue;
            gate = true;
            cvMain.wait(lock, [&] { return parked == busy; });
            std::uint64_t elements = counted + finishedElements;
            for (WorkerStop* s : stops)
                elements += s->m_elementCounter;
            lock.unlock();
            outer->m_elementCounter = elements;
            const bool stopNow = outer->TestDestroy();
            lock.lock();
            gate = false;
            if (stopNow)
                stop = true;
            cvWork.notify_all();
        }
        lock.unlock();
        for (std::thread& t : pool)
            t.join();
        relay.PassOn(owner.m_services);
        if (error)
            std::rethrow_exception(error);
        owner.m_stopped = owner.m_stopped || stop.load();
        return true;
    }
};

void CDrawWalk::SetStopTestIntervalForTest(int milliseconds)
{
    g_checkInterval = std::clamp(milliseconds, 1, 1000);
}

bool CDrawWalk::ParallelPossible() const
{
    // An observer expects one thread.
    return m_hasMap && !onElement && m_dev.GetRasterOp() == RasterOp::And && m_dev.GetWidth() > 0 &&
           m_dev.GetHeight() > 0;
}

void CDrawWalk::ReadOwnReach(const CGDSStructure* s, SubtreeReach& r, const double* byteWidth)
{
    const CGDSLib* lib = s->GetLibrary();
    // Pens wider than a pixel come from the document's styles; the pair changes rarely
    // along a list, so each run of one pair is looked at once.
    std::int32_t lastLayer = INT32_MIN, lastType = INT32_MIN;
    auto element = [&](const CGDSElement* e) {
        if (!e)
            return;
        if (e->IsReference()) {
            const CGDSStructure* t = e->GetRefStructure();
            if (!t || (e->GetFlags() & ELEM_FLAG_EMPTY_REF))
                return;
            // Units (and so widths) of another library would need converting.
            const double mag = std::fabs(e->GetMag());
            if (t->GetLibrary() != lib || !std::isfinite(mag)) {
                r.usable = false;
                return;
            }
            for (auto& c : r.children)
                if (c.first == t) {
                    c.second = std::max(c.second, mag);
                    return;
                }
            r.children.emplace_back(t, mag);
            return;
        }
        const ElemKind kind = e->GetKind();
        if (kind == ELEM_TEXT) {
            const char* text = e->GetString();
            if (!text)
                return;
            // Glyph advances are whole pixels rounded from finer ones: half a pixel each
            // on top, and a little more for the last glyph's overhang.
            double w = 2;
            for (const char* c = text; *c; ++c)
                w += byteWidth[std::uint8_t(*c)] + 0.5;
            const double angle = e->GetAngle();
            if (angle == 0)
                r.flatLabel = std::max(r.flatLabel, w);
            else if (angle == 90 || angle == 180 || angle == 270)
                r.quarterLabel = std::max(r.quarterLabel, w);
            else
                r.turnedLabel = std::max(r.turnedLabel, w);
            return;
        }
        if (kind == ELEM_PATH) {
            r.pathWidth = std::max(r.pathWidth, std::fabs(e->GetWidth()));
            r.pathExtension = std::max(r.pathExtension, std::max(std::fabs(e->GetBgnExtn()), std::fabs(e->GetEndExtn())));
        }
        const std::int32_t layer = e->GetLayer(), type = e->GetDataType();
        if (layer != lastLayer || type != lastType) {
            lastLayer = layer;
            lastType = type;
            DrawStyle scratch;
            r.penWidth = std::max(r.penWidth, PeekStyle(layer, type, scratch)->penWidth);
        }
    };
    if (auto* lists = s->GetLayerLists())
        for (const LayerElemList* list : *lists)
            if (list)
                for (const CGDSElement* e : list->elements)
                    element(e);
    if (auto* refs = s->GetReferences())
        for (const CGDSElement* e : *refs)
            element(e);
    if (!std::isfinite(r.pathWidth) || !std::isfinite(r.pathExtension))
        r.usable = false;
    r.state = 1;
}

void CDrawWalk::ReadOwnReach(const std::vector<const CGDSStructure*>& structures, const double* byteWidth)
{
    // Entries are made here, so that the threads below only fill them.
    std::vector<SubtreeReach*> entries;
    for (const CGDSStructure* s : structures)
        entries.push_back(&m_subtreeReach[s]);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t k; (k = next++) < structures.size();)
            ReadOwnReach(structures[k], *entries[k], byteWidth);
    };
    std::vector<std::thread> pool;
    const std::size_t helpers = std::min<std::size_t>(std::size_t(std::max(drawThreads, 1)) - 1, structures.size() / 2);
    try {
        for (std::size_t i = 0; i < helpers; ++i)
            pool.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads: this one reads the rest.
    }
    work();
    for (std::thread& t : pool)
        t.join();
}

bool CDrawWalk::ReachOf(const CGDSStructure* s, std::size_t depth, const SubtreeReach** out)
{
    auto found = m_subtreeReach.find(s);
    if (found == m_subtreeReach.end())
        return false;
    SubtreeReach& r = found->second;
    if (r.state == 3) {
        *out = &r;
        return r.usable;
    }
    // A cycle (drawn once, then cut) or a hierarchy too deep to work out: left to one thread.
    if (r.state != 1 || !r.usable || depth > kMaxReachDepth)
        return false;
    r.state = 2;
    for (const auto& [t, mag] : r.children) {
        const SubtreeReach* c = nullptr;
        if (!ReachOf(t, depth + 1, &c)) {
            r.usable = false;
            break;
        }
        r.flatLabel = std::max(r.flatLabel, c->flatLabel);
        r.quarterLabel = std::max(r.quarterLabel, c->quarterLabel);
        r.turnedLabel = std::max(r.turnedLabel, c->turnedLabel);
        r.pathWidth = std::max(r.pathWidth, mag * c->pathWidth);
        r.pathExtension = std::max(r.pathExtension, mag * c->pathExtension);
        r.penWidth = std::max(r.penWidth, c->penWidth);
    }
    if (!std::isfinite(r.pathWidth) || !std::isfinite(r.pathExtension))
        r.usable = false;
    r.state = 3;
    *out = &r;
    return r.usable;
}

void CDrawWalk::ForgetStructure(const CGDSStructure* s)
{
    if (auto* lists = s->GetLayerLists())
        for (const LayerElemList* list : *lists)
            m_runs.erase(list);
    m_bigLists.erase(s);
    m_reach.erase(s);
}

void CDrawWalk::RunTask(const TopTask& t)
{
    switch (t.kind) {
    case TopTask::kInstance:
        DrawInstance(m_currentTop, t.target, t.pl, t.depth, t.ref);
        break;
    case TopTask::kPoint: {
        double box[4] = {t.box[0], t.box[1], t.box[2], t.box[3]};
        Culled(box, t.target);
        break;
    }
    case TopTask::kReference:
        DrawReference(m_currentTop, t.ref, Placement(), 1, t.ref);
        break;
    }
}

void CDrawWalk::CollectTopTasks(CGDSStructure* top, std::vector<TopTask>& tasks, std::vector<char>& walked)
{
    m_collect = &tasks;
    DrawTopReferences(top);
    m_collect = nullptr;
    // Only placements that are walked (on the picture, above the minimum feature) are worth
    // a thread; the others are a pixel at most.
    walked.assign(tasks.size(), 0);
    for (std::size_t k = 0; k < tasks.size(); ++k) {
        const TopTask& t = tasks[k];
        walked[k] = t.kind != TopTask::kPoint && Overlap(t.box, m_visible) && !(m_f > Extent(t.box));
    }
}

void CDrawWalk::ReadReachBelow(std::vector<const CGDSStructure*> wave)
{
    // Widest ink of each byte: its glyph's advance for printable ASCII, else (part of) any
    // glyph of the font, which is at most a few ems wide.
    double byteWidth[256];
    const double anyGlyph = 4.0 * std::max(1, m_p.textFont.pixelSize);
    for (int c = 0; c < 256; ++c) {
        int w = 0, h = 0;
        byteWidth[c] = c >= 32 && c < 127 && m_dev.GetTextExtent(std::string(1, char(c)), &w, &h) ? w : anyGlyph;
        byteWidth[c] = std::max(byteWidth[c], 0.0);
    }
    // The structures below, level by level, their own elements read on several threads.
    std::recursive_mutex shared;
    std::recursive_mutex* const outer = m_sharedLock;
    m_sharedLock = &shared;
    std::sort(wave.begin(), wave.end());
    wave.erase(std::unique(wave.begin(), wave.end()), wave.end());
    try {
        for (std::size_t level = 0; !wave.empty() && level <= kMaxReachDepth; ++level) {
            ReadOwnReach(wave, byteWidth);
            std::vector<const CGDSStructure*> below;
            for (const CGDSStructure* s : wave)
                for (const auto& c : m_subtreeReach[s].children)
                    if (m_subtreeReach.find(c.first) == m_subtreeReach.end())
                        below.push_back(c.first);
            std::sort(below.begin(), below.end());
            below.erase(std::unique(below.begin(), below.end()), below.end());
            wave.swap(below);
        }
    } catch (...) {
        m_sharedLock = outer;
        throw;
    }
    m_sharedLock = outer;
}

void CDrawWalk::Footprints(const std::vector<TopTask>& tasks, const std::vector<char>& walked, std::vector<int>& rects)
{
    const double W = m_dev.GetWidth(), H = m_dev.GetHeight();
    rects.assign(tasks.size() * 4, 0);
    const SelectionQuery& sel = m_p.selection;
    const bool clickPixel = sel.mode == SelectionQuery::kPoint;
    double clickX = 0, clickY = 0;
    if (clickPixel) {
        m_toDevice.Apply(sel.minX, sel.minY, clickX, clickY);
        clickX = std::isfinite(clickX) ? std::clamp(std::floor(clickX), 0.0, W - 1) : 0;
        clickY = std::isfinite(clickY) ? std::clamp(std::floor(clickY), 0.0, H - 1) : 0;
    }
    for (std::size_t k = 0; k < tasks.size(); ++k) {
        const TopTask& t = tasks[k];
        int* q = &rects[4 * k];
        q[0] = q[1] = 0;  // off the picture: meets nothing
        q[2] = q[3] = -1;
        double ax, bx, ay, by;
        if (!walked[k]) {
            // At most the pixel of the box's corner.
            if (!Overlap(t.box, m_visible))
                continue;
            double x, y;
            m_toDevice.Apply(t.box[0], t.box[1], x, y);
            ax = std::floor(x) - 1, bx = ax + 2;
            ay = std::floor(y) - 1, by = ay + 2;
        } else {
            const SubtreeReach* r = nullptr;
            double left = INFINITY, right = INFINITY, vertical = INFINITY;
            if (ReachOf(t.target, 1, &r)) {
                // Unturned labels are drawn rightwards from their anchor, about its height.
                // Turned ones lie within their larger side (and 4 pixels of overhang) of a point
                // moved from the anchor by half their rise: at most half that side for quarter
                // turns, the whole of it otherwise.
                const double h = m_textHeight;
                const double flat = r->flatLabel > 0 ? r->flatLabel + 8 : 0;
                const double flatHeight = r->flatLabel > 0 ? h + 8 : 0;
                const double quarter = r->quarterLabel > 0 ? std::max(r->quarterLabel, h) + 8 : 0;
                const double other = r->turnedLabel > 0 ? std::max(r->turnedLabel, h) + 8 : 0;
                const double across = std::max(quarter, other);
                const double along = std::max(quarter > 0 ? 1.5 * quarter : 0.0, 2.0 * other);
                const double len = t.pl.m.LinearScale() * m_pixelScale;
                const double path = (r->pathWidth * 6 + r->pathExtension) * len + 4;
                double pen = r->penWidth <= 1 ? 1.0 : r->penWidth * 6.0 + 4;
                if (SelectionMayShowIn(t.box))
                    pen = std::max(pen, double(kHighlightReach - 4));  // the 4 added to every side below
                const double shapes = std::max(path, pen);
                left = std::max({shapes, across, 8.0}) + 4;
                right = std::max({shapes, across, flat}) + 4;
                vertical = std::max({shapes, along, flatHeight}) + 4;
            }
            double x0, y0, x1, y1;
            m_toDevice.Apply(t.box[0], t.box[1], x0, y0);
            m_toDevice.Apply(t.box[2], t.box[3], x1, y1);
            ax = std::floor(std::min(x0, x1) - left), bx = std::ceil(std::max(x0, x1) + right);
            ay = std::floor(std::min(y0, y1) - vertical), by = std::ceil(std::max(y0, y1) + vertical);
            if (!std::isfinite(ax + bx + ay + by) || !(std::max({left, right, vertical}) < 1e6)) {
                ax = ay = 0;  // anywhere: the whole picture
                bx = W - 1;
                by = H - 1;
            }
        }
        if (clickPixel && walked[k] && SelectionMayShowIn(t.box)) {
            // Placements that could take the point selection's one hit meet at its pixel.
            ax = std::min(ax, clickX), bx = std::max(bx, clickX);
            ay = std::min(ay, clickY), by = std::max(by, clickY);
        }
        ax = std::max(ax, 0.0);
        ay = std::max(ay, 0.0);
        bx = std::min(bx, W - 1);
        by = std::min(by, H - 1);
        if (ax <= bx && ay <= by)
            q[0] = int(ax), q[1] = int(ay), q[2] = int(bx), q[3] = int(by);
    }
}

std::vector<std::array<int, 4>> CDrawWalk::PlacementFootprints(CGDSStructure* top)
{
    std::vector<TopTask> tasks;
    std::vector<char> walked;
    const DrawStats before = m_stats;
    m_path.assign(1, top);
    CollectTopTasks(top, tasks, walked);
    m_path.clear();
    m_stats = before;
    std::vector<const CGDSStructure*> wave;
    for (std::size_t k = 0; k < tasks.size(); ++k)
        if (walked[k])
            wave.push_back(tasks[k].target);
    ReadReachBelow(std::move(wave));
    std::vector<int> rects;
    Footprints(tasks, walked, rects);
    std::vector<std::array<int, 4>> out(tasks.size());
    for (std::size_t k = 0; k < tasks.size(); ++k)
        out[k] = {rects[4 * k], rects[4 * k + 1], rects[4 * k + 2], rects[4 * k + 3]};
    return out;
}

void CDrawWalk::DrawPlacement(CGDSStructure* top, std::size_t k)
{
    const RasterOp old = m_dev.GetRasterOp();
    m_dev.SetRasterOp(RasterOp::And);
    m_occupancy.assign((size_t(m_mapW) * size_t(m_mapH) + 63) / 64, 0);
    m_occ = m_occupancy.data();
    m_hasMap = !m_occupancy.empty();
    m_path.assign(1, top);
    m_currentTop = top;
    std::vector<TopTask> tasks;
    std::vector<char> walked;
    CollectTopTasks(top, tasks, walked);
    if (k < tasks.size())
        RunTask(tasks[k]);
    m_path.clear();
    m_dev.SetRasterOp(old);
}

bool CDrawWalk::DrawReferencesInParallel(CGDSStructure* top)
{
    std::vector<TopTask> tasks;
    std::vector<char> walked;
    const DrawStats before = m_stats;
    CollectTopTasks(top, tasks, walked);
    if (m_stopped)
        return true;
    if (tasks.size() >= kMaxTopTasks) {
        m_stats = before;
        return false;
    }
    auto runHere = [&] {
        for (const TopTask& t : tasks) {
            if (StopTest())
                break;
            RunTask(t);
        }
        return true;
    };
    std::vector<const CGDSStructure*> wave;
    for (std::size_t k = 0; k < tasks.size(); ++k)
        if (walked[k])
            wave.push_back(tasks[k].target);
    const int threads = int(std::min<std::size_t>(std::size_t(drawThreads), wave.size()));
    if (threads < 2)
        return runHere();
    ReadReachBelow(std::move(wave));
    std::vector<int> rects;
    Footprints(tasks, walked, rects);
    const double W = m_dev.GetWidth(), H = m_dev.GetHeight();

    ParallelRun run(*this, top, tasks);
    if (m_p.selection.mode != SelectionQuery::kNone)
        run.taskHits.resize(tasks.size());
    run.pointHit = m_pointHitTaken;
    // Most top-level placements are of blocks placed once: what a walk keeps of such a
    // block is dropped when it is done, so that the threads hold only the blocks in hand.
    {
        std::unordered_map<const CGDSStructure*, std::uint32_t> lastTask;
        for (std::uint32_t k = 0; k < tasks.size(); ++k)
            if (walked[k])
                lastTask[tasks[k].target] = k;
        for (const auto& entry : m_subtreeReach)
            for (const auto& c : entry.second.children)
                lastTask.erase(c.first);
        run.lastOfTarget.assign(tasks.size(), 0);
        for (const auto& [target, k] : lastTask)
            run.lastOfTarget[k] = 1;
    }
    run.dependents.resize(tasks.size());
    run.waiting.assign(tasks.size(), 0);
    // A placement waits for every earlier one whose footprint meets its own: the grid's
    // cells list the placements that touch them.
    std::vector<std::vector<std::uint32_t>> cells(std::size_t(kGrid) * kGrid);
    std::vector<std::uint32_t> seen(tasks.size(), kNone);
    std::size_t tests = 0;
    for (std::uint32_t k = 0; k < tasks.size(); ++k) {
        const int* q = &rects[4 * std::size_t(k)];
        if (q[0] <= q[2]) {
            const int cx0 = int(std::int64_t(q[0]) * kGrid / std::int64_t(W)), cx1 = int(std::int64_t(q[2]) * kGrid / std::int64_t(W));
            const int cy0 = int(std::int64_t(q[1]) * kGrid / std::int64_t(H)), cy1 = int(std::int64_t(q[3]) * kGrid / std::int64_t(H));
            for (int cy = cy0; cy <= cy1; ++cy)
                for (int cx = cx0; cx <= cx1; ++cx) {
                    std::vector<std::uint32_t>& cell = cells[std::size_t(cy) * kGrid + std::size_t(cx)];
                    for (std::uint32_t l : cell) {
                        if (seen[l] == k)
                            continue;
                        seen[l] = k;
                        const int* p = &rects[4 * std::size_t(l)];
                        if (p[0] <= q[2] && q[0] <= p[2] && p[1] <= q[3] && q[1] <= p[3]) {
                            run.dependents[l].push_back(k);
                            ++run.waiting[k];
                        }
                    }
                    tests += cell.size();
                    cell.push_back(k);
                }
            if (tests > kMaxOverlapTests)
                return runHere();  // placements piled on each other: nothing to gain
        }
        if (run.waiting[k] == 0)
            run.ready.push(k);
    }
    if (!run.Run(threads))
        return runHere();  // no thread could be started
    m_reportedCycle = m_reportedCycle || run.stats.cyclesFound > 0;
    AddDrawStats(m_stats, run.stats);
    m_pointHitTaken = run.pointHit.load();
    // Each placement's hits go as they are handed on: a large selection is held once.
    for (std::vector<SelectionHit>& hits : run.taskHits) {
        for (SelectionHit& h : hits)
            EmitHit(h);
        std::vector<SelectionHit>().swap(hits);
    }
    return true;
}
