#include "database/gdselement.h"

#include "database/elementowner.h"
#include "database/gdserror.h"
#include "database/layoutheap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <type_traits>

namespace {

const char* const kOutOfMemory = "Out of free memory for application.\n";

// Kind data and its byte arrays come from the layout heap: no per-block overhead and no
// trip through the general allocator for each of millions of elements. The records are
// trivially destructible, so DeleteRecord only hands the block back.
template <class T>
T* NewRecord()
{
    static_assert(std::is_trivially_destructible<T>::value, "kind data is freed without a destructor");
    void* mem = LayoutHeapAlloc(sizeof(T));
    if (!mem)
        throw CGDSError(kOutOfMemory);
    return new (mem) T();
}

template <class T>
void DeleteRecord(T* p)
{
    LayoutHeapFree(p);
}

// n bytes, zeroed unless the caller writes every one of them.
unsigned char* NewBytes(size_t n, bool zeroed = true)
{
    void* p = zeroed ? LayoutHeapCalloc(n, 1) : LayoutHeapAlloc(n);
    if (!p)
        throw CGDSError(kOutOfMemory);
    return static_cast<unsigned char*>(p);
}

void DeleteBytes(void* p)
{
    LayoutHeapFree(p);
}

// PRESENTATION justification bits: 11 reads as the middle value, not 3.
int Justification(int bits)
{
    return bits == 3 ? 1 : bits;
}

// Running box in 64-bit so that widening near the int32 limits cannot wrap.
struct BoxAcc {
    int64_t x0 = INT64_MAX, y0 = INT64_MAX, x1 = INT64_MIN, y1 = INT64_MIN;
    void Add(int64_t x, int64_t y)
    {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x);
        y1 = std::max(y1, y);
    }
    // A point in floating point, rounded outward.
    // (Rounding noise far below a database unit is not taken for an overshoot.)
    void AddD(double x, double y)
    {
        const double eps = 1e-7;
        x0 = std::min(x0, int64_t(std::floor(x + eps)));
        y0 = std::min(y0, int64_t(std::floor(y + eps)));
        x1 = std::max(x1, int64_t(std::ceil(x - eps)));
        y1 = std::max(y1, int64_t(std::ceil(y - eps)));
    }
    static int32_t Clamp(int64_t v) { return int32_t(std::min<int64_t>(INT_MAX, std::max<int64_t>(INT_MIN, v))); }
};

// Mitred joins are drawn up to this ratio of mitre length to line width, bevelled beyond.
constexpr double kMiterLimit = 10.0;

} // namespace

// ---------------------------------------------------------------- life cycle

static_assert(sizeof(CGDSElement) == 40, "the element record is kept at 40 bytes");

void CGDSElement::Init()
{
    m_box[0] = m_box[1] = INT_MAX;
    m_box[2] = m_box[3] = INT_MIN;
    m_xy.ptr = nullptr;
    m_count = 0;
    m_layer = -1;
    m_datatype = -1;
    m_lib = 0;
    m_kind = ELEM_NONE;
    m_flags = 0;
}

namespace {

// An AREF's kind data starts with the bytes of its second and third vertex.
constexpr size_t kARefInlineBytes = 16;

ElemKind KindOfRecord(int recordType)
{
    switch (recordType) {
    case GDS_REC_BOUNDARY: return ELEM_BOUNDARY;
    case GDS_REC_BOX: return ELEM_BOX;
    case GDS_REC_PATH: return ELEM_PATH;
    case GDS_REC_TEXT: return ELEM_TEXT;
    case GDS_REC_SREF: return ELEM_SREF;
    case GDS_REC_AREF: return ELEM_AREF;
    default: return ELEM_NONE;
    }
}

size_t KindDataSize(ElemKind kind)
{
    switch (kind) {
    case ELEM_PATH: return sizeof(PathData);
    case ELEM_TEXT: return sizeof(TextData);
    case ELEM_AREF: return kARefInlineBytes + sizeof(RefData);   // two more inline vertices first
    default: return 0;
    }
}

static_assert(sizeof(TextData) <= 120 && sizeof(PathData) <= 120 && sizeof(RefData) <= 120,
              "kind data must fit the room field");

} // namespace

size_t CGDSElement::RecordSize(int recordType)
{
    static_assert(sizeof(CGDSElement) % 8 == 0, "kind data after the record must stay aligned");
    return sizeof(CGDSElement) + ((KindDataSize(KindOfRecord(recordType)) + 7) & ~size_t(7));
}

