#pragma once
#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "drawing/affine.h"
#include "drawing/canvasservices.h"
#include "drawing/drawstyle.h"
#include "drawing/highlightmemo.h"
#include "drawing/paintobjects.h"

class CGDSElement;
class CGDSStructure;
struct LayerElemList;
class CRasterDevice;

// The stop test a drawing asks every 128 elements. The drawing thread implements
// it; the element counter is written by the drawing thread only.
class IDrawStopTest {
public:
    virtual ~IDrawStopTest() = default;
    virtual bool TestDestroy() = 0;
    std::uint64_t m_elementCounter = 0;
};

// Where the elements of the structure being walked land: the composed placement of
// the chain that leads to it, the spread of array levels drawn as one box, and the
// combined column and row of the array instance (for the border display mode).
struct Placement {
    Affine m;
    bool spread = false;             // array levels folded into one box (outline mode)
    double sx0 = 0, sx1 = 0, sy0 = 0, sy1 = 0;  // spread offsets in top-structure units
    // Border state of the combined array index over every array level of the chain: the
    // combined column is the first (last) one exactly when it is the first (last) one on
    // every level, so two flags per axis carry it without any product of counts.
    bool hasArray = false;
    bool colFirst = true, colLast = true;
    bool rowFirst = true, rowLast = true;
    bool IsBorder() const { return !hasArray || colFirst || colLast || rowFirst || rowLast; }
};

// Window / point selection test of placed points (user units of the top structure):
// window mode: every point inside (edges included) gives 3 for an SREF, 4 for an AREF
// and 1 otherwise; point mode: a point within 4/scale of the clicked point gives 5.
short SelectTestPolygon(const SelectionQuery& q, const double* pts, std::int64_t count, const double* scale, int kind);

// Threads a drawing uses for the top structure's placements: QVR_DRAW_THREADS when set,
// else up to three on a machine of two or more cores, else none.
int DefaultDrawThreads();

// Counters of one drawing, for tools and tests.
struct DrawStats {
    std::uint64_t elementsDrawn = 0;    // elements put on the picture (points included)
    std::uint64_t pointsDrawn = 0;      // elements shown as one pixel
    std::uint64_t refsCulled = 0;       // reference instances left out as invisible or drawn as a pixel
    std::uint64_t cyclesFound = 0;
    std::uint64_t elementsVisited = 0;  // non-reference elements handed to the painters
    std::uint64_t elementsScanned = 0;  // elements the walk's loops went through
    std::uint64_t instancesWalked = 0;  // structure placements descended into
    std::uint64_t polygons = 0, paths = 0, texts = 0;
    std::uint64_t placementsOnThreads = 0;  // top-level placements drawn by worker threads
    std::uint64_t highlightOutlines = 0;    // selection outlines drawn
    std::uint64_t highlightSigns = 0;       // selection signs drawn
};

// One drawing of the top structures into a raster device: the canvas's top loop,
// the hierarchy walk and the element painters. Every walk owns its scratch (pixel
// occupancy map, style snapshots, point buffers), so walks on different canvases or
// threads share nothing but the read-only layout; the walks one drawing starts on its
// own threads share its picture and occupancy map, each within its placements' pixels.
class CDrawWalk {
public:
    CDrawWalk(CRasterDevice& dev, const DrawParams& params, ICanvasServices* services, IDrawStopTest* stop);
    ~CDrawWalk();
    CDrawWalk(const CDrawWalk&) = delete;
    CDrawWalk& operator=(const CDrawWalk&) = delete;

    // Every top structure of the parameters, with AND mixing; the raster op is restored.
    void DrawLayout();
    // One top structure: its own elements (level 1), then everything below its references.
    void DrawTopStructure(CGDSStructure* top);

    // Everything below one reference placement of the structure s (its elements at `depth`).
    void WalkStructureHierarchy(CGDSStructure* top, CGDSStructure* s, const Placement& pl, int depth,
                                const CGDSElement* topElem, const double* placedBox = nullptr);
    // One non-reference element placed by pl.
    void DrawPlacedElement(const CGDSElement* e, const Placement& pl, int level, const CGDSElement* topElem);

