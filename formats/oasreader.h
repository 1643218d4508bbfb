#pragma once
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "database/gdsstructure.h"
#include "database/layerpair.h"
#include "formats/libraryreader.h"
#include "formats/oasparser.h"

class CByteInput;
class CGDSElement;
class CGDSLib;
class IShellDocument;

// Reads an OASIS file, plain or gzip-compressed, into one CGDSLib through the library's
// reader protocol, like the GDS-II reader: cells become structures, geometry records
// boundaries, paths and texts, placements single or array references. Compressed blocks
// are inflated and read; names given by reference number are resolved when the file has
// been read, wherever their tables sit. Every (layer, datatype) pair met is registered.
// Failures throw COASError or CGDSError; the reader owns the libraries it builds.
class COASReader : public CLibraryReader, public COASParser {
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
    void SetSelection(const std::set<std::string>* names) { m_selection = names; }

    // --- reading
    // Reads the whole file (LoadFileType 2 plain, 4 gzip). A null path does nothing.
    void ParseFile(const char* path) { ParseFileOfType(path, m_fileType); }
    // Reads an OASIS stream from any input; `size` (0 when unknown) drives the progress.
    void ParseInput(CByteInput& in, const char* name, uint64_t size);

    // --- results
    // The delivered library (null before a successful read).
    CGDSLib* GetLibrary() const { return m_libraries.empty() ? nullptr : m_libraries.front(); }
    // Throws CGDSError when a structure of the delivered libraries places itself.
    void CheckReferenceCycles() const { CheckCycles(false); }

private:
    // What the records deliver.
    void OnStart(double unit) override;
    void BeginCell(uint64_t number, const std::string* name) override;
    bool InCell() const override;
    bool HasCellNamed(const std::string& name) const override;
    void EmitBoundaries(const int64_t* verts, size_t count, int record, bool repeated) override;
    void EmitPath(const int64_t* verts, size_t count, int pathType, int64_t width, int64_t bgn, int64_t end,
                  bool repeated) override;
    void EmitTexts(const NameRef& text, bool repeated) override;
    void Place(const NameRef& cell, int64_t x, int64_t y, bool flip, double mag, double angle,
               bool repeated) override;
    void OnEnd() override;

    void ResolveNames();
    void NameCurrentStructure(uint64_t number);
    // Calls one(x, y) at the record's position, or at each position of its repetition.
    template <class Emit>
    void AtEachPosition(int64_t x, int64_t y, bool repeated, const Emit& one);
    // The element being built (null outside a structure).
    CGDSElement* Building() const;
    void SetPoints(const int64_t* verts, size_t count, int64_t x, int64_t y, bool close);
    void SetPoints(CGDSElement* e, const int64_t* verts, size_t count, int64_t x, int64_t y, bool close);
    // SetPoints of a w x h rectangle at (x, y) (w and h not negative).
    void SetRect(CGDSElement* e, int64_t x, int64_t y, int64_t w, int64_t h);
    // Names, transforms and ends the reference being built; a cell named later is noted.
    void EndRef(const NameRef& cell, bool flip, double mag, double angle);
    void PlaceSRef(const NameRef& cell, int64_t x, int64_t y, bool flip, double mag, double angle);
    void PlaceARef(const NameRef& cell, int64_t x, int64_t y, uint64_t cols, uint64_t rows, int64_t cdx, int64_t cdy,
                   int64_t rdx, int64_t rdy, bool flip, double mag, double angle);
    // Names the reference being built; false for a cell number not named yet.
    bool SetRefName(const NameRef& cell);
    // The library's name index of a cell number, -1 while the number has no name.
    int RefNameIndex(uint64_t number);

    int m_fileType = 2;
    std::string m_topName;
    const std::set<std::string>* m_selection = nullptr;

    // Names resolved once the whole file has been read.
    // (Deques: they grow without copying what they hold.)
    std::deque<std::pair<CGDSStructure*, uint64_t>> m_pendingCells;
    std::deque<std::pair<CGDSElement*, uint64_t>> m_pendingRefs;
    std::deque<std::pair<CGDSElement*, uint64_t>> m_pendingTexts;

    // Name indices of cell numbers, each valid while m_cellNameChanges + 1 is its stamp.
    struct RefSlot {
        int index = -1;
        uint64_t stamp = 0;
    };
    std::vector<RefSlot> m_refIndex;

    // Scratch.
    std::vector<int64_t> m_offsets;  // positions of a repetition
    std::vector<int32_t> m_xy;
};
