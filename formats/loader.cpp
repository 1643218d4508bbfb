/*
 * Turns files into layout data for a document and keeps the objects that did so. GetFileType
 * recognises GDS-II and OASIS, plain or gzip, by content. LoadFile can scan the file and let the
 * frame pick a structure (ScanAndChoose), then reads it with a new reader that ReadWhole stores
 * under the path. AddFileOfType parses a further GDS-II file with the reader of the document's own
 * path. Each successful read adds its layer records to m_layerMap, which CollectLayers turns into
 * document layer styles; Clear deletes every stored reader.
 */
#include "formats/loader.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>
#include <set>

#include <sys/stat.h>

#include <wx/log.h>

#include "database/dbutils.h"
#include "database/gdselement.h"
#include "database/gdserror.h"
#include "database/gdslib.h"
#include "database/layerstatus.h"
#include "database/layoutheap.h"
#include "formats/gdsscanner.h"
#include "formats/gzstream.h"
#include "formats/loadservices.h"
#include "formats/oasreader.h"
#include "formats/oasscanner.h"
#include "formats/oasstream.h"

namespace {

// What a gzip file must decompress to at its start to count as GDS-II; the plain-file check below
// tests other bytes instead.
const uint8_t kGdsHeader[4] = {0x00, 0x06, 0x00, 0x02};
// Compared on its first 12 characters, without the terminating null.
const char kOasisMagic[] = "%SEMI-OASIS\r";

bool IsGdsType(int t)
{
    return t == LOAD_TYPE_GDS || t == LOAD_TYPE_GDS_GZ;
}

bool IsOasisType(int t)
{
    return t == LOAD_TYPE_OASIS || t == LOAD_TYPE_OASIS_GZ;
}

// A file that cannot be read is an error: its box says so.
void LogError(const char* message)
{
    wxLogError("Error:%s\n", message);
}

// False (logged) without a document or an existing file; else the wait begins.
bool ReadyToRead(ILoadDocument* doc, const char* path)
{
    // The busy cursor is set only once both checks pass.
    if (!doc || !path)
        return false;
    if (!FileExists(path)) {
        wxLogMessage("File not found:%s", path);
        return false;
    }
    if (ILoadFrame* frame = GetLoadFrame())
        frame->SetBusyCursor();
    return true;
}

// The entry of the path in one of the loader's path maps, or null (also for a null path).
template <class T>
T* FindByPath(const std::map<std::string, T*>& map, const char* path)
{
    // map.find builds a std::string from path, which a null pointer must not reach.
    if (!path)
        return nullptr;
    auto it = map.find(path);
    return it == map.end() ? nullptr : it->second;
}

}  // namespace

CLoader::CLoader() = default;

CLoader::~CLoader()
{
    Clear();
}

void CLoader::Clear()
{
    // The scanner maps are not touched: each scanner is owned and withdrawn by its ScanAndChoose
    // call.
    for (auto& kv : m_gdsReaders)
        delete kv.second;
    m_gdsReaders.clear();
    for (auto& kv : m_oasReaders)
        delete kv.second;
    m_oasReaders.clear();
    m_addedPaths.clear();
    // m_layerMap points at records owned by the readers just deleted, so it is emptied with them.
    m_layerMap.clear();
    FreeCoordScratch();
}

