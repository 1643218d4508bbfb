// The record layer of the OASIS reader and scanner: records, name tables, properties and
// compressed blocks. Geometry records are in oasgeometry.cpp, repetitions and placements
// in oasrepetition.cpp.
#include "formats/oasparser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include <wx/log.h>
#include <zlib.h>

#include "database/dbutils.h"
#include "formats/gdsreader.h"
#include "formats/gzstream.h"
#include "formats/loadservices.h"
#include "formats/oasinflate.h"
#include "formats/oasreader_impl.h"
#include "formats/oasstream.h"

using namespace oasimpl;
using namespace oasrec;

namespace {

// Largest inflated size of one compressed block; deflate cannot expand more than about
// 1032:1, so a larger claim for the bytes given is a damaged count.
constexpr uint64_t kMaxBlockBytes = uint64_t(1) << 31;

// While a compressed block is parsed, the blocks after it (with the CELL records between
// them) are read and inflated ahead: at most this many, claiming at most this many bytes.
constexpr size_t kAheadBlocks = 4;
// 32 << 20 is 33,554,432 bytes; with kAheadBlocks, LookAhead stops reading ahead when either bound
// is reached.
constexpr uint64_t kAheadBytes = uint64_t(32) << 20;
// A CELL record read ahead has a name of at most this many bytes (a longer one is read
// in turn).
constexpr uint64_t kMaxAheadName = 4096;

// The END record after its table offsets: padding, then the validation scheme and, for a
// checksum, its four bytes.
void ReadEndTail(CByteInput& in)
{
    // The padding is read as a b-string and dropped.
    std::string padding;
    OASReadBString(in, padding);
    const uint64_t scheme = OASReadUnsigned(in);
    // Schemes 1 and 2 each carry four bytes, which are skipped unchecked; any other scheme value
    // carries none and is not rejected here.
    if (scheme == 1 || scheme == 2)
        for (int i = 0; i < 4; ++i)
            OASReadByte(in);
}

}  // namespace

// ---------------------------------------------------------------- life cycle

COASParser::COASParser(const PassTexts& texts) : m_texts(texts) {}

// Defined here, where COASBlockInflater is complete, so that the unique_ptr member can destroy it.
COASParser::~COASParser() = default;

// ---------------------------------------------------------------- file

void COASParser::ParseFileOfType(const char* path, int fileType)
{
    if (!path)
        return;
    // The on-disk size is used only by the gzip branch, for its size check and as the progress
    // total compared with the compressed position.
    const uint64_t size = FileSizeOf(path);
    if (fileType == LOAD_TYPE_OASIS) {
        COASfstream in;
        if (!in.Open(path))
            throw COASError(Printf("Cannot open file %s!", path), m_texts.fileCaption);
        if (in.FileSize() < 15)
            throw COASError(Printf("file %s size (%llu bytes) is too small!", path, (unsigned long long)in.FileSize()),
                            m_texts.fileCaption);
        // A non-empty m_path lets ParseStart preread the name tables from this file; it is cleared
        // on both the normal and the thrown exit, so a later pass never sees a stale path.
        m_path = path;
        try {
            CReadAheadScope ahead(in);
            // Plain files measure progress against their own byte position, so the stream's size
            // is the total.
            RunFile(in, path, in.FileSize(), false);
        } catch (...) {
            m_path.clear();
            throw;
        }
        m_path.clear();
        in.Close();
        return;
    }
    if (fileType == LOAD_TYPE_OASIS_GZ) {
        if (size < 15)
            throw COASError(Printf("file %s size (%llu bytes) is too small!", path, (unsigned long long)size),
                            m_texts.fileCaption);
        CGZipOAS gz;
        if (!gz.Open(path, zlib::CZipper::ModeRead))
            throw COASError(Printf("Could not open file %s\n", path), m_texts.fileCaption);
        // A file opened as gzip whose data is not compressed is rejected rather than read as plain
        // OASIS.
        if (!gz.IsCompressed())
            throw COASError(Printf("%s file %s is not zipped!", m_texts.who, path), m_texts.fileCaption);
        CReadAheadScope ahead(gz);
        RunFile(gz, path, size, true);
        gz.Close();
        return;
    }
    throw COASError(Printf("%s file %s unknown type %d!", m_texts.who, path, fileType), m_texts.fileCaption);
}

