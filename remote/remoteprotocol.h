#pragma once
// The byte layout of the remote-control protocol and the reader that cuts a
// client's byte stream into requests.
//
// A request is one command byte followed by the body its command defines:
// nothing, one flag byte, a text block (int32 little-endian length L, then L
// bytes), a count block (one byte n, then n bytes; 190), n x 1024 bytes after a
// count byte (16), or one message in the toolkit's message framing (15:
// 0xFEEDDEAD, payload length, payload, 0xDEADFEED and 4 more bytes, all
// little-endian). An answer is one flag byte or a text block.
//
// The reader keeps only what arrived: a declared length reserves nothing, and
// of a message payload only the first 10000 bytes are kept. A message with a
// wrong signature keeps nothing; after a wrong first signature the bytes that
// follow its eight are read as further commands. A negative length or a block
// or payload over 16 MiB break the stream: the connection is closed and
// nothing of it runs.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

enum RemoteCommand : std::uint8_t {
    kRcTestMessage = 15,
    kRcTestBlocks = 16,
    kRcLoadFile = 20,
    kRcSetToolBar = 21,
    kRcGetToolBar = 22,
    kRcSetStatusBar = 23,
    kRcGetStatusBar = 24,
    kRcSetMenuBar = 25,
    kRcGetMenuBar = 26,
    kRcCloseView = 27,
    kRcSetPreferences = 28,
    kRcGetPreferences = 29,
    kRcGetLayers = 30,
    kRcSetLayers = 31,
    kRcGetStructures = 32,
    kRcSetZoomArea = 33,
    kRcGetZoomArea = 34,
    kRcSetActiveTopStructure = 35,
    kRcGetAppFrame = 36,
    kRcSetAppFrame = 37,
    kRcExit = 38,
    kRcLoadFileQuiet = 39,
    kRcGetHierarchy = 40,
    kRcGetXmlDebug = 41,
    kRcSetXmlDebug = 42,
    kRcTestEcho = 190,
};

// What follows a command byte.
enum class RemoteBody { None, Flag, Text, CountBlock, KiloBlocks, Message, Unknown };
RemoteBody RemoteBodyOf(std::uint8_t code);

constexpr std::uint32_t kRemoteMaxBlock = 16u << 20;  // text block or message payload
constexpr std::size_t kRemoteMessageKept = 10000;
constexpr std::uint32_t kRemoteMessageHead = 0xFEEDDEADu;
constexpr std::uint32_t kRemoteMessageTail = 0xDEADFEEDu;

// One complete request. `body` holds the flag byte, the text block's bytes,
// the count block's bytes or the kept message payload, as received.
struct CRemoteRequest {
    std::uint8_t code = 0;
    std::string body;

    // A text block's text: it ends at its first zero byte.
    std::string Text() const;
    // The flag byte (0 without one).
    int Flag() const { return body.empty() ? 0 : static_cast<unsigned char>(body[0]); }
};

class CRemoteFrameReader {
public:
    // Cuts `n` received bytes into requests, appended to `out` in order; an
    // unknown command byte is dropped alone. False once the stream broke the
    // protocol: the rest of it is never read.
    bool Feed(const char* data, std::size_t n, std::deque<CRemoteRequest>& out);
    bool IsBroken() const { return m_state == State::Broken; }
    // Part of a request has arrived and the rest has not.
    bool IsMidRequest() const { return m_state != State::Code && m_state != State::Broken; }
    // Drops a partial request (its connection ended).
    void DropPartial();

private:
    enum class State { Code, Flag, Length, Count, Body, MessageHead, MessageBody, MessageTail, Broken };
    // Takes bytes into the fixed-size scratch until it holds `want`.
    bool Gather(const char*& data, std::size_t& n, std::size_t want);
    void Finish(std::deque<CRemoteRequest>& out);
    void Break();

    State m_state = State::Code;
    CRemoteRequest m_current;
    unsigned char m_scratch[8] = {};
    std::size_t m_have = 0;       // bytes of m_scratch filled
    std::uint64_t m_remaining = 0;  // bytes of the current body still to come
};

// Answer encodings.
std::string RemoteTextAnswer(const std::string& text);
std::string RemoteFlagAnswer(bool on);
// 32-bit little-endian helpers of the framing.
void AppendLE32(std::string& out, std::uint32_t v);
std::uint32_t ReadLE32(const unsigned char* p);