    bool Stopped() const { return m_stopped; }
    // Tests: the top structure's placements in drawing order, each with the device rectangle
    // (x0, y0, x1, y1 inclusive; x0 > x1 when none) that drawing it may read or ink, as the
    // threads see it; DrawPlacement draws placement k of that order alone.
    std::vector<std::array<int, 4>> PlacementFootprints(CGDSStructure* top);
    void DrawPlacement(CGDSStructure* top, std::size_t k);
    // Tests: how often the stop test is asked while threads draw (50 ms unless set).
    static void SetStopTestIntervalForTest(int milliseconds);
    // Observer of every placed element that reaches the painters (tests and tools).
    std::function<void(const CGDSElement*, const Placement&, int level)> onElement;
    const DrawStats& Stats() const { return m_stats; }
    // Passing over what cannot change the picture: runs of elements that cannot reach a free
    // pixel, the shapes of placements whose pixels their colours cannot change any more, and
    // selection highlights that would change nothing. On by default; tests turn it off to
    // compare with the element-by-element walk.
    bool skipCovered = true;
    // Threads that draw the top structure's placements side by side (0: this thread alone).
    // Placements whose pixels could meet keep their order, so the picture is the one a
    // single thread draws, and the selection's hits are handed on in the order one thread
    // finds them; drawings with an element observer stay on one.
    int drawThreads = 0;
    // The occupancy map of the current top structure (width x height bytes, 1 = taken).
    std::vector<std::uint8_t> OccupancyMap() const;
    // Device point of a top-structure point.
    void ToDevice(double x, double y, double& dx, double& dy) const;
    // The style a pair is drawn with (created from the default when the document has none).
    const DrawStyle* StyleFor(std::int32_t layer, std::int32_t datatype);

private:
    // One element placed for the painters.
    struct PlacedItem {
        const CGDSElement* e;
        const DrawStyle* style;
        const Placement* pl;
        double box[4];   // where it lands (user units of the top structure)
        int level;       // 1: an element of the top structure itself
        short selCode;   // its selection highlight
        const CGDSElement* topElem;  // the top structure's reference it lies below
    };
    struct TopTask;
    struct ParallelRun;
    friend struct ParallelRun;
    // One step of the top structure's references, in drawing order: an instance walked, the
    // pixel of an array below the minimum feature, or a reference walked whole.
    struct TopTask {
        enum Kind { kInstance, kPoint, kReference } kind;
        const CGDSElement* ref;  // the top-level reference it comes from
        CGDSStructure* target;
        Placement pl;
        int depth;
        double box[4];  // where it lands (user units)
    };
    // What the placements of a structure may ink beyond its box, over everything below it:
    // its widest labels (pixels, bounded from their bytes) unturned, turned by quarters and
    // turned otherwise, its widest path and extension (its own user units) and its widest
    // pen (pixels). The structure's own elements are looked at first (on several threads),
    // then the structures below.
    struct SubtreeReach {
        double flatLabel = 0, quarterLabel = 0, turnedLabel = 0;
        double pathWidth = 0, pathExtension = 0;
        int penWidth = 1;
        bool usable = true;
        int state = 0;  // 0 own elements not read, 1 read, 2 being combined, 3 done
        std::vector<std::pair<const CGDSStructure*, double>> children;  // with their largest magnification
    };
    bool StopTest();
    // The structure's reference list, in order (countScanned: each one counts as scanned).
    void DrawReferenceList(const CGDSStructure* s, CGDSStructure* top, const Placement& pl, int depth,
                           const CGDSElement* topElem, bool countScanned);
    void DrawReference(CGDSStructure* top, const CGDSElement* ref, const Placement& pl, int depth,
                       const CGDSElement* topElem);
    void DrawInstance(CGDSStructure* top, CGDSStructure* target, const Placement& child, int depth,
                      const CGDSElement* topElem);
    // The references of the top structure, in order, on this thread.
    void DrawTopReferences(CGDSStructure* top);
    // True when the item needs no drawing of its own: outside the view (`reach` is the box
    // it may ink), a point at this scale, or a box of an array drawn as outlines.
    bool DrawnShort(const PlacedItem& it, const double* reach, bool lodUsesMap);
    // True when the placed structure of this box is off the picture or drawn as a point at
    // this scale; either way it is walked no further.
    bool Culled(const double* box, CGDSStructure* target);
    // The painters; the selection test sets the item's highlight.
    void PaintPlacedPolygon(PlacedItem& it);
    void PaintPlacedPath(PlacedItem& it);
    void PaintPlacedText(PlacedItem& it);
    void DrawLodPoint(double x, double y, const DrawStyle& style, bool useMap);
    double UnitOf(const CGDSElement* e);
    void DrawCrossedBox(const double* box, const DrawStyle& style);
    // The item's device vertices (m_pts), and with `user` its vertices in user units
    // (m_userPts) for the selection.
    bool PlaceVertices(const PlacedItem& it, bool user);
    // --- the selection (drawselection.cpp)
    // What the selection may make of an item, told from its box: nothing, every vertex
    // surely inside the window, or a test of its vertices.
    enum class SelectionReach { kNone, kInside, kVertices };
    SelectionReach SelectionReachOf(const PlacedItem& it) const;
    // Whether nothing placed in this box below the top-level element can be recorded or
    // highlighted, so that the paths passing over shapes without drawing them may be taken.
    bool SelectionLeavesAlone(const double* box, const CGDSElement* topElem) const;
    // Whether the window holds the placement being walked already with a box that holds this
    // one: what lies in it adds nothing to the hit.
    bool SelectionTakesNothingMoreIn(const double* box) const;
    // The selection test of a drawn item, before it is drawn: sets its highlight and
    // records what it selects (an element of the top structure itself, or the placement of
    // the top structure it lies in). Places the vertices (m_userPts too) when its box cannot
    // tell, and then sets `placed`.
    void TestSelection(PlacedItem& it, bool& placed);
    // A placement of the top structure is walked: it is recorded once, at the first vertex of
    // its first item that qualifies, with the box of the vertices of all that qualify.
    void BeginPlacementHit(const CGDSElement* topElem);
    // The highlight of what lies below the placement being walked (3 a structure, 4 an array).
    short PlacementCode() const;
    void EndPlacementHit();
    // Sets the hit's vertex (user units) and the pixel it is recorded under.
    void TakeAt(SelectionHit& h, const double* vertex) const;
    // Hands a hit on (its owner is the top structure being drawn).
    void EmitHit(SelectionHit& h);
    bool PointHitTaken() const;
    void TakePointHit();
    // Whether the selection could record or highlight anything in this placed box (the
    // threads widen its footprint by the highlight then).
    bool SelectionMayShowIn(const double* box) const;
    void Log(const std::string& text, int level);
    const DrawStyle* StructureStyle(CGDSStructure* s);
    // The style StyleFor gives the pair, without creating or reporting one (scratch holds it
    // when the walk has none yet).
    const DrawStyle* PeekStyle(std::int32_t layer, std::int32_t datatype, DrawStyle& scratch);
    // The elements of s's lists that stay shapes (or texts) at a minimum feature of tau
    // structure units, and the references among them; built once per structure and
    // threshold. The reference list comes after them as it is.
    struct BigList {
        double tau = -1;
        struct Entry {
            std::size_t ordinal;  // position in the structure's element order
            const CGDSElement* element;
        };
        std::vector<Entry> entries;
    };
    const BigList& BigElementsOf(const CGDSStructure* s, double tau);
    // Untaken occupancy pixels of a placed box; -1 when more than maxPixels would be read.
    long long FreePixels(const double* box, double maxPixels) const;
    bool PointAlreadyTaken(const CGDSElement* e, const Affine& mu) const;
    // Under a placement that keeps axes parallel, a shape below the minimum feature takes
    // the pixel of one of its box's corners: a run of such shapes whose box lies on taken
    // pixels only (or off the map) draws nothing. The mapping from database units to device
    // pixels, the rounding allowance, and the box extent below which a shape is surely a
    // point at this placement.
    struct RunFilter {
        Affine M;
        bool swapped = false;
        double eps = 0;
        std::int64_t pointExtent = 0;
    };
    bool MakeRunFilter(const Affine& mu, RunFilter& f) const;
    // Runs of kRunLength consecutive elements of a list: the union of their boxes and their
    // largest extent, which two int32 coordinates always leave within 32 bits. A run with a
    // reference, a text or an unboxed element (always looked at one by one) has the extent
    // kNotPlain; so has the rare run as wide as the whole coordinate range, which is merely
    // looked at element by element too. 20 bytes for 16 elements.
    static constexpr std::size_t kRunLength = 16;
    static constexpr std::uint32_t kNotPlain = UINT32_MAX;
    struct ElemRun {
        std::int32_t box[4];
        std::uint32_t extent;
    };
    const std::vector<ElemRun>& RunsOf(const LayerElemList* list);
    bool RunCovered(const ElemRun& r, const RunFilter& f) const;
    // What the shapes (non-text, non-reference elements) of a structure can draw: the AND of
    // their styles' colours, how far beyond their boxes their pens reach, and the texts and
    // references of its element lists in order (drawn anyway). Not usable when a shape's
    // style cannot be told from its list.
    struct ShapeReach {
        bool usable = false;
        RasterColour floor = ~RasterColour(0);
        double polygonReach = 0;  // pixels
        double pathWidth = 0;     // largest path width and extension, structure user units
        double pathExtension = 0;
        std::vector<const CGDSElement*> kept;
    };
    const ShapeReach& ShapeReachOf(const CGDSStructure* s);
    // True when no shape of s placed by pl (box placedBox), nor with `highlights` its
    // selection highlight, can change a pixel any more.
    bool PlacementCovered(const CGDSStructure* s, const Placement& pl, const double* placedBox, bool highlights);
    // What the shapes of the structure being walked can still change: everything, their
    // highlights alone (the shapes of a covered placement offered to the selection), or
    // nothing (only the selection's test is left). Each walk of a structure sets it for its
    // own elements.
    enum class ShapeInk { kAll, kHighlights, kNothing };
    ShapeInk m_shapeInk = ShapeInk::kAll;
    struct ShapeInkScope {
        ShapeInkScope(ShapeInk& ink, ShapeInk value) : m_ink(ink), m_old(ink) { ink = value; }
        ~ShapeInkScope() { m_ink = m_old; }
        ShapeInkScope(const ShapeInkScope&) = delete;
        ShapeInkScope& operator=(const ShapeInkScope&) = delete;
        ShapeInk& m_ink;
        ShapeInk m_old;
    };
    // The extent below which an element of the structure placed by pl is surely drawn as a
    // pixel (its own units).
    double MinimumExtentBelow(const Placement& pl) const;
    // Rendered labels, by the element's string and angle: the ink pixels relative to the
    // drawing origin, so that a label placed many times is rasterised once per walk.
    // A layout may hold a distinct label per text and most are met once, so the entry of a
    // label stays small; the pixels of the few rasterised ones are kept apart.
    struct InkPixels {
        std::vector<std::int16_t> ink;  // dx, dy pairs
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // their bounds
        std::vector<std::int32_t> offsets;  // dy * stride + dx for the walk's device
    };
    struct TextInk {
        int width = 0, height = 0;  // measured extent
        // Its larger side (or the text height) in user units at this drawing's scale and over
        // the zoom entry's scale: the visibility margin and the level-of-detail extent.
        double margin = 0, lodExtent = 0;
        int rise = 0;               // CPaintFastText::Rise of the label at its angle
        int seen = 0;               // placements met; a label is rasterised on its second
        bool cached = false;        // pixels (m_inkStore[pixels]) are valid
        std::uint32_t pixels = 0;
    };
    TextInk& InkOf(const char* label, double angle);
    void DrawInk(const InkPixels& ink, int x, int y, RasterColour colour);
    // Whether every pixel of the device rectangle (inclusive, clipped) already lies within
    // the colour's bits, so that AND-drawing the colour there changes nothing.
    bool Saturated(double x0, double y0, double x1, double y1, RasterColour colour) const;
    // The same for a placed box widened by `reach` pixels (false for a large box: reading
    // it would cost more than drawing).
    bool BoxSaturated(const double* box, double reach, RasterColour colour) const;
    // The highlight of an item (its code) through whole-pixel points: the parts that could
    // change a pixel, those not drawn before whose pixels do not all lie within the axis
    // colour yet; and drawing those parts. A one-point outline is a sign alone.
    enum HighlightPart { kOutline = 1, kSigns = 2 };
    int HighlightPartsToDraw(short code, const double* whole, std::size_t count);
    void DrawHighlight(int parts, short code, const double* whole, std::size_t count);
    // The device points truncated, as the painters hand them to DrawSelectionHighlight.
    const double* HighlightPoints(const double* pts, std::size_t count);
    // Whether every pixel the outline, or the code's sign at (x, y), can ink already lies
    // within the axis colour.
    bool OutlineSaturated(const double* whole, std::size_t count) const;
    bool SignSaturated(int x, int y, short code) const;
    // Whether every pixel of the device rectangle (inclusive, within the picture) already
    // lies within the colour's bits.
    bool PixelsWithin(size_t x0, size_t y0, size_t x1, size_t y1, RasterColour colour) const;

