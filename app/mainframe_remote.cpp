// Remote control of the main frame: the server's start and teardown, the
// socket events, and one handler per command code. The server
// (remote/remoteserver.h) runs a handler only when the request is complete
// and nothing else is under way, so a handler may open, close and redraw
// documents as a menu command does; what it has to tell the user goes to the
// one modeless notice once its answer has left.
#include <wx/app.h>
#include <wx/docview.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/socket.h>
#include <wx/statusbr.h>

#include "app/mainframe.h"
#include "app/wbrevnorapp.h"
#include "app/wbrevnordoc.h"
#include "app/wbrevnorview.h"
#include "canvas/wbrevnorscrwindow.h"
#include "database/dbutils.h"
#include "dialogs/dlgremotenotice.h"
#include "remote/remoteprotocol.h"
#include "remote/remoteserver.h"
#include "remote/wxmlobj.h"

namespace {

// Collects what a remote load logs for the notice instead of letting the
// log open message boxes; diagnostics pass on to the previous target.
class CNoticeLog : public wxLog {
public:
    // Becomes the active log target for its lifetime and restores the previous one when destroyed.
    // Its scope therefore decides which messages are collected: OnSockLoadFile wraps only the open
    // in a block.
    CNoticeLog() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~CNoticeLog() override { wxLog::SetActiveTarget(m_previous); }

    const wxString& Text() const { return m_text; }
    bool HasError() const { return m_error; }

protected:
    // Levels up to wxLOG_Message (fatal error, error, warning, message) are joined into m_text,
    // one per line, and error levels set m_error. For example, a warning "a" then an error "b"
    // gives "a\nb" with HasError true. Higher levels go to the previous target, if there is one.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        if (level <= wxLOG_Message) {
            if (!m_text.empty())
                m_text += "\n";
            m_text += msg;
            m_error = m_error || level <= wxLOG_Error;
        } else if (m_previous) {
            m_previous->LogRecord(level, msg, info);
        }
    }

private:
    wxLog* m_previous;
    wxString m_text;
    bool m_error = false;
};

// A path the client sent, as the toolkit's string for the same bytes; false
// when these bytes have no such string (opening it would open another file).
bool PathFromBytes(const std::string& bytes, wxString& path)
{
    // The bytes are converted with the file-name converter and back again. Only an exact round
    // trip counts. A failed conversion gives null data, and a lossy one gives different bytes;
    // either way the result is false.
    path = wxString(bytes.c_str(), *wxConvFileName);
    const wxScopedCharBuffer back = path.fn_str();
    return back.data() && bytes == back.data();
}

CWBrevnorScrWindow* CanvasOf(CWBrevnorDoc* doc)
{
    return doc ? doc->GetCanvas() : nullptr;
}

int FamilyOf(const wxFont& font)
{
    // An invalid font reports wxFONTFAMILY_DEFAULT, so an unset font still gives a family.
    return font.IsOk() ? static_cast<int>(font.GetFamily()) : static_cast<int>(wxFONTFAMILY_DEFAULT);
}

void SetFamily(wxFont& font, int family)
{
    // Only a valid font whose family differs is changed; an invalid font stays as it is.
    if (font.IsOk() && FamilyOf(font) != family)
        font.SetFamily(static_cast<wxFontFamily>(family));
}

// Opens `path` as a new document, also when a document of that path is open
// already (the toolkit would only bring that one forward).
CWBrevnorDoc* OpenSecondDocument(wxDocManager* manager, const wxString& path)
{
    wxDocTemplate* temp = manager ? manager->FindTemplateForPath(path) : nullptr;
    if (!temp) {
        wxLogError("Unsupported file type %s", path);
        return nullptr;
    }
    wxDocument* doc = temp->CreateDocument(path, wxDOC_SILENT);
    if (!doc)
        return nullptr;
    doc->SetDocumentName(temp->GetDocumentName());
    // Reading the file happens here, after the document exists. On failure the document is removed
    // with its views and null is returned.
    if (!doc->OnOpenDocument(path)) {
        doc->DeleteAllViews();  // and with the last view the document
        return nullptr;
    }
    // Only paths that match the template's file filter go to the recent-files history.
    if (temp->FileMatchesTemplate(path))
        manager->AddFileToHistory(path);
    // Null also when the created document is not a CWBrevnorDoc.
    return wxDynamicCast(doc, CWBrevnorDoc);
}

}  // namespace

