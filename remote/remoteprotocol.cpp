/*
 * Implements the request framing declared beside it. RemoteBodyOf maps a command byte to the shape
 * of its body. CRemoteFrameReader::Feed runs a state machine that can stop anywhere in a request
 * and resume on the next call. Fixed-size fields such as lengths and message signatures collect in
 * an eight-byte scratch through Gather. Bodies append straight into the current request, and
 * Finish hands it to the caller's deque and returns to State::Code. Break enters a state Feed
 * never leaves, and DropPartial discards a half-read request without undoing a break.
 */
#include "remote/remoteprotocol.h"

#include <algorithm>
#include <cstring>

RemoteBody RemoteBodyOf(std::uint8_t code)
{
    switch (code) {
    case kRcTestMessage: return RemoteBody::Message;
    case kRcTestBlocks: return RemoteBody::KiloBlocks;
    case kRcTestEcho: return RemoteBody::CountBlock;
    case kRcSetToolBar:
    case kRcSetStatusBar:
    case kRcSetMenuBar:
    case kRcSetAppFrame:
    case kRcSetXmlDebug: return RemoteBody::Flag;
    case kRcGetToolBar:
    case kRcGetStatusBar:
    case kRcGetMenuBar:
    case kRcGetPreferences:
    case kRcGetAppFrame:
    case kRcExit:
    case kRcGetXmlDebug: return RemoteBody::None;
    case kRcLoadFile:
    case kRcCloseView:
    case kRcSetPreferences:
    case kRcGetLayers:
    case kRcSetLayers:
    case kRcGetStructures:
    case kRcSetZoomArea:
    case kRcGetZoomArea:
    case kRcSetActiveTopStructure:
    case kRcLoadFileQuiet:
    case kRcGetHierarchy: return RemoteBody::Text;
    // For an Unknown code, Feed drops that single byte and reads the next byte as a new command.
    default: return RemoteBody::Unknown;
    }
}

std::string CRemoteRequest::Text() const
{
    // The text ends at its first zero byte. A body of "a.txt", a zero byte and "junk" yields
    // "a.txt", and a body with no zero byte is returned whole.
    const std::size_t end = body.find('\0');
    return end == std::string::npos ? body : body.substr(0, end);
}

