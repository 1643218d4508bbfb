#pragma once
// Editing a loaded layout: new boundaries, paths, texts, references and structures, new
// UNITS, and the boxes of everything an edit reaches brought up to date.
//
// Every operation checks what it is given before it changes anything. A refusal changes
// nothing and says why (in `why`, when given) in words a user can act on. Coordinates
// arrive in user units and are stored as 32-bit database units; placements are computed
// in doubles and refused when a point would leave the 32-bit range.
//
// Boxes: an element's box is computed as it is added (the GDS-II writer skips elements
// without one). The structure that changed gets its box anew, then every structure that
// places it, at any depth, as far as the change reaches. The structures whose boxes
// changed are collected (TakeChanged), so that the caller can renew what it keeps of them.
//
// Threads: the user-interface thread, with no drawing or scene build reading the layout.
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CGDSElement;
class CGDSLib;
class CGDSStructure;
class CLayerRegistry;

// How a reference places its structure (user units).
struct EditPlacement {
    bool array = false;
    double magnification = 1.0;
    double angle = 0.0;  // degrees, counter-clockwise
    bool reflected = false;  // about the x axis, before magnification and rotation
    int columns = 1;
    int rows = 1;
    double colStepX = 0, colStepY = 0;  // from one column to the next
    double rowStepX = 0, rowStepY = 0;  // from one row to the next
};

class CLayoutEditor {
public:
    // The largest column or row count of an array (COLROW is a signed 16-bit pair in
    // most readers).
    static constexpr int kMaxArrayCount = 32767;
    // The longest name or text one GDS-II record holds.
    static constexpr std::size_t kMaxRecordText = 65530;
    static constexpr int kMaxLayer = 65535;

    // registry: hands out the records of new (layer, datatype) pairs (the document's
    // reader); without one new pairs share a list without key.
    explicit CLayoutEditor(CLayerRegistry* registry = nullptr) : m_registry(registry) {}
    void SetRegistry(CLayerRegistry* registry) { m_registry = registry; }

    // ---- checks of typed values
    // v / unit in database units: truncated toward zero, except that a quotient within
    // rounding noise of an integer is that integer. Refused when not finite or outside
    // the 32-bit range, or for a unit that is not a finite positive number.
    static bool ToDbUnits(double v, double unit, std::int32_t& out, std::string* why = nullptr);
    // The two UNITS values: finite and greater than 0.
    static bool CheckUnits(double userUnitsPerDbUnit, double metersPerDbUnit, std::string* why = nullptr);
    static bool CheckLayer(std::int64_t layer, std::int64_t datatype, std::string* why = nullptr);
    // A structure name or text string: not empty (names only), no NUL byte, within a record.
    static bool CheckName(const std::string& name, std::string* why = nullptr);
    static bool CheckText(const std::string& text, std::string* why = nullptr);
    // Magnification finite and > 0, angle finite; for an array counts in 1..kMaxArrayCount
    // and finite steps.
    static bool CheckPlacement(const EditPlacement& p, std::string* why = nullptr);

    // ---- new elements of s (points in user units, x, y pairs)
    // Repeated points are dropped; a boundary is closed. Nothing is added (null, with the
    // reason) below 3 distinct boundary vertices, 2 path points, a box without width or
    // height, or an empty text.
    CGDSElement* AddBox(CGDSStructure* s, int layer, int datatype, double x0, double y0, double x1, double y1,
                        std::string* why = nullptr);
    CGDSElement* AddBoundary(CGDSStructure* s, int layer, int datatype, const std::vector<double>& pts,
                             std::string* why = nullptr);
    CGDSElement* AddPath(CGDSStructure* s, int layer, int datatype, const std::vector<double>& pts,
                         std::string* why = nullptr);
    CGDSElement* AddText(CGDSStructure* s, int layer, int texttype, double x, double y, const std::string& text,
                         std::string* why = nullptr);
    // A reference of `target` at (x, y): the array's second point lies columns column
    // steps away (the origin itself for one column), its third rows row steps away.
    // Refused when target places s at any depth (a cycle), or is s.
    CGDSElement* AddReference(CGDSStructure* s, CGDSStructure* target, const EditPlacement& p, double x, double y,
                              std::string* why = nullptr);
    // Whether placing target into `into` would make `into` place itself: target is into,
    // or reaches it through references (resolved ones, or by name in lib).
    static bool WouldPlaceItself(const CGDSStructure* into, const CGDSStructure* target, const CGDSLib* lib);

    // ---- structures
    // A new, empty structure of that name in lib. Refused when the name is not valid or a
    // structure of that name exists; a name that references use but no structure defines
    // may be taken (those references then place the new structure).
    static CGDSStructure* AddStructure(CGDSLib* lib, const std::string& name, std::string* why = nullptr);

    // ---- boxes
    // An element was added to s (the adders above call this): s's box widened by the
    // element's (computed whole first when s had none), then upward.
    void AfterAdd(CGDSStructure* s, CGDSElement* e);
    // s's elements changed in any way: s's box and its elements' boxes computed anew, its
    // depth raised to its height, then upward.
    void AfterChange(CGDSStructure* s);
    // The structures whose boxes changed since the last call, each once.
    std::vector<CGDSStructure*> TakeChanged();

    // ---- units
    // New UNITS of lib; every structure box computed again (coordinates stay as stored).
    static bool ApplyUnits(CGDSLib* lib, double userUnitsPerDbUnit, double metersPerDbUnit,
                           std::string* why = nullptr);

private:
    // The structures placing t, each once. Built on first use and again after a change of
    // references or names this editor did not make itself; small (one entry per parent
    // and child), since fresh memory is slow to come by.
    const std::vector<CGDSStructure*>& ParentsOf(const CGDSStructure* t);
    bool IndexCurrent(const CGDSLib* lib) const;
    void BuildIndex(const CGDSLib* lib);
    int IdOf(const CGDSStructure* s) const;
    void NoteParent(CGDSStructure* parent, const CGDSStructure* target);
    // The references of parent to t, found once and kept with the index.
    const std::vector<CGDSElement*>& RefsTo(CGDSStructure* parent, const CGDSStructure* t);
    // s's box changed: the boxes of the structures placing it.
    void Propagate(CGDSStructure* s);
    void NoteChanged(CGDSStructure* s);
    // A new element of s with its points (and a text's string), ended into its list and
    // boxed.
    CGDSElement* AddShape(CGDSStructure* s, int recordType, int layer, int datatype, const std::int32_t* xy, int n,
                          const std::string* text = nullptr);

    struct PairHash {
        std::size_t operator()(const std::pair<const CGDSStructure*, const CGDSStructure*>& p) const
        {
            return std::hash<const void*>()(p.first) * 31 + std::hash<const void*>()(p.second);
        }
    };

    CLayerRegistry* m_registry = nullptr;
    const CGDSLib* m_indexLib = nullptr;
    std::uint64_t m_indexEpoch = 0;
    bool m_indexValid = false;
    std::vector<std::vector<CGDSStructure*>> m_parents;  // by IdOf
    std::vector<const CGDSStructure*> m_lastParent;      // by IdOf: the parent entered last
    std::unordered_map<const CGDSStructure*, int> m_ids; // for structures whose index is not their place
    std::unordered_map<std::pair<const CGDSStructure*, const CGDSStructure*>, std::vector<CGDSElement*>, PairHash>
        m_refs;
    std::vector<CGDSStructure*> m_changed;
};
