#pragma once
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "database/gdsstructure.h"
#include "database/layerpair.h"
#include "formats/libraryreader.h"

class CByteInput;
class CGdsBodyPool;
class CGdsBodyReader;
class CGDSElement;
class CGDSLib;
class IShellDocument;
struct GdsRecord;

// File type codes of the loader, the document and the readers.
enum LoadFileType : int {
    LOAD_TYPE_UNKNOWN = 0,
    LOAD_TYPE_GDS = 1,
    LOAD_TYPE_OASIS = 2,
    LOAD_TYPE_GDS_GZ = 3,
    LOAD_TYPE_OASIS_GZ = 4,
};

// The progress step shared by every read and scan pass: set by each GDS-II pass to
// min(0.01, 128000 / file size); 0.01 before any.
double GetProgressStep();
void SetProgressStep(double step);

// Reads a GDS-II stream file, plain or gzip-compressed, into CGDSLib libraries through
// the library's reader protocol, and registers every (layer, datatype) pair it meets.
// Errors are thrown as CGDSError; the reader owns the libraries it builds. On a big file
// the reading thread keeps the libraries, structure names and headers to itself and hands
// the structures' bodies to worker threads (CGdsBodyPool); the result and the first error
// in file order are those of a read on one thread.
class CGDSReader : public CLibraryReader {
public:
    CGDSReader();
    ~CGDSReader() override;
    CGDSReader(const CGDSReader&) = delete;
    CGDSReader& operator=(const CGDSReader&) = delete;

    // --- set-up
    // Names to read (not owned): with a selection and read-all off, only the structures
    // it names are kept; null reads everything.
    void SetSelection(const std::set<std::string>* names) { m_selection = names; }
    // Makes an existing library current; the reader owns it from then on.
    void SetLibrary(CGDSLib* lib);
    // Delivers the current library into the list as ENDLIB does (a library built by hand,
    // such as a new document's).
    void EndLibrary() { OnEndLib(); }
    void SetAddMode(bool on) { m_addInFile = on; }
    bool IsAddMode() const { return m_addInFile; }
    void SetFileType(int type) { m_fileType = type; }
    int GetFileType() const { return m_fileType; }
    void SetReadAll(bool on) { m_readAll = on; }
    // Threads that read structure bodies besides the reading thread: -1 (the default)
    // picks by file size and cores, 0 reads everything on the calling thread.
    void SetBodyThreads(int n) { m_bodyThreads = n; }

    // --- reading
    // Reads the whole file. A null path does nothing.
    void ParseFile(const char* path);
    // Reads a stream of `size` bytes (for progress; 0 when unknown) from any input.
    // `name` names it in messages.
    void ParseInput(CByteInput& in, const char* name, uint64_t size);

    // --- queries
    CGDSLib* GetLibrary() const;
    bool CanChangeUnits() const { return false; }
    // Throws CGDSError when a structure of the libraries or of the library being built
    // places itself.
    void CheckReferenceCycles() const { CheckCycles(true); }
    // NODE elements passed over by the last parse.
    int64_t GetSkippedNodes() const { return m_skippedNodes; }

private:
    void RunRecords(CByteInput& in, const char* name, uint64_t size, bool gzip);
    void Dispatch(const GdsRecord& rec);
    void ProgressUpdate(double progress, bool gzip);
    void OnBgnLib(const GdsRecord& rec);
    void OnUnits(const GdsRecord& rec);
    void OnBgnStr(const GdsRecord& rec);
    void OnStrName(const GdsRecord& rec);
    void OnEndStr();
    void OnEndLib();
    // A record of an element or of anything else inside a structure's body.
    void Body(const GdsRecord& rec);
    // Ends the current structure: finished here, or by the worker that reads its body.
    void CloseStructure();
    // Waits for the bodies handed to workers (their first failure is thrown).
    void WaitBodies();
    // Add-in-file mode: the names and units of the added stream, checked against the
    // current library before anything is merged.
    void PrecheckAdd(CByteInput& in, const char* name);

    const std::set<std::string>* m_selection = nullptr;
    int m_fileType = LOAD_TYPE_GDS;
    bool m_skipStructure = false;
    bool m_readAll = false;
    bool m_addInFile = false;
    bool m_endLib = false;
    // A NODE element is being passed over (its records are not read).
    bool m_inNode = false;
    int64_t m_skippedNodes = 0;
    int m_bodyThreads = -1;
    // The running parse: bodies read here, or handed to the workers while m_toPool.
    CGdsBodyReader* m_body = nullptr;
    CGdsBodyPool* m_pool = nullptr;
    bool m_toPool = false;
    // Progress.
    double m_nextProgress = 0;
    unsigned m_progressSteps = 0;   // progress steps of this read (the memory probe's pace)
};

// Sets the show byte of every structure of the list.
void MarkStructures(std::vector<CGDSStructure*>& structures, uint8_t value);
