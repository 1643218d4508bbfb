/*
 * A test document that loads a layout through the real loader and picks its top structure, plus
 * helpers to record frame calls and wait for canvas drawings. Load must succeed before the canvas
 * reads the document's extent or top structure.
 */
#include "canvas/support_canvasdoc.h"

#include <chrono>
#include <set>
#include <thread>

#include <wx/app.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "database/gdslib.h"
#include "database/gdsstructure.h"
#include "database/hierarchy.h"
#include "gui_harness/gui_harness.h"

namespace canvastest {

bool TestCanvasDoc::Load(const std::string& path)
{
    // A type of 0 means the file is not recognised, so nothing is loaded.
    const int type = CLoader::GetFileType(path.c_str());
    if (type == 0 || !loader.LoadFile(this, path.c_str(), type))
        return false;
    std::vector<CGDSStructure*> all;
    loader.GetStructures(path.c_str(), all, type);
    // Holds every structure that another structure references. A self-reference is skipped so that
    // a cell placing itself can still count as top.
    std::set<const CGDSStructure*> referenced;
    for (CGDSStructure* s : all)
        ForEachRefTarget(s, s->GetLibrary(), [&](CGDSStructure* t, CGDSElement*) {
            if (t != s)
                referenced.insert(t);
        });
    // The first structure in loader order that nothing references becomes top. If every structure
    // is referenced, top stays null and Load fails.
    for (CGDSStructure* s : all)
        if (!referenced.count(s)) {
            top = s;
            break;
        }
    if (!top || !top->GetLibrary())
        return false;
    top->GetLibrary()->CalcBBoxesByDepth(top);
    // The box must exist and have a set left edge; otherwise the canvas would get no usable
    // extent.
    if (!top->GetBBox(&extent[0], &extent[1], &extent[2], &extent[3]) || extent[0] == kUnsetBox)
        return false;
    loaded = true;
    return true;
}

LayerStatus* TestCanvasDoc::GetOrCreateLayerStyle(std::int32_t layer, std::int32_t datatype)
{
    // Counts creations away from the wx main thread, so tests can see styles made by loader or
    // drawing threads.
    if (!wxIsMainThread())
        ++stylesCreatedOffUiThread;
    return styles.GetOrCreate(layer, datatype);
}

void RecordingFrame::SetStatusMessage(const std::string& text, int field)
{
    // Entries read "field:text", for example "1:Ready" for field 1.
    status.push_back(std::to_string(field) + ":" + text);
}

bool RecordingFrame::SawStatus(const std::string& part) const
{
    for (const std::string& s : status)
        if (s.find(part) != std::string::npos)
            return true;
    return false;
}

std::string TestFile(const char* relative)
{
    return std::string(QVR_TESTDATA_DIR) + "/" + relative;
}

bool WaitForDrawings(CWBrevnorScrWindow* canvas, int finished)
{
    // Both checks are needed: the drawing count must have reached the target, and no further
    // drawing may still be running.
    return WaitFor([&] { return canvas->GetDrawingsFinished() >= finished && !canvas->IsDrawing(); });
}

long CountInk(const wxImage& img, const wxColour& bg)
{
    return qvrtest::CountInk(img, bg);
}

}  // namespace canvastest