void CGDSElement::InitWithRoom(size_t recordBytes)
{
    Init();
    if (recordBytes > sizeof(CGDSElement))
        m_kind = uint8_t(std::min<size_t>(15, (recordBytes - sizeof(CGDSElement)) / 8) << 4);
}

CGDSElement* CGDSElement::Create(int recordType)
{
    const size_t bytes = RecordSize(recordType);
    void* mem = LayoutHeapAlloc(bytes);
    if (!mem)
        throw CGDSError(kOutOfMemory);
    CGDSElement* e = static_cast<CGDSElement*>(mem);
    e->InitWithRoom(bytes);
    try {
        e->SetElemType(recordType);
    } catch (...) {
        LayoutHeapFree(e);
        throw;
    }
    return e;
}

void CGDSElement::Destroy(CGDSElement* e)
{
    if (!e)
        return;
    e->Clear();
    LayoutHeapFree(e);
}

void CGDSElement::SetStructure(CGDSStructure* owner)
{
    if (owner)
        m_lib = ElementOwnerLibraryIndex(owner);
}

void CGDSElement::SetElemType(int recordType)
{
    const ElemKind kind = KindOfRecord(recordType);
    if (kind == ELEM_NONE) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "CGDSElement::SetElemType unknown elem. type %d line %d", recordType, 347);
        throw CGDSError(msg);
    }
    if (KindDataSize(kind) > Room()) {
        char msg[96];
        std::snprintf(msg, sizeof msg, "CGDSElement::SetElemType: no room for the data of elem. type %d", recordType);
        throw CGDSError(msg);
    }
    // A short record's fields go aside first: the new kind reads them as a long record's.
    if (m_kind & kShortRecord)
        Spill();
    // A second call replaces the kind: drop what the old kind held. A reference's vertices
    // are never compressed, so a change between references and the rest starts them anew;
    // so does any change of a kind whose coordinates sit behind its rare data or go on into
    // its kind data.
    FreeKindData();
    if ((IsReference() != (kind == ELEM_SREF || kind == ELEM_AREF) || (m_flags & ELEM_FLAG_EXT) ||
         ((m_flags & ELEM_FLAG_INLINE) && GetCoordByteCount() > 8)) &&
        (HasCoords() || (m_flags & ELEM_FLAG_EXT))) {
        DropCoordStorage();
        CountRef() = 0;
    }
    m_flags &= static_cast<uint8_t>(~(ELEM_FLAG_REFERENCE | ELEM_FLAG_STRANS));
    m_kind = uint8_t((m_kind & 0xF8) | kind);
    SetLayerField(-1);
    SetDatatypeField(-1);
    switch (kind) {
    case ELEM_PATH:
        new (KindData()) PathData();
        break;
    case ELEM_TEXT:
        new (KindData()) TextData();
        SetRefTrans(RefTransform{{0, 0}, 0, 0});
        break;
    case ELEM_SREF:
        m_flags |= ELEM_FLAG_REFERENCE;
        SetRefTrans(RefTransform{{0, 0}, 0, 0});
        break;
    case ELEM_AREF:
        new (static_cast<unsigned char*>(KindData()) + kARefInlineBytes) RefData();
        m_flags |= ELEM_FLAG_REFERENCE;
        SetRefTrans(RefTransform{{0, 0}, 0, 0});
        break;
    default:
        break;
    }
}

void CGDSElement::FreeKindData()
{
    switch (GetKind()) {
    case ELEM_TEXT: {
        if (IsCompact())
            break;   // its string is part of the record
        auto* t = static_cast<TextData*>(KindData());
        DeleteBytes(t->string);
        if (t->presentationLength > sizeof t->presentation.bytes)
            DeleteBytes(t->presentation.block);
        t->string = nullptr;
        t->presentationLength = 0;
        break;
    }
    default:
        break;
    }
    // The kind data itself lives in the record's room and goes with the record.
    m_kind &= 0xF8;
}

void CGDSElement::Clear()
{
    FreeKindData();
    if (m_kind & kShortRecord) {
        // A compact record holds nothing outside itself; a spilled one its tail.
        if (m_kind & kSpilled) {
            DropCoordStorage();
            ForgetSpill();
        }
        m_flags = 0;
        return;
    }
    DropCoordStorage();
    m_count = 0;
    m_flags = 0;
}

// ---------------------------------------------------------------- kind data access

