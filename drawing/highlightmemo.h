#pragma once
// The selection highlights one walk has drawn. A highlight's pixels follow from its
// whole-pixel points alone, and it is drawn in AND mixing: once drawn, every pixel it touches
// stays within the axis colour, so the same outline or sign drawn again changes nothing. A
// whole view selected draws the same small signs and outlines at the same places over and
// over (cells placed close together, labels on one spot); the repeats are passed over. Signs
// are remembered by their pixel, outlines of a few points in a small table that forgets on
// collisions (a forgotten one is merely drawn again).
//
// Threads: one walk's own.
#include <cstddef>
#include <cstdint>
#include <vector>

class CHighlightMemo {
public:
    // The signs DrawSelectionHighlight puts on points.
    enum Sign { kSquare = 0, kCross = 1, kDiamond = 2 };
    // A picture of this size, nothing drawn yet.
    void Reset(int width, int height);
    // Whether the outline through these points (truncated to whole pixels), or the sign at
    // this pixel, was remembered; if not, it is remembered now.
    bool OutlineRepeat(const double* pts, std::int64_t count);
    bool SignRepeat(int x, int y, Sign sign);

private:
    static constexpr std::size_t kMaxPoints = 5;  // a rectangle's ring
    static constexpr std::size_t kSlots = std::size_t(1) << 10;  // repeats come close together
    struct Outline {
        std::uint32_t count = 0;  // 0: empty
        std::int32_t xy[2 * kMaxPoints] = {};  // unused points 0
    };

    int m_width = 0, m_height = 0;
    std::vector<std::uint64_t> m_signs[3];  // one bit per pixel for each sign
    std::vector<Outline> m_outlines;
};
