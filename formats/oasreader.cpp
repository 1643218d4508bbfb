// The OASIS reader: builds the layout from what the record layer (oasparser.cpp) decodes.
// Geometry elements are built in oasgeometry.cpp, references in oasrepetition.cpp.
#include "formats/oasreader.h"

#include <algorithm>
#include <unordered_map>

#include "database/gdselement.h"
#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/shellservices.h"
#include "formats/oasreader_impl.h"
#include "formats/oasstream.h"

using namespace oasimpl;

namespace {

// Messages handed to COASParser for this reading pass; the trailing pairs are passed through
// unchanged.
const COASParser::PassTexts kReadTexts{"COASReader::ParseFile", "OASParser: File Error", "Read File %s (Stage 4)",
                                       "reading %.2f%%",        "reading %.2f%% unzipped", "Canceled reading!",
                                       "File Read Error",
                                       {{3104, 3107}, {2242, 2246}, {3226, 3229}, {3386, 3390}, {3537, 3541},
                                        {6183, 6186}, {6257, 6260}, {6399, 6402}}};

}  // namespace

// ---------------------------------------------------------------- life cycle

COASReader::COASReader() : COASParser(kReadTexts) {}

COASReader::~COASReader() = default;

// ---------------------------------------------------------------- file

void COASReader::ParseInput(CByteInput& in, const char* name, uint64_t size)
{
    // A null name is passed on as an empty string.
    RunFile(in, name ? name : "", size, false);
}

// ---------------------------------------------------------------- records

void COASReader::OnStart(double unit)
{
    // A fresh library for each START; it is added to m_libraries only in OnEnd.
    m_current = new CGDSLib();
    // Cached name indices belong to the previous library, so they are dropped here.
    m_refIndex.clear();
    // The OASIS unit is database units per micron, so unit 1000 gives 0.001 user units and 1e-9
    // meters per database unit.
    m_current->SetUnit(1.0 / unit);
    m_current->SetMetersPerUnit(1e-6 / unit);
    if (m_doc) {
        m_doc->SetUserUnitsPerDbUnit(1.0 / unit);
        m_doc->SetMetersPerDbUnit(1e-6 / unit);
    }
}

bool COASReader::InCell() const
{
    // True only while a library exists and has a structure open.
    return m_current && m_current->GetCurrentStructure();
}

bool COASReader::HasCellNamed(const std::string& name) const
{
    return m_current && m_current->FindStructure(std::string_view(name));
}

void COASReader::BeginCell(uint64_t number, const std::string* name)
{
    // Clearing m_lastElement keeps an element of the previous cell from being taken as this
    // cell's.
    CGDSStructure* s = BeginStructure();
    m_lastElement = nullptr;
    // A cell given only by number whose name is not known yet is queued with its structure, and
    // ResolveNames names it after the whole file has been read.
    if (name)
        m_current->SetStrName(name->data(), int(name->size()));
    else if (HasCellNumber(number))
        NameCurrentStructure(number);
    else
        m_pendingCells.emplace_back(s, number);
}

void COASReader::NameCurrentStructure(uint64_t number)
{
    const std::string& name = NameForCell(number);
    m_current->SetStrName(name.data(), int(name.size()));
}

void COASReader::OnEnd()
{
    if (!m_current)
        return;
    // The last cell has no following CELL record, so it is closed here before names are resolved.
    if (m_current->GetCurrentStructure())
        m_current->EndStructure(m_doc);
    // By now every CELLNAME and TEXTSTRING record has been read, wherever it stood in the file.
    ResolveNames();
    // Adds the library only once, even if OnEnd runs again for the same library.
    if (std::find(m_libraries.begin(), m_libraries.end(), m_current) == m_libraries.end())
        m_libraries.push_back(m_current);
}

void COASReader::ResolveNames()
{
    CGDSLib* lib = m_current;
    // Cells named by reference number before their CELLNAME record.
    for (const auto& pc : m_pendingCells) {
        // A queued number with no CELLNAME anywhere in the file fails the whole read.
        auto it = m_cellNames.find(pc.second);
        if (it == m_cellNames.end())
            throw COASError(Printf("could not find accoc.str name for refnum %llu", (unsigned long long)pc.second),
                            "COASReader::ParseCell_RefNum File Error");
        // The library names only its current structure.
        lib->SetCurrentStructure(this, pc.first);
        NameCurrentStructure(pc.second);
        // Ends the structure again, now under its resolved name.
        lib->EndStructure(m_doc);
    }
    // Swapping with an empty deque frees the storage; clear would keep it.
    std::deque<std::pair<CGDSStructure*, uint64_t>>().swap(m_pendingCells);
    // Caches one lookup per cell number, so many references to the same cell search the library
    // once.
    std::unordered_map<uint64_t, int> indexOf;
    for (const auto& pr : m_pendingRefs) {
        auto idx = indexOf.find(pr.second);
        if (idx == indexOf.end()) {
            auto it = m_cellNames.find(pr.second);
            if (it == m_cellNames.end())
                throw COASError(Printf("COASReader::ParsePlacement_R could not find ref %llu", (unsigned long long)pr.second),
                                kReadCaption);
            int i = -1;
            // i stays -1 if the library lookup does not set it, and that value is then stored on
            // the element.
            lib->LocateNdx4Sname(std::string_view(CellName(pr.second)), &i);
            idx = indexOf.emplace(pr.second, i).first;
        }
        pr.first->SetSNameIndex(idx->second);
    }
    // Placement names changed after the elements were built, so the library is told.
    if (!m_pendingRefs.empty())
        lib->NoteHierarchyChange();
    std::deque<std::pair<CGDSElement*, uint64_t>>().swap(m_pendingRefs);
    for (const auto& pt : m_pendingTexts) {
        auto it = m_textStrings.find(pt.second);
        if (it == m_textStrings.end())
            throw COASError(Printf("COASReader::ParseText_Rec could not find ref %llu", (unsigned long long)pt.second),
                            kReadCaption);
        // An empty string leaves the element's text as it was.
        if (!it->second.empty())
            pt.first->SetString(it->second.data(), it->second.size());
    }
    std::deque<std::pair<CGDSElement*, uint64_t>>().swap(m_pendingTexts);
}

