#pragma once
// What the canvas saves: its picture as an image file and its document's library as a
// GDS-II file. Both are written beside the target under a temporary name and renamed
// over it only when every byte is written, so a failed save leaves the old file as it
// was; a failure answers a message the user can act on. No window is involved: the
// canvas asks for the name and shows the message.
#include <string>

#include <wx/image.h>

class ILoadDocument;

enum class ImageFileType { Jpeg, Bmp };

// JPEG when the path's text from its last "." on is ".jpg" in any case; BMP otherwise
// (another extension, ".jpeg" included, or none).
ImageFileType ImageTypeForPath(const std::string& path);

// Writes the image in the path's type. False with the reason in `error`.
bool WriteImageFile(const wxImage& image, const std::string& path, std::string* error);

// Writes the document's library (every structure, no extraction window). False with the
// writer's message ("Cannot open file %s!" and the like) in `error`. Out of memory is
// thrown as std::bad_alloc.
bool WriteGdsFile(ILoadDocument* document, const std::string& path, std::string* error);