int CLoader::GetFileType(const char* path)
{
    if (!path)
        return LOAD_TYPE_UNKNOWN;
    // Only regular files: opening a pipe or a device would wait for data forever.
    struct stat st;
    // stat also fails for a missing path; both cases log the same message.
    if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
        wxLogMessage("Failed to open file:%s", path);
        return LOAD_TYPE_UNKNOWN;
    }
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        wxLogMessage("Failed to open file:%s", path);
        return LOAD_TYPE_UNKNOWN;
    }
    uint64_t size = 0;
    // Size from seeking to the end; a failed seek or a non-positive ftello leaves 0, which is
    // reported as empty.
    if (fseeko(f, 0, SEEK_END) == 0) {
        const off_t n = ftello(f);
        size = n > 0 ? uint64_t(n) : 0;
    }
    if (size == 0) {
        std::fclose(f);
        wxLogMessage("Empty file:%s", path);
        return LOAD_TYPE_UNKNOWN;
    }
    {
        // Scoped so the gzip handle is closed before the plain read below.
        zlib::CGZip gz;
        // gzopen reads a file that is not gzip as it is, and IsCompressed is then false, so the
        // plain checks run; they also run when the gzip open fails.
        if (gz.Open(path, zlib::CZipper::ModeRead) && gz.IsCompressed()) {
            std::fclose(f);
            uint8_t head[14];
            // Fewer than 14 decompressed bytes cannot hold either header.
            if (gz.Read(head, sizeof head) < sizeof head)
                return LOAD_TYPE_UNKNOWN;
            if (CompareBytes(head, kGdsHeader, 4) == 0)
                return LOAD_TYPE_GDS_GZ;
            if (CompareBytes(head, kOasisMagic, 12) == 0)
                return LOAD_TYPE_OASIS_GZ;
            return LOAD_TYPE_UNKNOWN;
        }
    }
    // Zeroed so bytes past a short read compare as zero.
    uint8_t head[16] = {};
    // The stream is at the end after the size check.
    std::rewind(f);
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // A HEADER record (type 0) with a non-zero version.
    if (size > 6 && got >= 6 && head[2] == 0 && (head[4] | head[5]) != 0)
        return LOAD_TYPE_GDS;
    // Needs more than 15 bytes in the file and 13 read, although only 12 are compared.
    if (size > 15 && got >= 13 && CompareBytes(head, kOasisMagic, 12) == 0)
        return LOAD_TYPE_OASIS;
    return LOAD_TYPE_UNKNOWN;
}

bool CLoader::LoadFile(ILoadDocument* doc, const char* path, int fileType)
{
    if (!ReadyToRead(doc, path))
        return false;
    const bool oasis = IsOasisType(fileType);
    if (!oasis && !IsGdsType(fileType)) {
        wxLogMessage("Unsupported file type:%d", fileType);
        return false;
    }
    // HasRead also catches the same file named by another path, through device and inode.
    if (HasRead(path)) {
        wxLogMessage("file:%s has been already loaded!", path);
        return false;
    }
    ILoadFrame* frame = GetLoadFrame();
    // Scanning needs a frame to ask; without one, or with skipping on, the whole file is read.
    const bool scan = frame && !frame->IsSkipScanning();
    // Stages 1 to 3 leave the names stage 4 reads.
    std::set<std::string> names;
    if (scan) {
        const bool go = oasis ? ScanAndChoose(doc, path, fileType, m_oasScanners, names)
                              : ScanAndChoose(doc, path, fileType, m_gdsScanners, names);
        // False means a logged scan error or a declined choice.
        if (!go)
            return false;
    }
    if (oasis) {
        // The OASIS reader reads the whole file whatever was picked.
        std::unique_ptr<COASReader> reader(new COASReader());
        if (scan) {
            // Empty names means nothing was picked; otherwise m_lastChosen was set by this scan.
            reader->SetTopName(names.empty() ? "" : m_lastChosen.c_str());
            // names lives only in this call, so the pointer is valid only until it returns.
            reader->SetSelection(&names);
        }
        COASReader* r = reader.get();
        const bool ok = ReadWhole(std::move(reader), doc, path, fileType, m_oasReaders);
        // r is stored under path only when ReadWhole got past parsing; otherwise the unique_ptr
        // has already deleted it, so only a reader found stored at that address is touched.
        if (FindOASReader(path) == r)
            r->SetSelection(nullptr);
        return ok;
    }
    std::unique_ptr<CGDSReader> reader(new CGDSReader());
    if (scan)
        reader->SetSelection(&names);
    else
        reader->SetReadAll(true);
    CGDSReader* r = reader.get();
    const bool ok = ReadWhole(std::move(reader), doc, path, fileType, m_gdsReaders);
    // The names die with this call; the reader keeps reading all from now on (Add file).
    if (FindGDSReader(path) == r)
        r->SetSelection(nullptr);
    return ok;
}

