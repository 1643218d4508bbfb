// The canvas's Save commands (image and GDS-II) and what printing asks of it: the
// picture as shown, drawn first when it is stale, and the print-preview state.
#include <new>
#include <string>

#include <wx/msgdlg.h>
#include <wx/utils.h>

#include "canvas/canvasexport.h"
#include "canvas/wbrevnorscrwindow.h"
#include "database/dbutils.h"
#include "formats/loadservices.h"
#include "platform/uichooser.h"

namespace {

// The path the user chose: "Choose output file", save style with an overwrite prompt.
bool ChooseOutputFile(wxWindow* parent, const char* wildcard, std::string& path)
{
    QvrFileRequest rq;
    rq.parent = parent;
    rq.message = "Choose output file";
    rq.wildcard = wildcard;
    rq.style = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    rq.name = "filedlg";
    QvrFileAnswer answer;
    if (!QvrGetUiChooser().ChooseFile(rq, answer) || answer.path.empty())
        return false;
    path = std::string(answer.path.fn_str());
    return !path.empty();
}

void ShowSaveError(wxWindow* parent, const std::string& message)
{
    wxMessageBox(wxString::Format("Error:%s\n", TextFromBytes(message.c_str())), "Message", wxOK, parent);
}

}  // namespace

void CWBrevnorScrWindow::SaveAsImage()
{
    // Nothing drawn yet: no picture to save, and no question asked.
    if (!m_backing.IsOk() || m_picturePixels.empty())
        return;
    std::string path;
    if (!ChooseOutputFile(this, "JPG image files (*.jpg)|*.jpg|BMP image files (*.bmp)|*.bmp|all files (*.*)|*.*",
                          path))
        return;
    std::string error;
    wxBusyCursor busy;
    if (!WriteImageFile(GetShownImage(), path, &error))
        ShowSaveError(this, error);
}

bool CWBrevnorScrWindow::SaveAsGds()
{
    auto* document = dynamic_cast<ILoadDocument*>(m_document);
    std::string path;
    if (!ChooseOutputFile(this, "GDS files (*.gds)|*.gds|all files (*.*)|*.*", path))
        return false;
    // The writer reads the library and the layer styles a drawing reads too.
    StopBeforeChange();
    std::string error;
    bool ok = false;
    {
        wxBusyCursor busy;
        try {
            ok = WriteGdsFile(document, path, &error);
        } catch (const std::bad_alloc&) {
            FatalOutOfMemory();
        }
    }
    if (!ok && document)
        ShowSaveError(this, error);
    return ok;
}

wxImage CWBrevnorScrWindow::RenderShownImage()
{
    // A picture that does not match the view any more (or none yet) is drawn now, on
    // this thread: printing must not start a drawing and print what is there meanwhile.
    if (!m_drawing && (!m_upToDate || m_picturePixels.empty()))
        DrawSynchronous();
    if (m_picturePixels.empty())
        return wxImage();
    return GetShownImage();
}

void CWBrevnorScrWindow::SetPrintPreviewOpen(bool open)
{
    if (m_previewOpen == open)
        return;
    m_previewOpen = open;
    Refresh(false);
}
