/*
 * Loads a FreeType face for a RasterFontSpec on first use, measures text by summing glyph
 * advances, and renders text into a one-byte-per-pixel monochrome mask that is clipped to a
 * rectangle. SetSpec only records a new description and unloads the old face. Load then opens the
 * face once per description, and Unload frees the face, the library and both caches. Measure and
 * RenderMask both decode the text bytes with DecodeTextBytes. RenderMask gathers clipped glyph
 * pieces, taken from a per-quarter-turn cache when the pen sits on a whole pixel and rendered
 * afresh otherwise, then ORs them into one mask whose box it reports.
 */
#include "platform/rasterfont.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr size_t kMaxCachedGlyphs = 2048;
// Glyphs with a bitmap side larger than this are never cached; they are rendered afresh at each
// use.
constexpr int kMaxCachedGlyphSide = 256;
constexpr int kMaxPixelSize = 2000;  // beyond this a glyph bitmap alone gets absurd
constexpr size_t kMaxGlyphs = 65536;  // keeps pen positions well inside int range

// One pixel of a rendered glyph row; grey bitmaps are thresholded so raster ops stay exact.
inline uint8_t PixelOf(const FT_Bitmap& bm, const unsigned char* row, int x)
{
    // Mono rows pack eight pixels per byte, leftmost in the top bit: x = 10 reads byte 1 with mask
    // 0x20.
    if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
        return (row[x >> 3] & (0x80 >> (x & 7))) ? 1 : 0;
    return row[x] >= 128 ? 1 : 0;
}

// access with R_OK reports true only when the file exists and this process may read it.
bool Readable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

}  // namespace

// Each candidate name is tried in every directory before the next, less specific name. For bold
// italic the order is BoldOblique, Bold, Oblique, then regular. An empty result makes Load fail.
std::string FindDefaultFontFile(bool bold, bool italic)
{
    static const char* const kDirs[] = {
        "/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/TTF/", "/usr/share/fonts/dejavu/",
        "/usr/share/fonts/truetype/", "/usr/local/share/fonts/", "/usr/share/fonts/",
    };
    std::vector<std::string> names;
    if (bold && italic)
        names.push_back("DejaVuSans-BoldOblique.ttf");
    if (bold)
        names.push_back("DejaVuSans-Bold.ttf");
    if (italic)
        names.push_back("DejaVuSans-Oblique.ttf");
    names.push_back("DejaVuSans.ttf");
    for (const std::string& name : names)
        for (const char* dir : kDirs) {
            std::string path = std::string(dir) + name;
            if (Readable(path))
                return path;
        }
    return std::string();
}

// Valid UTF-8 sequences become code points, and every other byte, ASCII included, becomes the code
// point of its own value. For example, C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
void DecodeTextBytes(const std::string& text, std::vector<uint32_t>& out)
{
    out.clear();
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const unsigned c = s[i];
        int extra = 0;
        uint32_t cp = 0;
        uint32_t minCp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1, cp = c & 0x1F, minCp = 0x80;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2, cp = c & 0x0F, minCp = 0x800;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3, cp = c & 0x07, minCp = 0x10000;
        }
        bool ok = extra > 0;
        if (ok) {
            for (int k = 1; k <= extra; ++k) {
                // A truncated sequence or a byte that is not a continuation byte rejects the whole
                // sequence.
                if (i + k >= n || (s[i + k] & 0xC0) != 0x80) {
                    ok = false;
                    break;
                }
                cp = (cp << 6) | (s[i + k] & 0x3F);
            }
        }
        // Overlong forms, values above 0x10FFFF and surrogates are rejected. Only the lead byte is
        // then consumed, so the following continuation bytes each come out as Latin-1 characters.
        if (ok && (cp < minCp || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
            ok = false;
        if (ok) {
            out.push_back(cp);
            i += static_cast<size_t>(extra) + 1;
        } else {
            out.push_back(c);  // Latin-1: keep every byte visible
            ++i;
        }
        // Decoding stops after kMaxGlyphs code points and silently drops the rest of the text.
        if (out.size() >= kMaxGlyphs)
            break;
    }
}

