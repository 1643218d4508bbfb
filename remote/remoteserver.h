#pragma once
// The remote-control server on the toolkit's sockets.
//
// It listens on 127.0.0.1 (QVR_REMOTE_ADDR=<IPv4 address> opts into another
// interface, with a warning on stderr) and never waits on a socket: bytes
// are read as they arrive and kept per client (remote/remoteclients.h),
// answers are queued and written as the connection takes them.
//
// A complete request runs through the handler the main frame gives, one at a
// time and only from the main loop: never inside a modal dialog, a native
// message box, a yield or another request, where a request could pull a
// document or the frame away under code that is still using it. Requests
// held meanwhile run in arrival order once that is possible (checked again
// every 50 ms). A client that makes no progress on a partial request or an
// unread answer for the idle time-out (600 s) is closed; so is one that
// breaks the protocol. At most 8 clients: further connections are accepted
// and closed at once.
//
// The socket events reach the event handler given at construction (the main
// frame) under ids 286 (listener) and 287 (clients), which passes them on to
// OnServerEvent and OnSocketEvent. User-interface thread only.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wx/event.h>
#include <wx/timer.h>

#include "remote/remoteclients.h"

class wxSocketBase;
class wxSocketEvent;
class wxSocketServer;

constexpr int kRemoteServerEventId = 286;
constexpr int kRemoteSocketEventId = 287;

// What a request leaves besides its answer.
struct CRemoteReply {
    std::string answer;                 // bytes to send; empty: nothing is sent
    std::function<void()> afterAnswer;  // runs once the answer is on its way
};

class CRemoteServer : public wxEvtHandler {
public:
    using Handler = std::function<void(const CRemoteRequest&, CRemoteReply&)>;
    using Gate = std::function<bool()>;

    CRemoteServer(wxEvtHandler* events, Handler handler);
    // Closes every client and the listener.
    ~CRemoteServer() override;

    // Listens on `port` (0: a free port the system picks), replacing the
    // listener there was; clients already connected stay. False, with one
    // line on stderr, when it cannot listen.
    bool Listen(int port);
    bool IsListening() const { return m_listener != nullptr; }
    // The port listened on; 0 when not listening.
    int GetPort() const;
    // The interface listened on ("127.0.0.1"); empty when not listening.
    std::string GetAddress() const;

    void OnServerEvent(wxSocketEvent& event);
    void OnSocketEvent(wxSocketEvent& event);

    std::size_t GetClientCount() const { return m_clients.OpenCount(); }
    void SetIdleTimeout(double seconds) { m_idleTimeout = seconds; }

    // Whether a request may run now. The default answers true only in the
    // main loop, outside a yield and while no modal dialog is open; tests,
    // which run inside a yield, put their own. Null restores the default. A
    // request never runs inside another, whatever the gate says.
    static void SetGate(Gate gate);
    static bool IsRequestRunning();
    // Serves what waits as soon as the event loop comes back.
    void ServeSoon();

private:
    void Serve();
    void OnTimer(wxTimerEvent& event);
    void Rearm();
    void ReadFrom(int id);
    void Flush(int id);
    // Ends a connection; its socket goes once no request of it runs.
    void CloseClient(int id, bool dropHeld);
    void DestroySocket(int id);
    void CloseListener();
    int ClientIdOf(wxSocketEvent& event) const;

    wxEvtHandler* m_events;
    Handler m_handler;
    wxSocketServer* m_listener = nullptr;
    std::map<int, wxSocketBase*> m_sockets;
    CRemoteClients m_clients;
    wxTimer m_timer;
    double m_idleTimeout = 600.0;
    bool m_serveQueued = false;
    std::vector<char> m_readBuffer;
};
