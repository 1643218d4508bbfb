/*
 * Extracts a window of the layout into a new GDS-II file. A CMClipper is set to the window in the
 * document's database unit and placed, with the structure name, in an ExtractSpec. A CDBGDSWriter
 * then writes the file, and its per-kind counts form the result.
 */
#include "drawing/windowextract.h"

#include <memory>

#include "database/gdserror.h"
#include "drawing/clipper.h"
#include "formats/gdswriter.h"
#include "formats/loadservices.h"

// For centre (10,20), width 4 and height 6, the window is x 8..12 and y 17..23.
WindowRecord WindowFromCentre(double x, double y, double width, double height)
{
    WindowRecord w;
    w.xmin = x - width / 2;
    w.xmax = x + width / 2;
    w.ymin = y - height / 2;
    w.ymax = y + height / 2;
    return w;
}

ExtractResult ExtractLayoutWindow(ILoadDocument* doc, const ExtractRequest& request)
{
    if (!doc)
        throw CGDSError("Cannot extract: no layout is open.", "GDSError", 0);
    auto clipper = std::make_unique<CMClipper>();
    clipper->SetWindow(request.window, doc->GetUserUnitsPerDbUnit());
    auto extract = std::make_unique<ExtractSpec>();
    extract->window = request.window;
    // The clipper's ownership moves into the spec, and the spec's moves into the writer.
    extract->clipper = std::move(clipper);
    extract->structureName = request.structureName;
    CDBGDSWriter writer;
    writer.SetDocument(doc);
    writer.SetExtractSpec(std::move(extract));
    writer.WriteFile(request.outputPath.c_str());
    ExtractResult r;
    // The counts are read only after WriteFile has returned without throwing.
    r.bytes = writer.GetBytesWritten();
    r.polygons = writer.GetPolygonCount();
    r.paths = writer.GetPathCount();
    r.texts = writer.GetTextCount();
    r.boxes = writer.GetBoxCount();
    r.references = writer.GetReferenceCount();
    return r;
}
