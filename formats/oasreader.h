#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/gdsstructure.h"
#include "database/layerpair.h"
#include "formats/libraryreader.h"

class CByteInput;
class CGDSElement;
class CGDSLib;
class IShellDocument;

// A repetition as the positions it stands for: a lattice of columns x rows with two
// step vectors, or an explicit list of offsets (the first one is always (0, 0)).
struct OASRepetition {
    int type = -1;  // 1..11; -1 while none was read since the last modal reset
    uint64_t columns = 0, rows = 0;
    int64_t colDx = 0, colDy = 0, rowDx = 0, rowDy = 0;
    std::vector<int64_t> offsets;  // x, y pairs (list types)

    bool IsLattice() const { return type == 1 || type == 2 || type == 3 || type == 8 || type == 9; }
    uint64_t Count() const { return IsLattice() ? columns * rows : offsets.size() / 2; }
    void Reset()
    {
        type = -1;
        columns = rows = 0;
        offsets.clear();
    }
};

// A point list as vertex offsets from the record's position (x, y pairs; the first is
// (0, 0)). Polygons of the Manhattan types carry their two implied closing vertices.
struct OASPointList {
    int type = -1;  // 0..5; -1 while none was read since the last modal reset
    std::vector<int64_t> points;
};

// Reads an OASIS file, plain or gzip-compressed, into one CGDSLib through the library's
// reader protocol, like the GDS-II reader: cells become structures, geometry records
// boundaries, paths and texts, placements single or array references. Compressed blocks
// are inflated and read; names given by reference number are resolved when the file has
// been read, wherever their tables sit. Every (layer, datatype) pair met is registered.
// Failures throw COASError or CGDSError; the reader owns the libraries it builds.
class COASReader : public CLibraryReader {
public:
    COASReader();
    ~COASReader() override;
    COASReader(const COASReader&) = delete;
    COASReader& operator=(const COASReader&) = delete;

    // --- set-up
    void SetFileType(int type) { m_fileType = type; }
    int GetFileType() const { return m_fileType; }
    // Kept for the loader's stages; the whole file is always read.
    void SetTopName(const char* name) { m_topName = name ? name : ""; }
    void SetSelection(const std::set<std::string>* names) { if (names) m_selection = names; }

    // --- reading
    // Reads the whole file (LoadFileType 2 plain, 4 gzip). A null path does nothing.
    void ParseFile(const char* path);
    // Reads an OASIS stream from any input; `size` (0 when unknown) drives the progress.
    void ParseInput(CByteInput& in, const char* name, uint64_t size);

    // --- results
    // The delivered library (null before a successful read).
    CGDSLib* GetLibrary() const { return m_libraries.empty() ? nullptr : m_libraries.front(); }
    // Throws CGDSError when a structure of the delivered libraries places itself.
    void CheckReferenceCycles() const { CheckCycles(false); }

    // Largest number of elements one geometry repetition may expand to, and of array
    // references one placement lattice may be split into.
    static constexpr uint64_t kMaxGeometryRepeat = uint64_t(1) << 24;
    static constexpr uint64_t kMaxArrayTiles = uint64_t(1) << 20;
    // Largest column or row count of one array reference (GDS-II COLROW is 16-bit signed).
    static constexpr int kMaxArrayCount = 32767;

private:
    // Name given inline or by reference number (placement cell, text string).
    struct NameRef {
        int kind = 0;  // 0 undefined, 1 reference number, 2 inline string
        uint64_t number = 0;
        std::string text;
    };
    // Path extension of one end: kind 0 flush, 1 half-width, 2 explicit; -1 undefined.
    struct PathExt {
        int kind = -1;
        int64_t value = 0;
    };
    struct Modal {
        int64_t layer = -1, datatype = -1, textlayer = -1, texttype = -1;
        int64_t placementX = 0, placementY = 0, textX = 0, textY = 0, geomX = 0, geomY = 0;
        bool relative = false;
        int64_t geomW = -1, geomH = -1, radius = -1, halfWidth = -1;
        int64_t ctrapType = -1;
        PathExt startExt, endExt;
        NameRef placementCell, textString;
        OASRepetition repetition;
        OASPointList polygon, path;
    };