// ------------------------------------------------------------------ server

void CWMainFrame::StartServer(int port)
{
    // The port is stored even when listening fails. The socket events and the server are set up
    // only on the first call; later calls listen again with the same server.
    m_serverPort = port;
    if (!m_remoteServer) {
        Bind(wxEVT_SOCKET, &CWMainFrame::OnServerEvent, this, kRemoteServerEventId);
        Bind(wxEVT_SOCKET, &CWMainFrame::OnSocketEvent, this, kRemoteSocketEventId);
        m_remoteServer = new CRemoteServer(this, [this](const CRemoteRequest& request, CRemoteReply& reply) {
            RunRemoteRequest(request, reply);
        });
    }
    // m_xmlObj is created only after a successful listen. Until then, RunRemoteRequest drops every
    // request without an answer.
    if (m_remoteServer->Listen(port) && !m_xmlObj)
        m_xmlObj = new CWXmlObj;
}

int CWMainFrame::GetRemoteListenPort() const
{
    return m_remoteServer ? m_remoteServer->GetPort() : 0;
}

void CWMainFrame::TearDownRemote()
{
    // The server goes before the XML object that the handlers use.
    delete m_remoteServer;  // closes every client and the listener
    m_remoteServer = nullptr;
    delete m_xmlObj;
    m_xmlObj = nullptr;
}

void CWMainFrame::OnServerEvent(wxSocketEvent& event)
{
    // After TearDownRemote, socket events are dropped here.
    if (m_remoteServer)
        m_remoteServer->OnServerEvent(event);
}

void CWMainFrame::OnSocketEvent(wxSocketEvent& event)
{
    if (m_remoteServer)
        m_remoteServer->OnSocketEvent(event);
}

CDlgRemoteNotice* CWMainFrame::GetRemoteNotice() const
{
    // Null when m_remoteNotice holds no CDlgRemoteNotice; ShowRemoteNotice then creates a fresh
    // one.
    return dynamic_cast<CDlgRemoteNotice*>(m_remoteNotice.get());
}

void CWMainFrame::ShowRemoteNotice(const wxString& caption, const wxString& text)
{
    CDlgRemoteNotice* notice = GetRemoteNotice();
    if (!notice) {
        notice = new CDlgRemoteNotice(this);
        m_remoteNotice = notice;
    }
    // One notice is reused, and each call replaces its caption and text.
    notice->ShowNotice(caption, text);
}