template <class Scanner>
bool CLoader::ScanAndChoose(ILoadDocument* doc, const char* path, int fileType,
                            std::map<std::string, Scanner*>& scanners, std::set<std::string>& names)
{
    ILoadFrame* frame = GetLoadFrame();
    // The scanner lives from stage 1 to the end of stage 3; the document's maps of its
    // catalogue are withdrawn when it dies, whichever way this ends.
    std::unique_ptr<Scanner> scanner(new Scanner());
    scanner->SetDocument(doc);
    scanner->SetFileType(fileType);
    // Entry is declared after the scanner and so destroyed before it: on every return or
    // exception, the map entry goes before the scanner is deleted.
    struct Entry {
        std::map<std::string, Scanner*>& map;
        std::string key;
        ~Entry() { map.erase(key); }
    } entry{scanners, path};
    // Registered while the scan runs so FindGDSScanner and FindOASScanner can reach it.
    scanners[path] = scanner.get();
    try {
        // Scan errors of either format and other std exceptions are logged and end the load;
        // bad_alloc goes to FatalOutOfMemory.
        scanner->ScanFile(path);
    } catch (const COASError& e) {
        LogError(e.GetMessage().c_str());
        return false;
    } catch (const CGDSError& e) {
        LogError(e.GetMessage().c_str());
        return false;
    } catch (const std::bad_alloc&) {
        FatalOutOfMemory();
    } catch (const std::exception& e) {
        LogError(e.what());
        return false;
    }
    if (doc)
        doc->FlagUnreferencedStructures();

    std::vector<CGDSScanStructure*> structures;
    scanner->CollectStructures(structures);
    const std::string title = std::string("Read Selection: ") + GetFileNameFromPath(path);
    CGDSScanStructure* chosen = nullptr;
    // Without a frame, or when the dialog is declined, the load ends.
    if (!frame || !frame->ChooseScannedStructure(structures, title, chosen))
        return false;
    // No pick, or an unnamed one, goes on with names left empty.
    if (!chosen || !chosen->HasName())
        return true;
    m_lastChosen = chosen->GetName();
    frame->CreateProgressDialog("Collect Structures (Stage 3)", "Wait until the process terminates or press [Cancel]");
    // A Cancel here ends the collection early; the load goes on with the names collected.
    uint32_t counter = 0;
    // The scanned count, capped at UINT32_MAX to fit the uint32_t parameter, goes along with a
    // counter that starts at 0.
    chosen->CollectNames(names, counter, uint32_t(std::min<size_t>(structures.size(), UINT32_MAX)));
    frame->DestroyProgressDialog();
    return true;
}

template <class Reader>
bool CLoader::ReadWhole(std::unique_ptr<Reader> reader, ILoadDocument* doc, const char* path, int fileType,
                        std::map<std::string, Reader*>& readers)
{
    // The document gets the path and type before parsing starts.
    reader->SetDocument(doc);
    reader->SetFileType(fileType);
    doc->SetFilePath(path);
    doc->SetFileType(fileType);
    try {
        {
            // The fill-ahead object lives only for the parse and is destroyed, also on a throw,
            // before the cycle check.
            LayoutHeapFillAhead fill;
            reader->ParseFile(path);
        }
        // Cycles are checked once the whole file is in; a cycle fails the load like a parse error.
        reader->CheckReferenceCycles();
    } catch (const COASError& e) {
        LogError(e.GetMessage().c_str());
        // Each logged failure frees the coordinate scratch before returning false.
        FreeCoordScratch();
        return false;
    } catch (const CGDSError& e) {
        LogError(e.GetMessage().c_str());
        FreeCoordScratch();
        return false;
    } catch (const std::bad_alloc&) {
        FatalOutOfMemory();
    } catch (const std::exception& e) {
        LogError(e.what());
        FreeCoordScratch();
        return false;
    }
    // Only a parsed, cycle-free reader gets here; on any earlier return the unique_ptr deletes it.
    // From here the map owns it, and Clear deletes it.
    Reader* r = reader.release();
    readers.emplace(path, r);
    FreeCoordScratch();
    // The reader stays stored either way, so a later load of the same path is refused.
    if (r->GetLayerRegistry().empty()) {
        // Structures without shapes still open: this program writes such files itself
        // (an extracted window that held nothing, a new layout of cells and placements
        // saved before anything was drawn) and must be able to open them again.
        std::vector<CGDSStructure*> structures;
        r->CollectStructures(structures);
        wxLogMessage("No layers have been loaded for file:%s!", path);
        return !structures.empty();
    }
    // Both maps run in key order: each pair goes in at the end in constant time.
    for (const auto& kv : r->GetLayerRegistry())
        m_layerMap.emplace_hint(m_layerMap.end(), kv.first, kv.second);
    return true;
}

bool CLoader::AddFile(const char* path, ILoadDocument* doc)
{
    if (!doc)
        return false;
    // The type is detected from content; results outside the LOAD_TYPE_GDS to LOAD_TYPE_OASIS_GZ
    // range are refused before AddFileOfType runs.
    const int type = GetFileType(path);
    if (type < LOAD_TYPE_GDS || type > LOAD_TYPE_OASIS_GZ) {
        wxLogMessage("Unsupported file type");
        return false;
    }
    return AddFileOfType(doc, path, type);
}