PathData* CGDSElement::GetPathData() const
{
    if (GetKind() != ELEM_PATH)
        return nullptr;
    if (!(m_kind & kShortRecord))
        return static_cast<PathData*>(KindData());
    if (m_kind & kSpilled)
        return const_cast<PathData*>(&Spilled().path);
    thread_local PathData copy;
    const uint32_t word = ShortPathWord();
    copy.width = int32_t(word & uint32_t(kShortPathMaxWidth));
    copy.pathtype = int16_t(GetPathType());
    return &copy;
}

int32_t CGDSElement::GetPathWidth() const
{
    if (GetKind() != ELEM_PATH)
        return 0;
    if (IsCompact())
        return int32_t(ShortPathWord() & uint32_t(kShortPathMaxWidth));
    return GetPathData()->width;
}

TextData* CGDSElement::GetTextData() const
{
    if (GetKind() != ELEM_TEXT)
        return nullptr;
    if (IsCompact()) {
        thread_local TextData copy;
        copy = TextData();
        copy.string = const_cast<char*>(GetString());
        int length = 0;
        if (const unsigned char* p = GetPresentation(&length))
            std::memcpy(copy.presentation.bytes, p, size_t(length));
        copy.presentationLength = uint16_t(length);
        copy.texttype = int16_t(GetTextType());
        copy.font = GetFont();
        copy.vjust = GetVertJustification();
        copy.hjust = GetHorzJustification();
        return &copy;
    }
    return static_cast<TextData*>(KindData());
}

TextData* CGDSElement::EditTextData()
{
    if (GetKind() == ELEM_TEXT && IsCompact())
        Spill();
    return GetTextData();
}

RefData* CGDSElement::GetRefData() const
{
    if (GetKind() != ELEM_AREF)
        return nullptr;
    if (IsCompact()) {
        thread_local RefData copy;
        const ShortLattice l = Lattice();
        copy.columns = l.columns;
        copy.rows = l.rows;
        return &copy;
    }
    return reinterpret_cast<RefData*>(static_cast<unsigned char*>(KindData()) + kARefInlineBytes);
}

// A reference's or TEXT's transform, only when it needs more than the record holds (a
// magnification other than 1 or an angle off the quarter turns).
StransData* CGDSElement::GetStransData() const
{
    if (CarriesTransform() && (m_flags & ELEM_FLAG_EXT))
        return &reinterpret_cast<RefExt*>(ExtBlock())->strans;
    return nullptr;
}

StransData* CGDSElement::EnsureStrans()
{
    if (!CarriesTransform())
        return nullptr;
    EnsureExt();   // takes the flag bytes and the quarter turns along
    m_flags |= ELEM_FLAG_STRANS;
    return GetStransData();
}

// ---------------------------------------------------------------- setters

void CGDSElement::SetTextType(int texttype)
{
    if (GetKind() == ELEM_TEXT && IsCompact())
        m_compact.datatype = uint16_t(int16_t(texttype));
    else if (TextData* t = GetTextData())
        t->texttype = int16_t(texttype);
}

void CGDSElement::SetPathType(int pathtype)
{
    if (GetKind() != ELEM_PATH)
        return;
    if (IsCompact() && pathtype == GetPathType())
        return;
    if (IsPathBoxForm())
        Spill();   // its vertices follow from the type
    // (The extensions of type 4 have their place in a compact record only when it was read so.)
    if (IsCompact() && pathtype >= 0 && pathtype <= 2 && !ShortPathHasExtensions())
        SetShortPathWord(GetPathWidth(), uint32_t(pathtype));
    else if (m_kind & kShortRecord)
        Spill().path.pathtype = int16_t(pathtype);
    else
        GetPathData()->pathtype = int16_t(pathtype);
}

void CGDSElement::SetWidth(int width)
{
    if (GetKind() != ELEM_PATH)
        return;
    // INT_MIN has no positive counterpart: keep the largest width instead.
    width = width == INT_MIN ? INT_MAX : (width < 0 ? -width : width);
    if (IsPathBoxForm())
        Spill();   // its vertices follow from the width
    if (IsCompact() && width <= kShortPathMaxWidth)
        SetShortPathWord(width, ShortPathWord() >> 30);
    else if (m_kind & kShortRecord)
        Spill().path.width = width;
    else
        GetPathData()->width = width;
}

void CGDSElement::SetBgnExtn(int extn)
{
    if (IsPathBoxForm())
        Spill();   // its vertices follow from the extensions
    if (GetKind() == ELEM_PATH && IsCompact() && ShortPathHasExtensions()) {
        SetShortPathExtension(0, extn);
        return;
    }
    if (GetKind() != ELEM_PATH || (extn == 0 && !(m_flags & ELEM_FLAG_EXT)))
        return;
    EnsureExt();
    reinterpret_cast<PathExt*>(ExtBlock())->bgnextn = extn;
}