void CWMainFrame::RunRemoteRequest(const CRemoteRequest& request, CRemoteReply& reply)
{
    // Maps request codes to handlers through a member pointer. Unknown codes, and any request that
    // arrives while m_xmlObj is null, leave the reply untouched. Both load codes share one
    // handler, which tells them apart by request.code.
    if (!m_xmlObj)
        return;
    using Handler = void (CWMainFrame::*)(const CRemoteRequest&, CRemoteReply&);
    Handler handler = nullptr;
    switch (request.code) {
    case kRcTestMessage: handler = &CWMainFrame::OnSockTest2; break;
    case kRcTestBlocks: handler = &CWMainFrame::OnSockTest3; break;
    case kRcTestEcho: handler = &CWMainFrame::OnSockTest1; break;
    case kRcLoadFile:
    case kRcLoadFileQuiet: handler = &CWMainFrame::OnSockLoadFile; break;
    case kRcSetToolBar: handler = &CWMainFrame::OnSockSetToolBar; break;
    case kRcGetToolBar: handler = &CWMainFrame::OnSockGetToolBar; break;
    case kRcSetStatusBar: handler = &CWMainFrame::OnSockSetStatusBar; break;
    case kRcGetStatusBar: handler = &CWMainFrame::OnSockGetStatusBar; break;
    case kRcSetMenuBar: handler = &CWMainFrame::OnSockSetMenuBar; break;
    case kRcGetMenuBar: handler = &CWMainFrame::OnSockGetMenuBar; break;
    case kRcCloseView: handler = &CWMainFrame::OnSockCloseView; break;
    case kRcSetPreferences: handler = &CWMainFrame::OnSockSetPreferences; break;
    case kRcGetPreferences: handler = &CWMainFrame::OnSockGetPreferences; break;
    case kRcGetLayers: handler = &CWMainFrame::OnSockGetLayers; break;
    case kRcSetLayers: handler = &CWMainFrame::OnSockSetLayers; break;
    case kRcGetStructures: handler = &CWMainFrame::OnSockGetStructures; break;
    case kRcSetZoomArea: handler = &CWMainFrame::OnSockSetZoomArea; break;
    case kRcGetZoomArea: handler = &CWMainFrame::OnSockGetZoomArea; break;
    case kRcSetActiveTopStructure: handler = &CWMainFrame::OnSockSetActiveTopStructure; break;
    case kRcGetAppFrame: handler = &CWMainFrame::OnSockGetAppFrame; break;
    case kRcSetAppFrame: handler = &CWMainFrame::OnSockSetAppFrame; break;
    case kRcExit: handler = &CWMainFrame::OnSockExitQVRV; break;
    case kRcGetHierarchy: handler = &CWMainFrame::OnSockGetHierarchy; break;
    case kRcGetXmlDebug: handler = &CWMainFrame::OnSockGetXMLDebug; break;
    case kRcSetXmlDebug: handler = &CWMainFrame::OnSockSetXMLDebug; break;
    default: return;
    }
    (this->*handler)(request, reply);
}

// ------------------------------------------------------------------ documents

namespace {
// The newest fully opened document whose path is `name` (and that has a view,
// when asked), or null. By index: the toolkit's reverse iterators misbehave
// on an empty list.
CWBrevnorDoc* NewestDocOf(wxDocManager* manager, const std::string& name, bool withView)
{
    if (!manager || name.empty())
        return nullptr;
    const wxDocVector docs = manager->GetDocumentsVector();
    // Counting down finds the newest document first. The loop body never runs for an empty list;
    // for 3 documents it visits 2, 1, 0. Two documents with the same path can exist because
    // OpenSecondDocument opens a path again.
    for (size_t i = docs.size(); i-- > 0;) {
        auto* doc = wxDynamicCast(docs[i], CWBrevnorDoc);
        // A document still opening is not there yet.
        const char* path = doc && doc->IsLoaded() ? doc->GetFilePath() : nullptr;
        // The path must equal the requested name byte for byte.
        if (path && name == path && (!withView || doc->GetFirstView()))
            return doc;
    }
    return nullptr;
}
}  // namespace

CWBrevnorDoc* CWMainFrame::FindDocByFileName(const std::string& name) const
{
    return NewestDocOf(GetDocumentManager(), name, false);
}

wxView* CWMainFrame::FindViewByFileName(const std::string& name) const
{
    CWBrevnorDoc* doc = NewestDocOf(GetDocumentManager(), name, true);
    return doc ? doc->GetFirstView() : nullptr;
}

// Ends the drawing on every document's canvas, before settings that all drawings read are changed.
void CWMainFrame::StopAllDrawings()
{
    wxDocManager* manager = GetDocumentManager();
    if (!manager)
        return;
    for (wxDocument* doc : manager->GetDocumentsVector())
        if (CWBrevnorScrWindow* canvas = CanvasOf(wxDynamicCast(doc, CWBrevnorDoc)))
            canvas->StopDrawing();
}

// Returns the request's file name, or an empty string. With an empty body it only answers empty
// text, and only when `answers` is true. With a body that yields no name it does the same and also
// queues an "Attention" notice with `attention`, shown after the answer leaves.
std::string CWMainFrame::ReadRequestFileName(const CRemoteRequest& request, CRemoteReply& reply, bool answers,
                                             const char* attention)
{
    if (request.body.empty()) {
        if (answers)
            reply.answer = RemoteTextAnswer(std::string());
        return std::string();
    }
    std::string name = m_xmlObj->ReadFileName(request.Text());
    if (name.empty()) {
        if (answers)
            reply.answer = RemoteTextAnswer(std::string());
        const wxString text(attention);
        reply.afterAnswer = [this, text] { ShowRemoteNotice("Attention", text); };
    }
    return name;
}

