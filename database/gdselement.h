#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "database/gdsrecords.h"

class CGDSStructure;
class CGDSLib;
struct LayerCountsMap;
struct RefPlacement;

// Element kinds, as stored in the record's kind byte.
enum ElemKind : uint8_t {
    ELEM_NONE = 0,
    ELEM_BOUNDARY = 1,
    ELEM_BOX = 2,
    ELEM_PATH = 3,
    ELEM_TEXT = 4,
    ELEM_SREF = 5,
    ELEM_AREF = 6,
};

// The GDS-II element record types, as CGDSElement::SetElemType takes them (a NODE is
// refused there).
enum GdsElemRecord : int {
    GDS_REC_BOUNDARY = gdsrec::R_BOUNDARY,
    GDS_REC_PATH = gdsrec::R_PATH,
    GDS_REC_SREF = gdsrec::R_SREF,
    GDS_REC_AREF = gdsrec::R_AREF,
    GDS_REC_TEXT = gdsrec::R_TEXT,
    GDS_REC_NODE = gdsrec::R_NODE,
    GDS_REC_BOX = gdsrec::R_BOX,
};

// Element flag bits.
enum : uint8_t {
    ELEM_FLAG_REFERENCE = 1,   // SREF or AREF
    ELEM_FLAG_BBOX = 2,        // box computed
    ELEM_FLAG_EMPTY_REF = 4,   // the referenced structure is empty
    ELEM_FLAG_MANHATTAN = 8,   // vertices in Manhattan form: the axis bitmap follows the coordinate bytes
    ELEM_FLAG_INLINE = 16,     // coordinate bytes (8 at most, an AREF's 24) kept in the record itself
    ELEM_FLAG_RECT = 32,       // a closed axis-parallel rectangle kept as its box and corner order
    ELEM_FLAG_STRANS = 64,     // a reference with a transform (its flag bytes are in the record)
    ELEM_FLAG_EXT = 128,       // rare kind data (a reference's full transform, a path's extensions)
                               // heads the coordinate block
};
// A BOUNDARY whose vertices are the closed outline CircleOutline gives for a circle keeps
// nothing but its box (centre and radius): RECT together with MANHATTAN, a pair that no
// other form uses (a rectangle keeps MANHATTAN clear).
constexpr uint8_t ELEM_FORM_CIRCLE = ELEM_FLAG_RECT | ELEM_FLAG_MANHATTAN;

// Optional transform of a TEXT, SREF or AREF.
struct StransData {
    unsigned char* flags = nullptr;   // the two STRANS bytes (flagBytes), or null
    double mag = 1.0;
    double angle = 0.0;               // degrees, counter-clockwise
    unsigned char flagBytes[2] = {0, 0};
};

// Kind data of a PATH. Extensions other than 0 (type 4 paths) head the coordinate block:
// see GetBgnExtn. A two-vertex path read into a structure keeps these in its short record
// (see GetPathData).
struct PathData {
    int32_t width = 0;                // never negative
    int16_t pathtype = 0;
};

// Kind data of a TEXT. Its transform is kept as a reference's is (see RefData).
struct TextData {
    char* string = nullptr;           // NUL-terminated
    union {
        unsigned char* block;         // more than 8 bytes
        unsigned char bytes[8];
    } presentation{};                 // PRESENTATION bytes as read (GetPresentation)
    int16_t texttype = 0;
    uint16_t presentationLength = 0;
    int32_t font = 0;
    int32_t vjust = 0;                // 0 top, 1 middle, 2 bottom
    int32_t hjust = 0;                // 0 left, 1 centre, 2 right
};

// Kind data of an AREF (an SREF has none). A reference keeps its name index, whether it is
// resolved and its STRANS flag bytes in the record itself (its target is the structure its
// name gives), and a magnification other than 1 or an angle that is not a multiple of 90
// degrees heads the coordinate block (GetStransData).
struct RefData {
    int32_t columns = 0;              // COLROW
    int32_t rows = 0;
};

// Where an element's coordinate bytes are: a block, or up to 8 bytes inline.
union ElemXYSlot {
    unsigned char* ptr;
    unsigned char bytes[8];
};

// The largest vertex count the count word can hold (28 bits).
constexpr int kMaxElementPoints = 0x0FFFFFFF;