    CRasterDevice& m_dev;
    const DrawParams& m_p;
    ICanvasServices* m_services;
    IDrawStopTest* m_stop;
    bool m_stopped = false;
    DrawStats m_stats;
    PaintContext m_ctx;
    CViewTransformer m_identity;
    Affine m_toDevice;       // top-structure user units to device pixels
    double m_pixelScale = 1; // sx * s
    double m_f = 0;          // minimum feature in user units
    double m_visible[4];
    int m_textHeight = 0;
    int m_mapW = 0, m_mapH = 0;
    // One bit per pixel, row-major: an eighth of a byte map, so it stays in the cache.
    // Walks drawing placements side by side share the first one's map (m_occ); their bits
    // never meet, but their words may, so they set bits atomically.
    std::vector<std::uint64_t> m_occupancy;
    std::uint64_t* m_occ = nullptr;
    bool m_hasMap = false;
    bool m_sharedMap = false;
    bool Taken(size_t i) const { return (__atomic_load_n(&m_occ[i >> 6], __ATOMIC_RELAXED) >> (i & 63)) & 1; }
    std::uint64_t m_mapSets = 0;  // occupancy bits set so far
    std::unordered_map<std::int64_t, std::unique_ptr<DrawStyle>> m_styles;
    std::int64_t m_lastKey = INT64_MIN;
    const DrawStyle* m_lastStyle = nullptr;
    struct StyleSlot {
        std::int64_t key = 0;
        const DrawStyle* style = nullptr;
    };
    StyleSlot m_styleSlots[256];
    std::uint16_t m_unitLib = 0;  // registry index of the library whose unit m_unit is
    double m_unit = 1;
    std::unordered_map<const CGDSStructure*, const DrawStyle*> m_structStyles;
    std::unordered_map<const CGDSStructure*, BigList> m_bigLists;
    std::unordered_map<const LayerElemList*, std::vector<ElemRun>> m_runs;
    std::unordered_map<const CGDSStructure*, ShapeReach> m_reach;
    // Every label met, by its string and angle: open addressing over entries kept in chunks,
    // so that an entry stays put (the slots below point at it) and a label met once costs no
    // allocation of its own. The label is the element's own string: elements stay put while
    // the walk runs.
    struct InkEntry {
        std::string_view label;
        double angle = 0;
        std::size_t hash = 0;
        TextInk ink;
    };
    static constexpr std::size_t kInkChunk = 512;
    std::vector<std::unique_ptr<InkEntry[]>> m_inkChunks;
    std::size_t m_inkCount = 0;
    std::vector<std::uint32_t> m_inkTable;  // entry number + 1 (0: free), a power of two long
    InkEntry& InkEntryAt(std::size_t k) { return m_inkChunks[k / kInkChunk][k % kInkChunk]; }
    // The entry of the label (made when create is set), and whether it was made now.
    InkEntry* FindInk(std::string_view label, double angle, bool create, bool& made);
    static std::size_t InkHash(std::string_view label, double angle);
    // Labels met so far without an entry, by their hash: true the first time.
    bool FirstSight(std::string_view label, double angle);
    std::vector<std::size_t> m_seenTable;  // hash | 1 (0: free), a power of two long
    std::size_t m_seenCount = 0;
    TextInk m_onceInk;  // the measures of a label met for the first time
    // The same labels by the address of the element's string (texts placed many times):
    // a direct-mapped table in front of the table above.
    struct InkSlot {
        const char* label = nullptr;
        double angle = 0;
        TextInk* ink = nullptr;
    };
    std::vector<InkSlot> m_inkSlots;
    std::vector<InkPixels> m_inkStore;
    std::size_t m_inkPixels = 0;
    std::unique_ptr<CRasterDevice> m_inkScratch;
    std::vector<const CGDSStructure*> m_path;  // structures being walked, for cycle detection
    std::vector<double> m_pts;       // placed vertices (device)
    std::vector<double> m_userPts;   // placed vertices (user units), for selection
    std::vector<double> m_scratch;   // polygon painter buffer
    std::vector<double> m_wholePts;  // a highlight's points, truncated
    CHighlightMemo m_highlights;
    bool m_reportedCycle = false;
    CGDSStructure* m_currentTop = nullptr;   // the top structure being drawn
    bool m_selecting = false;                // the drawing has a selection to evaluate
    // The selection's hit of the placement of the top structure being walked.
    struct PlacementHit {
        const CGDSElement* ref = nullptr;  // null: no placement being walked
        bool qualified = false;            // an item of it qualified: hit holds its pixel and box
        SelectionHit hit;
    };
    PlacementHit m_placementHit;
    bool m_pointHitTaken = false;            // a point selection's one hit was met
    // Walks on worker threads: the point selection's flag of the whole drawing, and where
    // the hits of the task in hand wait to be handed on in drawing order.
    std::atomic<bool>* m_sharedPointHit = nullptr;
    std::vector<SelectionHit>* m_hitSink = nullptr;