// ------------------------------------------------------------------ tests

void CWMainFrame::OnSockTest1(const CRemoteRequest& request, CRemoteReply& reply)
{
    // Echoes the body unchanged, including any zero bytes.
    reply.answer = request.body;
}

void CWMainFrame::OnSockTest3(const CRemoteRequest& request, CRemoteReply& reply)
{
    reply.answer = request.body;
}

void CWMainFrame::OnSockTest2(const CRemoteRequest& request, CRemoteReply& reply)
{
    // The client's bytes are shown as text, never used as a format.
    const std::string kept = request.body;
    // The shown text stops at the first zero byte, while the count and the answer cover the whole
    // body. Example: a 4-byte body "hi\0x" shows "Client says: hi 4" and answers all 4 bytes.
    const std::string shown = kept.substr(0, kept.find('\0'));
    const wxString text = "Client says: " + TextFromBytes(shown.c_str()) + " " +
                          wxString::Format("%d", static_cast<int>(kept.size())) + "\n";
    reply.answer = kept;
    reply.afterAnswer = [this, text] { ShowRemoteNotice("Message", text); };
}

// ------------------------------------------------------------------ files

void CWMainFrame::OnSockLoadFile(const CRemoteRequest& request, CRemoteReply& reply)
{
    if (request.body.empty()) {
        reply.answer = RemoteTextAnswer(std::string());
        return;
    }
    const std::string path = request.Text();
    // A body whose text is empty gets no answer at all, unlike an empty body.
    if (path.empty())
        return;
    const bool saved = m_interactiveLoadSelection;
    // Only kRcLoadFile makes the load's selection interactive. The previous value is restored
    // right after the open.
    m_interactiveLoadSelection = request.code == kRcLoadFile;
    CWBrevnorDoc* doc = nullptr;
    wxString logged;
    bool error = false;
    {
        CNoticeLog log;
        wxString wxpath;
        if (PathFromBytes(path, wxpath))
            doc = OpenSecondDocument(GetDocumentManager(), wxpath);
        else
            wxLogError("File %s does not exist!", TextFromBytes(path.c_str()));
        logged = log.Text();
        error = log.HasError();
    }
    m_interactiveLoadSelection = saved;
    std::string out;
    // Load information is built only for a document that got a canvas. Otherwise the answer is
    // empty text.
    if (doc && doc->GetCanvas())
        m_xmlObj->BuildLoadInfo(path, doc->GetActiveTopStructureName(), doc->GetActiveExtent(), m_xmlDebug, out);
    reply.answer = RemoteTextAnswer(out);
    if (!logged.empty())
        reply.afterAnswer = [this, logged, error] { ShowRemoteNotice(error ? "Error" : "Message", logged); };
}

void CWMainFrame::OnSockCloseView(const CRemoteRequest& request, CRemoteReply& reply)
{
    // CloseView never answers. An empty name finds no view, so nothing is closed.
    const std::string name = ReadRequestFileName(request, reply, false, "No file name was provided to CloseView!");
    if (wxView* view = FindViewByFileName(name))
        CloseView(view);
}

void CWMainFrame::OnSockExitQVRV(const CRemoteRequest&, CRemoteReply& reply)
{
    wxCommandEvent none;
    // All documents are closed now, before the answer is sent.
    OnCloseAll(none);
    // The frame is asked once the request is over: its close may still refuse.
    reply.afterAnswer = [this] { CallAfter([this] { Close(false); }); };
}

// ------------------------------------------------------------------ preferences

CRemotePreferences CWMainFrame::GetRemotePreferences() const
{
    CRemotePreferences p;
    p.drawOrigin = m_drawOrigin;
    p.progressivePaint = m_progressivePaint;
    p.drawGrid = m_drawGrid;
    p.gridSpacing = m_gridSpacing;
    // Fonts are reported only by their family, and colours in their XML form.
    p.resolution = m_minFeatureSize;
    p.skipScan = m_skipScan;
    p.background = XmlColourOf(m_bgColour);
    p.textFamily = FamilyOf(m_textFont);
    p.drawAxis = m_drawAxis;
    p.axisColour = XmlColourOf(m_axisColour);
    p.axisFamily = FamilyOf(m_axisFont);
    p.rulerColour = XmlColourOf(m_rulerColour);
    p.rulerFamily = FamilyOf(m_rulerFont);
    return p;
}