void CGDSElement::SetEndExtn(int extn)
{
    if (IsPathBoxForm())
        Spill();
    if (GetKind() == ELEM_PATH && IsCompact() && ShortPathHasExtensions()) {
        SetShortPathExtension(1, extn);
        return;
    }
    if (GetKind() != ELEM_PATH || (extn == 0 && !(m_flags & ELEM_FLAG_EXT)))
        return;
    EnsureExt();
    reinterpret_cast<PathExt*>(ExtBlock())->endextn = extn;
}

int32_t CGDSElement::GetRawBgnExtn() const
{
    if (GetKind() == ELEM_PATH && IsCompact())
        return ShortPathHasExtensions() ? ShortPathExtension(0) : 0;
    return GetKind() == ELEM_PATH && (m_flags & ELEM_FLAG_EXT) ? reinterpret_cast<const PathExt*>(ExtBlock())->bgnextn : 0;
}

int32_t CGDSElement::GetRawEndExtn() const
{
    if (GetKind() == ELEM_PATH && IsCompact())
        return ShortPathHasExtensions() ? ShortPathExtension(1) : 0;
    return GetKind() == ELEM_PATH && (m_flags & ELEM_FLAG_EXT) ? reinterpret_cast<const PathExt*>(ExtBlock())->endextn : 0;
}

void CGDSElement::SetString(const char* text)
{
    if (text)
        SetString(text, std::strlen(text));
}

void CGDSElement::SetString(const char* text, size_t length)
{
    TextData* t = text ? EditTextData() : nullptr;
    if (!t)
        return;
    // Stop at an embedded NUL, as the padding of GDS-II strings is one.
    length = strnlen(text, length);
    char* copy = reinterpret_cast<char*>(NewBytes(length + 1, false));
    std::memcpy(copy, text, length);
    copy[length] = 0;
    DeleteBytes(t->string);
    t->string = copy;
}

void CGDSElement::SetPresentation(const unsigned char* bytes, int length)
{
    TextData* t = bytes && length >= 0 ? EditTextData() : nullptr;
    if (!t)
        return;
    length = std::min(length, 0xFFFF);
    // The usual two bytes stay in the kind data.
    unsigned char* copy = size_t(length) > sizeof t->presentation.bytes ? NewBytes(size_t(length), false) : nullptr;
    if (copy)
        std::memcpy(copy, bytes, size_t(length));
    if (t->presentationLength > sizeof t->presentation.bytes)
        DeleteBytes(t->presentation.block);
    if (copy)
        t->presentation.block = copy;
    else
        std::memcpy(t->presentation.bytes, bytes, size_t(length));
    t->presentationLength = uint16_t(length);
    // Only the second byte (the low byte of the word) carries font and justification; a
    // damaged record without it gives the defaults.
    int b = length >= 2 ? bytes[1] : 0;
    t->font = (b >> 4) & 3;
    t->vjust = Justification((b >> 2) & 3);
    t->hjust = Justification(b & 3);
}

void CGDSElement::SetStrans(const unsigned char* bytes, int length)
{
    if (!CarriesTransform())
        return;
    // Always two flag bytes: a short (damaged) record leaves the missing ones 0. A STRANS
    // starts the transform anew: magnification 1, angle 0.
    unsigned char flags[2] = {0, 0};
    size_t n = bytes ? std::min<size_t>(2, size_t(uint16_t(length))) : 0;
    if (n)
        std::memcpy(flags, bytes, n);
    SetRefTrans(RefTransform{{flags[0], flags[1]}, 0, RefTrans().resolved});
    m_flags |= ELEM_FLAG_STRANS;
    if (m_flags & ELEM_FLAG_EXT)
        InitExt(ExtBlock());   // magnification 1, angle 0, these flag bytes
}

void CGDSElement::SetMag(double mag)
{
    if (CarriesTransform() && !(m_flags & ELEM_FLAG_EXT) && mag == 1.0) {
        m_flags |= ELEM_FLAG_STRANS;   // nothing the record cannot hold
        return;
    }
    if (StransData* s = EnsureStrans())
        s->mag = mag;
}