    // reading (oasreader.cpp)
    void RunFile(CByteInput& in, const char* name, uint64_t size, bool gzip);
    bool ReadRecord(CByteInput& in, bool inBlock);
    void Progress(CByteInput& in);
    void ParseStart(CByteInput& in);
    void PrereadNameTables(const uint64_t* startTable);
    void ReadNameTable(CByteInput& in, int wanted, bool inBlock);
    void ParseEnd(CByteInput& in);
    void ParseCellName(CByteInput& in, int type);
    void ParseTextString(CByteInput& in, int type);
    // Enters the name of a name record into its table: `implicitType` is the record kind
    // numbered implicitly, the next kind the one carrying its number; a file uses one.
    void EnterName(CByteInput& in, int type, int implicitType, std::string name, int& mode, uint64_t& next,
                   std::unordered_map<uint64_t, std::string>& table, bool preset);
    void ParseCell(CByteInput& in, int type);
    void ParseProperty(CByteInput& in);
    void ParsePropertyValue(CByteInput& in);
    void ParseLayerName(CByteInput& in);
    void ReadInterval(CByteInput& in);
    void ParseXGeometry(CByteInput& in);
    void ParseCBlock(CByteInput& in);
    void ResetModal();
    void Finish();
    void ResolveNames();
    void ReadName(CByteInput& in, std::string& out, bool allowEmpty);
    const std::string& CellName(uint64_t number) const;
    static bool SameAsPreread(std::unordered_map<uint64_t, std::string>& table, bool preset, uint64_t number,
                              const std::string& text);
    void NameCurrentStructure(uint64_t number);
    void UpdateXY(int64_t& modal, int64_t value) const;
    // The x (info bit 0x10), y (0x08) and repetition (0x04) of a geometry or text record.
    void ReadPosition(CByteInput& in, uint8_t info, int64_t& x, int64_t& y);
    void CheckCell(const char* what) const;

    // geometry (oasgeometry.cpp)
    void ParseRectangle(CByteInput& in);
    void ParsePolygon(CByteInput& in);
    void ParsePath(CByteInput& in);
    void ParseTrapezoid(CByteInput& in, int type);
    void ParseCTrapezoid(CByteInput& in);
    void ParseCircle(CByteInput& in);
    void ParseText(CByteInput& in);
    void ReadPointList(CByteInput& in, OASPointList& list, bool closed);
    void ReadLayerDatatype(CByteInput& in, uint8_t info, int record);
    // One boundary per position of the record's repetition (or one at the position).
    // Calls one(x, y) at the record's position, or at each position of its repetition.
    template <class Emit>
    void AtEachPosition(int64_t x, int64_t y, bool repeated, const Emit& one);
    void EmitBoundaries(const int64_t* verts, size_t count, bool repeated);
    void EmitPath(const int64_t* verts, size_t count, int pathType, int64_t width, int64_t bgn, int64_t end,
                  bool repeated);
    void EmitTexts(const NameRef& text, bool repeated);
    void SetPoints(const int64_t* verts, size_t count, int64_t x, int64_t y, bool close);

    // repetitions and placements (oasrepetition.cpp)
    void ReadRepetition(CByteInput& in);
    void ParsePlacement(CByteInput& in, int type);
    // Names, transforms and ends the reference being built; a cell named later is noted.
    void EndRef(const NameRef& cell, bool flip, double mag, double angle);
    void PlaceSRef(const NameRef& cell, int64_t x, int64_t y, bool flip, double mag, double angle);
    void PlaceARef(const NameRef& cell, int64_t x, int64_t y, uint64_t cols, uint64_t rows, int64_t cdx, int64_t cdy,
                   int64_t rdx, int64_t rdy, bool flip, double mag, double angle);
    void SetRefName(const NameRef& cell);
    // Offsets of every position of the modal repetition, in order (x, y pairs).
    void ExpandRepetition(std::vector<int64_t>& out, uint64_t limit) const;

    int m_fileType = 2;
    std::string m_topName;
    const std::set<std::string>* m_selection = nullptr;


    bool m_started = false;
    bool m_tableAtEnd = false;
    uint8_t m_recordType = 0;
    int m_cellNameMode = 0;    // 0 none yet, 3 implicit, 4 explicit
    int m_textStringMode = 0;  // 0 none yet, 5 implicit, 6 explicit
    uint64_t m_nextCellName = 0, m_nextTextString = 0;
    std::unordered_map<uint64_t, std::string> m_cellNames;
    std::unordered_map<uint64_t, std::string> m_textStrings;
    std::unordered_map<uint64_t, std::string> m_cellAlias;  // cells renamed for a duplicate name
    // Strict name tables read ahead through the offset table (plain files).
    std::string m_path;
    bool m_presetCellNames = false, m_presetTextStrings = false;

    // Names resolved once the whole file has been read.
    // (Deques: they grow without copying what they hold.)
    std::deque<std::pair<CGDSStructure*, uint64_t>> m_pendingCells;
    std::deque<std::pair<CGDSElement*, uint64_t>> m_pendingRefs;
    std::deque<std::pair<CGDSElement*, uint64_t>> m_pendingTexts;

    Modal m_modal;

    // Progress.
    CByteInput* m_outer = nullptr;
    uint64_t m_size = 0;
    uint64_t m_nextBytes = 0;
    double m_nextProgress = 0;
    bool m_gzip = false;
    uint32_t m_recordCount = 0;

    // Scratch.
    std::vector<uint8_t> m_blockIn, m_blockOut;
    std::vector<int64_t> m_verts, m_offsets;  // circle outline of m_circleRadius; positions
    int64_t m_circleRadius = -1;
    std::vector<int32_t> m_xy;
};