void CWMainFrame::SetRemotePreferences(const CRemotePreferences& p)
{
    m_drawOrigin = p.drawOrigin;
    m_progressivePaint = p.progressivePaint;
    m_drawGrid = p.drawGrid;
    m_gridSpacing = p.gridSpacing;
    m_minFeatureSize = p.resolution;
    m_skipScan = p.skipScan;
    // A colour setter runs only when the XML forms differ. A font only has its family changed.
    if (p.background != XmlColourOf(m_bgColour))
        SetBgColour(WxColourOf(p.background));
    SetFamily(m_textFont, p.textFamily);
    m_drawAxis = p.drawAxis;
    if (p.axisColour != XmlColourOf(m_axisColour))
        SetAxisColour(WxColourOf(p.axisColour));
    SetFamily(m_axisFont, p.axisFamily);
    if (p.rulerColour != XmlColourOf(m_rulerColour))
        SetRulerColour(WxColourOf(p.rulerColour));
    SetFamily(m_rulerFont, p.rulerFamily);
}

void CWMainFrame::OnSockSetPreferences(const CRemoteRequest& request, CRemoteReply&)
{
    if (request.body.empty())
        return;
    CRemotePreferences prefs = GetRemotePreferences();
    // Parsing starts from the current values, and a failed parse changes nothing.
    if (!m_xmlObj->ParsePreferences(request.Text(), prefs, m_xmlDebug))
        return;
    // Drawings read these settings while they run.
    StopAllDrawings();
    SetRemotePreferences(prefs);
    // The new values reach the open views only through this call.
    ApplyDisplaySettingsToViews();
}

void CWMainFrame::OnSockGetPreferences(const CRemoteRequest&, CRemoteReply& reply)
{
    std::string out;
    m_xmlObj->BuildPreferences(GetRemotePreferences(), m_xmlDebug, out);
    // This answer carries a terminating zero byte, counted in its length.
    out += '\0';
    // Answers the XML text together with its trailing zero byte.
    reply.answer = RemoteTextAnswer(out);
}

// ------------------------------------------------------------------ named documents

void CWMainFrame::AnswerNamed(const CRemoteRequest& request, CRemoteReply& reply, const char* attention,
                              const RemoteBuilder& build)
{
    // With no name, ReadRequestFileName has already answered, because `answers` is true. An
    // unknown document, or a builder that writes nothing, gets empty text.
    const std::string name = ReadRequestFileName(request, reply, true, attention);
    if (name.empty())
        return;
    std::string out;
    if (CWBrevnorDoc* doc = FindDocByFileName(name))
        build(name, doc, out);
    reply.answer = RemoteTextAnswer(out);
}

void CWMainFrame::OnSockGetLayers(const CRemoteRequest& request, CRemoteReply& reply)
{
    AnswerNamed(request, reply, "No file name was provided to get layers!",
                [this](const std::string& name, CWBrevnorDoc* doc, std::string& out) {
                    // Layers are reported only for a document with a canvas, together with its
                    // outline mode.
                    if (CWBrevnorScrWindow* canvas = CanvasOf(doc))
                        m_xmlObj->BuildLayers(name, canvas->IsOutlineMode(), doc->GetLayerMap(), m_xmlDebug, out);
                });
}