void CGDSElement::SetAngle(double angle)
{
    if (CarriesTransform() && !(m_flags & ELEM_FLAG_EXT)) {
        // Quarter turns need no StransData.
        for (int q = 0; q < 4; ++q)
            if (angle == 90.0 * q) {
                RefTransform t = RefTrans();
                t.quarters = uint8_t(q);
                SetRefTrans(t);
                m_flags |= ELEM_FLAG_STRANS;
                return;
            }
    }
    if (StransData* s = EnsureStrans())
        s->angle = angle;
}

// The flag bytes live in the record (and in StransData when there is one).
void CGDSElement::SetRefFlagBit(int byte, unsigned char bit, bool on)
{
    if (!CarriesTransform() || !(m_flags & ELEM_FLAG_STRANS))
        return;   // no transform yet: nothing to change
    RefTransform t = RefTrans();
    unsigned char& b = t.flags[byte];
    b = on ? (b | bit) : static_cast<unsigned char>(b & ~bit);
    SetRefTrans(t);
    if (StransData* s = GetStransData()) {
        s->flags = s->flagBytes;
        s->flagBytes[byte] = b;
    }
}

void CGDSElement::SetReflected(bool on)
{
    SetRefFlagBit(0, 0x80, on);
}

void CGDSElement::SetAbsMag(bool on)
{
    SetRefFlagBit(1, 0x04, on);
}

void CGDSElement::SetAbsAngle(bool on)
{
    SetRefFlagBit(1, 0x02, on);
}

void CGDSElement::SetFont(int font)
{
    if (TextData* t = EditTextData())
        t->font = font;
}

void CGDSElement::SetVertJustification(int v)
{
    if (TextData* t = EditTextData())
        t->vjust = v;
}

void CGDSElement::SetHorzJustification(int h)
{
    if (TextData* t = EditTextData())
        t->hjust = h;
}

void CGDSElement::SetColRow(int columns, int rows)
{
    if (GetKind() == ELEM_AREF) {
        // A short record's vertices follow from its counts: they go aside first.
        if (IsCompact())
            Spill();
        RefData* a = GetRefData();
        a->columns = columns;
        a->rows = rows;
    }
}

void CGDSElement::SetSNameIndex(int index)
{
    if (IsReference())
        SetLayerField(index);
}

void CGDSElement::SetRefStructure(CGDSStructure* target)
{
    if (!IsReference() || !target)
        return;
    const int index = ElementStructureNameIndex(target);
    CGDSLib* lib = GetLibrary();
    if (index < 0 || !lib || ElementLibraryStructure(lib, index) != target)
        return;
    SetLayerField(index);
    RefTransform t = RefTrans();
    t.resolved = 1;
    SetRefTrans(t);
}

// ---------------------------------------------------------------- getters

int CGDSElement::GetDataType() const
{
    if (GetKind() == ELEM_TEXT)
        return GetTextType();
    return GetRawDataType();
}

int CGDSElement::GetTextType() const
{
    if (GetKind() == ELEM_TEXT && IsCompact())
        return int16_t(m_compact.datatype);
    TextData* t = GetTextData();
    return t ? t->texttype : 0;
}

int CGDSElement::GetPathType() const
{
    if (GetKind() != ELEM_PATH)
        return 0;
    if (IsCompact())
        return ShortPathHasExtensions() ? 4 : int(ShortPathWord() >> 30);
    return GetPathData()->pathtype;
}

const char* CGDSElement::GetString() const
{
    if (GetKind() == ELEM_TEXT && IsCompact())
        return (ShortTextBytes()[3] & kShortTextHasString)
                   ? reinterpret_cast<const char*>(this) + kShortTextStringAt
                   : nullptr;
    TextData* t = GetTextData();
    return t ? t->string : nullptr;
}

const unsigned char* CGDSElement::GetPresentation(int* length) const
{
    if (GetKind() == ELEM_TEXT && IsCompact()) {
        const int n = ShortTextBytes()[2];
        if (length)
            *length = n;
        return n ? ShortTextBytes() : nullptr;
    }
    TextData* t = GetTextData();
    if (length)
        *length = t ? t->presentationLength : 0;
    if (!t || !t->presentationLength)
        return nullptr;
    return t->presentationLength > sizeof t->presentation.bytes ? t->presentation.block : t->presentation.bytes;
}

int CGDSElement::GetFont() const
{
    if (GetKind() == ELEM_TEXT && IsCompact())
        return ShortTextBytes()[3] & 3;
    TextData* t = GetTextData();
    return t ? t->font : 0;
}

int CGDSElement::GetVertJustification() const
{
    if (GetKind() == ELEM_TEXT && IsCompact())
        return (ShortTextBytes()[3] >> 2) & 3;
    TextData* t = GetTextData();
    return t ? t->vjust : 0;
}

