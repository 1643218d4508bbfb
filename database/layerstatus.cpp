/*
 * Implements the (layer, datatype) key encoding and the LayerStatus style record. MakeLayerKey and
 * SplitLayerKey are inverses. They rest on a raw 64-bit packing, plus a swap for the few pairs
 * whose raw key would fall into the dense range. CreateDefault builds a style from the layer
 * number, taking a colour from NamedColourTable and a fill pattern. Assign copies settings and
 * leaves the pen to be rebuilt on demand, while ApplyToMatching and ApplyLayerMap push one style's
 * settings onto the styles of a map.
 */
#include "database/layerstatus.h"

#include "database/fillpatterns.h"

namespace {

constexpr std::int64_t kHalf32 = std::int64_t(1) << 31;
constexpr std::int64_t kFull32 = std::int64_t(1) << 32;

// Order-preserving one-to-one map of every (int32, int32) pair onto int64.
std::int64_t RawKey(std::int32_t layer, std::int32_t datatype)
{
    // Adding 2^31 moves the datatype into [0, 2^32), so it never borrows from the layer part.
    // Example: (-1, 0) gives -2^32 + 2^31 = -2147483648, and (0, INT32_MIN) gives 0.
    return std::int64_t(layer) * kFull32 + (std::int64_t(datatype) + kHalf32);
}

void SplitRawKey(std::int64_t raw, std::int32_t& layer, std::int32_t& datatype)
{
    // Floor division: raw = layer * 2^32 + (datatype + 2^31), remainder in [0, 2^32).
    std::int64_t l = raw / kFull32;
    // Division truncates toward zero, so a negative raw key leaves a negative remainder. Adding
    // 2^32 and taking one from the layer restores floor division. Example: raw -2^31 gives l 0 and
    // rem -2^31, corrected to layer -1 and rem 2^31, which is datatype 0.
    std::int64_t rem = raw % kFull32;
    if (rem < 0) {
        rem += kFull32;
        --l;
    }
    layer = static_cast<std::int32_t>(l);
    datatype = static_cast<std::int32_t>(rem - kHalf32);
}

int PositiveMod(std::int32_t value, int modulus)
{
    // % keeps the sign of value: -1 % 40 is -1, and the correction turns it into 39.
    int r = static_cast<int>(value % modulus);
    return r < 0 ? r + modulus : r;
}

}  // namespace

// Common pairs take the dense keys 0..65791. The only other pairs whose raw key
// falls into that range are (0, d) with d within 65792 of INT32_MIN; they swap
// keys with their dense twin, whose raw key is otherwise unused.
LayerKey MakeLayerKey(std::int32_t layer, std::int32_t datatype)
{
    // Example: (1, 5) gets slot 1 * 257 + 5 + 1 = 263.
    const int slot = LayerTableSlot(layer, datatype);
    if (slot >= 0)
        return slot;
    const std::int64_t raw = RawKey(layer, datatype);
    // Only layer 0 with raw = datatype + 2^31 lands here. Such a pair takes the raw key of the
    // common pair that owns slot k. Example: (0, INT32_MIN) has raw 0, slot 0 belongs to (0, -1),
    // so the key is RawKey(0, -1) = 2147483647.
    if (raw >= 0 && raw < kLayerTableSize) {
        const int k = static_cast<int>(raw);
        return RawKey(k / kLayerTableDatatypes, k % kLayerTableDatatypes - 1);
    }
    return raw;
}

void SplitLayerKey(LayerKey key, std::int32_t& layer, std::int32_t& datatype)
{
    // Every dense key belongs to a common pair, so it decodes straight from the slot layout.
    if (key >= 0 && key < kLayerTableSize) {
        layer = static_cast<std::int32_t>(key / kLayerTableDatatypes);
        datatype = static_cast<std::int32_t>(key % kLayerTableDatatypes - 1);
        return;
    }
    SplitRawKey(key, layer, datatype);
    // Common pairs never receive their raw key, so a raw key that decodes to one must be a swapped
    // key, and its slot holds the original pair. Tracing 2147483647: SplitRawKey gives (0, -1),
    // whose slot is 0, and SplitRawKey(0) gives (0, INT32_MIN).
    if (IsCommonLayerPair(layer, datatype))
        SplitRawKey(LayerTableSlot(layer, datatype), layer, datatype);
}