void AppendLE32(std::string& out, std::uint32_t v)
{
    // The least significant byte goes first. For example, 0x01020304 appends 04 03 02 01.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::uint32_t ReadLE32(const unsigned char* p)
{
    // Each byte is widened before shifting, so p[3] << 24 stays in unsigned 32-bit arithmetic
    // rather than promoted int.
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

std::string RemoteTextAnswer(const std::string& text)
{
    // Answers are built here from our own documents, far below 2 GiB.
    std::string out;
    out.reserve(4 + text.size());
    // For example, "abc" becomes 03 00 00 00 followed by the three characters.
    AppendLE32(out, static_cast<std::uint32_t>(text.size()));
    out += text;
    return out;
}

std::string RemoteFlagAnswer(bool on)
{
    return std::string(1, on ? '\1' : '\0');
}

bool CRemoteFrameReader::Gather(const char*& data, std::size_t& n, std::size_t want)
{
    // Gather advances the caller's pointer and count, so Feed continues after the field. With want
    // 4, m_have 1 and n 10, it takes 3 bytes and leaves n at 7. The caller resets m_have before
    // each new field.
    const std::size_t take = std::min(n, want - m_have);
    std::memcpy(m_scratch + m_have, data, take);
    m_have += take;
    data += take;
    n -= take;
    return m_have == want;
}

void CRemoteFrameReader::Finish(std::deque<CRemoteRequest>& out)
{
    out.push_back(std::move(m_current));
    // The moved-from request is reset so the next one starts with an empty body.
    m_current = CRemoteRequest();
    m_state = State::Code;
    m_have = 0;
    m_remaining = 0;
}

void CRemoteFrameReader::Break()
{
    m_state = State::Broken;
    m_current = CRemoteRequest();
    m_have = 0;
    m_remaining = 0;
}

void CRemoteFrameReader::DropPartial()
{
    // A broken reader stays broken, so the rest of that stream is never read.
    if (m_state == State::Broken)
        return;
    m_current = CRemoteRequest();
    m_state = State::Code;
    m_have = 0;
    m_remaining = 0;
}

bool CRemoteFrameReader::Feed(const char* data, std::size_t n, std::deque<CRemoteRequest>& out)
{
    while (n > 0 && m_state != State::Broken) {
        switch (m_state) {
        case State::Code: {
            // A new request starts at every command byte, discarding nothing, since Finish already
            // moved the last one out.
            m_current = CRemoteRequest();
            m_current.code = static_cast<std::uint8_t>(*data++);
            --n;
            // This resets the scratch for a Length or MessageHead field that may follow.
            m_have = 0;
            switch (RemoteBodyOf(m_current.code)) {
            // A None command is complete with its single byte.
            case RemoteBody::None: Finish(out); break;
            case RemoteBody::Flag: m_state = State::Flag; break;
            case RemoteBody::Text: m_state = State::Length; break;
            case RemoteBody::CountBlock:
            case RemoteBody::KiloBlocks: m_state = State::Count; break;
            case RemoteBody::Message: m_state = State::MessageHead; break;
            case RemoteBody::Unknown: break;  // the byte alone is dropped
            }
            break;
        }
        case State::Flag:
            m_current.body.assign(1, *data++);
            --n;
            Finish(out);
            break;
        case State::Length: {
            if (!Gather(data, n, 4))
                break;
            // The length is read as signed, so the bytes 00 00 00 80 give a negative value and
            // break the stream.
            const std::int32_t length = static_cast<std::int32_t>(ReadLE32(m_scratch));
            if (length < 0 || std::uint32_t(length) > kRemoteMaxBlock) {
                Break();
                break;
            }
            m_remaining = std::uint32_t(length);
            m_state = State::Body;
            // A zero length completes at once with an empty body, without waiting for another
            // byte.
            if (m_remaining == 0)
                Finish(out);
            break;
        }
        case State::Body: {
            // The buffer grows with what arrives, never ahead of it.
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, m_remaining));
            m_current.body.append(data, take);
            data += take;
            n -= take;
            m_remaining -= take;
            if (m_remaining == 0)
                Finish(out);
            break;
        }
        case State::Count: {
            const unsigned count = static_cast<unsigned char>(*data++);
            --n;
            // Under kRcTestBlocks a count of 3 means 3072 body bytes, at most 255 × 1024. Under
            // kRcTestEcho the count is the byte count itself.
            m_remaining = RemoteBodyOf(m_current.code) == RemoteBody::KiloBlocks ? count * 1024u : count;
            m_state = State::Body;
            if (m_remaining == 0)
                Finish(out);
            break;
        }
        case State::MessageHead: {
            if (!Gather(data, n, 8))
                break;
            // A wrong signature ends the message as read so far, with nothing
            // kept; what follows the eight bytes is read as further commands.
            if (ReadLE32(m_scratch) != kRemoteMessageHead) {
                // The request is still delivered, with its code and an empty body.
                Finish(out);
                break;
            }
            // The payload length is unsigned, so only the upper bound needs checking.
            const std::uint32_t length = ReadLE32(m_scratch + 4);
            if (length > kRemoteMaxBlock) {
                Break();
                break;
            }
            m_remaining = length;
            // The scratch is reset for the eight tail bytes, which a zero length reaches directly.
            m_have = 0;
            m_state = length == 0 ? State::MessageTail : State::MessageBody;
            break;
        }
        case State::MessageBody: {
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, m_remaining));
            // Only the first bytes are kept; the rest is read and dropped.
            if (m_current.body.size() < kRemoteMessageKept)
                m_current.body.append(data, std::min(take, kRemoteMessageKept - m_current.body.size()));
            data += take;
            n -= take;
            m_remaining -= take;
            if (m_remaining == 0) {
                m_have = 0;
                m_state = State::MessageTail;
            }
            break;
        }
        case State::MessageTail: {
            // Only the first four of the eight tail bytes are checked; the other four are consumed
            // and ignored.
            if (!Gather(data, n, 8))
                break;
            if (ReadLE32(m_scratch) != kRemoteMessageTail)
                m_current.body.clear();
            Finish(out);
            break;
        }
        case State::Broken: break;
        }
    }
    return m_state != State::Broken;
}
