/*
 * Keeps the remote-control server's per-connection records in a map keyed by ids from Add, with no
 * socket involved. Receive passes bytes through each client's frame reader and queues each
 * complete request under one shared sequence number, so TakeNext can pick the oldest across all
 * clients. The chosen client stays busy until Done queues its answer in output, which
 * PendingOutput and Sent then drain. Close marks a record closed, and DropIfFinished erases it
 * only once it is neither busy nor holding requests.
 */
#include "remote/remoteclients.h"

#include <algorithm>

int CRemoteClients::Add(double now)
{
    // Only open records count, so closed records that still run or hold requests do not block a
    // new connection.
    if (OpenCount() >= kMaxClients)
        return -1;
    // m_nextId only grows, so an id erased from the map is never handed to a later client.
    const int id = m_nextId++;
    Client& c = m_clients[id];
    // The idle clock starts at connection time, so Expired can measure from here before any byte
    // arrives.
    c.lastProgress = now;
    return id;
}

std::size_t CRemoteClients::OpenCount() const
{
    std::size_t n = 0;
    for (const auto& kv : m_clients)
        n += kv.second.open ? 1 : 0;
    return n;
}

bool CRemoteClients::IsOpen(int id) const
{
    auto it = m_clients.find(id);
    return it != m_clients.end() && it->second.open;
}

bool CRemoteClients::Receive(int id, const char* data, std::size_t n, double now)
{
    auto it = m_clients.find(id);
    if (it == m_clients.end() || !it->second.open)
        return false;
    Client& c = it->second;
    // An empty read is not progress, so a client that only keeps the connection open still ages
    // toward Expired.
    if (n > 0)
        c.lastProgress = now;
    std::deque<CRemoteRequest> complete;
    // Feed can complete several requests from one chunk and still fail later in it. The requests
    // completed before the break are queued first, then Close with dropHeld discards them.
    const bool ok = c.reader.Feed(data, n, complete);
    for (CRemoteRequest& r : complete) {
        // The +1 makes an empty body count as one byte. For example, a 10-byte body adds 11 to
        // heldBytes, and TakeNext subtracts the same amount.
        c.heldBytes += r.body.size() + 1;
        c.held.emplace_back(m_nextSeq++, std::move(r));
    }
    if (!ok)
        Close(id, true);  // nothing of a stream that broke the protocol runs
    return ok;
}

bool CRemoteClients::WantsInput(int id) const
{
    auto it = m_clients.find(id);
    if (it == m_clients.end() || !it->second.open)
        return false;
    const Client& c = it->second;
    // The bounds are checked before a read, not within it. A client holding 63 requests can still
    // take a whole chunk that completes many more.
    return c.held.size() < kMaxHeldRequests && c.heldBytes < kMaxHeldBytes;
}

void CRemoteClients::Close(int id, bool dropHeld)
{
    auto it = m_clients.find(id);
    if (it == m_clients.end())
        return;
    Client& c = it->second;
    c.open = false;
    if (dropHeld) {
        c.held.clear();
        c.heldBytes = 0;
    }
    // A request cut short never runs: a cut path would open another file.
    c.reader.DropPartial();
    // Answer bytes not yet sent are discarded, since no peer is left to take them.
    c.output.clear();
    c.outputSent = 0;
    // A busy client stays in the map so that Done still finds it, and one holding requests stays
    // so that they still run.
    DropIfFinished(id);
}

void CRemoteClients::DropIfFinished(int id)
{
    auto it = m_clients.find(id);
    if (it != m_clients.end() && !it->second.open && !it->second.busy && it->second.held.empty())
        m_clients.erase(it);
}

bool CRemoteClients::TakeNext(CRemoteRequest& request, int& id)
{
    Client* best = nullptr;
    int bestId = -1;
    for (auto& kv : m_clients) {
        Client& c = kv.second;
        // A client whose previous answer has not fully left is skipped, so its answers go out in
        // request order.
        if (c.busy || c.held.empty() || c.outputSent < c.output.size())
            continue;
        // Sequence numbers are shared by all clients. If client 3's front request has seq 5 and
        // client 1's has seq 7, client 3 wins.
        if (!best || c.held.front().first < best->held.front().first) {
            best = &c;
            bestId = kv.first;
        }
    }
    if (!best)
        return false;
    request = std::move(best->held.front().second);
    // The std::min keeps heldBytes from wrapping below zero.
    best->heldBytes -= std::min(best->heldBytes, request.body.size() + 1);
    best->held.pop_front();
    // busy also keeps a closed record alive through DropIfFinished until Done clears it.
    best->busy = true;
    id = bestId;
    return true;
}

bool CRemoteClients::HasRunnable() const
{
    for (const auto& kv : m_clients) {
        const Client& c = kv.second;
        if (!c.busy && !c.held.empty() && c.outputSent >= c.output.size())
            return true;
    }
    return false;
}

bool CRemoteClients::IsBusy(int id) const
{
    auto it = m_clients.find(id);
    return it != m_clients.end() && it->second.busy;
}

void CRemoteClients::Done(int id, std::string answer, double now)
{
    auto it = m_clients.find(id);
    if (it == m_clients.end())
        return;
    Client& c = it->second;
    c.busy = false;
    // An answer for a closed client is dropped, and an empty answer queues nothing.
    if (c.open && !answer.empty()) {
        // The prefix already sent is cut off before appending, so outputSent can restart at zero.
        c.output.erase(0, c.outputSent);
        c.outputSent = 0;
        c.output += answer;
        c.lastProgress = now;
    }
    DropIfFinished(id);
}

std::string_view CRemoteClients::PendingOutput(int id) const
{
    auto it = m_clients.find(id);
    if (it == m_clients.end())
        return {};
    const Client& c = it->second;
    return std::string_view(c.output).substr(c.outputSent);
}

void CRemoteClients::Sent(int id, std::size_t n, double now)
{
    auto it = m_clients.find(id);
    if (it == m_clients.end() || n == 0)
        return;
    Client& c = it->second;
    // The std::min caps a count larger than what is left. Once everything has gone, the buffer is
    // emptied.
    c.outputSent = std::min(c.output.size(), c.outputSent + n);
    c.lastProgress = now;
    if (c.outputSent >= c.output.size()) {
        c.output.clear();
        c.outputSent = 0;
    } else if (c.outputSent > (1u << 20)) {
        c.output.erase(0, c.outputSent);
        c.outputSent = 0;
    }
}

bool CRemoteClients::HasPendingOutput() const
{
    for (const auto& kv : m_clients)
        if (kv.second.outputSent < kv.second.output.size())
            return true;
    return false;
}

bool CRemoteClients::HasPartial() const
{
    for (const auto& kv : m_clients)
        if (kv.second.open && kv.second.reader.IsMidRequest())
            return true;
    return false;
}

std::vector<int> CRemoteClients::Expired(double now, double timeout) const
{
    std::vector<int> out;
    for (const auto& kv : m_clients) {
        const Client& c = kv.second;
        // Closed clients are not listed, and a busy one waits for its handler.
        if (!c.open || c.busy)
            continue;
        // Only waiting on the peer counts. A client with no partial request and no unsent answer
        // never expires, however long it is silent.
        const bool waiting = c.reader.IsMidRequest() || c.outputSent < c.output.size();
        if (waiting && now - c.lastProgress >= timeout)
            out.push_back(kv.first);
    }
    return out;
}

std::vector<int> CRemoteClients::OpenIds() const
{
    std::vector<int> out;
    for (const auto& kv : m_clients)
        if (kv.second.open)
            out.push_back(kv.first);
    return out;
}