// CreateDefault picks a row as the layer mod 40, so the number of rows must equal
// kNamedColourCount.
const NamedColour NamedColourTable[kNamedColourCount] = {
    {0, 0, 0, "Black"},
    {165, 42, 0, "Brown"},
    {0, 64, 64, "Dark Olive Green"},
    {0, 85, 0, "Dark Green"},
    {0, 0, 94, "Dark Teal"},
    {139, 0, 0, "Dark red"},
    {75, 0, 130, "Indigo"},
    {40, 40, 40, "Dark grey"},
    {0, 0, 139, "Dark blue"},
    {255, 104, 32, "Orange"},
    {139, 139, 0, "Dark yellow"},
    {0, 147, 0, "Green"},
    {56, 142, 142, "Teal"},
    {0, 0, 255, "Blue"},
    {123, 123, 192, "Blue-grey"},
    {153, 102, 102, "Grey-red"},
    {255, 0, 0, "Red"},
    {255, 173, 91, "Light orange"},
    {50, 205, 50, "Lime"},
    {60, 179, 113, "Sea green"},
    {127, 255, 212, "Aqua"},
    {125, 158, 192, "Light blue"},
    {128, 0, 128, "Violet"},
    {51, 102, 255, "Cerrulean Blue"},
    {0, 153, 102, "Salat"},
    {255, 215, 0, "Gold"},
    {255, 255, 0, "Yellow"},
    {0, 255, 0, "Bright green"},
    {64, 224, 208, "Turquoise"},
    {255, 102, 153, "Pale salmon"},
    {72, 0, 72, "Plum"},
    {204, 153, 0, "Orange Brown"},
    {153, 51, 255, "Blue Violet"},
    {210, 180, 140, "Tan"},
    {204, 53, 255, "Bright Violet"},
    {152, 251, 152, "Pale green "},
    {175, 238, 238, "Pale turquoise"},
    {104, 131, 139, "Pale blue"},
    {255, 51, 204, "Bright volet"},
    {153, 102, 0, "VanDyke Brown"},
};

LayerStatus::LayerStatus() = default;

LayerStatus::~LayerStatus() = default;

void LayerStatus::Release()
{
    // With m_penWanted cleared, GetPen keeps returning null instead of rebuilding. With
    // m_hasDescription cleared, GetDescription returns null.
    m_pen.reset();
    m_penWanted = false;
    m_hasDescription = false;
    m_description.clear();
}

void LayerStatus::SetDescription(const char* text)
{
    // Null and "" stay distinct: null means no description, "" means an empty one.
    m_hasDescription = text != nullptr;
    m_description = text ? text : "";
}

void LayerStatus::SetPatternIndex(int index)
{
    // Any out-of-range index is stored as -1, so the pattern table lookups only ever receive a
    // valid index or -1.
    m_patternIndex = (index >= 0 && index < kFillPatternCount) ? index : -1;
}

wxBitmap* LayerStatus::GetPatternBitmap() const { return GetFillPatternBitmap(m_patternIndex); }
wxMask* LayerStatus::GetPatternMask() const { return GetFillPatternMask(m_patternIndex); }
wxBrush* LayerStatus::GetPatternBrush() const { return GetFillPatternBrush(m_patternIndex); }

void LayerStatus::RebuildPen()
{
    // Only marks a pen as wanted. The pen is built on the next GetPen, so outline settings changed
    // after this call still take effect.
    m_pen.reset();
    m_penWanted = true;
}

wxPen* LayerStatus::GetPen() const
{
    // The cast works because the kPen codes are the toolkit's own pen style values.
    if (m_penWanted && !m_pen)
        m_pen = std::make_unique<wxPen>(m_outlineColour, m_penWidth, static_cast<wxPenStyle>(m_penStyle));
    return m_pen.get();
}

static std::uint32_t ToRGB(const wxColour& c)
{
    // An invalid colour reads as 0. Example: (255, 104, 32) packs to 0xFF6820.
    if (!c.IsOk())
        return 0;
    return std::uint32_t(c.Red()) << 16 | std::uint32_t(c.Green()) << 8 | c.Blue();
}