// One layout element. A plain record taken from the layout heap (LayoutHeapAlloc of
// RecordSize(kind) bytes + InitWithRoom; Clear + LayoutHeapFree), so it has no constructor
// or destructor and is kept small: a layout holds millions of them. The kind data follows
// the 40-byte record in the same block.
//
// Coordinates are int32 database units, stored either raw (8 bytes per vertex) or
// delta-compressed (see CompressXY); in the Manhattan form the axis bitmap follows the
// coordinate bytes. Up to 8 bytes (one raw vertex: an SREF or a TEXT; an AREF's three
// vertices) are kept inside the record; a closed axis-parallel rectangle of a BOUNDARY or
// BOX is kept as its box and the order of its corners, and when read into a structure its
// record is 24 bytes only (the box, and its layer and datatype in 16 bits each); anything
// else has a layout-heap block of its own, headed by the kind's rare data when it has any.
// A BOUNDARY that is the polygon of a circle (CircleOutline, closed) keeps no coordinate
// bytes either: its box gives the centre and radius, its count the vertex count. Paths,
// SREFs, AREFs and TEXTs read into a structure keep short records too, their vertices and
// strings inside (see the short records below).
//
// Threads: elements are built and edited on the user-interface thread; other threads only
// read them. GetXY decodes into a per-thread array.
class CGDSElement {
public:
    // ---- life cycle and kind
    // Init for a record of sizeof(CGDSElement) bytes: room for the kinds without kind data.
    void Init();
    // Init for a record of recordBytes (RecordSize(recordType) or more): the kind data
    // lives in the same block, one allocation per element.
    void InitWithRoom(size_t recordBytes);
    static size_t RecordSize(int recordType);
    // A record of RecordSize(recordType) bytes with its kind set; CGDSError when out of
    // memory. Destroy clears it and gives it back.
    static CGDSElement* Create(int recordType);
    static void Destroy(CGDSElement* e);
    // Kind from a GDS-II record type; creates the kind data. Unknown types (NODE among
    // them), and a kind whose data does not fit the record's room, throw CGDSError.
    void SetElemType(int recordType);
    // Frees kind data, vertices and bitmap; count and flags become 0.
    void Clear();
    // The element belongs to owner's library from now on (owner null: no change).
    void SetStructure(CGDSStructure* owner);
    // A compressed rectangle or circle whose layer and datatype fit 16 bits needs neither
    // a count word nor a coordinate slot: the record to use from now on, either this one
    // or a 24-byte copy of it (this one is then given back). For a reader, before anyone else
    // holds the element. With `released`, a record given up is handed there (its
    // GetRecordBytes() bytes, to be Init'ed again or freed) instead of to the heap.
    CGDSElement* ShrinkRect(CGDSElement** released = nullptr);
    // ShrinkRect for every kind with a short record: a rectangle, a compressed PATH of type
    // 0-2 or 4 with up to 255 vertices (its coordinate bytes in the record instead of a
    // 48-byte record and a block of their own), an SREF whose name index and transform the
    // record can hold (32 bytes instead of 40), such an AREF on an axis-parallel lattice of
    // short pitches (40 bytes instead of 64) and a TEXT with the usual presentation (its
    // string in the record instead of an 80-byte record and a block). The same rules (a
    // long record given up keeps its kind data's room, its blocks freed).
    CGDSElement* ShrinkRecord(CGDSElement** released = nullptr);
    // The size of a long record (RecordSize of its kind when made by Create).
    size_t GetRecordBytes() const { return sizeof(CGDSElement) + Room(); }
    bool IsShortRecord() const { return (m_kind & kShortRecord) != 0; }
    // The library, as an index of the library registry (0: none).
    uint16_t GetLibraryIndex() const { return m_lib; }
    void SetLibraryIndex(uint16_t index) { m_lib = index; }

    ElemKind GetKind() const { return ElemKind(m_kind & 7); }
    uint8_t GetFlags() const { return m_flags; }
    void SetFlags(uint8_t f) { m_flags = f; }
    bool IsReference() const { return (m_flags & ELEM_FLAG_REFERENCE) != 0; }
    bool IsBBoxValid() const { return (m_flags & ELEM_FLAG_BBOX) != 0; }