bool CLoader::AddFileOfType(ILoadDocument* doc, const char* path, int fileType)
{
    if (!ReadyToRead(doc, path))
        return false;
    if (IsOasisType(fileType)) {
        wxLogMessage("Not yet implemented!");
        return false;
    }
    if (!IsGdsType(fileType)) {
        wxLogMessage("Unsupported file type:%d", fileType);
        return false;
    }
    if (HasRead(path)) {
        wxLogMessage("file:%s has been already loaded!", path);
        return false;
    }
    // Files are merged into the library of the reader stored under the document's own path, which
    // LoadFile or GetOrCreateGDSReader put there.
    const char* own = doc->GetFilePath();
    CGDSReader* reader = own ? FindGDSReader(own) : nullptr;
    CGDSLib* lib = nullptr;
    if (reader) {
        try {
            // A CGDSError from GetLibrary is taken as no library.
            lib = reader->GetLibrary();
        } catch (const CGDSError&) {
            lib = nullptr;
        }
    }
    if (!reader || !lib) {
        wxLogMessage("Cannot add file:%s: the document holds no GDS-II layout to add it to.", path);
        return false;
    }
    // The structure count before the merge; the rollback below removes structures from the end
    // down to it.
    const size_t before = lib->GetStructures().size();
    // These settings stay on the reader after this call.
    reader->SetFileType(fileType);
    reader->SetAddMode(true);
    reader->SetReadAll(true);
    try {
        {
            LayoutHeapFillAhead fill;
            reader->ParseFile(path);
        }
        reader->CheckReferenceCycles();
    } catch (const CGDSError& e) {
        // The reader takes back what it merged when the parse fails; a cycle found
        // afterwards is taken back here.
        while (lib->GetStructures().size() > before)
            lib->RemoveLastStructure();
        LogError(e.GetMessage().c_str());
        FreeCoordScratch();
        return false;
    } catch (const std::bad_alloc&) {
        FatalOutOfMemory();
    } catch (const std::exception& e) {
        while (lib->GetStructures().size() > before)
            lib->RemoveLastStructure();
        LogError(e.what());
        FreeCoordScratch();
        return false;
    }
    FreeCoordScratch();
    // With no layers the call returns false, and the path is not recorded as added.
    if (reader->GetLayerRegistry().empty()) {
        wxLogMessage("No layers have been loaded for file:%s!", path);
        return false;
    }
    // Unlike in ReadWhole, the new keys can fall anywhere in m_layerMap, so there is no hint; a
    // pair already known keeps its record.
    for (const auto& kv : reader->GetLayerRegistry())
        m_layerMap.emplace(kv.first, kv.second);
    // Recorded so that HasRead refuses the file next time.
    m_addedPaths.emplace_back(path);
    doc->AddFileTopStructures(this);
    return true;
}

bool CLoader::HasRead(const char* path) const
{
    // The same file may be named by another text (a link, "./", a second hard link): the
    // device and inode say whether it is the same one.
    struct stat st;
    const bool known = path && stat(path, &st) == 0;
    auto same = [&](const std::string& other) {
        struct stat o;
        // Example: 'lib/a.gds' stored and './lib/a.gds' asked differ as text but stat to the same
        // device and inode, so the file counts as read; a path that cannot be stat-ed matches only
        // by text.
        return other == path || (known && stat(other.c_str(), &o) == 0 && o.st_dev == st.st_dev && o.st_ino == st.st_ino);
    };
    for (const auto& kv : m_gdsReaders)
        if (same(kv.first))
            return true;
    for (const auto& kv : m_oasReaders)
        if (same(kv.first))
            return true;
    for (const std::string& added : m_addedPaths)
        if (same(added))
            return true;
    return false;
}

CGDSReader* CLoader::FindGDSReader(const char* path) const
{
    return FindByPath(m_gdsReaders, path);
}

COASReader* CLoader::FindOASReader(const char* path) const
{
    return FindByPath(m_oasReaders, path);
}

CGDSScanner* CLoader::FindGDSScanner(const char* path) const
{
    return FindByPath(m_gdsScanners, path);
}

COASScanner* CLoader::FindOASScanner(const char* path) const
{
    return FindByPath(m_oasScanners, path);
}