// Shows the progress dialog, checks the magic, then reads records until ReadRecord reports END; a
// stream that ends first is an error.
void COASParser::RunFile(CByteInput& in, const char* name, uint64_t size, bool gzip)
{
    if (ILoadFrame* frame = GetLoadFrame()) {
        const char* base = GetFileNameFromPath(name);
        frame->CreateProgressDialog(Printf(m_texts.title, base ? base : name),
                                    "Wait until the process terminates or press [Cancel]");
        frame->ShowProgressDialog(true);
    }
    // Blocks read ahead belong to this pass only.
    struct AheadReset {
        COASParser& p;
        // Runs on the normal and the thrown exit alike, so blocks read ahead, the inflater and a
        // failed look-ahead never carry over into the next file.
        ~AheadReset()
        {
            p.m_ahead.clear();
            p.m_inflater.reset();
            p.m_aheadFailed = false;
        }
    } aheadReset{*this};
    // Progress casts m_outer to CGZip in gzip mode, so it must be the stream being read before any
    // record is read.
    m_outer = &in;
    m_size = size;
    m_gzip = gzip;
    m_nextProgress = 0;
    m_nextBytes = 0;
    m_recordCount = 0;

    if (in.AtEnd())
        throw COASError("Unexpected end of OASIS-file!", "Driver Error");
    char magic[13];
    // Only the first 12 bytes are compared; all 13 are consumed so that the next read starts at
    // the first record.
    if (in.Read(magic, 13) != 13 || std::memcmp(magic, "%SEMI-OASIS\r", 12) != 0)
        throw COASError("Invalid start of OASIS-file!", "File Read Error");

    for (;;) {
        if (in.AtEnd()) {
            // An input error at the end is reported as such; a clean end without END gets its own
            // message.
            if (in.HasError())
                OASThrowEnd(in);
            throw COASError(Printf("OASIS file %s ends without an END record!", name), "File Read Error");
        }
        Progress(in);
        if (!ReadRecord(in, false))
            break;
    }
    if (ILoadFrame* frame = GetLoadFrame())
        frame->SetStatusMessage(" ", 0);
    m_outer = nullptr;
}

void COASParser::Progress(CByteInput& in)
{
    // A size of 0 means unknown: no progress is shown.
    if (!m_size)
        return;
    uint64_t pos;
    if (m_gzip) {
        // The compressed position costs a little: look at it every 1024 records.
        if ((++m_recordCount & 1023) != 1)
            return;
        pos = static_cast<zlib::CGZip*>(m_outer)->GetCompressedPos();
    } else {
        pos = in.Position();
        // m_nextBytes caches the byte position of the next step, so most records cost one
        // comparison and no division.
        if (pos < m_nextBytes)
            return;
    }
    const double fraction = double(pos) / double(m_size);
    if (fraction < m_nextProgress)
        return;
    ILoadFrame* frame = GetLoadFrame();
    if (frame) {
        char text[64];
        std::snprintf(text, sizeof text, m_gzip ? m_texts.statusGzip : m_texts.status, std::min(fraction, 1.0) * 100.0);
        frame->SetStatusMessage(text, 0);
    }
    // With a step of 0.05, m_nextProgress 0.10 and fraction 0.23, the sum 0.15 is already passed,
    // so the next mark becomes 0.28 and m_nextBytes ceil(0.28 × size).
    m_nextProgress += GetProgressStep();
    if (m_nextProgress <= fraction)
        m_nextProgress = fraction + GetProgressStep();
    m_nextBytes = uint64_t(std::ceil(m_nextProgress * double(m_size)));
    // Cancel throws only when the user also declines to resume; the throw ends the whole pass.
    if (frame && !frame->UpdateProgress(int(std::min(fraction, 1.0) * 100.0)) && !frame->AskResumeProgress())
        throw COASError(m_texts.canceled, m_texts.canceledCaption);
}

// ---------------------------------------------------------------- records

