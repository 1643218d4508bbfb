#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <wx/brush.h>
#include <wx/colour.h>
#include <wx/pen.h>

class wxBitmap;
class wxMask;

// Key of a (layer, datatype) pair in every layer map and style table.
//
// For the common range (layers 0..255, datatypes -1..255, -1 = no datatype) the
// key is layer * 257 + datatype + 1, i.e. 0..65791 without gaps, ordered by
// layer and then datatype. Every other pair of 32-bit numbers gets a key of its
// own outside 0..65791 (negative layers below, the rest above, each ordered by
// layer and datatype), so no two pairs ever share a key.
using LayerKey = std::int64_t;

constexpr int kLayerTableLayers = 256;
constexpr int kLayerTableDatatypes = 257;  // -1..255
constexpr int kLayerTableSize = kLayerTableLayers * kLayerTableDatatypes;  // 65792

inline bool IsCommonLayerPair(std::int32_t layer, std::int32_t datatype)
{
    return layer >= 0 && layer < kLayerTableLayers && datatype >= -1 && datatype < kLayerTableDatatypes - 1;
}

LayerKey MakeLayerKey(std::int32_t layer, std::int32_t datatype);
// The pair of a key made by MakeLayerKey.
void SplitLayerKey(LayerKey key, std::int32_t& layer, std::int32_t& datatype);
// Slot of a pair in a 256 x 257 table, or -1 when the pair is outside it.
inline int LayerTableSlot(std::int32_t layer, std::int32_t datatype)
{
    return IsCommonLayerPair(layer, datatype) ? layer * kLayerTableDatatypes + datatype + 1 : -1;
}

struct NamedColour {
    std::uint8_t red, green, blue;
    const char* name;
};
constexpr int kNamedColourCount = 40;
extern const NamedColour NamedColourTable[kNamedColourCount];

// Pen style codes (the toolkit's values).
enum : std::int32_t {
    kPenSolid = 100,
    kPenDot = 101,
    kPenLongDash = 102,
    kPenShortDash = 103,
    kPenDotDash = 104,
};

// How one (layer, datatype) pair is shown.
//
// The fill pattern is held as an index into the 22 fill patterns
// (database/fillpatterns.h), -1 for none; the pattern bitmap, mask and stipple
// brush are the table entries of that index (user-interface thread only). The
// drawing thread reads plain values: flags, colours (Red/Green/Blue), pattern
// index, pen style and width.
class LayerStatus {
public:
    LayerStatus();
    virtual ~LayerStatus();
    LayerStatus(const LayerStatus&) = delete;
    LayerStatus& operator=(const LayerStatus&) = delete;

    // Default style of a pair: colour row layer mod 40, pattern layer mod 22
    // (remainders taken non-negative), visible, no fills, solid pen of width 1,
    // empty description. Owned by the caller. Safe on any thread.
    static LayerStatus* CreateDefault(std::int32_t layer, std::int32_t datatype);

    // Deep copy of every setting. A source without a pattern leaves ours.
    void Assign(const LayerStatus& source);
    // Compares settings; description, brushes and pen do not count, and a
    // pattern only counts when both sides have one.
    bool operator==(const LayerStatus& other) const;
    bool operator!=(const LayerStatus& other) const { return !(*this == other); }

    // Deletes pen and description.
    void Release();
    LayerKey GetKey() const { return MakeLayerKey(m_layer, m_datatype); }

    // Assigns this style to every style of the map with our layer and datatype.
    std::int32_t ApplyToMatching(std::map<LayerKey, LayerStatus*>& layerMap) const;

    // Description: null when there is none, "" for a default style.
    const char* GetDescription() const { return m_hasDescription ? m_description.c_str() : nullptr; }
    // Whether both descriptions read the same (none reads as empty).
    bool SameDescription(const LayerStatus& other) const { return m_description == other.m_description; }
    void SetDescription(const char* text);

    // Fill pattern: index 0..21 or -1 for none; other values give none.
    int GetPatternIndex() const { return m_patternIndex; }
    bool HasPattern() const { return m_patternIndex >= 0; }
    void SetPatternIndex(int index);
    // Table entries of the pattern (null without one). User-interface thread only.
    wxBitmap* GetPatternBitmap() const;
    wxMask* GetPatternMask() const;
    wxBrush* GetPatternBrush() const;

    // Outline pen from outline colour, pen width and pen style, made when first
    // asked for after CreateDefault, Assign or RebuildPen (copies of thousands
    // of styles stay light; nothing draws with it often); null until then.
    // User-interface thread only.
    wxPen* GetPen() const;
    void RebuildPen();

    // Plain 0xRRGGBB values for code that must not copy wx objects.
    std::uint32_t GetFillRGB() const;
    std::uint32_t GetOutlineRGB() const;

    bool m_visible = false;
    bool m_fillSolid = false;
    bool m_drawHatch = false;
    std::int32_t m_layer = -1;
    std::int32_t m_datatype = -1;
    wxColour m_fillColour;     // not valid until set
    wxColour m_outlineColour;  // not valid until set
    wxBrush m_fillBrush;       // solid brush of the fill colour
    std::int32_t m_penStyle = kPenSolid;
    std::int32_t m_penWidth = 1;
    std::int32_t m_order3D = 0;
    float m_height3D = 1.0f;
    float m_zLevel3D = 0.0f;

private:
    int m_patternIndex = -1;
    bool m_hasDescription = false;
    std::string m_description;
    mutable std::unique_ptr<wxPen> m_pen;
    bool m_penWanted = false;
};

using LayerMap = std::map<LayerKey, LayerStatus*>;

// For every target entry whose key the source has with a style, assigns the
// source style to the target style. Returns how many were assigned.
std::int32_t ApplyLayerMap(const LayerMap& source, LayerMap& target);
