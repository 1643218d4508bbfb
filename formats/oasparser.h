#pragma once
// The record layer of OASIS input that the reader and the scanner share: one pass over a
// plain or gzip-compressed OASIS stream that decodes every record completely (modal
// variables, point lists, repetitions, properties, name tables read ahead or resolved
// at the end, compressed blocks inflated and read) and hands cells, geometry and
// placements to the pass that derives from it: the reader builds the layout from them,
// the scanner only counts them. Failures throw COASError.
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CByteInput;
class COASBlockInflater;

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

class COASParser {
public:
    virtual ~COASParser();
    COASParser(const COASParser&) = delete;
    COASParser& operator=(const COASParser&) = delete;

    // Largest number of elements one geometry repetition may expand to, and of array
    // references one placement lattice may be split into.
    static constexpr uint64_t kMaxGeometryRepeat = uint64_t(1) << 24;
    static constexpr uint64_t kMaxArrayTiles = uint64_t(1) << 20;
    // Largest column or row count of one array reference (GDS-II COLROW is 16-bit signed).
    static constexpr int kMaxArrayCount = 32767;
    // The array references a lattice of cols x rows is split into; throws when too many.
    static uint64_t ArrayTileCount(uint64_t cols, uint64_t rows);

    // The numbers a pass's undefined-layer and undefined-datatype messages carry, {layer,
    // datatype} per geometry record.
    struct UndefinedLines {
        int rectangle[2], polygon[2], path[2], trapezoid[2], ctrapezoid[2], circle[2], text[2], xgeometry[2];
    };
    // The texts of a pass that differ between reading and scanning.
    struct PassTexts {
        const char* who;            // "COASReader::ParseFile", in messages of the file checks
        const char* fileCaption;    // caption of those messages
        const char* title;          // progress title with the file name for %s
        const char* status;         // "reading %.2f%%"
        const char* statusGzip;
        const char* canceled;       // "Canceled reading!"
        const char* canceledCaption;
        UndefinedLines lines;
    };

protected:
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
    explicit COASParser(const PassTexts& texts);

    // Reads the file of LoadFileType 2 (plain) or 4 (gzip). A null path does nothing.
    void ParseFileOfType(const char* path, int fileType);
    // Reads an OASIS stream from any input; `size` (0 when unknown) drives the progress.
    void RunFile(CByteInput& in, const char* name, uint64_t size, bool gzip);

    // --- what the records deliver to the pass
    // START was read; `unit` is its database units per micron (finite and positive).
    virtual void OnStart(double unit) = 0;
    // A CELL record: by name (`name` set) or by reference number (`name` null).
    virtual void BeginCell(uint64_t number, const std::string* name) = 0;
    // Whether a cell is open (elements outside one are errors).
    virtual bool InCell() const = 0;
    // Whether a cell of this name exists already (for the duplicate-name alias).
    virtual bool HasCellNamed(const std::string& name) const = 0;
    // One polygon with the modal layer and datatype, at the geometry position or at each
    // position of the modal repetition.
    // `record` is the OASIS record the polygon comes from (RECTANGLE, POLYGON, a trapezoid or
    // a CIRCLE).
    virtual void EmitBoundaries(const int64_t* verts, size_t count, int record, bool repeated) = 0;
    virtual void EmitPath(const int64_t* verts, size_t count, int pathType, int64_t width, int64_t bgn, int64_t end,
                          bool repeated) = 0;
    virtual void EmitTexts(const NameRef& text, bool repeated) = 0;
    // A placement at (x, y), or at each position of the modal repetition.
    virtual void Place(const NameRef& cell, int64_t x, int64_t y, bool flip, double mag, double angle,
                       bool repeated) = 0;
    // END was read.
    virtual void OnEnd() = 0;

    // --- names
    // The name of a cell number (the alias of a cell renamed for a duplicate name).
    const std::string& CellName(uint64_t number) const;
    // The name the cell of this number gets: its CELLNAME, or, when a cell of that name
    // exists already, an alias of its own ("name$1"), so that both load.
    const std::string& NameForCell(uint64_t number);
    bool HasCellNumber(uint64_t number) const { return m_cellNames.count(number) != 0; }
    // Offsets of every position of the modal repetition, in order (x, y pairs).
    void ExpandRepetition(std::vector<int64_t>& out, uint64_t limit) const;
    // The number of positions of a record: 1, or those of the modal repetition (checked
    // against the same limit as its expansion).
    uint64_t PositionCount(bool repeated) const;

    Modal m_modal;
    std::unordered_map<uint64_t, std::string> m_cellNames;
    // Counts the changes to the names CellName gives (for what a pass keeps of them).
    uint64_t m_cellNameChanges = 0;
    std::unordered_map<uint64_t, std::string> m_textStrings;
    // Whether the alias of a duplicate cell name is logged (the reader tells the user).
    bool m_logAliases = true;

private:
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
    // Reads a compressed block's header and data and hands them to the inflater.
    void SubmitBlock(CByteInput& in);
    // Reads the compressed blocks and CELL records that follow ahead, while there is room.
    void LookAhead(CByteInput& in);
    // The size of the CELL record at the input when it can be read ahead, else 0.
    static size_t CellRecordAhead(CByteInput& in);
    // Parses what was read ahead, in order, reading further ahead as it goes.
    void RunAhead(CByteInput& in);
    void ResetModal();
    void ReadName(CByteInput& in, std::string& out, bool allowEmpty);
    static bool SameAsPreread(std::unordered_map<uint64_t, std::string>& table, bool preset, uint64_t number,
                              const std::string& text);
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
    // The numbers of the record's undefined-layer and undefined-datatype messages.
    void UndefinedLineNumbers(int record, int& layerLine, int& datatypeLine) const;

    // repetitions and placements (oasrepetition.cpp)
    void ReadRepetition(CByteInput& in);
    void ParsePlacement(CByteInput& in, int type);

    PassTexts m_texts;
    bool m_started = false;
    bool m_tableAtEnd = false;
    uint8_t m_recordType = 0;
    int m_cellNameMode = 0;    // 0 none yet, 3 implicit, 4 explicit
    int m_textStringMode = 0;  // 0 none yet, 5 implicit, 6 explicit
    uint64_t m_nextCellName = 0, m_nextTextString = 0;
    std::unordered_map<uint64_t, std::string> m_cellAlias;  // cells renamed for a duplicate name
    // Strict name tables read ahead through the offset table (plain files).
    std::string m_path;
    bool m_presetCellNames = false, m_presetTextStrings = false;

    // Progress.
    CByteInput* m_outer = nullptr;
    uint64_t m_size = 0;
    uint64_t m_nextBytes = 0;
    double m_nextProgress = 0;
    bool m_gzip = false;
    uint32_t m_recordCount = 0;

    // What was read ahead of the records being parsed: a compressed block (inflated by
    // m_inflater, in order), a CELL record's bytes, or the error met reading ahead.
    struct Ahead {
        std::vector<uint8_t> record;
        std::exception_ptr error;
    };
    std::deque<Ahead> m_ahead;
    std::unique_ptr<COASBlockInflater> m_inflater;
    bool m_aheadFailed = false;

    // Scratch.
    std::vector<int64_t> m_verts;  // circle outline of m_circleRadius
    int64_t m_circleRadius = -1;
};
