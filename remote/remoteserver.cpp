/*
 * Joins CRemoteClients to wxWidgets sockets and runs requests on the GUI thread. Listener and
 * client sockets send their events to the given handler under kRemoteServerEventId and
 * kRemoteSocketEventId. OnServerEvent accepts a connection, and OnSocketEvent reads, flushes or
 * closes one. Serve runs from CallAfter or the timer: it closes expired clients, flushes answers
 * and, when the gate allows, runs one request through the handler, queues its answer and reads
 * again from clients that were held back. Rearm keeps the timer short while work remains, so a
 * closed gate is retried. g_requestRunning, shared by all instances, keeps Serve from re-entering
 * during a handler.
 */
#include "remote/remoteserver.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/socket.h>

namespace {

double Now()
{
    // Seconds as a double on the steady clock, the time unit CRemoteClients expects.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Counts the modal dialogs open, the native ones (message boxes, file
// dialogs) included, which run their own loop without the toolkit's.
// Registered before main, so a hook registered later (a test's, which
// answers dialogs without showing them) is asked first and such a dialog
// never counts as open.
class CModalDialogCounter : public wxModalDialogHook {
public:
    int Open() const { return m_open; }

protected:
    int Enter(wxDialog*) override
    {
        ++m_open;
        // Returning wxID_NONE lets the dialog show normally; the hook only counts it.
        return wxID_NONE;
    }
    void Exit(wxDialog*) override
    {
        // The count never drops below zero, even for an Exit without a matching Enter.
        if (m_open > 0)
            --m_open;
    }

private:
    int m_open = 0;
};

CModalDialogCounter& ModalDialogs()
{
    static CModalDialogCounter counter;
    return counter;
}

const bool g_counterRegistered = (ModalDialogs().Register(), true);

bool DefaultGate()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    // Requests run only directly in the application's main loop and not while it yields. This
    // keeps them out of nested loops, such as the one a modal dialog runs.
    if (!wxTheApp || !loop || loop != wxTheApp->GetMainLoop() || loop->IsYielding())
        return false;
    return ModalDialogs().Open() == 0;
}

CRemoteServer::Gate g_gate;
bool g_requestRunning = false;

bool GateOpen()
{
    // A request that triggers events while its handler runs never starts another.
    if (g_requestRunning)
        return false;
    // A gate set through SetGate replaces the default check entirely.
    return g_gate ? g_gate() : DefaultGate();
}

// The interface to listen on: loopback unless the environment names another.
std::string ListenAddress()
{
    const char* env = std::getenv("QVR_REMOTE_ADDR");
    if (!env || !*env)
        return "127.0.0.1";
    in_addr probe{};
    // inet_pton returns 1 only for a valid IPv4 address.
    if (inet_pton(AF_INET, env, &probe) != 1) {
        std::fprintf(stderr, "QVREdit: QVR_REMOTE_ADDR=%s is not an IPv4 address; remote control stays on 127.0.0.1\n",
                     env);
        return "127.0.0.1";
    }
    // Any other valid address is used as given, after a warning.
    if (std::string(env) != "127.0.0.1")
        std::fprintf(stderr,
                     "QVREdit: warning: remote control listens on %s; anyone who reaches it can open files and "
                     "end the program\n",
                     env);
    return env;
}

}  // namespace

void CRemoteServer::SetGate(Gate gate)
{
    // The gate is global and applies to every server instance.
    g_gate = std::move(gate);
}

bool CRemoteServer::IsRequestRunning()
{
    return g_requestRunning;
}

CRemoteServer::CRemoteServer(wxEvtHandler* events, Handler handler)
    : m_events(events), m_handler(std::move(handler)), m_timer(this)
{
    (void)g_counterRegistered;
    // Binds the timer's events to this object by the timer's id.
    Bind(wxEVT_TIMER, &CRemoteServer::OnTimer, this, m_timer.GetId());
}

CRemoteServer::~CRemoteServer()
{
    m_timer.Stop();
    CloseListener();
    // The ids are copied first because DestroySocket erases from m_sockets.
    std::vector<int> ids;
    for (const auto& kv : m_sockets)
        ids.push_back(kv.first);
    for (int id : ids)
        DestroySocket(id);
}