    // ---- setters (a call for a kind the value does not belong to is ignored)
    void SetLayer(int layer)
    {
        if (!IsReference())
            SetLayerField(layer);
    }
    void SetDataType(int datatype)
    {
        if (!IsReference() && GetKind() != ELEM_TEXT)   // a TEXT has a texttype
            SetDatatypeField(datatype);
    }
    void SetTextType(int texttype);
    void SetPathType(int pathtype);
    void SetWidth(int width);          // a negative width stores its magnitude
    void SetBgnExtn(int extn);
    void SetEndExtn(int extn);
    void SetString(const char* text);  // NUL-terminated; null is ignored
    void SetString(const char* text, size_t length);
    void SetPresentation(const unsigned char* bytes, int length);
    void SetStrans(const unsigned char* bytes, int length);
    void SetMag(double mag);
    void SetAngle(double angle);
    void SetReflected(bool on);
    void SetAbsMag(bool on);
    void SetAbsAngle(bool on);
    void SetFont(int font);
    void SetVertJustification(int v);
    void SetHorzJustification(int h);
    void SetColRow(int columns, int rows);
    void SetSNameIndex(int index);
    // Resolves the reference to target, which it names from now on (a structure without a
    // name in the element's library cannot be a target: ignored).
    void SetRefStructure(CGDSStructure* target);

    // ---- getters
    int GetLayer() const { return IsReference() ? -1 : LayerField(); }
    int GetRawDataType() const { return CarriesTransform() ? -1 : DatatypeField(); }
    int GetDataType() const;           // texttype for a TEXT, else the datatype
    int GetTextType() const;
    int GetPathType() const;
    const char* GetString() const;
    TextData* GetTextData() const;
    // A path's width and type. For a path in a short record (not spilled), a copy in the
    // calling thread's scratch, valid until that thread's next call: read it, change the
    // path through SetWidth and SetPathType. GetPathWidth and GetPathType read any path.
    PathData* GetPathData() const;
    int32_t GetPathWidth() const;      // database units; 0 for non-paths
    // An AREF's counts; null for other kinds. For an AREF in a short record (not spilled),
    // a copy in the calling thread's scratch, as GetPathData's: change it through SetColRow.
    RefData* GetRefData() const;
    StransData* GetStransData() const;
    const unsigned char* GetPresentation(int* length = nullptr) const;
    int GetFont() const;
    int GetVertJustification() const;
    int GetHorzJustification() const;
    int GetSNameIndex() const;
    const char* GetSName() const;
    int GetColumns() const;            // -1 for non-references
    int GetRows() const;
    CGDSStructure* GetRefStructure() const;
    double GetMag() const;
    double GetAngle() const;
    bool IsReflected() const;
    bool IsAbsMag() const;
    bool IsAbsAngle() const;
    double GetRawWidth() const;        // database units; 1.0 for non-paths
    double GetWidth() const;           // user units
    double GetBgnExtn() const;
    double GetEndExtn() const;
    int32_t GetRawBgnExtn() const;     // database units
    int32_t GetRawEndExtn() const;
    CGDSLib* GetLibrary() const;
    double GetUnit() const;            // size of a database unit in user units
    // Box in user units; false when empty (xmin is then 2147483647.0).
    bool GetBBox(double& xmin, double& ymin, double& xmax, double& ymax) const;
    // Layer and datatype; for a reference those of the first non-reference element
    // below its target.
    bool GetLayerDataType(int& layer, int& datatype) const;
    // An AREF is usable only with at least one column and one row and three vertices.
    bool IsValidARef() const;

    // ---- box, in database units
    int32_t BoxXMin() const { return m_box[0]; }
    int32_t BoxYMin() const { return m_box[1]; }
    int32_t BoxXMax() const { return m_box[2]; }
    int32_t BoxYMax() const { return m_box[3]; }
    bool IsBoxEmpty() const { return m_box[0] == INT_MAX; }
    void SetRawBBox(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax)
    {
        // The vertices must not follow the box (a path's own box again changes nothing:
        // every edit in a structure recomputes its elements' boxes).
        if ((m_flags & ELEM_FLAG_RECT) ||
            (IsPathBoxForm() && (xmin != m_box[0] || ymin != m_box[1] || xmax != m_box[2] || ymax != m_box[3])))
            StoreBoxFormVertices();
        m_box[0] = xmin;
        m_box[1] = ymin;
        m_box[2] = xmax;
        m_box[3] = ymax;
    }
    void CalcBBox();
    // The same box from the element's own n vertices, for a caller that still holds them
    // decoded (a reader right after setting them): saves decoding the stored form again.
    void CalcBBoxFrom(const int32_t* xy, int n);
    void UpdateBBox(CGDSStructure* unused);
    void RecalcBBox();
    void OffsetBBox(int dx, int dy);

