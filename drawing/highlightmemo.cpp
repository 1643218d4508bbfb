/*
 * Reset sets the picture size and forgets every highlight; SignRepeat keeps one bit per pixel per
 * sign, and OutlineRepeat keeps whole-pixel outlines in a fixed hashed table where a new outline
 * overwrites its slot.
 */
#include "drawing/highlightmemo.h"

#include <algorithm>
#include <cstring>

void CHighlightMemo::Reset(int width, int height)
{
    // Negative sizes clamp to 0, so SignRepeat then rejects every pixel.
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
    Outline key;
    key.count = std::uint32_t(count);
    bool fits = true;
    // All ten coordinates are filled, unused ones 0, so keys compare whole; a coordinate outside
    // 32 bits reports no repeat.
    for (std::size_t i = 0; i < 2 * kMaxPoints; ++i) {
        const double v = i < std::size_t(2 * count) ? pts[i] : 0.0;
        fits = fits && v >= -2147483648.0 && v <= 2147483647.0;
        key.xy[i] = fits ? std::int32_t(v) : 0;
    }
    if (!fits)
        return false;
    std::uint64_t h = key.count;
    for (std::size_t i = 0; i < 2 * kMaxPoints; i += 2)
        h = (h ^ (std::uint64_t(std::uint32_t(key.xy[i])) << 32 | std::uint32_t(key.xy[i + 1]))) * 0x9E3779B97F4A7C15ull;
    if (m_outlines.empty())
        m_outlines.resize(kSlots);
    // Bits 40 to 49 of the hash pick one of 1024 slots.
    Outline& slot = m_outlines[(h >> 40) & (kSlots - 1)];
    // An empty slot has count 0, and a key's count is at least 2, so it never matches.
    if (!std::memcmp(&slot, &key, sizeof key))
        return true;
    slot = key;
    return false;
}
