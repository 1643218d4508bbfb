#pragma once
// The Extract Layout command: a window of the active top structure written to a new
// GDS-II file, cut to the window, with everything that reaches into it flattened into the
// one structure (see CDBGDSWriter and CMClipper for the rules). The dialog and the bench
// call this with the values they were given.
#include <cstdint>
#include <string>

#include "database/walkrecords.h"

class ILoadDocument;

struct ExtractRequest {
    WindowRecord window;        // user units
    std::string structureName;  // the structure the window was drawn on (empty: the one shown)
    std::string outputPath;
};

struct ExtractResult {
    std::uint64_t bytes = 0;
    std::uint64_t polygons = 0;
    std::uint64_t paths = 0;
    std::uint64_t texts = 0;
    std::uint64_t boxes = 0;
    std::uint64_t references = 0;  // kept because they have no box
};

// The window of the dialog's centre, width and height.
WindowRecord WindowFromCentre(double x, double y, double width, double height);

// Writes the extraction; the clipper works in the document's database unit, which the
// file's UNITS record carries. Throws CGDSError (nothing is then written): a window or
// unit that is not a finite number, a unit that is not positive, a window beyond the
// 32-bit coordinates of the file, a structure name that is not that of the active top
// structure, no active top structure, or a file that cannot be written.
ExtractResult ExtractLayoutWindow(ILoadDocument* doc, const ExtractRequest& request);