bool COASParser::ReadRecord(CByteInput& in, bool inBlock)
{
    const uint64_t type = OASReadUnsigned(in);
    // Types above 255 are kept as 255 for the messages that use m_recordType.
    m_recordType = type < 256 ? uint8_t(type) : 255;
    // A compressed block may not hold START, END or another CBLOCK, so blocks never nest.
    if (inBlock && (type == R_START || type == R_END || type == R_CBLOCK))
        throw COASError(Printf("record type %d is not allowed inside a CBLOCK", int(type)), kReadCaption);
    // Until START only PAD is accepted.
    if (!m_started && type != R_START && type != R_PAD)
        throw COASError(Printf("record type %d before START", int(m_recordType)), kReadCaption);
    switch (type) {
    case R_PAD: return true;
    case R_START: ParseStart(in); return true;
    case R_END: ParseEnd(in); return false;
    case R_CELLNAME:
    case R_CELLNAME_REF: ParseCellName(in, int(type)); return true;
    case R_TEXTSTRING:
    case R_TEXTSTRING_REF: ParseTextString(in, int(type)); return true;
    case R_PROPNAME:
    case R_PROPNAME_REF: {
        // Property names are read only to move past them; nothing is kept.
        std::string s;
        ReadName(in, s, true);
        if (type == R_PROPNAME_REF)
            OASReadUnsigned(in);
        return true;
    }
    case R_PROPSTRING:
    case R_PROPSTRING_REF: {
        std::string s;
        OASReadBString(in, s);
        if (type == R_PROPSTRING_REF)
            OASReadUnsigned(in);
        return true;
    }
    case R_LAYERNAME:
    case R_LAYERNAME_TEXT: ParseLayerName(in); return true;
    case R_CELL_REF:
    case R_CELL: ParseCell(in, int(type)); return true;
    // These two records only switch how UpdateXY combines later coordinates.
    case R_XYABSOLUTE: m_modal.relative = false; return true;
    case R_XYRELATIVE: m_modal.relative = true; return true;
    case R_PLACEMENT:
    case R_PLACEMENT_MA: ParsePlacement(in, int(type)); return true;
    case R_TEXT: ParseText(in); return true;
    case R_RECTANGLE: ParseRectangle(in); return true;
    case R_POLYGON: ParsePolygon(in); return true;
    case R_PATH: ParsePath(in); return true;
    case R_TRAPEZOID:
    case R_TRAPEZOID_A:
    case R_TRAPEZOID_B: ParseTrapezoid(in, int(type)); return true;
    case R_CTRAPEZOID: ParseCTrapezoid(in); return true;
    case R_CIRCLE: ParseCircle(in); return true;
    case R_PROPERTY: ParseProperty(in); return true;
    // PROPERTY_REPEAT has no payload, and properties are not kept.
    case R_PROPERTY_REPEAT: return true;
    case R_XNAME:
    case R_XNAME_REF: {
        // The attribute, the string and the optional reference number are read and dropped.
        OASReadUnsigned(in);
        std::string s;
        OASReadBString(in, s);
        if (type == R_XNAME_REF)
            OASReadUnsigned(in);
        return true;
    }
    case R_XELEMENT: {
        OASReadUnsigned(in);
        std::string s;
        OASReadBString(in, s);
        return true;
    }
    case R_XGEOMETRY: ParseXGeometry(in); return true;
    case R_CBLOCK: ParseCBlock(in); return true;
    default:
        throw COASError(Printf("record type %llu is unknown", (unsigned long long)type), "COASReader::isValidRecordType File Error");
    }
}

void COASParser::ReadName(CByteInput& in, std::string& out, bool allowEmpty)
{
    // Names are taken byte for byte: other tools load names with characters outside the
    // printable range, and so do we.
    OASReadBString(in, out);
    // Cell names must not be empty; property and layer names call with allowEmpty true.
    if (out.empty() && !allowEmpty)
        throw COASError("zero length n-string!", "OASParser::ParseNString File Error");
}

// In absolute mode the value replaces the modal coordinate; in relative mode it is added, e.g.
// modal 100 and value -30 give 70, and a sum beyond int64 throws.
void COASParser::UpdateXY(int64_t& modal, int64_t value) const
{
    if (!m_modal.relative) {
        modal = value;
        return;
    }
    int64_t sum;
    if (__builtin_add_overflow(modal, value, &sum))
        throw COASError("coordinate out of range", kReadCaption);
    modal = sum;
}

void COASParser::ReadPosition(CByteInput& in, uint8_t info, int64_t& x, int64_t& y)
{
    // An absent bit leaves the modal coordinate as it was; x, y and the repetition are read in
    // that order.
    if (info & 0x10)
        UpdateXY(x, OASReadSigned(in));
    if (info & 0x08)
        UpdateXY(y, OASReadSigned(in));
    if (info & 0x04)
        ReadRepetition(in);
}