void CWMainFrame::OnSockSetLayers(const CRemoteRequest& request, CRemoteReply& reply)
{
    // SetLayers never answers. Without a matching document with a canvas, nothing happens.
    const std::string name = ReadRequestFileName(request, reply, false, "No file name was provided to set layers!");
    CWBrevnorDoc* doc = FindDocByFileName(name);
    CWBrevnorScrWindow* canvas = CanvasOf(doc);
    if (!canvas)
        return;
    bool outlineGiven = false;
    bool outline = canvas->IsOutlineMode();
    std::vector<CLayerChange> changes;
    // The collected changes are applied below, after the drawing has stopped.
    const bool changed =
        m_xmlObj->ParseLayers(request.Text(), doc->GetLayerMap(), outlineGiven, outline, changes, m_xmlDebug);
    // The fill mode is toggled only when the text gives an outline flag that differs from the
    // canvas's current mode.
    const bool toggle = outlineGiven && outline != canvas->IsOutlineMode();
    if (!changed && !toggle)
        return;
    // The drawing reads these styles while it runs.
    canvas->StopDrawing();
    if (toggle) {
        canvas->ToggleFillOutline();
        // The View menu's checks follow only when this is the current canvas.
        if (m_currentCanvas == canvas)
            wxGetApp().UpdateViewMenuChecks(canvas->GetArrayMode(), !canvas->IsOutlineMode(), canvas->IsShowText());
    }
    for (CLayerChange& c : changes)
        c.target->Assign(*c.settings);
    // Only layer changes discard the backing DC and repaint; a toggle alone relies on
    // ToggleFillOutline.
    if (changed) {
        canvas->DiscardBackingDC();
        canvas->Refresh(true);
    }
}

void CWMainFrame::OnSockGetStructures(const CRemoteRequest& request, CRemoteReply& reply)
{
    AnswerNamed(request, reply, "No file name was provided to get structures!",
                [this](const std::string& name, CWBrevnorDoc* doc, std::string& out) {
                    if (!CanvasOf(doc))
                        return;
                    std::vector<CGDSStructure*> structures;
                    doc->GetStructureList(structures);
                    m_xmlObj->BuildStructures(name, structures, doc->GetActiveTopStructureName(), m_xmlDebug, out);
                });
}

namespace {
// The box the canvas shows now (its current zoom entry), or null.
const double* VisibleBox(CWBrevnorDoc* doc, double box[4])
{
    CWBrevnorScrWindow* canvas = CanvasOf(doc);
    // Null when there is no canvas or no active extent; otherwise the canvas fills `box`.
    if (!canvas || !doc->GetActiveExtent())
        return nullptr;
    canvas->GetVisibleWorldRect(box);
    return box;
}
}  // namespace

void CWMainFrame::OnSockSetZoomArea(const CRemoteRequest& request, CRemoteReply& reply)
{
    AnswerNamed(request, reply, "No file name was provided to set zoom area!",
                [this, &request](const std::string& name, CWBrevnorDoc* doc, std::string& out) {
                    CWBrevnorScrWindow* canvas = CanvasOf(doc);
                    if (!canvas)
                        return;
                    double area[4];
                    // The zoom happens only when the area parses. The answer always reports the
                    // box shown afterwards, so a bad area still returns the current box.
                    if (m_xmlObj->ParseZoomArea(request.Text(), area, m_xmlDebug)) {
                        canvas->ZoomToArea(area[0], area[1], area[2], area[3]);  // ends a drawing first
                        doc->UpdateAllViews();
                    }
                    double box[4];
                    m_xmlObj->BuildZoomArea(name, VisibleBox(doc, box), m_xmlDebug, out);
                });
}

void CWMainFrame::OnSockGetZoomArea(const CRemoteRequest& request, CRemoteReply& reply)
{
    AnswerNamed(request, reply, "No file name was provided to get zoom area!",
                [this](const std::string& name, CWBrevnorDoc* doc, std::string& out) {
                    double box[4];
                    m_xmlObj->BuildZoomArea(name, VisibleBox(doc, box), m_xmlDebug, out);
                });
}