std::uint32_t LayerStatus::GetFillRGB() const { return ToRGB(m_fillColour); }
std::uint32_t LayerStatus::GetOutlineRGB() const { return ToRGB(m_outlineColour); }

LayerStatus* LayerStatus::CreateDefault(std::int32_t layer, std::int32_t datatype)
{
    auto* s = new LayerStatus;
    s->m_layer = layer;
    s->m_datatype = datatype;
    s->m_visible = true;
    // Example: layer 45 takes colour row 5 and layer -1 takes row 39.
    const NamedColour& nc = NamedColourTable[PositiveMod(layer, kNamedColourCount)];
    const wxColour colour(nc.red, nc.green, nc.blue, wxALPHA_OPAQUE);
    s->m_fillBrush = wxBrush(colour, wxBRUSHSTYLE_SOLID);
    s->m_patternIndex = PositiveMod(layer, kFillPatternCount);
    s->m_fillColour = colour;
    s->m_outlineColour = colour;
    s->m_penStyle = kPenSolid;
    s->m_penWidth = 1;
    // Without this call GetPen would return null for a fresh default style.
    s->RebuildPen();
    // A default style gets an empty description rather than none.
    s->SetDescription("");
    return s;
}

void LayerStatus::Assign(const LayerStatus& source)
{
    if (&source == this)
        return;
    m_layer = source.m_layer;
    m_datatype = source.m_datatype;
    m_fillBrush = source.m_fillBrush;
    if (source.m_patternIndex >= 0)
        m_patternIndex = source.m_patternIndex;
    m_fillColour = source.m_fillColour;
    m_outlineColour = source.m_outlineColour;
    // Copies the none-versus-empty distinction as well as the text.
    SetDescription(source.GetDescription());
    m_visible = source.m_visible;
    m_fillSolid = source.m_fillSolid;
    m_drawHatch = source.m_drawHatch;
    m_penStyle = source.m_penStyle;
    m_penWidth = source.m_penWidth;
    m_order3D = source.m_order3D;
    m_height3D = source.m_height3D;
    m_zLevel3D = source.m_zLevel3D;
    // The pen itself is not copied; the next GetPen builds it from the copied outline colour,
    // width and style.
    RebuildPen();
}

static bool SameRGB(const wxColour& a, const wxColour& b)
{
    // Two invalid colours compare equal, and alpha is ignored.
    if (!a.IsOk() || !b.IsOk())
        return a.IsOk() == b.IsOk();
    return a.Red() == b.Red() && a.Green() == b.Green() && a.Blue() == b.Blue();
}

bool LayerStatus::operator==(const LayerStatus& o) const
{
    if (m_penWidth != o.m_penWidth || m_penStyle != o.m_penStyle || m_datatype != o.m_datatype ||
        m_layer != o.m_layer || m_visible != o.m_visible || m_fillSolid != o.m_fillSolid ||
        m_drawHatch != o.m_drawHatch)
        return false;
    if (!SameRGB(m_fillColour, o.m_fillColour) || !SameRGB(m_outlineColour, o.m_outlineColour))
        return false;
    // A -1 on either side matches any pattern.
    if (m_patternIndex >= 0 && o.m_patternIndex >= 0 && m_patternIndex != o.m_patternIndex)
        return false;
    return m_order3D == o.m_order3D && m_height3D == o.m_height3D && m_zLevel3D == o.m_zLevel3D;
}

std::int32_t LayerStatus::ApplyToMatching(std::map<LayerKey, LayerStatus*>& layerMap) const
{
    std::int32_t n = 0;
    for (auto& entry : layerMap) {
        LayerStatus* s = entry.second;
        // Matches by the layer and datatype fields, not by the map key. If this style is itself in
        // the map, it is counted even though Assign skips it.
        if (s && s->m_layer == m_layer && s->m_datatype == m_datatype) {
            s->Assign(*this);
            ++n;
        }
    }
    return n;
}

std::int32_t ApplyLayerMap(const LayerMap& source, LayerMap& target)
{
    std::int32_t n = 0;
    for (auto& entry : target) {
        auto it = source.find(entry.first);
        // Entries that are null on either side are skipped and not counted.
        if (it == source.end() || !it->second || !entry.second)
            continue;
        entry.second->Assign(*it->second);
        ++n;
    }
    return n;
}