int CGDSElement::GetHorzJustification() const
{
    if (GetKind() == ELEM_TEXT && IsCompact())
        return (ShortTextBytes()[3] >> 4) & 3;
    TextData* t = GetTextData();
    return t ? t->hjust : 0;
}

int CGDSElement::GetSNameIndex() const
{
    return IsReference() ? LayerField() : -1;
}

const char* CGDSElement::GetSName() const
{
    if (!IsReference() || LayerField() == -1)
        return nullptr;
    CGDSLib* lib = GetLibrary();
    return lib ? ElementLibraryName(lib, LayerField()) : nullptr;
}

int CGDSElement::GetColumns() const
{
    if (GetKind() == ELEM_AREF)
        return IsCompact() ? Lattice().columns : GetRefData()->columns;
    return IsReference() ? 0 : -1;
}

int CGDSElement::GetRows() const
{
    if (GetKind() == ELEM_AREF)
        return IsCompact() ? Lattice().rows : GetRefData()->rows;
    return IsReference() ? 0 : -1;
}

CGDSStructure* CGDSElement::GetRefStructure() const
{
    if (!IsReference() || !RefTrans().resolved)
        return nullptr;
    CGDSLib* lib = GetLibrary();
    return lib ? ElementLibraryStructure(lib, LayerField()) : nullptr;
}

double CGDSElement::GetMag() const
{
    StransData* s = GetStransData();
    return s ? s->mag : 1.0;
}

double CGDSElement::GetAngle() const
{
    if (StransData* s = GetStransData())
        return s->angle;
    return CarriesTransform() ? 90.0 * RefTrans().quarters : 0.0;
}

bool CGDSElement::IsReflected() const
{
    return CarriesTransform() && (m_flags & ELEM_FLAG_STRANS) && RefTrans().flags[0] != 0;
}

bool CGDSElement::IsAbsMag() const
{
    return CarriesTransform() && (m_flags & ELEM_FLAG_STRANS) && (RefTrans().flags[1] & 0x04);
}

bool CGDSElement::IsAbsAngle() const
{
    return CarriesTransform() && (m_flags & ELEM_FLAG_STRANS) && (RefTrans().flags[1] & 0x02);
}

double CGDSElement::GetRawWidth() const
{
    return GetKind() == ELEM_PATH ? double(GetPathWidth()) : 1.0;
}

double CGDSElement::GetWidth() const
{
    return GetKind() == ELEM_PATH ? double(GetPathWidth()) * GetUnit() : 1.0;
}

double CGDSElement::GetBgnExtn() const
{
    return GetKind() == ELEM_PATH ? double(GetRawBgnExtn()) * GetUnit() : 0.0;
}

double CGDSElement::GetEndExtn() const
{
    return GetKind() == ELEM_PATH ? double(GetRawEndExtn()) * GetUnit() : 0.0;
}

CGDSLib* CGDSElement::GetLibrary() const
{
    return m_lib ? ElementLibraryAt(m_lib) : nullptr;
}

double CGDSElement::GetUnit() const
{
    CGDSLib* lib = GetLibrary();
    return lib ? ElementLibraryUnit(lib) : 1.0;
}

bool CGDSElement::GetBBox(double& xmin, double& ymin, double& xmax, double& ymax) const
{
    if (m_box[0] == INT_MAX) {
        xmin = 2147483647.0;
        return false;
    }
    double u = GetUnit();
    xmin = m_box[0] * u;
    ymin = m_box[1] * u;
    xmax = m_box[2] * u;
    ymax = m_box[3] * u;
    return true;
}

bool CGDSElement::GetLayerDataType(int& layer, int& datatype) const
{
    if (!IsReference()) {
        layer = LayerField();
        datatype = GetDataType();
        return true;
    }
    CGDSStructure* target = GetRefStructure();
    if (!target) {
        layer = -1;
        datatype = -1;
        return false;
    }
    return ElementFindFirstReal(target, layer, datatype);
}

bool CGDSElement::IsValidARef() const
{
    RefData* r = GetRefData();
    return r && GetColumns() >= 1 && GetRows() >= 1 && GetNumPoints() == 3 && HasCoords();
}

// ---------------------------------------------------------------- box

void CGDSElement::CalcBBox()
{
    if (m_flags & ELEM_FLAG_RECT) {
        m_flags |= ELEM_FLAG_BBOX;   // the box holds the vertices
        return;
    }
    if (CountWord() == 0 || IsReference())
        return;
    CalcBBoxFrom(GetXY(), GetNumPoints());
}