struct CRasterFont::Impl {
    FT_Library lib = nullptr;
    FT_Face face = nullptr;
    // Ascent and descent are whole pixels rounded up, set by Load.
    int ascent = 0;
    int descent = 0;
    // A glyph's visible part: its rows start at src (a cached glyph's own bits) or, for a
    // glyph rendered for this label alone, at offset in bits; stride bytes apart.
    struct Glyph {
        int x, y, w, h;
        const uint8_t* src;
        size_t offset;
        int stride;
    };
    std::vector<Glyph> glyphs;
    std::vector<uint8_t> bits;  // glyph pixels, one byte each

    // Rendered glyphs for right-angle rotations at whole-pixel pen positions (the
    // usual case: hinted monochrome advances are whole pixels), keyed by code point
    // and quarter turn. Labels repeat the same few glyphs thousands of times.
    struct Cached {
        int left = 0, top = 0, w = 0, h = 0;  // bitmap_left/top for a pen at 0
        FT_Pos advX = 0, advY = 0;
        std::vector<uint8_t> bits;
    };
    std::unordered_map<uint64_t, Cached> cache;
    std::unordered_map<uint32_t, FT_Pos> advances;  // unrotated, for measuring

    // The cached rendering of a glyph; null when it is too large to keep.
    const Cached* Get(FT_Face f, uint32_t cp, int quarter, const FT_Matrix& mat)
    {
        // quarter is 0 to 3 in the high word and the code point is in the low word, so no two keys
        // collide.
        const uint64_t key = (static_cast<uint64_t>(quarter) << 32) | cp;
        auto it = cache.find(key);
        if (it != cache.end())
            return &it->second;
        // Full: emptied before the next label, never during one (its glyphs point into it).
        if (cache.size() >= kMaxCachedGlyphs)
            return nullptr;
        Cached c;
        FT_Matrix m = mat;
        // No pen delta is passed, so left and top are relative to a pen at the origin. The matrix
        // is copied because FT_Set_Transform takes a non-const pointer.
        FT_Set_Transform(f, &m, nullptr);
        // When loading fails, the default Cached, with width 0 and zero advance, is still stored,
        // so the failure is remembered and the glyph neither draws nor moves the pen.
        if (FT_Load_Char(f, cp, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME) == 0) {
            const FT_GlyphSlot g = f->glyph;
            const FT_Bitmap& bm = g->bitmap;
            // A null result sends the caller down the uncached path, which renders the glyph
            // directly.
            if (bm.width > kMaxCachedGlyphSide || bm.rows > kMaxCachedGlyphSide)
                return nullptr;
            c.advX = g->advance.x;
            c.advY = g->advance.y;
            // Blank glyphs such as a space keep w = 0 but still carry their advance.
            if (bm.buffer && bm.width > 0 && bm.rows > 0) {
                c.left = g->bitmap_left;
                c.top = g->bitmap_top;
                c.w = static_cast<int>(bm.width);
                c.h = static_cast<int>(bm.rows);
                c.bits.resize(static_cast<size_t>(c.w) * c.h);
                for (int r = 0; r < c.h; ++r) {
                    const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(r) * bm.pitch;
                    for (int x = 0; x < c.w; ++x)
                        c.bits[static_cast<size_t>(r) * c.w + x] = PixelOf(bm, row, x);
                }
            }
        }
        return &cache.emplace(key, std::move(c)).first->second;
    }

    void ClearCaches()
    {
        cache.clear();
        advances.clear();
    }
};

CRasterFont::CRasterFont() : m_impl(new Impl) {}

CRasterFont::~CRasterFont()
{
    // Unload runs before the delete because it works through m_impl.
    Unload();
    delete m_impl;
}

