/*
 * Builds the scan catalogue of an OASIS file by overriding the record callbacks of COASParser.
 * OnStart opens a fresh CGDSScanLib in m_current, BeginCell adds a structure to it, and each
 * geometry or text callback counts one element through CountElement. Place records a reference,
 * and OnEnd completes the library and moves it into m_libraries. A cell or placement given by a
 * number whose CELLNAME has not yet been read is parked in m_pendingCells or m_pendingRefs. OnEnd
 * then names or resolves it, and throws COASError for a number that never got a name. ScanFile and
 * ScanInput check each finished library for reference cycles, and the destructor withdraws from
 * the document whatever the open and finished libraries reported to it.
 */
#include "formats/oasscanner.h"

#include "database/gdselement.h"
#include "database/gdserror.h"
#include "formats/loadservices.h"
#include "formats/oasreader_impl.h"
#include "formats/oasstream.h"

using namespace oasimpl;

namespace {

// These are the scanner's messages for COASParser: the function and error captions, a stage title
// with one %s for the file, two progress formats with one %.2f percentage (plain and unzipped),
// the cancel message and the error caption, followed by the number pairs the parser is given.
const COASParser::PassTexts kScanTexts{"COASScanner::ScanFile",     "COASScanner: File Error", "Scan File %s (Stage 1)",
                                       "scanning %.2f%%",           "scanning %.2f%% unzipped", "Canceled scanning!",
                                       "File Scan Error",
                                       // A text is checked as the reader checks it.
                                       {{2001, 2004}, {1811, 1815}, {2098, 2101}, {2215, 2219}, {2369, 2372},
                                        {2754, 2757}, {6257, 6260}, {2972, 2975}}};

}  // namespace

// Passing kScanTexts makes the parser's titles, progress and errors name this scanning stage
// rather than the reading one.
COASScanner::COASScanner() : COASParser(kScanTexts)
{
    // The reader tells the user about a renamed cell when it reads the file.
    m_logAliases = false;
}

COASScanner::~COASScanner()
{
    // Without a document nothing was reported to one, so there is nothing to withdraw.
    if (!m_doc)
        return;
    // m_current is still set only when OnEnd never ran for it, as after a failed or cancelled
    // parse; its partial reports are withdrawn too.
    if (m_current)
        m_doc->WithdrawScanLib(*m_current);
    for (const auto& lib : m_libraries)
        m_doc->WithdrawScanLib(*lib);
}

void COASScanner::ScanFile(const char* path)
{
    // ParseFileOfType drives the callbacks below, with m_fileType choosing plain or gzip input.
    // Cycles are checked only after the whole file, because a placement's target is found by name
    // and may be defined later.
    ParseFileOfType(path, m_fileType);
    for (const auto& lib : m_libraries)
        lib->CheckCycles();
}

void COASScanner::ScanInput(CByteInput& in, const char* name, uint64_t size)
{
    // A null name is replaced by an empty string before RunFile; the cycle check follows for the
    // same reason as in ScanFile.
    RunFile(in, name ? name : "", size, false);
    for (const auto& lib : m_libraries)
        lib->CheckCycles();
}

void COASScanner::CollectStructures(std::vector<CGDSScanStructure*>& out) const
{
    for (const auto& lib : m_libraries)
        lib->CollectStructures(out);
}

// ---------------------------------------------------------------- records

void COASScanner::OnStart(double)
{
    // A library still open from an earlier start is withdrawn from the document and then deleted
    // by reset when the fresh one replaces it.
    if (m_current && m_doc)
        m_doc->WithdrawScanLib(*m_current);
    m_current.reset(new CGDSScanLib());
}

bool COASScanner::InCell() const
{
    return m_current && m_current->GetCurrentStructure();
}

bool COASScanner::HasCellNamed(const std::string& name) const
{
    return m_current && m_current->FindStructure(name);
}

void COASScanner::BeginCell(uint64_t number, const std::string* name)
{
    // Before any start there is no library, so the cell is ignored.
    if (!m_current)
        return;
    CGDSScanStructure* s = new CGDSScanStructure();
    m_current->AddStructure(s);
    // A cell gets its name from the given string, or from a cell number already named; otherwise
    // the structure is added unnamed and queued so that OnEnd can name it.
    if (name) {
        m_current->SetStrName(name->data(), name->size(), m_doc);
    } else if (HasCellNumber(number)) {
        const std::string& n = NameForCell(number);
        m_current->SetStrName(n.data(), n.size(), m_doc);
    } else {
        m_pendingCells.emplace_back(s, number);
    }
}