void CGDSElement::CalcBBoxFrom(const int32_t* xy, int n)
{
    if (m_flags & ELEM_FLAG_RECT) {
        m_flags |= ELEM_FLAG_BBOX;
        return;
    }
    if (CountWord() == 0 || IsReference() || !xy || n <= 0)
        return;
    if (GetKind() == ELEM_PATH) {
        PathBBox(xy, n);
    } else {
        BoxAcc b;
        for (int i = 0; i < n; ++i)
            b.Add(xy[2 * i], xy[2 * i + 1]);
        if (GetKind() == ELEM_TEXT) {
            b.x0 -= 3;
            b.y0 -= 3;
            b.x1 += 3;
            b.y1 += 3;
        }
        SetRawBBox(BoxAcc::Clamp(b.x0), BoxAcc::Clamp(b.y0), BoxAcc::Clamp(b.x1), BoxAcc::Clamp(b.y1));
    }
    m_flags |= ELEM_FLAG_BBOX;
}

// The box of everything a path paints: every segment as a band of the path width, the
// joins (round, or mitred up to the mitre limit) and the extended ends.
void CGDSElement::PathBBox(const int32_t* xy, int n)
{
    const int64_t h = GetPathWidth() / 2;
    const int type = GetPathType();
    int64_t bgnE = 0, endE = 0;
    if (type == 1 || type == 2)
        bgnE = endE = h;
    else if (type == 4) {
        bgnE = GetRawBgnExtn();
        endE = GetRawEndExtn();
    }
    const bool mitred = type == 0 || type == 2 || type == 4;

    BoxAcc b;
    if (n == 2 && (xy[0] == xy[2]) != (xy[1] == xy[3])) {
        // The common wire of one axis-parallel segment: its band and extended ends in
        // integers (the points the general way below finds exactly for it).
        const int64_t ux = xy[2] > xy[0] ? 1 : xy[2] < xy[0] ? -1 : 0;
        const int64_t uy = xy[3] > xy[1] ? 1 : xy[3] < xy[1] ? -1 : 0;
        auto band = [&](int64_t px, int64_t py) {
            b.Add(px - uy * h, py + ux * h);
            b.Add(px + uy * h, py - ux * h);
        };
        b.Add(xy[0], xy[1]);
        b.Add(xy[2], xy[3]);
        band(xy[0], xy[1]);
        band(xy[2], xy[3]);
        band(int64_t(xy[0]) - ux * bgnE, int64_t(xy[1]) - uy * bgnE);
        band(int64_t(xy[2]) + ux * endE, int64_t(xy[3]) + uy * endE);
        SetRawBBox(BoxAcc::Clamp(b.x0), BoxAcc::Clamp(b.y0), BoxAcc::Clamp(b.x1), BoxAcc::Clamp(b.y1));
        return;
    }
    int64_t length = 0;
    for (int i = 0; i < n; ++i)
        b.Add(xy[2 * i], xy[2 * i + 1]);
    for (int i = 1; i < n; ++i)
        length += std::llabs(int64_t(xy[2 * i]) - xy[2 * i - 2]) + std::llabs(int64_t(xy[2 * i + 1]) - xy[2 * i - 1]);

    if (length == 0) {
        // All vertices in one place: the dot a zero-length path paints.
        if (n >= 2 && h > 0) {
            int64_t x = xy[0], y = xy[1];
            if (type == 0 || type == 1) {
                b.Add(x, y + h);
                b.Add(x, y - h);
            } else if (type == 2) {
                b.Add(x + h, y + h);
                b.Add(x - h, y - h);
            } else if (type == 4) {
                b.Add(x - bgnE, y + h);
                b.Add(x, y - h);
                b.Add(x + endE, y + h);
            }
        }
        if (b.x1 == b.x0)
            b.x1 = b.x0 + 1;
        if (b.y1 == b.y0)
            b.y1 = b.y0 + 1;
        SetRawBBox(BoxAcc::Clamp(b.x0), BoxAcc::Clamp(b.y0), BoxAcc::Clamp(b.x1), BoxAcc::Clamp(b.y1));
        return;
    }

    // Index of the first and last vertex that differ from their neighbour.
    int first = 1;
    while (first < n && xy[2 * first] == xy[0] && xy[2 * first + 1] == xy[1])
        ++first;
    int last = n - 2;
    while (last >= 0 && xy[2 * last] == xy[2 * n - 2] && xy[2 * last + 1] == xy[2 * n - 1])
        --last;

    auto dir = [&](int from, int to, double& dx, double& dy) {
        dx = double(xy[2 * to]) - xy[2 * from];
        dy = double(xy[2 * to + 1]) - xy[2 * from + 1];
        double len = std::sqrt(dx * dx + dy * dy);
        dx /= len;
        dy /= len;
    };
    auto band = [&](double px, double py, double ux, double uy) {
        // Two corners across the line through (px, py) with direction (ux, uy).
        if (ux == 0 || uy == 0) {   // axis-parallel: exact integers
            b.Add(int64_t(px) + int64_t(-uy) * h, int64_t(py) + int64_t(ux) * h);
            b.Add(int64_t(px) - int64_t(-uy) * h, int64_t(py) - int64_t(ux) * h);
        } else {
            b.AddD(px - uy * double(h), py + ux * double(h));
            b.AddD(px + uy * double(h), py - ux * double(h));
        }
    };

    // Segment bands.
    int prev = 0;
    double pux = 0, puy = 0;
    bool havePrev = false;
    for (int i = 1; i < n; ++i) {
        if (xy[2 * i] == xy[2 * prev] && xy[2 * i + 1] == xy[2 * prev + 1])
            continue;
        double ux, uy;
        dir(prev, i, ux, uy);
        band(xy[2 * prev], xy[2 * prev + 1], ux, uy);
        band(xy[2 * i], xy[2 * i + 1], ux, uy);
        if (havePrev) {
            // Join at vertex prev between the previous direction and this one.
            double px = xy[2 * prev], py = xy[2 * prev + 1];
            double dot = pux * ux + puy * uy;
            if (!mitred) {
                b.AddD(px - double(h), py - double(h));
                b.AddD(px + double(h), py + double(h));
            } else if (dot < 1.0) {
                double c = std::sqrt((1.0 + dot) / 2.0);   // cos of half the turn
                if (c > 0 && 1.0 / c <= kMiterLimit) {
                    double bx = pux - ux, by = puy - uy;   // towards the outer side
                    double bl = std::sqrt(bx * bx + by * by);
                    if (bl > 0) {
                        double d = double(h) / c;
                        b.AddD(px + bx / bl * d, py + by / bl * d);
                    }
                }
            }
        }
        pux = ux;
        puy = uy;
        havePrev = true;
        prev = i;
    }

    // Ends pushed outward along their segment by the extension.
    if (first < n && last >= 0) {
        double ux, uy;
        dir(0, first, ux, uy);
        double sx = xy[0] - ux * double(bgnE), sy = xy[1] - uy * double(bgnE);
        if (ux == 0 || uy == 0)
            band(double(int64_t(xy[0]) - int64_t(ux) * bgnE), double(int64_t(xy[1]) - int64_t(uy) * bgnE), ux, uy);
        else
            band(sx, sy, ux, uy);
        dir(last, n - 1, ux, uy);
        double ex = xy[2 * n - 2] + ux * double(endE), ey = xy[2 * n - 1] + uy * double(endE);
        if (ux == 0 || uy == 0)
            band(double(int64_t(xy[2 * n - 2]) + int64_t(ux) * endE), double(int64_t(xy[2 * n - 1]) + int64_t(uy) * endE), ux, uy);
        else
            band(ex, ey, ux, uy);
    }
    SetRawBBox(BoxAcc::Clamp(b.x0), BoxAcc::Clamp(b.y0), BoxAcc::Clamp(b.x1), BoxAcc::Clamp(b.y1));
}

void CGDSElement::UpdateBBox(CGDSStructure*)
{
    if (!(m_flags & ELEM_FLAG_BBOX) && !IsReference())
        CalcBBox();
}

void CGDSElement::RecalcBBox()
{
    if (!IsReference())
        CalcBBox();
}

void CGDSElement::OffsetBBox(int dx, int dy)
{
    if (m_box[0] == INT_MAX)
        return;   // an empty box stays empty
    if ((m_flags & ELEM_FLAG_RECT) || IsPathBoxForm())
        StoreBoxFormVertices();
    // Wrap-free: the box stays within the int32 range.
    m_box[0] = BoxAcc::Clamp(int64_t(m_box[0]) + dx);
    m_box[2] = BoxAcc::Clamp(int64_t(m_box[2]) + dx);
    m_box[1] = BoxAcc::Clamp(int64_t(m_box[1]) + dy);
    m_box[3] = BoxAcc::Clamp(int64_t(m_box[3]) + dy);
}