    // ---- vertices (gdscoords.cpp)
    // Raw form of n vertices; allocates nothing (stored bytes that cannot hold n raw
    // vertices are released). n outside 0..kMaxElementPoints throws CGDSError.
    void SetNumPoints(int n);
    void AllocXY(int n);               // zeroed raw storage for n vertices; same limit
    // Writes vertex i of raw storage (indices outside the vertices are ignored) and lowers
    // the library's smallest steps.
    void SetXY(int i, int32_t x, int32_t y);
    // All vertices at once: AllocXY(n) then the pairs, with one update of the library's
    // smallest steps.
    void SetAllXY(const int32_t* pairs, int n);
    // SetAllXY followed by CompressXY when the compression switch is on, without the
    // intermediate raw block: the fast path for readers that hold a whole XY record.
    void SetXYCompressed(const int32_t* pairs, int n);
    // The closed rectangle (x0, y0) (x1, y0) (x1, y1) (x0, y1) (x0, y0): what SetXYCompressed
    // and CalcBBoxFrom of those five vertices leave, without going through them.
    void SetRectXY(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    void TrimNumPoints(int n);
    int GetNumPoints() const { return int((CountWord() >> 1) & kMaxElementPoints); }
    int GetDeltaWidth() const { return (m_flags & ELEM_FLAG_RECT) ? 0 : int(CountWord() >> 29); }
    uint32_t GetCountWord() const { return CountWord(); }
    bool GetFirstXY(int32_t& x, int32_t& y) const;
    // Decoded vertices (x, y pairs) in the calling thread's decode array: valid until that
    // thread's next GetXY or FreeCoordScratch. Null without vertices.
    const int32_t* GetXY() const;
    // Decodes into the caller's array of GetNumPoints() pairs; false without vertices.
    bool DecodeXY(int32_t* out) const;
    void CompressXY();
    void Move(int dx, int dy);
    void MoveVertex(int i, int32_t x, int32_t y);
    // The stored bytes, for tests and writers: the coordinate bytes and their size, and the
    // axis bitmap of the Manhattan form (null otherwise).
    const unsigned char* GetCoordBytes() const
    {
        if (m_flags & (ELEM_FLAG_INLINE | ELEM_FLAG_RECT | ELEM_FLAG_EXT))
            return (m_flags & ELEM_FLAG_INLINE) ? InlineBytes() : (m_flags & ELEM_FLAG_RECT) ? nullptr : ExtCoords();
        return XY().ptr;
    }
    bool HasCoords() const
    {
        if (m_flags & ELEM_FLAG_EXT)
            return ExtCoords() != nullptr;
        return (m_flags & (ELEM_FLAG_INLINE | ELEM_FLAG_RECT)) || XY().ptr;
    }
    // The forms kept as a box: a rectangle, or a circle's outline (both without bytes).
    bool IsRectForm() const { return (m_flags & ELEM_FORM_CIRCLE) == ELEM_FLAG_RECT; }
    bool IsCircleForm() const { return (m_flags & ELEM_FORM_CIRCLE) == ELEM_FORM_CIRCLE; }
    size_t GetCoordByteCount() const;
    const unsigned char* GetAxisBitmap() const;

    // The 1-4 byte delta coding of the compressed forms.
    static int DeltaWidthOf(int64_t delta);
    static void EncodeDelta(unsigned char* out, int64_t delta, int width);
    static uint32_t DecodeDelta(const unsigned char* in, int width);   // bits of the int32 delta

    // ---- references: resolution and placement (elemref.cpp)
    // Resolves the target (a placement node under parent for the first resolution),
    // computes the target's box and places it; false when nothing was placed.
    bool ResolveRef(CGDSStructure* parent, LayerCountsMap* layerMap);
    // Placement of an SREF (one vertex) or a usable AREF (three vertices, counts >= 1),
    // in user units; false, with p untouched, otherwise.
    bool GetSRefPlacement(RefPlacement& p) const;
    bool GetARefPlacement(RefPlacement& p) const;
    // The box (user units) that the referenced structure's box `in` covers when placed by
    // this reference, all array copies included; false when it places nothing.
    bool TransformRefBBox(const double in[4], double out[4]) const;

private:
    void PathBBox(const int32_t* xy, int n);
    void FreeKindData();
    void NoteSteps(const int32_t* xy, int n);
    // steps, when given, receives the smallest nonzero x and y steps (0: none), found in
    // the same pass.
    // boxForms: a rectangle or circle may go to its box form.
    void CompressPairs(const int32_t* xy, int n, uint32_t* steps = nullptr, bool boxForms = true);
    StransData* EnsureStrans();
    void SetRefFlagBit(int byte, unsigned char bit, bool on);
    // SREF, AREF and TEXT keep a transform (in the record's datatype field).
    bool CarriesTransform() const { return IsReference() || GetKind() == ELEM_TEXT; }
    // (A spilled short record's is in its tail.)
    void* KindData() const
    {
        if (m_kind & kShortRecord)
            return const_cast<unsigned char*>(Spilled().kind);
        return const_cast<unsigned char*>(reinterpret_cast<const unsigned char*>(this)) + sizeof(CGDSElement);
    }
    // An AREF's kind data starts with room for two more inline vertices.
    size_t InlineCap() const { return GetKind() == ELEM_AREF ? 24 : 8; }
    // The rare kind data at the head of the coordinate block (ELEM_FLAG_EXT).
    size_t ExtSize() const;
    // The head of the coordinate block (a short record's is in its tail).
    unsigned char* ExtBlock() const { return XY().ptr; }

    // ---- short records
    // Records read into a structure take the short form where their kind allows:
    //   rectangle  24 bytes: the box, library, kind and flags, and its layer and datatype
    //              in 16 bits each where a long record has its count word; the corner
    //              order sits in the kind byte's bits 4-6, the count is 5. A circle's
    //              record is as short: its count follows from its box.
    //   PATH       a compressed path of 2-255 vertices, type 0-2 or 4: layer and datatype
    //              as a rectangle's, then the width (bits 0-26) and path type (bits 30-31,
    //              3 for type 4) in one word, for type 4 its begin and end extensions
    //              (int32 each), for more than two vertices their count in one byte, then
    //              its coordinate bytes and axis bitmap, coded as a long record's; the
    //              delta width less one in the kind byte's bits 4-5, bit 6 set when the
    //              count byte is there (else the count is 2). A two-vertex wire of type
    //              0-2 takes 40 bytes. An axis-parallel wire of two vertices whose box
    //              gives them back exactly (the usual case: the box is the wire's own)
    //              keeps no coordinate bytes (32 bytes, 40 with extensions): word bit 27
    //              says so, bit 28 that it runs along y, bit 29 that it runs towards the
    //              lower end; a change of its box, width, type or extensions first moves
    //              its vertices aside (spills).
    //   SREF       32 bytes: the name index and transform packed in one word (see
    //              PackRef), then the raw vertex; the count is 1.
    //   AREF       40 bytes: the SREF's word and vertex (the origin), then the columns and
    //              rows in 16 bits each and the column and row pitch in signed 16 bits
    //              each: the second vertex is the origin plus columns times the column
    //              pitch along x, the third the origin plus rows times the row pitch along
    //              y (kind byte bit 4: the other way round, along y and along x); the
    //              count is 3.
    //   TEXT       layer and texttype as a rectangle's layer and datatype, the transform
    //              word a long record keeps in its datatype field, the vertex, the
    //              presentation bytes (2 at most) and their count, the font and
    //              justifications packed in a byte (bit 6: there is a string), then the
    //              string and its NUL; the delta width in the kind byte's bits 4-6, the
    //              count is 1. A transform off the quarter turns keeps the long record.
    // An edit that needs more (vertices of another shape, a layer beyond 16 bits, a wider
    // path, an angle off the quarter turns ...) moves the count word, layer, datatype,
    // coordinate slot and a path's width and type (an AREF's other two vertices and its
    // counts) to a tail kept aside for the record (kSpilled), which from then on stands
    // for the missing fields.
    static constexpr uint8_t kShortRecord = 8;
    static constexpr uint8_t kSpilled = 128;
    static constexpr size_t kShortRecordBytes = 24;
    static constexpr size_t kShortPathMaxBytes = 512;   // a larger path keeps its long record
    static constexpr uint8_t kShortPathCounted = 64;    // kind byte: the count byte is there
    static constexpr uint32_t kShortPathType4 = 3;      // path type bits: type 4, extensions follow
    static constexpr size_t kShortRefBytes = 32;
    static constexpr size_t kShortPathWidthAt = 24;    // byte offsets inside the record
    static constexpr size_t kShortPathCoordsAt = 28;
    static constexpr size_t kShortRefVertexAt = 24;
    static constexpr size_t kShortARefBytes = 40;
    static constexpr size_t kShortTextTransformAt = 24;
    static constexpr size_t kShortTextVertexAt = 28;
    static constexpr size_t kShortTextPresentationAt = 36;   // 2 bytes, their count, the packed font byte
    static constexpr size_t kShortTextStringAt = 40;
    static constexpr size_t kShortTextMaxBytes = 256;   // a longer string keeps the long record
    static constexpr uint8_t kShortTextHasString = 64;
    static constexpr size_t kShortARefLatticeAt = 32;
    static constexpr uint8_t kShortARefAlongY = 16;   // kind byte: columns along y
    static constexpr int32_t kShortPathMaxWidth = 0x07FFFFFF;
    static constexpr uint32_t kShortPathBoxForm = 1u << 27;
    static constexpr uint32_t kShortPathAlongY = 1u << 28;
    static constexpr uint32_t kShortPathReversed = 1u << 29;
    struct SpillTail {
        uint32_t count = 0;
        int32_t layer = -1;
        int32_t datatype = -1;
        ElemXYSlot xy{};
        // The kind data a long record keeps after itself (an AREF's: its second and third
        // vertex, which go on from xy, then its counts).
        alignas(8) unsigned char kind[40] = {};
        PathData path{};
    };
    // A short AREF's lattice (see the short records).
    struct ShortLattice {
        uint16_t columns;
        uint16_t rows;
        int16_t pitch[2];
    };
    static bool PackLattice(const int32_t* xy, int columns, int rows, ShortLattice& lattice, bool& alongY);
    void DecodeLattice(int32_t* out) const;
    ShortLattice Lattice() const;
    // A short SREF or AREF keeps its name index and transform packed (m_packedRef).
    bool IsPackedRef() const { return (m_kind & 7) == ELEM_SREF || (m_kind & 7) == ELEM_AREF; }
    bool IsCompact() const { return (m_kind & (kShortRecord | kSpilled)) == kShortRecord; }
    uint32_t CompactCountWord() const
    {
        switch (m_kind & 7) {
        case ELEM_PATH: return (ShortPathCount() << 1) | (uint32_t(((m_kind >> 4) & 3) + 1) << 29);
        case ELEM_SREF: return 1u << 1;
        case ELEM_AREF: return 3u << 1;
        case ELEM_TEXT: return (1u << 1) | (uint32_t((m_kind >> 4) & 7) << 29);
        default:
            if (m_flags & ELEM_FLAG_MANHATTAN)
                return CircleCountWord();
            return (5u << 1) | (uint32_t((m_kind >> 4) & 7) << 29);
        }
    }
    uint32_t CircleCountWord() const;
    uint32_t CountWord() const
    {
        if (!(m_kind & kShortRecord))
            return m_count;
        return (m_kind & kSpilled) ? Spilled().count : CompactCountWord();
    }
    int32_t LayerField() const
    {
        if (!(m_kind & kShortRecord))
            return m_layer;
        if (m_kind & kSpilled)
            return Spilled().layer;
        return IsPackedRef() ? int32_t(m_packedRef & kPackedNameMask) - 1 : int32_t(m_compact.layer);
    }
    int32_t DatatypeField() const { return (m_kind & kShortRecord) ? ShortDatatypeField() : m_datatype; }
    int32_t ShortDatatypeField() const;
    void SetLayerField(int32_t v);
    void SetDatatypeField(int32_t v);
    // The count word, to be written (a compact record moves its fields aside first).
    uint32_t& CountRef() { return (m_kind & kShortRecord) ? Spill().count : m_count; }
    ElemXYSlot& XY() { return (m_kind & kShortRecord) ? Spill().xy : m_xy; }
    const ElemXYSlot& XY() const { return (m_kind & kShortRecord) ? Spilled().xy : m_xy; }
    // Inline coordinate bytes: in the record's slot, or where a compact record keeps them.
    // (A compact AREF's are decoded into the calling thread's scratch: read only.)
    const unsigned char* InlineBytes() const
    {
        if (!IsCompact())
            return XY().bytes;
        if ((m_kind & 7) == ELEM_AREF)
            return ShortARefBytes();
        if ((m_kind & 7) == ELEM_PATH && (ShortPathWord() & kShortPathBoxForm))
            return ShortPathBoxBytes();
        return reinterpret_cast<const unsigned char*>(this) + ((m_kind & 7) == ELEM_PATH   ? ShortPathCoordsAt()
                                                              : (m_kind & 7) == ELEM_TEXT ? kShortTextVertexAt
                                                                                          : kShortRefVertexAt);
    }
    const unsigned char* ShortARefBytes() const;
    // The tail kept aside for a short record: created from the compact fields on first use.
    SpillTail& Spill();
    // The tail of a spilled short record (an empty one for a compact record).
    const SpillTail& Spilled() const;
    void ForgetSpill();
    // A short record of `bytes` bytes (zeroed when asked: a caller that writes every field
    // need not) with this one's box and library and the given kind byte and flags; null when
    // the heap refuses it.
    CGDSElement* NewShortRecord(size_t bytes, uint8_t kind, uint8_t flags, bool zeroed = true) const;
    void GiveUp(CGDSElement** released);
    CGDSElement* ShrinkPath(CGDSElement** released);
    CGDSElement* ShrinkRef(CGDSElement** released);
    CGDSElement* ShrinkARef(CGDSElement** released);
    CGDSElement* ShrinkText(CGDSElement** released);
    // A compact TEXT's fields.
    const unsigned char* ShortTextBytes() const { return reinterpret_cast<const unsigned char*>(this) + kShortTextPresentationAt; }
    // The kind data of a TEXT, to be changed (a compact record's goes aside first).
    TextData* EditTextData();
    // A compact path's width word.
    uint32_t ShortPathWord() const
    {
        uint32_t word;
        std::memcpy(&word, reinterpret_cast<const unsigned char*>(this) + kShortPathWidthAt, sizeof word);
        return word;
    }
    // A compact path whose vertices follow from its box.
    bool IsPathBoxForm() const
    {
        return IsCompact() && (m_kind & 7) == ELEM_PATH && (ShortPathWord() & kShortPathBoxForm);
    }
    // The two vertices such a path's box, width word and extensions give.
    static void PathBoxVertices(const int32_t* box, uint32_t word, int32_t bgnextn, int32_t endextn, int32_t* out);
    // Its coordinate bytes as a long record keeps them, in the calling thread's scratch.
    const unsigned char* ShortPathBoxBytes() const;
    // typeBits: the path type, kShortPathType4 for type 4.
    void SetShortPathWord(int32_t width, uint32_t typeBits);
    bool ShortPathHasExtensions() const { return (ShortPathWord() >> 30) == kShortPathType4; }
    // Where a compact path's count byte and coordinate bytes are.
    size_t ShortPathCountAt() const { return kShortPathCoordsAt + (ShortPathHasExtensions() ? 8 : 0); }
    size_t ShortPathCoordsAt() const { return ShortPathCountAt() + ((m_kind & kShortPathCounted) ? 1 : 0); }
    uint32_t ShortPathCount() const
    {
        return (m_kind & kShortPathCounted) ? reinterpret_cast<const unsigned char*>(this)[ShortPathCountAt()] : 2u;
    }
    // A compact path's extensions (type 4): 0 begin, 1 end.
    int32_t ShortPathExtension(int which) const;
    void SetShortPathExtension(int which, int32_t extn);
    uint32_t& ExtCoordBytes() const;
    // Moves the coordinates behind a new head of the kind's rare data.
    void EnsureExt();
    void InitExt(unsigned char* head);
    void FixExt(unsigned char* head);
    struct PathExt {
        int32_t bgnextn;
        int32_t endextn;
        uint32_t coordBytes;
        uint32_t unused;
    };
    struct RefExt {
        StransData strans;
        uint32_t coordBytes;
    };
    size_t Room() const { return (m_kind & kShortRecord) ? 0 : size_t(m_kind >> 4) * 8; }
    bool IsRawForm() const { return GetDeltaWidth() == 0 && !(m_flags & ELEM_FLAG_RECT); }
    const unsigned char* Coords() const { return GetCoordBytes(); }
    // A block for `bytes` coordinate bytes (inside the record when they fit), after the
    // old storage is released; zeroed when asked.
    unsigned char* NewCoordBytes(size_t bytes, bool zeroed);
    // Releases the coordinate bytes; the rare kind data stays.
    void ReleaseCoords();
    // Releases the coordinate bytes and the rare kind data.
    void DropCoordStorage();
    size_t StoredBytes() const;   // coordinate bytes and axis bitmap
    // A closed axis-parallel rectangle of a BOUNDARY or BOX goes to the rectangle form.
    bool TryRectForm(const int32_t* xy, int n);
    void DecodeRect(int32_t* out) const;
    // A closed BOUNDARY outline that CircleOutline regenerates exactly goes to the circle
    // form (with the old storage released).
    bool TryCircleForm(const int32_t* xy, int n);
    void DecodeCircle(int32_t* out) const;
    // A rectangle or circle leaves its box form for stored vertices.
    void StoreBoxFormVertices();
    // What a reference or TEXT keeps in the record's datatype field: the two STRANS bytes,
    // the angle in quarter turns (without StransData) and whether a reference's target was
    // resolved.
    struct RefTransform {
        uint8_t flags[2];
        uint8_t quarters;
        uint8_t resolved;   // the target was looked up (GetRefStructure)
    };
    RefTransform RefTrans() const
    {
        if (!(m_kind & kShortRecord))
            return *reinterpret_cast<const RefTransform*>(&m_datatype);
        return ShortRefTrans();
    }
    RefTransform ShortRefTrans() const;
    void SetRefTrans(const RefTransform& t);
    // A compact SREF's word: bits 0-25 the name index + 1, bit 26 reflection (STRANS byte 0
    // 0x80), bit 27 absolute angle (byte 1 0x02), bit 28 absolute magnification (byte 1
    // 0x04), bits 29-30 the quarter turns, bit 31 resolved. False when t has other STRANS
    // bits or the index does not fit.
    static constexpr uint32_t kPackedNameMask = 0x03FFFFFF;
    static bool PackRef(int32_t nameIndex, const RefTransform& t, uint32_t& word);

    const unsigned char* ExtCoords() const;

    // The first 20 bytes are those of every record; a short rectangle ends 4 bytes later.
    int32_t m_box[4];
    uint16_t m_lib;      // library registry index, 0 for none
    // bits 0-2 kind; bit 3 short record; bits 4-7 room for kind data after the record, in
    // units of 8; a short record: bits 4-6 a rectangle's corner order or a path's delta
    // width, bit 7 spilled.
    uint8_t m_kind;
    uint8_t m_flags;
    union {
        uint32_t m_count;   // bit 0: 0; bits 1-28: vertex count; bits 29-31: delta width (a rectangle's corner order)
        struct {
            uint16_t layer;
            uint16_t datatype;
        } m_compact;        // a short rectangle's or path's layer and datatype
        uint32_t m_packedRef;   // a short SREF's or AREF's name index and transform (PackRef)
    };
    int32_t m_layer;     // wide enough for GDS-II's unsigned 16-bit and OASIS layers; a reference's name index
    int32_t m_datatype;  // a reference's or TEXT's RefTransform
    // A coordinate block (behind the rare kind data with ELEM_FLAG_EXT) or inline
    // coordinate bytes. Last, so that inline bytes can go on into an AREF's kind data.
    ElemXYSlot m_xy;
};

// The size of e's database unit in user units, through a walk's cache of one library:
// lib and unit remember the last library (by registry index) and its unit, so that the
// library is only looked up when it changes. Layouts do not change while walked.
inline double CachedUnit(const CGDSElement* e, uint16_t& lib, double& unit)
{
    const uint16_t index = e->GetLibraryIndex();
    if (index != 0 && index == lib)
        return unit;
    lib = index;
    unit = e->GetUnit();
    return unit;
}

// Compression switch ("Int. compress"): on at start.
void SetCoordCompression(bool on);
bool IsCoordCompression();

// Release the calling thread's coordinate scratch (the decode array; compression needs no
// buffer of its own). Both names are kept for the callers of either.
void FreeDecodeArray();
void FreeCoordScratch();