void COASParser::CheckCell(const char* what) const
{
    if (!InCell())
        throw COASError(Printf("%s record outside a CELL", what), kReadCaption);
}

void COASParser::ParseStart(CByteInput& in)
{
    if (m_started)
        throw COASError("second START record in the file", "COASReader::ParseStart File Error");
    std::string version;
    // The version string is read and not checked.
    OASReadBString(in, version);
    const double unit = OASReadReal(in);
    const uint64_t flag = OASReadUnsigned(in);
    // Flag 0 means the twelve table offsets follow here, 1 that they are in END; larger values are
    // clamped only for printing.
    if (flag > 1)
        throw COASError(Printf("unknown table offset value %d", int(std::min<uint64_t>(flag, INT32_MAX))),
                        "COASReader::ParseStart File Error");
    uint64_t table[12] = {};
    if (flag == 0)
        for (int i = 0; i < 12; ++i)
            table[i] = OASReadUnsigned(in);
    m_tableAtEnd = flag == 1;
    // Database units per micron: every coordinate is a multiple of its inverse.
    if (!(unit > 0) || !std::isfinite(unit))
        throw COASError(Printf("Invalid unit %g in START record", unit), "COASReader::ParseStart File Error");
    m_started = true;
    OnStart(unit);
    ResetModal();
    // Only plain files reach this, since only ParseFileOfType's plain branch sets m_path.
    if (!m_path.empty())
        PrereadNameTables(table);
}