    // Drawing the top structure's placements on several threads (drawparallel.cpp).
    // Set while the placements of the top structure are gathered instead of walked.
    std::vector<TopTask>* m_collect = nullptr;
    // More top-level placements than this are drawn on one thread.
    static constexpr std::size_t kMaxTopTasks = std::size_t(1) << 14;
    // Guards the document's style table and the canvas services for walks on other threads.
    std::recursive_mutex* m_sharedLock = nullptr;
    std::unique_lock<std::recursive_mutex> SharedGuard() const
    {
        return m_sharedLock ? std::unique_lock<std::recursive_mutex>(*m_sharedLock)
                            : std::unique_lock<std::recursive_mutex>();
    }
    std::unordered_map<const CGDSStructure*, SubtreeReach> m_subtreeReach;
    bool ParallelPossible() const;
    // Draws the top structure's references on drawThreads threads; false (nothing drawn)
    // when the layout does not lend itself to it.
    bool DrawReferencesInParallel(CGDSStructure* top);
    // The top structure's placements in drawing order, and which of them are walked.
    void CollectTopTasks(CGDSStructure* top, std::vector<TopTask>& tasks, std::vector<char>& walked);
    // Reads what the structures below these (and they) may ink beyond their boxes.
    void ReadReachBelow(std::vector<const CGDSStructure*> structures);
    // The device rectangle each placement may read or ink (4 ints each).
    void Footprints(const std::vector<TopTask>& tasks, const std::vector<char>& walked, std::vector<int>& rects);
    // What a structure's placements may ink beyond its box; false when that cannot be told.
    bool ReachOf(const CGDSStructure* s, std::size_t depth, const SubtreeReach** out);
    // Reads the own elements of the structures, on up to drawThreads threads.
    void ReadOwnReach(const std::vector<const CGDSStructure*>& structures, const double* byteWidth);
    void ReadOwnReach(const CGDSStructure* s, SubtreeReach& r, const double* byteWidth);
    void RunTask(const TopTask& t);
    // Drops what the walk keeps of the structure's own lists (it is not walked again).
    void ForgetStructure(const CGDSStructure* s);
};