void CWMainFrame::OnSockSetActiveTopStructure(const CRemoteRequest& request, CRemoteReply& reply)
{
    const std::string name =
        ReadRequestFileName(request, reply, true, "No file name was provided to set activetopstructure!");
    // With no name, ReadRequestFileName has already answered.
    if (name.empty())
        return;
    CWBrevnorDoc* doc = FindDocByFileName(name);
    if (!doc) {
        reply.answer = RemoteTextAnswer(std::string());
        return;
    }
    std::string structure;
    // No canvas, or no structure in the text, leaves the request without an answer.
    if (!CanvasOf(doc) || !m_xmlObj->ParseActiveTopStructure(request.Text(), structure, m_xmlDebug))
        return;
    const int index = doc->FindTopStructure(structure.c_str());
    if (index == doc->GetActiveTopIndex())
        return;  // already active: nothing is answered
    doc->SetActiveTopStructure(index, true);
    std::string out;
    // Answers the same load information as a file load, now for the new active structure.
    m_xmlObj->BuildLoadInfo(name, doc->GetActiveTopStructureName(), doc->GetActiveExtent(), m_xmlDebug, out);
    reply.answer = RemoteTextAnswer(out);
}

void CWMainFrame::OnSockGetHierarchy(const CRemoteRequest& request, CRemoteReply& reply)
{
    AnswerNamed(request, reply, "No file name was provided to get hierarchy!",
                [this](const std::string& name, CWBrevnorDoc* doc, std::string& out) {
                    // The hierarchy starts at the active top structure, and only for a document
                    // with a canvas.
                    if (CanvasOf(doc))
                        m_xmlObj->BuildHierarchy(name, doc->GetActiveTopStructure(), m_xmlDebug, out);
                });
}

// ------------------------------------------------------------------ bars, frame, debug switch

void CWMainFrame::OnSockSetToolBar(const CRemoteRequest&, CRemoteReply&)
{
    // The dockable tool bars are reached through the View menu only.
}

void CWMainFrame::OnSockGetToolBar(const CRemoteRequest&, CRemoteReply& reply)
{
    // Always answers false, since the tool bars cannot be reached from here.
    reply.answer = RemoteFlagAnswer(false);
}

void CWMainFrame::OnSockSetStatusBar(const CRemoteRequest& request, CRemoteReply&)
{
    wxStatusBar* bar = GetStatusBar();
    const int flag = request.Flag();
    // Flag 0 hides and flag 1 shows, through the menu command's toggle. For example, a shown bar
    // with flag 0 is toggled off, while a shown bar with flag 1, or any other flag value, is left
    // as it is.
    if (bar && ((bar->IsShown() && flag == 0) || (!bar->IsShown() && flag == 1))) {
        wxCommandEvent none;
        OnStatusBar(none);
    }
}

void CWMainFrame::OnSockGetStatusBar(const CRemoteRequest&, CRemoteReply& reply)
{
    reply.answer = RemoteFlagAnswer(GetStatusBar() && GetStatusBar()->IsShown());
}

void CWMainFrame::OnSockSetMenuBar(const CRemoteRequest& request, CRemoteReply&)
{
    const int flag = request.Flag();
    // The same rule as the status bar, applied only when there is a menu bar.
    if (GetMenuBar() && ((IsMenuBarShown() && flag == 0) || (!IsMenuBarShown() && flag == 1)))
        ToggleMenuBar();
}

void CWMainFrame::OnSockGetMenuBar(const CRemoteRequest&, CRemoteReply& reply)
{
    reply.answer = RemoteFlagAnswer(IsMenuBarShown());
}

void CWMainFrame::OnSockGetAppFrame(const CRemoteRequest&, CRemoteReply& reply)
{
    reply.answer = RemoteFlagAnswer(IsShown());
}

void CWMainFrame::OnSockSetAppFrame(const CRemoteRequest& request, CRemoteReply&)
{
    const int flag = request.Flag();
    // Values other than 0 and 1 leave the frame as it is.
    if (flag == 1 && !IsShown())
        Show(true);
    else if (flag == 0 && IsShown())
        Show(false);
}

void CWMainFrame::OnSockGetXMLDebug(const CRemoteRequest&, CRemoteReply& reply)
{
    reply.answer = RemoteFlagAnswer(m_xmlDebug);
}

void CWMainFrame::OnSockSetXMLDebug(const CRemoteRequest& request, CRemoteReply&)
{
    const int flag = request.Flag();
    // Only 0 and 1 change the switch. m_xmlDebug is passed to every parse and build of the XML
    // object.
    if (flag == 0 || flag == 1)
        m_xmlDebug = flag == 1;
}
