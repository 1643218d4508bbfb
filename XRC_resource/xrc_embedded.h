#ifndef QVR_XRC_EMBEDDED_H
#define QVR_XRC_EMBEDDED_H

// The resource files compiled into the program (generated at build time).

#include <cstddef>

struct QvrEmbeddedFile
{
    const char* name;             // file name without folder, e.g. "preferences.xrc"
    const unsigned char* data;
    std::size_t size;
};

extern const QvrEmbeddedFile g_qvrEmbeddedFiles[];
extern const std::size_t g_qvrEmbeddedFileCount;

// The embedded file of that name, or nullptr.
const QvrEmbeddedFile* QvrFindEmbeddedFile(const char* name);

#endif