void CRasterFont::Unload()
{
    m_impl->ClearCaches();
    // The face is released before the library it was created from.
    if (m_impl->face)
        FT_Done_Face(m_impl->face);
    m_impl->face = nullptr;
    if (m_impl->lib)
        FT_Done_FreeType(m_impl->lib);
    m_impl->lib = nullptr;
}

void CRasterFont::SetSpec(const RasterFontSpec& font)
{
    // Same description and already attempted: the loaded face, or the remembered failure, stands.
    if (font == m_spec && m_tried)
        return;
    m_spec = font;
    Unload();
    m_tried = false;
}

bool CRasterFont::Load()
{
    if (m_tried)
        return m_impl->face != nullptr;
    // m_tried is set before any attempt, so a missing or broken file is not reopened on every
    // call.
    m_tried = true;
    std::string path = m_spec.file.empty() ? FindDefaultFontFile(m_spec.bold, m_spec.italic) : m_spec.file;
    if (path.empty())
        return false;
    if (FT_Init_FreeType(&m_impl->lib) != 0) {
        m_impl->lib = nullptr;
        return false;
    }
    if (FT_New_Face(m_impl->lib, path.c_str(), 0, &m_impl->face) != 0) {
        m_impl->face = nullptr;
        // Unload also releases the library that was just initialised.
        Unload();
        return false;
    }
    // The requested size is clamped to 1..kMaxPixelSize, so 0 or a negative size loads at 1 pixel.
    const int px = std::clamp(m_spec.pixelSize, 1, kMaxPixelSize);
    if (FT_Set_Pixel_Sizes(m_impl->face, 0, static_cast<FT_UInt>(px)) != 0) {
        Unload();
        return false;
    }
    const FT_Size_Metrics& m = m_impl->face->size->metrics;
    // The metrics are 26.6 fixed point, and +63 then >> 6 rounds up: an ascender of 840 gives 14
    // pixels.
    m_impl->ascent = static_cast<int>((m.ascender + 63) >> 6);
    // descender is negative in FreeType, hence the negation.
    m_impl->descent = static_cast<int>((-m.descender + 63) >> 6);
    return true;
}

bool CRasterFont::IsValid() { return Load(); }

bool CRasterFont::Measure(const std::string& text, int* width, int* height)
{
    if (width)
        *width = 0;
    if (height)
        *height = 0;
    if (!Load())
        return false;
    FT_Face face = m_impl->face;
    // An identity transform keeps the measured advances unrotated, matching what the advances
    // cache holds.
    FT_Set_Transform(face, nullptr, nullptr);
    DecodeTextBytes(text, m_codes);
    int64_t adv = 0;
    for (uint32_t cp : m_codes) {
        auto it = m_impl->advances.find(cp);
        if (it == m_impl->advances.end()) {
            // When the cache is full, the whole advance cache is dropped rather than evicting
            // single entries.
            if (m_impl->advances.size() >= kMaxCachedGlyphs)
                m_impl->advances.clear();
            // A glyph that fails to load counts as zero width.
            const FT_Pos a = FT_Load_Char(face, cp, FT_LOAD_TARGET_MONO) == 0 ? face->glyph->advance.x : 0;
            it = m_impl->advances.emplace(cp, a).first;
        }
        adv += it->second;
    }
    if (width)
        *width = static_cast<int>(std::min<int64_t>((adv + 32) >> 6, INT_MAX));
    if (height)
        *height = m_impl->ascent + m_impl->descent;
    return true;
}

