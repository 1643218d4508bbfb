/*
 * Makes one pass over a GDS-II record stream to build a catalogue of libraries and structures.
 * ScanFile opens a plain or gzip file and ScanInput takes any input, and both feed RunRecords.
 * RunRecords fetches records, reports progress and passes each one to Dispatch. Dispatch hands
 * library, structure and element records to the library being built (m_current), which exists only
 * between BGNLIB and ENDLIB; records met outside a library are still checked but leave nothing
 * behind. At ENDLIB the library is completed into the document, moved to m_libraries and the pass
 * stops, and then every kept library is checked for reference cycles.
 */
#include "formats/gdsscanner.h"

#include <algorithm>
#include <cstdio>

#include "database/gdselement.h"
#include "database/gdserror.h"
#include "formats/gdsreader.h"
#include "formats/gdsstream.h"
#include "formats/gzstream.h"
#include "formats/loadservices.h"
#include "formats/scanprogress.h"
#include "formats/textformat.h"

using namespace gdsrec;

namespace {

const char* const kFileError = "GDSScanner: File Error";

}  // namespace

CGDSScanner::~CGDSScanner()
{
    // The unfinished library goes first, so one left by a thrown or canceled scan is withdrawn
    // from the document as well as every completed one.
    DropCurrent();
    for (const auto& lib : m_libraries)
        if (m_doc)
            m_doc->WithdrawScanLib(*lib);
}

void CGDSScanner::DropCurrent()
{
    if (m_current && m_doc)
        m_doc->WithdrawScanLib(*m_current);
    m_current.reset();
}

void CGDSScanner::ScanFile(const char* path)
{
    if (!path)
        return;
    // Only LOAD_TYPE_GDS and LOAD_TYPE_GDS_GZ are read; any other type throws before the file is
    // opened.
    if (m_fileType == LOAD_TYPE_GDS) {
        CGDSfile in;
        if (!in.Open(path))
            throw CGDSError(Printf("CGDSScanner::ScanFile cannot open file %s!", path), kFileError, 0);
        CReadAheadScope ahead(in);
        RunRecords(in, path, in.FileSize(), false);
        in.Close();
        return;
    }
    if (m_fileType == LOAD_TYPE_GDS_GZ) {
        CGZipGDS gz;
        if (!gz.Open(path, zlib::CZipper::ModeRead))
            throw CGDSError(Printf("Could not open file %s\n", path), kFileError, 0);
        // A file that opens but holds no compressed data is refused here, so a plain file set to
        // the gzip type fails at once.
        if (!gz.IsCompressed())
            throw CGDSError(Printf("CGDSScanner::ScanFile file %s is not zipped!", path), kFileError, 0);
        CReadAheadScope ahead(gz);
        // Gzip progress is measured in compressed bytes, so the size is the file's size on disk
        // rather than the unpacked length.
        RunRecords(gz, path, FileSizeOf(path), true);
        gz.Close();
        return;
    }
    throw CGDSError(Printf("CGDSScanner::ScanFile file %s unknown type %d!", path, m_fileType), kFileError, 0);
}

void CGDSScanner::ScanInput(CByteInput& in, const char* name, uint64_t size)
{
    // A null name becomes an empty string so messages never format a null pointer; the input is
    // treated as uncompressed and progress follows in.Position().
    RunRecords(in, name ? name : "", size, false);
}

void CGDSScanner::RunRecords(CByteInput& in, const char* name, uint64_t size, bool gzip)
{
    CScanProgress progress;
    progress.Start(name, size, gzip);
    // For example, a 64,000,000-byte file gives 128000 / 64e6 = 0.002, any file up to 12,800,000
    // bytes keeps 0.01, and size 0 avoids the division.
    SetProgressStep(size ? std::min(0.01, 128000.0 / double(size)) : 0.01);
    // If the input is not a CGZip this is null, and progress then falls back to the plain
    // position.
    zlib::CGZip* gz = gzip ? dynamic_cast<zlib::CGZip*>(&in) : nullptr;
    GdsRecord rec;
    // The counter is incremented before the test, so with gzip the position is checked on records
    // 1, 1025, 2049 and so on.
    uint32_t counter = 0;
    for (;;) {
        const GdsRecordStatus st = GdsNextRecord(in, rec);
        if (st != GdsRecordStatus::Ok)
            GdsThrowStreamEnd(st, rec, in, name);
        // The compressed position costs a little: it is looked at every 1024 records.
        const bool due = gz ? ((++counter & 1023) == 1 && progress.Due(gz->GetCompressedPos()))
                            : progress.Due(in.Position());
        // Report returning false means the user canceled; m_current is left for DropCurrent or the
        // destructor to withdraw.
        if (due && !progress.Report(gz ? gz->GetCompressedPos() : in.Position()))
            throw CGDSError("Canceled scanning!", kFileError, 0);
        // The loop ends at the first ENDLIB, so bytes after it are never read; an ENDLIB with no
        // open library just ends the scan.
        if (rec.type == R_ENDLIB) {
            if (m_current) {
                m_current->Complete(m_doc);
                m_libraries.push_back(std::move(m_current));
            }
            progress.Finish();
            break;
        }
        if (rec.type > R_LAST_KNOWN)
            throw CGDSError(Printf("CGDSScanner found unsupported record type %d\n", int(rec.type)),
                            gzip ? "CGDSScanner: unzipped File Error" : "CGDSScanner: File Error", 0);
        Dispatch(rec);
    }
    // This also re-checks libraries kept from earlier scans by the same scanner, since m_libraries
    // is never cleared.
    for (const auto& lib : m_libraries)
        lib->CheckCycles();
}

