#pragma once
// Monochrome text rendering through FreeType for the raster device. Each font
// object owns its own FT_Library, so fonts on different threads never share
// FreeType state.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/rasterdevice.h"

// The first readable DejaVu Sans file (bold or regular) among the usual places;
// empty when none is installed.
std::string FindDefaultFontFile(bool bold, bool italic);

// Code points of a byte string: UTF-8 where valid, Latin-1 for every byte that is not.
void DecodeTextBytes(const std::string& text, std::vector<uint32_t>& out);

class CRasterFont {
public:
    CRasterFont();
    ~CRasterFont();
    CRasterFont(const CRasterFont&) = delete;
    CRasterFont& operator=(const CRasterFont&) = delete;

    // Chooses the face; loading happens on first use. A missing or unreadable
    // file makes the font invalid (nothing drawn, zero extents), never an error.
    void SetSpec(const RasterFontSpec& font);
    bool IsValid();

    // Width (sum of advances) and height (ascent + descent) in pixels.
    bool Measure(const std::string& text, int* width, int* height);

    // Renders the text turned by angleDeg counter-clockwise about the top-left
    // corner of its unrotated box into a byte mask (1 = ink). The mask's top-left
    // pixel lies at (left, top) relative to that corner. Only ink inside the clip
    // [clipX0, clipX1) x [clipY0, clipY1) (same frame) is kept. False when nothing is drawn.
    bool RenderMask(const std::string& text, double angleDeg, int clipX0, int clipY0, int clipX1, int clipY1,
                    std::vector<uint8_t>& mask, int* left, int* top, int* width, int* height);

private:
    bool Load();
    void Unload();

    struct Impl;
    Impl* m_impl;
    RasterFontSpec m_spec;
    bool m_tried = false;
    std::vector<uint32_t> m_codes;
};