bool CRasterFont::RenderMask(const std::string& text, double angleDeg, int clipX0, int clipY0, int clipX1,
                             int clipY1, std::vector<uint8_t>& mask, int* left, int* top, int* width, int* height)
{
    *left = *top = *width = *height = 0;
    if (!std::isfinite(angleDeg) || !Load())
        return false;
    // fmod keeps the sign of its argument, so -90 becomes 270 after the adjustment.
    double a = std::fmod(angleDeg, 360.0);
    if (a < 0)
        a += 360.0;
    double c, s;
    // Exact right angles give an exact matrix, which is what lets RenderMask use the glyph cache.
    if (a == 0) {
        c = 1, s = 0;
    } else if (a == 90) {
        c = 0, s = 1;
    } else if (a == 180) {
        c = -1, s = 0;
    } else if (a == 270) {
        c = 0, s = -1;
    } else {
        c = std::cos(a * kPi / 180.0);
        s = std::sin(a * kPi / 180.0);
    }
    FT_Face face = m_impl->face;
    // FreeType's y axis points up, the device's down: a counter-clockwise turn on
    // screen is the ordinary rotation matrix in FreeType terms.
    FT_Matrix mat;
    // FT_Matrix holds 16.16 fixed point.
    mat.xx = static_cast<FT_Fixed>(std::lround(c * 65536.0));
    mat.xy = static_cast<FT_Fixed>(std::lround(-s * 65536.0));
    mat.yx = static_cast<FT_Fixed>(std::lround(s * 65536.0));
    mat.yy = static_cast<FT_Fixed>(std::lround(c * 65536.0));
    // Baseline start relative to the box corner, in device coordinates.
    const int ox = static_cast<int>(std::lround(m_impl->ascent * s));
    const int oy = static_cast<int>(std::lround(m_impl->ascent * c));

    DecodeTextBytes(text, m_codes);
    // The cache is emptied here, before any glyph of this label points into it; Get never clears
    // it mid-label.
    if (m_impl->cache.size() >= kMaxCachedGlyphs)
        m_impl->cache.clear();
    m_impl->glyphs.clear();
    m_impl->bits.clear();
    FT_Vector pen = {0, 0};
    int minX = INT_MAX, minY = INT_MAX, maxX = INT_MIN, maxY = INT_MIN;
    // A quarter of -1 means the angle is not a right angle, and the cache is bypassed.
    int quarter = -1;
    if (a == 0 || a == 90 || a == 180 || a == 270)
        quarter = static_cast<int>(a) / 90;
    // A glyph at (bx, by), bw x bh: its rows from `cached` (stride bw) when it is a cached
    // glyph's bits, else copied through pixel(x, y).
    auto addGlyph = [&](int bx, int by, int bw, int bh, const uint8_t* cached, auto&& pixel) {
        // Keep only the part inside the clip.
        const int cx0 = std::max(bx, clipX0), cy0 = std::max(by, clipY0);
        // The end is computed in long to avoid overflow when bx + bw is summed.
        const int cx1 = static_cast<int>(std::min<long>(static_cast<long>(bx) + bw, clipX1));
        const int cy1 = static_cast<int>(std::min<long>(static_cast<long>(by) + bh, clipY1));
        if (cx0 >= cx1 || cy0 >= cy1)
            return;
        Impl::Glyph gl;
        gl.x = cx0;
        gl.y = cy0;
        gl.w = cx1 - cx0;
        gl.h = cy1 - cy0;
        if (cached) {
            // The pointer into a cache entry stays valid for this label, because unordered_map
            // does not relocate elements on insertion.
            gl.src = cached + static_cast<size_t>(cy0 - by) * bw + (cx0 - bx);
            gl.offset = 0;
            gl.stride = bw;
        } else {
            gl.src = nullptr;
            // An offset is stored, not a pointer, because later glyphs may reallocate bits.
            gl.offset = m_impl->bits.size();
            gl.stride = gl.w;
            m_impl->bits.resize(gl.offset + static_cast<size_t>(gl.w) * gl.h);
            uint8_t* dst = m_impl->bits.data() + gl.offset;
            for (int r = 0; r < gl.h; ++r)
                for (int k = 0; k < gl.w; ++k)
                    dst[static_cast<size_t>(r) * gl.w + k] = pixel(cx0 - bx + k, cy0 - by + r);
        }
        m_impl->glyphs.push_back(gl);
        minX = std::min(minX, gl.x);
        minY = std::min(minY, gl.y);
        maxX = std::max(maxX, gl.x + gl.w);
        maxY = std::max(maxY, gl.y + gl.h);
    };
    for (uint32_t cp : m_codes) {
        // Cached bitmaps assume a whole-pixel pen, meaning the low six bits of each 26.6
        // coordinate are zero.
        if (quarter >= 0 && (pen.x & 63) == 0 && (pen.y & 63) == 0) {
            if (const Impl::Cached* cached = m_impl->Get(face, cp, quarter, mat)) {
                const Impl::Cached& c = *cached;
                if (c.w > 0) {
                    const int bx = ox + static_cast<int>(pen.x >> 6) + c.left;
                    // FreeType's y axis points up, so pen.y and top are subtracted from the device
                    // row.
                    const int by = oy - (static_cast<int>(pen.y >> 6) + c.top);
                    addGlyph(bx, by, c.w, c.h, c.bits.data(), [](int, int) { return uint8_t(0); });
                }
                pen.x += c.advX;
                pen.y += c.advY;
                continue;
            }
        }
        // Passing the pen as the delta places the glyph at its sub-pixel position, and bitmap_left
        // and bitmap_top then already include the pen.
        FT_Set_Transform(face, &mat, &pen);
        if (FT_Load_Char(face, cp, FT_LOAD_TARGET_MONO) != 0)
            continue;
        FT_GlyphSlot g = face->glyph;
        // The pen advances before the clip test, so skipped glyphs still move the text along.
        pen.x += g->advance.x;
        pen.y += g->advance.y;
        if (g->format == FT_GLYPH_FORMAT_OUTLINE) {
            // Glyphs wholly outside the clip are never rendered: a huge zoomed-in
            // label costs only its visible glyphs.
            FT_BBox cb;
            FT_Outline_Get_CBox(&g->outline, &cb);
            // The control box is widened by one pixel on each side, so a glyph whose rendered
            // bitmap may still touch the clip is never skipped.
            const long gx0 = ox + (cb.xMin >> 6) - 1, gx1 = ox + ((cb.xMax + 63) >> 6) + 1;
            const long gy0 = oy - ((cb.yMax + 63) >> 6) - 1, gy1 = oy - (cb.yMin >> 6) + 1;
            if (gx1 <= clipX0 || gx0 >= clipX1 || gy1 <= clipY0 || gy0 >= clipY1)
                continue;
        }
        if (FT_Render_Glyph(g, FT_RENDER_MODE_MONO) != 0)
            continue;
        const FT_Bitmap& bm = g->bitmap;
        if (bm.width == 0 || bm.rows == 0 || !bm.buffer)
            continue;
        const int bx = ox + g->bitmap_left, by = oy - g->bitmap_top;
        addGlyph(bx, by, static_cast<int>(bm.width), static_cast<int>(bm.rows), nullptr, [&](int x, int y) {
            return PixelOf(bm, bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch, x);
        });
    }
    // The transform is reset so that later loads do not inherit this rotation and pen offset.
    FT_Set_Transform(face, nullptr, nullptr);
    // No visible ink inside the clip returns false with a 0 x 0 box.
    if (m_impl->glyphs.empty())
        return false;
    // The mask covers only the union of the clipped glyph boxes.
    const int mw = maxX - minX, mh = maxY - minY;
    mask.assign(static_cast<size_t>(mw) * mh, 0);
    // Glyphs are merged first so that overlapping ink is applied once (exact XOR).
    for (const Impl::Glyph& gl : m_impl->glyphs) {
        const uint8_t* src = gl.src ? gl.src : m_impl->bits.data() + gl.offset;
        for (int r = 0; r < gl.h; ++r) {
            uint8_t* d = mask.data() + static_cast<size_t>(gl.y - minY + r) * mw + (gl.x - minX);
            const uint8_t* row = src + static_cast<size_t>(r) * gl.stride;
            for (int x = 0; x < gl.w; ++x)
                d[x] |= row[x];
        }
    }
    *left = minX;
    *top = minY;
    *width = mw;
    *height = mh;
    return true;
}