// A file whose name tables are strict (all CELLNAME or all TEXTSTRING records in one
// table at a known offset) has its names read first, so that cells, placements and
// texts get their names as they are read. Anything unexpected leaves the names to be
// resolved after the read.
void COASParser::PrereadNameTables(const uint64_t* startTable)
{
    uint64_t table[12];
    // Copied so that offsets from END can replace those from START.
    std::copy(startTable, startTable + 12, table);
    // A separate handle leaves the position of the main input untouched.
    FILE* f = std::fopen(m_path.c_str(), "rb");
    if (!f)
        return;
    struct Closer {
        FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    if (std::fseek(f, 0, SEEK_END) != 0)
        return;
    const long size = std::ftell(f);
    // A file under 269 bytes cannot hold the 13-byte magic and a 256-byte END record, so nothing
    // is preread.
    if (size < 256 + 13)
        return;
    try {
        if (m_tableAtEnd) {
            // The END record is the last 256 bytes of the file.
            if (std::fseek(f, size - 256, SEEK_SET) != 0)
                return;
            COASfstream in;
            in.Attach(f);
            // The first value must be the END record type; if it or the 256-byte length does not
            // match, the tables are left to the main pass.
            if (OASReadUnsigned(in) != 2)
                return;
            for (uint64_t& v : table)
                v = OASReadUnsigned(in);
            ReadEndTail(in);
            if (in.Position() != 256)
                return;
            in.Close();
        }
        for (int kind = 0; kind < 2; ++kind) {
            // The table holds pairs: entries 0 and 1 are the CELLNAME strict flag and offset, 2
            // and 3 the TEXTSTRING ones; an offset below 13 would lie in the magic.
            const uint64_t strict = table[2 * kind], offset = table[2 * kind + 1];
            if (strict != 1 || offset < 13 || offset >= uint64_t(size))
                continue;
            if (std::fseek(f, long(offset), SEEK_SET) != 0)
                throw COASError("seek", kReadCaption);
            COASfstream in;
            in.Attach(f);
            // 3 asks for CELLNAME records, 5 for TEXTSTRING records.
            ReadNameTable(in, kind == 0 ? 3 : 5, false);
            in.Close();
            (kind == 0 ? m_presetCellNames : m_presetTextStrings) = true;
        }
        // The main pass meets the same records again and checks them against these.
        m_cellNameMode = m_textStringMode = 0;
        // Reset so that the main pass numbers implicit names from 0 again and meets each preread
        // entry under the same number.
        m_nextCellName = m_nextTextString = 0;
    } catch (const COASError&) {
        // Any COASError drops everything preread; the change counter is raised because names a
        // pass may have kept are gone.
        m_presetCellNames = m_presetTextStrings = false;
        m_cellNames.clear();
        ++m_cellNameChanges;
        m_textStrings.clear();
        m_cellNameMode = m_textStringMode = 0;
        m_nextCellName = m_nextTextString = 0;
    }
}

void COASParser::ReadNameTable(CByteInput& in, int wanted, bool inBlock)
{
    // Reads records until one not in the wanted table; PAD and PROPERTY_REPEAT are skipped and
    // PROPERTY records are parsed and dropped.
    while (!in.AtEnd()) {
        const uint64_t type = OASReadUnsigned(in);
        switch (type) {
        case 0: break;
        case 28: ParseProperty(in); break;
        case 29: break;
        case 3:
        case 4:
        case 5:
        case 6: {
            // Types 3 and 4 go to ParseCellName, 5 and 6 to ParseTextString; a record of the other
            // kind starts the next table and ends this one.
            if ((type <= 4) == (wanted == 3)) {
                if (type <= 4)
                    ParseCellName(in, int(type));
                else
                    ParseTextString(in, int(type));
            } else {
                return;  // the next table
            }
            break;
        }
        case 34: {
            // A block met inside a block ends the table.
            if (inBlock)
                return;
            const uint64_t method = OASReadUnsigned(in), rawBytes = OASReadUnsigned(in), packed = OASReadUnsigned(in);
            // Only method 0 is read, and no block here claims more than 1 << 30 bytes.
            if (method != 0 || rawBytes > (uint64_t(1) << 30))
                throw COASError("CBLOCK", kReadCaption);
            std::vector<uint8_t> src, dst(rawBytes);
            if (!in.ReadAppend(src, packed))
                OASThrowEnd(in);
            uLongf outLen = uLongf(rawBytes);
            z_stream zs;
            std::memset(&zs, 0, sizeof zs);
            // -MAX_WBITS makes zlib expect raw deflate data with no zlib header.
            if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
                throw COASError("CBLOCK", kReadCaption);
            zs.next_in = src.data();
            zs.avail_in = uInt(src.size());
            zs.next_out = dst.data();
            zs.avail_out = uInt(outLen);
            const int rc = inflate(&zs, Z_FINISH);
            inflateEnd(&zs);
            // The data must end exactly at the claimed size, or the block counts as damaged.
            if (rc != Z_STREAM_END || zs.total_out != rawBytes)
                throw COASError("CBLOCK", kReadCaption);
            COASMemStream block(dst.data(), dst.size());
            ReadNameTable(block, wanted, true);
            // Records left in the block mean the table ended inside it.
            if (!block.AtEnd())
                return;  // the table ended inside the block
            break;
        }
        default:
            return;
        }
    }
}

void COASParser::ParseEnd(CByteInput& in)
{
    // The offsets were already used by PrereadNameTables, so here they are only skipped.
    if (m_tableAtEnd)
        for (int i = 0; i < 12; ++i)
            OASReadUnsigned(in);
    ReadEndTail(in);
    OnEnd();
}

void COASParser::ResetModal()
{
    Modal& m = m_modal;
    // -1 marks the modal variables as undefined; ResetModal runs at START and at each CELL.
    m.layer = m.datatype = m.textlayer = m.texttype = -1;
    m.placementX = m.placementY = m.textX = m.textY = m.geomX = m.geomY = 0;
    m.relative = false;
    m.geomW = m.geomH = m.radius = m.halfWidth = -1;
    m.ctrapType = -1;
    m.startExt = PathExt();
    m.endExt = PathExt();
    m.placementCell = NameRef();
    m.textString = NameRef();
    m.repetition.Reset();
    m.polygon.type = -1;
    m.polygon.points.clear();
    m.path.type = -1;
    m.path.points.clear();
}

void COASParser::ParseCellName(CByteInput& in, int type)
{
    std::string name;
    ReadName(in, name, false);
    // Raised for every CELLNAME, even one equal to a preread entry.
    ++m_cellNameChanges;
    EnterName(in, type, R_CELLNAME, std::move(name), m_cellNameMode, m_nextCellName, m_cellNames, m_presetCellNames);
}

void COASParser::ParseTextString(CByteInput& in, int type)
{
    // An empty string is a string too: it takes its number like any other.
    std::string text;
    OASReadBString(in, text);
    EnterName(in, type, R_TEXTSTRING, std::move(text), m_textStringMode, m_nextTextString, m_textStrings,
              m_presetTextStrings);
}

void COASParser::EnterName(CByteInput& in, int type, int implicitType, std::string name, int& mode, uint64_t& next,
                           std::unordered_map<uint64_t, std::string>& table, bool preset)
{
    // For cell names implicitType is 3, so a type-3 record takes the next implicit number and a
    // type-4 record reads its own; a file that has used one kind throws on the other.
    const bool implicit = type == implicitType;
    uint64_t number = implicit ? 0 : OASReadUnsigned(in);
    const int other = implicit ? implicitType + 1 : implicitType;
    if (mode == other)
        throw COASError(Printf("while parsing rec.type %d, already encountered rec.type %d", type, other), kReadCaption);
    mode = type;
    // Implicit numbers count from 0: the first CELLNAME gets 0, the second 1.
    if (implicit)
        number = next++;
    // A preread entry is neither a duplicate nor inserted again.
    if (SameAsPreread(table, preset, number, name))
        return;
    // The same number entered twice throws, whether implicit or explicit.
    if (table.count(number))
        throw COASError(Printf("%sreference_number %llu already occured", implicit ? "implicit " : "",
                               (unsigned long long)number),
                        kReadCaption);
    table.emplace(number, std::move(name));
}

void COASParser::ParseCell(CByteInput& in, int type)
{
    ResetModal();
    uint64_t number = 0;
    const std::string* name = nullptr;
    std::string own;
    // name points into the local own, so it is valid only during the BeginCell call.
    if (type == R_CELL_REF) {
        number = OASReadUnsigned(in);
    } else {
        ReadName(in, own, false);
        name = &own;
    }
    BeginCell(number, name);
}

bool COASParser::SameAsPreread(std::unordered_map<uint64_t, std::string>& table, bool preset, uint64_t number,
                               const std::string& text)
{
    if (!preset)
        return false;
    auto it = table.find(number);
    if (it == table.end())
        return false;
    // The record in its place in the file wins over what the table offsets led to.
    if (it->second != text)
        it->second = text;
    return true;
}

const std::string& COASParser::CellName(uint64_t number) const
{
    auto alias = m_cellAlias.find(number);
    // The alias of a renamed cell is preferred; an unknown number makes at() throw
    // std::out_of_range.
    return alias != m_cellAlias.end() ? alias->second : m_cellNames.at(number);
}

const std::string& COASParser::NameForCell(uint64_t number)
{
    const std::string& name = m_cellNames.at(number);
    if (!HasCellNamed(name))
        return name;
    // Two CELLNAME records of one name, each with its own cell: the later cell gets a
    // name of its own so that both load; placements by number find it by that name.
    std::unordered_set<std::string> taken;
    // Aliases must not clash with any CELLNAME in the table, not only with existing cells.
    for (const auto& kv : m_cellNames)
        taken.insert(kv.second);
    std::string alias;
    // For name A, with A$1 already a CELLNAME, the loop tries A$1 then picks A$2.
    for (int k = 1;; ++k) {
        alias = name + "$" + std::to_string(k);
        if (!taken.count(alias) && !HasCellNamed(alias))
            break;
    }
    if (m_logAliases)
        wxLogMessage("Cell name '%s' names more than one cell: cell %llu is read as '%s'.", name.c_str(),
                     (unsigned long long)number, alias.c_str());
    ++m_cellNameChanges;
    // The alias is stored, so CellName returns it for this number from now on.
    return m_cellAlias[number] = alias;
}

uint64_t COASParser::ArrayTileCount(uint64_t cols, uint64_t rows)
{
    // Array references count columns and rows in 16 bits: a larger lattice becomes tiles.
    const uint64_t tile = uint64_t(kMaxArrayCount);
    // Ceiling division: 70,000 columns and 10 rows give 3 × 1 tiles of at most 32,767.
    const uint64_t tilesX = (cols + tile - 1) / tile, tilesY = (rows + tile - 1) / tile;
    if (tilesX * tilesY > kMaxArrayTiles)
        throw COASError(Printf("placement array of %llu x %llu is too large", (unsigned long long)cols,
                               (unsigned long long)rows),
                        kReadCaption);
    return tilesX * tilesY;
}

void COASParser::ParsePropertyValue(CByteInput& in)
{
    const uint64_t type = OASReadUnsigned(in);
    std::string s;
    // Types 0–7 are reals and 8, 9 and 13–15 unsigned-integers, all read and dropped; 10–12 are
    // b-strings.
    if (type <= 7) {
        OASReadRealOfType(in, type);
    } else if (type == 8 || type == 9 || type >= 13) {
        if (type > 15)
            throw COASError(Printf("PropertyValue type %d is not implemented", int(std::min<uint64_t>(type, INT32_MAX))),
                            kReadCaption);
        OASReadUnsigned(in);
    } else {
        OASReadBString(in, s);
    }
}

void COASParser::ParseProperty(CByteInput& in)
{
    const uint8_t info = OASReadByte(in);
    // Bit 0x04 means a name follows, given by reference number when 0x02 is set, else inline.
    if (info & 0x04) {
        if (info & 0x02) {
            OASReadUnsigned(in);
        } else {
            std::string name;
            ReadName(in, name, true);
        }
    }
    const unsigned uuuu = info >> 4;
    if (info & 0x08) {
        // Reuse of the last value list (other tools accept a count here and ignore it).
        // Properties are not kept, so an undefined list costs nothing.
        return;
    }
    uint64_t count = uuuu;
    // The upper four bits hold the value count; 15 means the count follows as an unsigned-integer.
    if (uuuu == 15)
        count = OASReadUnsigned(in);
    for (uint64_t i = 0; i < count; ++i)
        ParsePropertyValue(in);
}

void COASParser::ReadInterval(CByteInput& in)
{
    const uint64_t type = OASReadUnsigned(in);
    // Type 0 has no bound, 1–3 one bound and 4 two bounds; any other type throws.
    if (type == 0)
        return;
    if (type <= 3) {
        OASReadUnsigned(in);
        return;
    }
    if (type == 4) {
        OASReadUnsigned(in);
        OASReadUnsigned(in);
        return;
    }
    throw COASError(Printf("COASReader::ReadInterval unknown bound type %d\n", int(std::min<uint64_t>(type, INT32_MAX))),
                    kReadCaption);
}

void COASParser::ParseLayerName(CByteInput& in)
{
    std::string name;
    // The name may be empty; the layer and datatype intervals follow, and nothing is kept.
    ReadName(in, name, true);
    ReadInterval(in);
    ReadInterval(in);
}

void COASParser::ParseXGeometry(CByteInput& in)
{
    const uint8_t info = OASReadByte(in);
    // The attribute, layer and datatype are read first, then the data as a b-string, then the
    // position.
    OASReadUnsigned(in);  // attribute
    ReadLayerDatatype(in, info, R_XGEOMETRY);
    std::string data;
    OASReadBString(in, data);
    ReadPosition(in, info, m_modal.geomX, m_modal.geomY);
}

void COASParser::ParseCBlock(CByteInput& in)
{
    // The empty Ahead stands for this block in the queue, so RunAhead takes it from the inflater
    // in turn.
    SubmitBlock(in);
    m_ahead.push_back(Ahead{});
    RunAhead(in);
}

void COASParser::SubmitBlock(CByteInput& in)
{
    const uint64_t method = OASReadUnsigned(in);
    const uint64_t rawBytes = OASReadUnsigned(in);
    const uint64_t packedBytes = OASReadUnsigned(in);
    if (method != 0)
        throw COASError(Printf("CBLOCK compression type %llu is not supported", (unsigned long long)method), kReadCaption);
    // Raw size over 1100 times the packed size plus one is refused: 100 packed bytes allow up to
    // 112,199 raw bytes, so a claim of 200,000 (181 > 101) throws.
    if (rawBytes > kMaxBlockBytes || rawBytes / 1100 > packedBytes + 1)
        throw COASError(Printf("CBLOCK of %llu bytes holding %llu bytes is damaged", (unsigned long long)packedBytes,
                               (unsigned long long)rawBytes),
                        kReadCaption);
    // A negative hint means the input cannot tell what is left, and neither the early end check
    // nor the reservation is made.
    const int64_t left = in.RemainingHint();
    if (left >= 0 && packedBytes > uint64_t(left))
        OASThrowEnd(in);
    if (!m_inflater)
        m_inflater = std::make_unique<COASBlockInflater>();
    // A buffer recycled from an earlier block keeps its capacity, so reading the packed bytes
    // often needs no new allocation.
    std::vector<uint8_t> packed = m_inflater->Buffer();
    if (left >= 0)
        packed.reserve(size_t(packedBytes));
    if (!in.ReadAppend(packed, packedBytes))
        OASThrowEnd(in);
    m_inflater->Submit(std::move(packed), rawBytes);
}

namespace {

// An unsigned-integer of at most 9 bytes at p[i] of avail bytes, moving i past it; false
// when it does not end there (read in turn, with the full checks).
bool PeekUnsigned(const uint8_t* p, size_t avail, size_t& i, uint64_t& v)
{
    v = 0;
    // Seven bits per byte, least significant first, for at most nine bytes: 0x96 0x01 gives 0x16 |
    // 1 << 7 = 150 and moves i on by 2.
    for (unsigned shift = 0; shift <= 56; shift += 7) {
        if (i >= avail)
            return false;
        const uint8_t b = p[i++];
        v |= uint64_t(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

}  // namespace

size_t COASParser::CellRecordAhead(CByteInput& in)
{
    // p[0] is the record type byte, so the number or name length starts at index 1.
    const size_t avail = in.Ensure(16);
    const uint8_t* p = in.Data();
    uint64_t v = 0;
    size_t i = 1;
    if (!PeekUnsigned(p, avail, i, v))
        return 0;
    // CELL by reference is just the type byte and the number.
    if (p[0] == R_CELL_REF)
        return i;
    // CELL by name: the length, then the name.
    if (v > kMaxAheadName)
        return 0;
    const size_t total = i + size_t(v);
    return in.Ensure(total) >= total ? total : 0;
}

void COASParser::LookAhead(CByteInput& in)
{
    // Each pass adds one PAD, CELL or block; the limits are tested again after each.
    while (!m_aheadFailed && m_inflater->Waiting() < kAheadBlocks && m_inflater->WaitingBytes() < kAheadBytes) {
        if (in.Ensure(1) == 0)
            return;
        const uint8_t type = in.Data()[0];
        if (type == R_PAD) {
            in.Advance(1);
        } else if (type == R_CELL_REF || type == R_CELL) {
            const size_t n = CellRecordAhead(in);
            if (n == 0)
                return;
            Ahead a;
            a.record.assign(in.Data(), in.Data() + n);
            in.Advance(n);
            m_ahead.push_back(std::move(a));
        } else if (type == R_CBLOCK) {
            // Only a block that keeps the bytes waiting within bounds: the header is peeked.
            const size_t avail = in.Ensure(32);
            size_t i = 1;
            uint64_t method, rawBytes;
            if (!PeekUnsigned(in.Data(), avail, i, method) || !PeekUnsigned(in.Data(), avail, i, rawBytes) ||
                rawBytes > kAheadBytes - m_inflater->WaitingBytes())
                return;
            // Only the type byte is skipped, so SubmitBlock reads the whole header again, with its
            // checks.
            in.Advance(1);
            Ahead a;
            try {
                SubmitBlock(in);
            } catch (...) {
                // Thrown when the reading gets there; nothing after it is read.
                a.error = std::current_exception();
                // Look-ahead stops for good, and the error is rethrown only when RunAhead reaches
                // this entry, after everything before it has been parsed.
                m_aheadFailed = true;
            }
            m_ahead.push_back(std::move(a));
        } else {
            return;  // read in turn
        }
    }
}

void COASParser::RunAhead(CByteInput& in)
{
    bool first = true;
    while (!m_ahead.empty()) {
        // Reading ahead before taking keeps the helper busy with the next blocks while this one is
        // parsed.
        LookAhead(in);
        // The first turn skips Progress because RunFile has just called it for this record.
        if (!first)
            Progress(in);
        first = false;
        Ahead a = std::move(m_ahead.front());
        m_ahead.pop_front();
        if (a.error)
            std::rethrow_exception(a.error);
        if (!a.record.empty()) {
            COASMemStream record(a.record.data(), a.record.size());
            // A CELL record read ahead is parsed as if from the main stream.
            ReadRecord(record, false);
            continue;
        }
        // Blocks leave the inflater in submit order, which is also their order in m_ahead, so each
        // block entry gets its own data.
        std::vector<uint8_t> out = m_inflater->Take();
        COASMemStream block(out.data(), out.size());
        try {
            while (!block.AtEnd())
                ReadRecord(block, true);
        } catch (...) {
            // Recycled on both paths so that a failed block still returns its buffer for reuse.
            m_inflater->Recycle(std::move(out));
            throw;
        }
        m_inflater->Recycle(std::move(out));
    }
}