void CGDSScanner::Dispatch(const GdsRecord& rec)
{
    // Captured once: a null library means records before BGNLIB only get their size checks.
    CGDSScanLib* lib = m_current.get();
    switch (rec.type) {
    case R_BGNLIB:
        if (rec.dataLength != 24)
            throw CGDSError("Incorrect size of BGNLIB record!", "GDSError", 0);
        // A second BGNLIB without ENDLIB discards the unfinished library and its document entries
        // before starting anew.
        DropCurrent();
        m_current.reset(new CGDSScanLib());
        return;
    case R_UNITS: {
        GdsCheckCount(rec, 8, 2, "Unexpected number of units while reading GDS file!");
        // Two 8-byte reals; the units reach the document only inside a library, but bad values
        // throw either way.
        const double u1 = GdsReal8ToDouble(rec.data), u2 = GdsReal8ToDouble(rec.data + 8);
        GdsCheckUnits(u1, u2);
        if (lib && m_doc) {
            m_doc->SetUserUnitsPerDbUnit(u1);
            m_doc->SetMetersPerDbUnit(u2);
        }
        return;
    }
    case R_BGNSTR:
        if (rec.dataLength != 24)
            throw CGDSError("Incorrect size of BGNSTR record!", "GDSError", 0);
        if (lib)
            lib->AddStructure(new CGDSScanStructure());
        return;
    case R_STRNAME:
        if (lib) {
            // The name stops at the first NUL of the padding; an empty name is stored under a
            // placeholder so the structure can still be named.
            const size_t n = GdsTextLength(rec);
            if (n)
                lib->SetStrName(reinterpret_cast<const char*>(rec.data), n, m_doc);
            else
                lib->SetStrName("EMPTYSTRNAME", 12, m_doc);
        }
        return;
    case R_ENDSTR:
        if (lib)
            lib->EndStructure();
        return;
    case R_BOUNDARY:
    case R_PATH:
    case R_SREF:
    case R_AREF:
    case R_TEXT:
    case R_BOX:
        if (lib)
            lib->NewElement(rec.type);
        return;
    case R_LAYER:
        // Each of these records must carry exactly one 2-byte value, and it is checked even
        // outside a library.
        GdsCheckCount(rec, 2, 1, "Incorrect number of layers in GDS file!");
        if (lib)
            lib->SetLayer(GdsGetBE16(rec.data));
        return;
    case R_DATATYPE:
        GdsCheckCount(rec, 2, 1, "Incorrect number of datatypes in GDS file!");
        if (lib)
            lib->SetDataType(GdsGetBE16(rec.data));
        return;
    case R_TEXTTYPE:
        GdsCheckCount(rec, 2, 1, "Incorrect number of texttypes in GDS file!");
        if (lib)
            lib->SetTextType(GdsGetBE16(rec.data));
        return;
    case R_PATHTYPE:
        // PATHTYPE is validated but not recorded.
        GdsCheckCount(rec, 2, 1, "Incorrect number of pathtypes in GDS file!");
        return;
    case R_BOXTYPE:
        // A box is counted under its box type.
        GdsCheckCount(rec, 2, 1, "Incorrect number of boxtypes in GDS file!");
        if (lib)
            lib->SetDataType(GdsGetBE16(rec.data));
        return;
    case R_XY:
        // Coordinates are 4-byte integers in x,y pairs: 24 bytes give 6 values, which is 3 points;
        // 20 bytes give 5 values and throw.
        if ((rec.dataLength / 4) % 2 != 0)
            throw CGDSError("Uneven number of coord pairs!", "GDSError", 0);
        // Consecutive XY records of one element (elements of more than 8191 points) add up.
        if (lib && rec.dataLength >= 8)
            lib->AddPoints(rec.dataLength / 8);
        return;
    case R_ENDEL:
        if (lib)
            lib->EndElement();
        return;
    case R_SNAME:
        if (lib) {
            const size_t n = GdsTextLength(rec);
            // Unlike STRNAME, an empty SNAME is ignored rather than given a placeholder.
            if (n)
                lib->SetSName(reinterpret_cast<const char*>(rec.data), n);
        }
        return;
    default:
        // HEADER, NODE, properties, widths, strings, transforms, COLROW and the library
        // tables leave no trace: the record fetch has stepped over their data.
        return;
    }
}

void CGDSScanner::CollectStructures(std::vector<CGDSScanStructure*>& out) const
{
    // Appends without clearing out; the library still being built is not included.
    for (const auto& lib : m_libraries)
        lib->CollectStructures(out);
}
