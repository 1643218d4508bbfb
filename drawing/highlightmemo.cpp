#include "drawing/highlightmemo.h"

#include <algorithm>
#include <cstring>

namespace {

// A truncated coordinate as a 32-bit value; false when it does not fit.
bool Whole(double v, std::int32_t& out)
{
    if (!(v >= -2147483648.0 && v <= 2147483647.0))
        return false;
    out = std::int32_t(v);
    return true;
}

}  // namespace

void CHighlightMemo::Reset(int width, int height)
{
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    // Made at the first highlight: most drawings have none.
    for (std::vector<std::uint64_t>& bits : m_signs)
        bits.clear();
    m_outlines.clear();
}

bool CHighlightMemo::SignRepeat(int x, int y, Sign sign)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return false;
    std::vector<std::uint64_t>& bits = m_signs[sign];
    if (bits.empty())
        bits.assign((std::size_t(m_width) * std::size_t(m_height) + 63) / 64, 0);
    const std::size_t i = std::size_t(y) * std::size_t(m_width) + std::size_t(x);
    const std::uint64_t bit = std::uint64_t(1) << (i & 63);
    if (bits[i >> 6] & bit)
        return true;
    bits[i >> 6] |= bit;
    return false;
}

bool CHighlightMemo::OutlineRepeat(const double* pts, std::int64_t count)
{
    if (!pts || count <= 1 || std::size_t(count) > kMaxPoints)
        return false;
    std::int32_t xy[2 * kMaxPoints];
    std::uint64_t h = std::uint64_t(count);
    for (std::int64_t i = 0; i < 2 * count; ++i) {
        if (!Whole(pts[i], xy[i]))
            return false;
        h = (h ^ std::uint32_t(xy[i])) * 0x100000001B3ull;
    }
    if (m_outlines.empty())
        m_outlines.resize(kSlots);
    Outline& slot = m_outlines[(h ^ (h >> 29)) & (kSlots - 1)];
    const std::size_t bytes = std::size_t(2 * count) * sizeof(std::int32_t);
    if (slot.count == std::uint32_t(count) && !std::memcmp(slot.xy, xy, bytes))
        return true;
    slot.count = std::uint32_t(count);
    std::memcpy(slot.xy, xy, bytes);
    return false;
}
