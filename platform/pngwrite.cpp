/*
 * Encodes a 32-bit pixel buffer as an 8-bit RGB PNG and writes it to disk. WritePng builds
 * filtered scanlines and deflates them with zlib, then appends the signature and the IHDR, IDAT
 * and IEND chunks through Chunk and Put32. Finally it writes a temporary file and renames it over
 * the target. The device overload only forwards the device's buffer and geometry.
 */
#include "platform/pngwrite.h"

#include <zlib.h>

#include <cstdio>
#include <vector>

#include "platform/rasterdevice.h"

namespace {

// Appends x in big-endian order, the byte order PNG uses for chunk lengths, image sizes and CRCs.
void Put32(std::vector<uint8_t>& v, uint32_t x)
{
    v.push_back(static_cast<uint8_t>(x >> 24));
    v.push_back(static_cast<uint8_t>(x >> 16));
    v.push_back(static_cast<uint8_t>(x >> 8));
    v.push_back(static_cast<uint8_t>(x));
}

void Chunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t size)
{
    Put32(out, static_cast<uint32_t>(size));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data, data + size);
    // The CRC covers the four type bytes and the data but not the length, so it starts at the
    // type's offset in out.
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, out.data() + start, static_cast<uInt>(size + 4));
    Put32(out, static_cast<uint32_t>(crc));
}

}  // namespace

bool WritePng(const std::string& path, const uint32_t* pixels, int width, int height, int stride)
{
    if (!pixels || width <= 0 || height <= 0 || stride < width || path.empty())
        return false;
    // Raw scanlines: filter byte 0, then RGB.
    const size_t rowBytes = static_cast<size_t>(width) * 3 + 1;
    // Example: width 100 gives rowBytes 301, which is one filter byte plus 300 colour bytes. The
    // top byte of each pixel is dropped.
    std::vector<uint8_t> raw(rowBytes * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        uint8_t* d = raw.data() + rowBytes * y;
        *d++ = 0;
        const uint32_t* s = pixels + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            *d++ = static_cast<uint8_t>(s[x] >> 16);
            *d++ = static_cast<uint8_t>(s[x] >> 8);
            *d++ = static_cast<uint8_t>(s[x]);
        }
    }
    uLongf zsize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> z(zsize);
    if (compress2(z.data(), &zsize, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK)
        return false;

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> ihdr;
    Put32(ihdr, static_cast<uint32_t>(width));
    Put32(ihdr, static_cast<uint32_t>(height));
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, no filter method, no interlace
    Chunk(out, "IHDR", ihdr.data(), ihdr.size());
    Chunk(out, "IDAT", z.data(), zsize);
    Chunk(out, "IEND", nullptr, 0);

    const std::string tmp = path + ".part";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return false;
    // fclose is checked as well, because buffered data may only fail to reach the disk when the
    // stream is flushed on close.
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    const bool closed = std::fclose(f) == 0;
    if (!written || !closed || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool WritePng(const std::string& path, const CRasterDevice& device)
{
    return WritePng(path, device.GetPixels(), device.GetWidth(), device.GetHeight(), device.GetStride());
}
