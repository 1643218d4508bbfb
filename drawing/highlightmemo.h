#pragma once
// The selection highlights one walk has drawn. A highlight's pixels follow from its
// whole-pixel points and its code alone, and it is drawn in AND mixing: once drawn, every
// pixel it touches stays within the axis colour, so the same highlight drawn again changes
// nothing. A whole view selected draws the same small signs and outlines at the same places
// over and over (cells placed close together, labels on one spot); the repeats are passed
// over. Signs alone (one point) are remembered by their pixel, outlines of a few points in a
// small table that forgets on collisions (a forgotten one is merely drawn again).
//
// Threads: one walk's own.
#include <cstddef>
#include <cstdint>
#include <vector>

class CHighlightMemo {
public:
    // A picture of this size, nothing drawn yet.
    void Reset(int width, int height);
    // Whether this highlight (points already truncated to whole pixels) was remembered;
    // if not, it is remembered now.
    bool Repeat(const double* pts, std::int64_t count, short code);

private:
    static constexpr std::size_t kMaxPoints = 8;
    static constexpr std::size_t kSlots = std::size_t(1) << 14;
    struct Outline {
        std::uint32_t count = 0;  // 0: empty
        std::int32_t code = 0;
        std::int32_t xy[2 * kMaxPoints];
    };
    bool SignRepeat(int x, int y, short code);

    int m_width = 0, m_height = 0;
    // One bit per pixel for each sign that goes on a first point (codes 1, 3 and 4).
    std::vector<std::uint64_t> m_signs[3];
    std::vector<Outline> m_outlines;
};