CGDSReader* CLoader::GetOrCreateGDSReader(ILoadDocument* doc, const char* path, int fileType)
{
    if (!path)
        return nullptr;
    if (CGDSReader* r = FindGDSReader(path))
        return r;
    // Created without reading anything; the map owns it, and Clear deletes it.
    CGDSReader* r = new CGDSReader();
    r->SetDocument(doc);
    r->SetFileType(fileType);
    if (doc) {
        doc->SetFilePath(path);
        doc->SetFileType(fileType);
    }
    m_gdsReaders.emplace(path, r);
    return r;
}

CLibraryReader* CLoader::FindReaderOfType(const char* path, int fileType) const
{
    if (IsGdsType(fileType))
        return FindGDSReader(path);
    if (IsOasisType(fileType))
        return FindOASReader(path);
    return nullptr;
}

void CLoader::GetStructures(const char* path, std::vector<CGDSStructure*>& out, int fileType)
{
    if (!IsGdsType(fileType) && !IsOasisType(fileType)) {
        wxLogMessage("Unsupported file type:%d", fileType);
        return;
    }
    if (CLibraryReader* r = FindReaderOfType(path, fileType))
        r->CollectStructures(out);
}

void CLoader::GetAllNodes(const char* path, std::vector<CGDSStructure*>& out)
{
    if (CGDSReader* r = FindGDSReader(path))
        r->CollectAllNodes(out);
    else if (COASReader* o = FindOASReader(path))
        o->CollectAllNodes(out);
}

void CLoader::ResolveAllRefs(ILoadDocument* doc, const char* path)
{
    if (!doc)
        return;
    // The OASIS reader of the path is preferred; the GDS-II one is tried only when there is none.
    CLibraryReader* r = FindOASReader(path);
    if (!r)
        r = FindGDSReader(path);
    if (!r)
        return;
    std::vector<CGDSStructure*> all;
    r->CollectStructures(all);
    for (CGDSStructure* s : all)
        r->ResolvePendingRefs(s);
}

void CLoader::CalcStructureBBoxes(ILoadDocument* doc, const char* path, CGDSStructure* top)
{
    // Both readers of the path, when present, compute boxes from top.
    CGDSReader* r = doc ? FindGDSReader(path) : nullptr;
    if (r && top)
        r->CalcBBoxesByDepth(top);
    COASReader* o = doc ? FindOASReader(path) : nullptr;
    if (o && top)
        o->CalcBBoxesByDepth(top);
}

void CLoader::ReportBBoxes(IShellDocument* doc, const char* path, int docFileType, const std::vector<CGDSStructure*>& structures)
{
    if (!IsGdsType(docFileType) && !IsOasisType(docFileType)) {
        wxLogMessage("CLoader Unsupported file type:%d", docFileType);
        return;
    }
    if (CLibraryReader* r = FindReaderOfType(path, docFileType))
        r->ReportBBoxes(doc, structures);
}

void CLoader::CollectLayers(ILoadDocument* doc, LayerMap& docLayerMap)
{
    if (!doc)
        return;
    ILoadFrame* frame = GetLoadFrame();
    // Without a frame, each new style is 1.0 high.
    const float step = frame ? frame->Get3DHeightStep() : 1.0f;
    // n counts only the styles created here, so new styles stack in 3D: with step 0.5 the third
    // new one gets order 2 and z-level 1.0.
    int n = 0;
    for (const auto& kv : m_layerMap) {
        const LayerPair* pair = kv.second;
        LayerStatus* style = doc->GetLayerStyle(pair->layer, pair->datatype);
        if (!style) {
            // The default is made with datatype -1 and copied; the copy then gets the pair's
            // datatype, and the unique_ptr frees the temporary.
            std::unique_ptr<LayerStatus> def(LayerStatus::CreateDefault(pair->layer, -1));
            def->m_order3D = n;
            def->m_height3D = step;
            def->m_zLevel3D = float(n) * step;
            style = new LayerStatus();
            style->Assign(*def);
            style->m_datatype = pair->datatype;
            doc->SetLayerStyle(style);
            ++n;
        }
        // Applies to existing styles too, overriding their visibility and fills.
        style->m_visible = true;
        style->m_fillSolid = false;
        style->m_drawHatch = false;
        docLayerMap.emplace(kv.first, style);
        doc->AddLayerToTopStructures(pair->layer, pair->datatype);
    }
}