bool CRemoteServer::Listen(int port)
{
    CloseListener();
    const std::string host = ListenAddress();
    wxIPV4address address;
    address.Hostname(host);
    // Only the low 16 bits are used. For example, 65616 becomes port 80.
    address.Service(static_cast<unsigned short>(port & 0xFFFF));
    // With wxSOCKET_NOWAIT, Accept and socket I/O return instead of blocking.
    auto* listener = new wxSocketServer(address, wxSOCKET_NOWAIT | wxSOCKET_REUSEADDR);
    if (!listener->IsOk()) {
        std::fprintf(stderr, "QVREdit: remote control cannot listen on %s port %d\n", host.c_str(), port);
        listener->Destroy();
        return false;
    }
    m_listener = listener;
    m_listener->SetEventHandler(*m_events, kRemoteServerEventId);
    m_listener->SetNotify(wxSOCKET_CONNECTION_FLAG);
    m_listener->Notify(true);
    return true;
}

int CRemoteServer::GetPort() const
{
    wxIPV4address local;
    if (!m_listener || !m_listener->GetLocal(local))
        return 0;
    // Returns the port read back from the bound socket, or 0 when not listening.
    return local.Service();
}

std::string CRemoteServer::GetAddress() const
{
    wxIPV4address local;
    if (!m_listener || !m_listener->GetLocal(local))
        return std::string();
    return local.IPAddress().ToStdString();
}

void CRemoteServer::CloseListener()
{
    if (!m_listener)
        return;
    m_listener->Notify(false);
    m_listener->Destroy();
    m_listener = nullptr;
}

void CRemoteServer::OnServerEvent(wxSocketEvent&)
{
    if (!m_listener)
        return;
    // Accept(false) does not wait, and returns null when no connection is pending.
    wxSocketBase* socket = m_listener->Accept(false);
    if (!socket)
        return;
    const int id = m_clients.Add(Now());
    if (id < 0) {
        // This closes the connection without reading it, because all kMaxClients slots are already
        // open.
        socket->Destroy();  // already as many clients as we serve
        return;
    }
    socket->SetFlags(wxSOCKET_NOWAIT);
    // The id rides in the socket's client data for ClientIdOf to read back.
    socket->SetClientData(reinterpret_cast<void*>(static_cast<std::intptr_t>(id)));
    socket->SetEventHandler(*m_events, kRemoteSocketEventId);
    socket->SetNotify(wxSOCKET_INPUT_FLAG | wxSOCKET_OUTPUT_FLAG | wxSOCKET_LOST_FLAG);
    socket->Notify(true);
    m_sockets[id] = socket;
    // Reads at once in case bytes arrived before notification was enabled.
    ReadFrom(id);
    Rearm();
}

int CRemoteServer::ClientIdOf(wxSocketEvent& event) const
{
    // Both the id and the socket pointer must match, so an event from a socket that has gone finds
    // nothing.
    const int id = static_cast<int>(reinterpret_cast<std::intptr_t>(event.GetClientData()));
    auto it = m_sockets.find(id);
    // An event may still be queued for a socket that has gone.
    return it != m_sockets.end() && it->second == event.GetSocket() ? id : -1;
}

void CRemoteServer::OnSocketEvent(wxSocketEvent& event)
{
    const int id = ClientIdOf(event);
    if (id < 0)
        return;
    switch (event.GetSocketEvent()) {
    case wxSOCKET_INPUT: ReadFrom(id); break;
    case wxSOCKET_OUTPUT: Flush(id); break;
    case wxSOCKET_LOST:
        // What arrived before the end still counts; a request cut short does not.
        ReadFrom(id);
        // dropHeld is false, so complete requests that arrived before the end still run.
        CloseClient(id, false);
        break;
    default: break;
    }
    Rearm();
}

void CRemoteServer::ReadFrom(int id)
{
    auto it = m_sockets.find(id);
    if (it == m_sockets.end())
        return;
    wxSocketBase* socket = it->second;
    // One 64 KiB buffer is reused for all clients.
    m_readBuffer.resize(64 * 1024);
    // A client holding as much as it may waits (in its own send) until its
    // requests have run.
    while (m_clients.WantsInput(id)) {
        socket->Read(m_readBuffer.data(), static_cast<wxUint32>(m_readBuffer.size()));
        const std::size_t n = socket->LastReadCount();
        // Zero bytes means nothing more is available now.
        if (n == 0)
            break;
        if (!m_clients.Receive(id, m_readBuffer.data(), n, Now())) {
            // After a protocol break, the held requests are dropped too.
            CloseClient(id, true);
            return;
        }
    }
    if (m_clients.HasRunnable())
        ServeSoon();
}

