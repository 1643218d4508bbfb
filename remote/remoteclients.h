#pragma once
// The clients of the remote-control server and their requests, without any
// socket: what arrived, what waits to run, what waits to be sent.
//
// Requests run one at a time, in the order they became complete, except that
// a client whose answer has not left yet waits with its next request. A
// client's input is bounded: once it holds kMaxHeldRequests requests or
// kMaxHeldBytes bytes not yet run, the socket layer stops reading it until
// requests have run (the peer then waits in its own send).
//
// Times are seconds on any steady clock the caller chooses.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "remote/remoteprotocol.h"

class CRemoteClients {
public:
    static constexpr std::size_t kMaxClients = 8;
    static constexpr std::size_t kMaxHeldRequests = 64;
    static constexpr std::size_t kMaxHeldBytes = kRemoteMaxBlock + 4096;

    // A new connection: its id, or -1 when kMaxClients are connected already.
    int Add(double now);
    bool Has(int id) const { return m_clients.count(id) != 0; }
    // Connections still open.
    std::size_t OpenCount() const;

    // Bytes received from a client. False when they broke the protocol: the
    // client is then closed (its requests not yet run are dropped).
    bool Receive(int id, const char* data, std::size_t n, double now);
    // Whether the socket layer should read more of this client now.
    bool WantsInput(int id) const;

    // The connection ended: a partial request is dropped; complete ones still
    // run (their answers go nowhere) unless `dropHeld`. The record goes when
    // nothing of it is left to run.
    void Close(int id, bool dropHeld = false);
    bool IsOpen(int id) const;

    // The next request that may run: the oldest complete one of a client that
    // has no answer waiting to leave. The client counts as busy until Done().
    bool TakeNext(CRemoteRequest& request, int& id);
    bool HasRunnable() const;
    bool IsBusy(int id) const;
    // The request of `id` has run; `answer` (possibly empty) is queued for it.
    void Done(int id, std::string answer, double now);

    // Answer bytes waiting to leave for `id` (empty when none).
    std::string_view PendingOutput(int id) const;
    // `n` of them have left.
    void Sent(int id, std::size_t n, double now);
    bool HasPendingOutput() const;
    // Some open client has sent part of a request.
    bool HasPartial() const;

    // Open clients that made no progress for `timeout` seconds on a partial
    // request or an answer not yet read. A busy client never expires.
    std::vector<int> Expired(double now, double timeout) const;
    // Open clients (for reading and writing).
    std::vector<int> OpenIds() const;

private:
    struct Client {
        CRemoteFrameReader reader;
        std::deque<std::pair<std::uint64_t, CRemoteRequest>> held;  // complete, in arrival order
        std::size_t heldBytes = 0;
        std::string output;
        std::size_t outputSent = 0;
        double lastProgress = 0;
        bool open = true;
        bool busy = false;
    };
    void DropIfFinished(int id);

    std::map<int, Client> m_clients;
    int m_nextId = 1;
    std::uint64_t m_nextSeq = 1;
};
