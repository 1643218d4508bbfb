/*
 * Picks the image encoding from the path's extension and encodes the whole picture in memory
 * before any file is opened. It then writes the bytes through CReplacingFile, which is abandoned
 * on a short write and committed only after a full one. The GDS save hands the document to
 * CDBGDSWriter and turns its CGDSError into the message. Both saves answer false, with a text in
 * the optional error string when one is given.
 */
#include "canvas/canvasexport.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <strings.h>

#include <wx/imagbmp.h>
#include <wx/imagjpeg.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include "database/gdserror.h"
#include "database/replacefile.h"
#include "formats/gdswriter.h"

ImageFileType ImageTypeForPath(const std::string& path)
{
    const size_t dot = path.rfind('.');
    // Only a suffix of exactly four characters can be ".jpg": "a.jpg" has its dot at 1 and size 5,
    // a difference of 4; "a.jpeg" gives 5, so BMP.
    if (dot == std::string::npos || path.size() - dot != 4)
        return ImageFileType::Bmp;
    const char* ext = path.c_str() + dot;
    return strncasecmp(ext, ".jpg", 4) == 0 ? ImageFileType::Jpeg : ImageFileType::Bmp;
}

bool WriteImageFile(const wxImage& image, const std::string& path, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!image.IsOk())
        return fail("There is no picture to save.");
    const bool jpeg = ImageTypeForPath(path) == ImageFileType::Jpeg;
    // A handler registered once stays for the run.
    if (jpeg && !wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
    if (!jpeg && !wxImage::FindHandler(wxBITMAP_TYPE_BMP))
        wxImage::AddHandler(new wxBMPHandler);
    // Encoded in memory first: the file is only touched once the image is complete.
    wxMemoryOutputStream encoded;
    {
        wxLogNull quiet;  // the failure is reported below, once
        if (!image.SaveFile(encoded, jpeg ? wxBITMAP_TYPE_JPEG : wxBITMAP_TYPE_BMP))
            return fail("Cannot encode the image for " + path + ".");
    }
    const size_t size = size_t(encoded.GetLength());
    std::vector<char> bytes(size);
    if (size > 0)
        encoded.CopyTo(bytes.data(), size);
    CReplacingFile out;
    if (!out.Open(path.c_str()))
        return fail("Cannot open file " + path + "! " + std::strerror(errno));
    if (size > 0 && std::fwrite(bytes.data(), 1, size, out.Stream()) != size) {
        // errno is kept before Abandon can change it, and a zero errno is reported as EIO, so the
        // message never reads as a success.
        const int err = errno;
        out.Abandon();
        return fail("Cannot write file " + path + ": " + std::strerror(err ? err : EIO));
    }
    if (!out.Commit())
        return fail("Cannot write file " + path + ": " + std::strerror(errno));
    return true;
}

bool WriteGdsFile(ILoadDocument* document, const std::string& path, std::string* error)
{
    if (!document) {
        if (error)
            *error = "There is no layout to save.";
        return false;
    }
    CDBGDSWriter writer;
    writer.SetDocument(document);
    // Only CGDSError is caught; std::bad_alloc and any other exception reach the caller.
    try {
        writer.WriteFile(path.c_str());
    } catch (const CGDSError& e) {
        if (error)
            *error = e.GetMessage();
        return false;
    }
    return true;
}