void CRemoteServer::Flush(int id)
{
    auto it = m_sockets.find(id);
    if (it == m_sockets.end())
        return;
    wxSocketBase* socket = it->second;
    std::string_view out = m_clients.PendingOutput(id);
    if (out.empty())
        return;
    for (; !out.empty(); out = m_clients.PendingOutput(id)) {
        // Each write offers at most 1 MiB, and Sent advances by what the socket took.
        socket->Write(out.data(), static_cast<wxUint32>(std::min<std::size_t>(out.size(), 1u << 20)));
        const std::size_t n = socket->LastWriteCount();
        if (n == 0) {
            // A would-block condition is not an error; the wxSOCKET_OUTPUT event retries.
            if (socket->Error() && socket->LastError() != wxSOCKET_WOULDBLOCK)
                CloseClient(id, true);
            return;  // the rest goes when the connection takes it
        }
        m_clients.Sent(id, n, Now());
    }
    // The answer has left: the client's next request may run.
    if (m_clients.HasRunnable())
        ServeSoon();
}

void CRemoteServer::CloseClient(int id, bool dropHeld)
{
    m_clients.Close(id, dropHeld);
    // A busy client keeps its socket until Serve sees it closed after the handler returns, then
    // destroys it there.
    if (!m_clients.IsBusy(id))
        DestroySocket(id);
}

void CRemoteServer::DestroySocket(int id)
{
    auto it = m_sockets.find(id);
    if (it == m_sockets.end())
        return;
    wxSocketBase* socket = it->second;
    m_sockets.erase(it);
    socket->Notify(false);
    socket->Destroy();
}

void CRemoteServer::ServeSoon()
{
    // Several triggers before the queued call runs collapse into one Serve.
    if (m_serveQueued)
        return;
    m_serveQueued = true;
    CallAfter(&CRemoteServer::Serve);
}

void CRemoteServer::OnTimer(wxTimerEvent&)
{
    Serve();
}

void CRemoteServer::Serve()
{
    m_serveQueued = false;
    // If Serve is entered while a handler runs, it does nothing; the timer retries later.
    if (g_requestRunning)
        return;  // the timer checks again
    for (int id : m_clients.Expired(Now(), m_idleTimeout))
        CloseClient(id, true);
    for (int id : m_clients.OpenIds())
        Flush(id);
    if (m_clients.HasRunnable() && GateOpen()) {
        CRemoteRequest request;
        int id = -1;
        if (m_clients.TakeNext(request, id)) {
            CRemoteReply reply;
            // The flag spans the handler, so GateOpen stays false and nested Serve calls return
            // early.
            g_requestRunning = true;
            m_handler(request, reply);
            g_requestRunning = false;
            m_clients.Done(id, std::move(reply.answer), Now());
            if (m_clients.IsOpen(id))
                Flush(id);
            else
                DestroySocket(id);  // it went while its request ran
            // afterAnswer runs after the answer is queued and a flush is tried.
            if (reply.afterAnswer)
                reply.afterAnswer();
            // Clients that waited for their requests to run may send again.
            for (int other : m_clients.OpenIds())
                ReadFrom(other);
            // Each Serve runs one request, and any further work is queued, so socket events are
            // handled in between.
            if (m_clients.HasRunnable())
                ServeSoon();
        }
    }
    Rearm();
}

void CRemoteServer::Rearm()
{
    int ms = 0;
    // Polls every 50 ms while a request waits for the gate or output waits to leave.
    if (m_clients.HasRunnable() || m_clients.HasPendingOutput())
        ms = 50;
    else if (m_clients.HasPartial())
        ms = static_cast<int>(std::max(10.0, std::min(1000.0, m_idleTimeout * 500.0)));
    if (ms == 0) {
        m_timer.Stop();
    } else if (!m_timer.IsRunning() || m_timer.GetInterval() != ms) {
        m_timer.Start(ms);
    }
}