void COASScanner::CountElement(int recordType, int64_t layer, int64_t datatype, bool repeated)
{
    // Once per record: the repetition is only checked, as the reader checks it.
    PositionCount(repeated);
    // Each call makes exactly one element: NewElement opens it, layer and datatype (texttype for
    // text) are set, and EndElement adds one to the structure's count for that pair. No points are
    // added, so elements contribute no xy pairs.
    m_current->NewElement(recordType);
    m_current->SetLayer(int32_t(layer));
    if (recordType == GDS_REC_TEXT)
        m_current->SetTextType(int32_t(datatype));
    else
        m_current->SetDataType(int32_t(datatype));
    m_current->EndElement();
}

void COASScanner::EmitBoundaries(const int64_t*, size_t, int record, bool repeated)
{
    // Vertices are ignored; the record code only decides between a box (rectangle) and a boundary
    // for every other shape passed here.
    CountElement(record == oasrec::R_RECTANGLE ? GDS_REC_BOX : GDS_REC_BOUNDARY, m_modal.layer, m_modal.datatype,
                 repeated);
}

void COASScanner::EmitPath(const int64_t*, size_t, int, int64_t, int64_t, int64_t, bool repeated)
{
    CountElement(GDS_REC_PATH, m_modal.layer, m_modal.datatype, repeated);
}

void COASScanner::EmitTexts(const NameRef&, bool repeated)
{
    // Text is counted on the modal text layer and texttype, not on the geometry layer and
    // datatype.
    CountElement(GDS_REC_TEXT, m_modal.textlayer, m_modal.texttype, repeated);
}

void COASScanner::Place(const NameRef& cell, int64_t, int64_t, bool, double, double, bool repeated)
{
    // A repeated placement is one array reference, whatever its positions; the repetition
    // is only checked, as the reader checks it.
    if (repeated) {
        const OASRepetition& r = m_modal.repetition;
        if (r.IsLattice())
            ArrayTileCount(r.columns, r.rows);
        else
            PositionCount(true);
    }
    // Any repeated placement is counted as one AREF, and a single placement as one SREF.
    m_current->NewElement(repeated ? GDS_REC_AREF : GDS_REC_SREF);
    // Kind 1 refers by cell number and kind 2 by name text. A number without a CELLNAME yet is
    // deferred, and the element is ended without SetSName, so it names no cell for now.
    const bool later = cell.kind == 1 && !HasCellNumber(cell.number);
    if (cell.kind == 2) {
        m_current->SetSName(cell.text.data(), cell.text.size());
    } else if (!later) {
        const std::string& name = CellName(cell.number);
        m_current->SetSName(name.data(), name.size());
    }
    // The structure is taken before EndElement, which leaves it current; s is null when no cell is
    // open, and then nothing is deferred.
    CGDSScanStructure* s = m_current->GetCurrentStructure();
    m_current->EndElement();
    if (!later || !s)
        return;
    // Files that name their cells at the end place every cell by a number not yet known:
    // one entry per cell and number, not one per placement.
    if (s != m_pendingOwner) {
        m_pendingOwner = s;
        m_pendingSlot.clear();
    }
    // emplace keeps the existing position for a number already seen; that entry's record count is
    // then raised, saturating.
    auto slot = m_pendingSlot.emplace(cell.number, m_pendingRefs.size());
    if (slot.second)
        m_pendingRefs.push_back({s, cell.number, 1});
    else
        m_pendingRefs[slot.first->second].records = SatAdd(m_pendingRefs[slot.first->second].records, 1);
}

void COASScanner::OnEnd()
{
    if (!m_current)
        return;
    // Pending cells are named before pending references are resolved, and every AddReference runs
    // before Complete, which reports the library's reference counts to the document.
    m_current->EndStructure();
    for (const auto& pc : m_pendingCells) {
        // A number still without a CELLNAME at the end of the file is an error, and the whole scan
        // stops here.
        if (!HasCellNumber(pc.second))
            throw COASError(Printf("could not find accoc.str name for refnum %llu", (unsigned long long)pc.second),
                            "COASReader::ParseCell_RefNum File Error");
        const std::string& n = NameForCell(pc.second);
        m_current->NameStructure(pc.first, n.data(), n.size(), m_doc);
    }
    m_pendingCells.clear();
    for (const PendingRef& pr : m_pendingRefs) {
        if (!HasCellNumber(pr.number))
            throw COASError(
                Printf("COASReader::ParsePlacement_R could not find ref %llu", (unsigned long long)pr.number),
                kReadCaption);
        // Each entry adds its summed record count as references from its structure to the named
        // cell in a single call.
        m_current->AddReference(pr.structure, CellName(pr.number), pr.records);
    }
    // These are cleared so that the next START begins without pointers into this library's
    // structures.
    m_pendingRefs.clear();
    m_pendingSlot.clear();
    m_pendingOwner = nullptr;
    m_current->Complete(m_doc);
    // Ownership moves into m_libraries and m_current is left empty, so the destructor withdraws
    // this library only once.
    m_libraries.push_back(std::move(m_current));
}
