// The request framing of the remote control and the queue of requests per
// client, without sockets.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "remote/remoteclients.h"
#include "remote/remoteprotocol.h"

namespace {

// Builds the wire form of a text request: the code byte, the text's length as four little-endian
// bytes, then the text. For "abc" that is 1 + 4 + 3 = 8 bytes.
std::string Text(std::uint8_t code, const std::string& text)
{
    std::string out(1, char(code));
    AppendLE32(out, std::uint32_t(text.size()));
    return out + text;
}

// Builds a message request: the code byte, a head signature, the payload length, the payload, a
// tail signature and four more bytes. Head and tail can be passed in so that a test can send a
// wrong signature.
std::string Message(const std::string& payload, std::uint32_t head = kRemoteMessageHead,
                    std::uint32_t tail = kRemoteMessageTail)
{
    std::string out(1, char(kRcTestMessage));
    AppendLE32(out, head);
    AppendLE32(out, std::uint32_t(payload.size()));
    out += payload;
    AppendLE32(out, tail);
    AppendLE32(out, 0x12345678);  // ignored
    return out;
}

// One request as the reader must hand it out: its code and its body bytes.
struct Expected {
    std::uint8_t code;
    std::string body;
};

// One request of every body kind, back to back, with unknown codes between.
struct Stream {
    // The requests laid end to end, exactly as a client would send them.
    std::string bytes;
    // The requests in the order they must come out; codes without a handler add bytes here but
    // nothing to this list.
    std::vector<Expected> expected;
};

// Covers each body shape the reader knows: no body, one flag byte, a 32-bit length with text, a
// one-byte length, a fixed 1024-byte block, and signed messages.
Stream EveryKind()
{
    Stream s;
    // Appends the wire bytes and the request they must yield together, so the two stay in step.
    auto add = [&s](const std::string& wire, std::uint8_t code, const std::string& body) {
        s.bytes += wire;
        s.expected.push_back({code, body});
    };
    add(std::string(1, char(kRcGetToolBar)), kRcGetToolBar, "");
    add(std::string{char(kRcSetStatusBar), '\1'}, kRcSetStatusBar, "\1");
    s.bytes += std::string{'\0', char(17), char(43), char(255)};  // no handler: dropped alone
    // The 32-bit length, 15, decides where the body ends, so the zero byte and "junk" stay in the
    // body.
    add(Text(kRcLoadFileQuiet, std::string("/tmp/a.gds\0junk", 15)), kRcLoadFileQuiet,
        std::string("/tmp/a.gds\0junk", 15));
    add(Text(kRcGetLayers, ""), kRcGetLayers, "");
    // The length of an echo is a single byte: 3, then "abc".
    add(std::string{char(kRcTestEcho), 3, 'a', 'b', 'c'}, kRcTestEcho, "abc");
    add(std::string{char(kRcTestEcho), 0}, kRcTestEcho, "");
    // The byte 1 is followed by 1024 bytes, and all 1024 form the body.
    add(std::string{char(kRcTestBlocks), 1} + std::string(1024, 'k'), kRcTestBlocks, std::string(1024, 'k'));
    add(Message("hello"), kRcTestMessage, "hello");
    add(Message(""), kRcTestMessage, "");
    // A wrong signature keeps nothing. After the last one the message is whole;
    // after the first, its eight bytes are and the rest are commands again.
    add(Message("lost", kRemoteMessageHead, 0xDEADFEEE), kRcTestMessage, "");
    // Only the code, a wrong head and a length of 5 are written, with no payload. The next byte,
    // the SetXmlDebug code, must therefore start a new request.
    std::string badHead(1, char(kRcTestMessage));
    AppendLE32(badHead, 0xFEEDDEAE);
    AppendLE32(badHead, 5);
    add(badHead, kRcTestMessage, "");
    add(std::string{char(kRcSetXmlDebug), '\1'}, kRcSetXmlDebug, "\1");
    add(std::string(1, char(kRcExit)), kRcExit, "");
    return s;
}

// Feeds the bytes to one reader in pieces split at each offset in cuts, which must rise and lie
// inside the string, then feeds the rest. It returns every request in order. Each Feed must
// succeed, and no request may be left half read at the end.
std::vector<Expected> FeedInPieces(const std::string& bytes, const std::vector<size_t>& cuts, bool* midAtCut = nullptr)
{
    CRemoteFrameReader reader;
    std::deque<CRemoteRequest> out;
    size_t at = 0;
    for (size_t cut : cuts) {
        // cut - at is this piece's length: cuts {3, 5000} give pieces of 3 bytes, 4997 bytes and
        // the remainder.
        EXPECT_TRUE(reader.Feed(bytes.data() + at, cut - at, out));
        at = cut;
        if (midAtCut)
            *midAtCut = reader.IsMidRequest();
    }
    EXPECT_TRUE(reader.Feed(bytes.data() + at, bytes.size() - at, out));
    EXPECT_FALSE(reader.IsMidRequest());
    std::vector<Expected> got;
    for (const CRemoteRequest& r : out)
        got.push_back({r.code, r.body});
    return got;
}

void ExpectSame(const std::vector<Expected>& want, const std::vector<Expected>& got, const std::string& where)
{
    // Compares the counts with ASSERT first, so the loop never indexes past the end of got.
    ASSERT_EQ(want.size(), got.size()) << where;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(int(want[i].code), int(got[i].code)) << where << " request " << i;
        EXPECT_EQ(want[i].body, got[i].body) << where << " request " << i;
    }
}

TEST(RemoteFraming, RequestsComeOutOnceWhetherFedWholeOrSplitAnywhere)
{
    const Stream s = EveryKind();
    ExpectSame(s.expected, FeedInPieces(s.bytes, {}), "whole");
    // Tries every single split point: n bytes give n - 1 readers, each fed two pieces.
    for (size_t cut = 1; cut < s.bytes.size(); ++cut)
        ExpectSame(s.expected, FeedInPieces(s.bytes, {cut}), "cut at " + std::to_string(cut));
    std::vector<size_t> everyByte;
    for (size_t i = 1; i < s.bytes.size(); ++i)
        everyByte.push_back(i);
    // One byte per Feed forces every length and signature to be put together across calls.
    ExpectSame(s.expected, FeedInPieces(s.bytes, everyByte), "byte by byte");
}

TEST(RemoteFraming, APartialRequestNeverComesOut)
{
    // The 16-byte text makes a 21-byte request, and each prefix of 1 to 20 bytes must leave the
    // reader waiting.
    const std::string wire = Text(kRcGetLayers, "<tns:ViewSetup/>");
    for (size_t n = 1; n < wire.size(); ++n) {
        CRemoteFrameReader reader;
        std::deque<CRemoteRequest> out;
        EXPECT_TRUE(reader.Feed(wire.data(), n, out));
        EXPECT_TRUE(out.empty()) << n;
        EXPECT_TRUE(reader.IsMidRequest()) << n;
        // Throws away the bytes gathered so far, so the next byte is read as a request code.
        reader.DropPartial();
        EXPECT_FALSE(reader.IsMidRequest());
        // What follows a dropped part starts a new request.
        EXPECT_TRUE(reader.Feed("\x16", 1, out));
        ASSERT_EQ(1u, out.size());
        EXPECT_EQ(kRcGetToolBar, out[0].code);
    }
}

TEST(RemoteFraming, BadLengthsBreakTheStream)
{
    // Builds a 32-bit-length request whose length is the given signed value read as unsigned,
    // followed by four filler bytes.
    auto length = [](std::int32_t v) {
        std::string s(1, char(kRcGetLayers));
        AppendLE32(s, std::uint32_t(v));
        return s + "xxxx";
    };
    std::string tooLong = Message("");
    // Offset 5 skips the code byte and the four-byte head and lands on the payload length.
    tooLong.replace(5, 4, std::string("\x01\x00\x00\x01", 4));  // payload of 16 MiB + 1
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"negative length", length(-1)},
        {"most negative length", length(INT32_MIN)},
        {"text over 16 MiB", length(std::int32_t(kRemoteMaxBlock) + 1)},
        {"message over 16 MiB", tooLong},
    };
    for (const auto& [name, bad] : cases) {
        CRemoteFrameReader reader;
        std::deque<CRemoteRequest> out;
        // Each bad request sits between two GetToolBar codes: the first must come out, and the
        // second must not, because reading stops at the bad length.
        const std::string wire = std::string(1, char(kRcGetToolBar)) + bad + std::string(1, char(kRcGetToolBar));
        EXPECT_FALSE(reader.Feed(wire.data(), wire.size(), out)) << name;
        EXPECT_TRUE(reader.IsBroken()) << name;
        EXPECT_EQ(1u, out.size()) << name << ": only what came before";
        // A broken reader stays broken: later Feed calls return false and add nothing.
        EXPECT_FALSE(reader.Feed("\x16", 1, out)) << name << ": nothing after it is read";
        EXPECT_EQ(1u, out.size()) << name;
    }
    // 16 MiB itself is allowed.
    CRemoteFrameReader reader;
    std::deque<CRemoteRequest> out;
    // Only the code and the length field, 5 bytes, are fed. The largest allowed length does not
    // break the reader, which waits for the body.
    const std::string head = length(std::int32_t(kRemoteMaxBlock)).substr(0, 5);
    EXPECT_TRUE(reader.Feed(head.data(), head.size(), out));
    EXPECT_TRUE(reader.IsMidRequest());
}

TEST(RemoteFraming, MessagePayloadKeepsItsFirst10000Bytes)
{
    std::string payload(25000, 'p');
    // 'f' at index 0 and 'l' at index 9999 mark both ends of the kept part, so a body cut one byte
    // off at either end fails the checks below.
    payload[0] = 'f';
    payload[9999] = 'l';
    const std::string wire = Message(payload);
    // The cuts fall inside the header, at 3, and on both sides of the kept limit in the payload.
    const std::vector<Expected> got = FeedInPieces(wire, {3, 5000, 12000, 20000});
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(kRemoteMessageKept, got[0].body.size());
    EXPECT_EQ('f', got[0].body.front());
    EXPECT_EQ('l', got[0].body.back());
}

TEST(RemoteFraming, ATextEndsAtItsFirstZeroByte)
{
    CRemoteRequest r;
    r.body = std::string("abc\0def", 7);
    EXPECT_EQ("abc", r.Text());
    r.body = std::string("\0abc", 4);
    EXPECT_EQ("", r.Text());
    r.body = "abc";
    EXPECT_EQ("abc", r.Text());
}

TEST(RemoteFraming, AnswerEncodings)
{
    // A text answer is a four-byte little-endian length and then the text. A flag answer is a
    // single byte.
    EXPECT_EQ(std::string("\x03\x00\x00\x00" "abc", 7), RemoteTextAnswer("abc"));
    EXPECT_EQ(std::string("\0\0\0\0", 4), RemoteTextAnswer(""));
    EXPECT_EQ(std::string(1, '\1'), RemoteFlagAnswer(true));
    EXPECT_EQ(std::string(1, '\0'), RemoteFlagAnswer(false));
}

// ---------------------------------------------------------------- queue

TEST(RemoteClients, RequestsRunInArrivalOrderOneAnswerAtATime)
{
    CRemoteClients c;
    const int a = c.Add(0), b = c.Add(0);
    ASSERT_GT(a, 0);
    ASSERT_GT(b, 0);
    // The last argument is the time of arrival, which Expired later measures from.
    EXPECT_TRUE(c.Receive(a, "\x16\x18", 2, 1));  // 22, 24
    EXPECT_TRUE(c.Receive(b, "\x1a", 1, 2));      // 26
    CRemoteRequest r;
    int id = 0;
    // TakeNext returns the oldest runnable request across all clients, and a's arrived first.
    ASSERT_TRUE(c.TakeNext(r, id));
    EXPECT_EQ(a, id);
    EXPECT_EQ(kRcGetToolBar, r.code);
    // A's next request waits while its first runs and until its answer has left.
    EXPECT_TRUE(c.IsBusy(a));
    // While a is busy, b's request is handed out ahead of a's second one.
    ASSERT_TRUE(c.TakeNext(r, id));
    EXPECT_EQ(b, id);
    EXPECT_EQ(kRcGetMenuBar, r.code);
    c.Done(b, "", 3);
    c.Done(a, "ans", 3);
    // a's second request stays blocked while its answer has not been sent.
    EXPECT_FALSE(c.TakeNext(r, id));
    EXPECT_EQ("ans", c.PendingOutput(a));
    // Sent drops the first two bytes of the pending output, so "s" of "ans" is left.
    c.Sent(a, 2, 4);
    EXPECT_EQ("s", c.PendingOutput(a));
    EXPECT_FALSE(c.HasRunnable());
    // Once all three bytes have left, a's second request (24) becomes runnable.
    c.Sent(a, 1, 4);
    ASSERT_TRUE(c.TakeNext(r, id));
    EXPECT_EQ(a, id);
    EXPECT_EQ(kRcGetStatusBar, r.code);
}

TEST(RemoteClients, ClosingDropsThePartialRequestNotTheCompleteOnes)
{
    CRemoteClients c;
    const int a = c.Add(0);
    // A complete GetToolBar request, then the first 8 of the 15 bytes of a text request (1 + 4 +
    // 10).
    const std::string wire = "\x16" + Text(kRcLoadFileQuiet, "/tmp/x.gds").substr(0, 8);
    EXPECT_TRUE(c.Receive(a, wire.data(), wire.size(), 1));
    c.Close(a);
    EXPECT_FALSE(c.IsOpen(a));
    EXPECT_EQ(0u, c.OpenCount());
    CRemoteRequest r;
    int id = 0;
    // A request that was complete before Close still runs.
    ASSERT_TRUE(c.TakeNext(r, id));
    EXPECT_EQ(kRcGetToolBar, r.code);
    // An answer for a closed client is thrown away. After that the client has nothing left and is
    // removed.
    c.Done(a, "never sent", 2);
    EXPECT_TRUE(c.PendingOutput(a).empty());
    EXPECT_FALSE(c.TakeNext(r, id));
    EXPECT_FALSE(c.Has(a));
}

TEST(RemoteClients, ABrokenStreamRunsNothingAndClosesItsClient)
{
    CRemoteClients c;
    const int a = c.Add(0);
    const std::string wire = std::string("\x16\x1e\xff\xff\xff\xff", 6);  // 22, then 30 with length -1
    // Unlike Close, a broken stream also drops the complete GetToolBar that came before the bad
    // length.
    EXPECT_FALSE(c.Receive(a, wire.data(), wire.size(), 1));
    EXPECT_FALSE(c.IsOpen(a));
    EXPECT_FALSE(c.HasRunnable());
}

TEST(RemoteClients, AtMostEightClients)
{
    CRemoteClients c;
    std::vector<int> ids;
    for (size_t i = 0; i < CRemoteClients::kMaxClients; ++i)
        ids.push_back(c.Add(0));
    for (int id : ids)
        EXPECT_GT(id, 0);
    // After kMaxClients clients, Add returns -1 until a Close frees a slot.
    EXPECT_EQ(-1, c.Add(0));
    c.Close(ids[3]);
    EXPECT_GT(c.Add(0), 0);
}

TEST(RemoteClients, AClientThatDoesNotReadIsNotReadEither)
{
    CRemoteClients c;
    const int a = c.Add(0);
    // kMaxHeldRequests one-byte requests fill the client's queue. WantsInput then turns false
    // until a request is taken.
    const std::string many(CRemoteClients::kMaxHeldRequests, '\x16');
    EXPECT_TRUE(c.Receive(a, many.data(), many.size(), 1));
    EXPECT_FALSE(c.WantsInput(a));
    CRemoteRequest r;
    int id = 0;
    ASSERT_TRUE(c.TakeNext(r, id));
    EXPECT_TRUE(c.WantsInput(a));
}

TEST(RemoteClients, StalledPartialsAndUnreadAnswersExpire)
{
    CRemoteClients c;
    c.Add(0);  // idle: nothing to wait for
    const int partial = c.Add(0), unread = c.Add(0);
    // 30 takes a 32-bit length, so a code with a single length byte stays a partial request from
    // time 0.
    EXPECT_TRUE(c.Receive(partial, "\x1e\x05", 2, 0));
    EXPECT_TRUE(c.Receive(unread, "\x16", 1, 0));
    CRemoteRequest r;
    int id = 0;
    // Takes unread's request, the only complete one, so unread is running when Expired is first
    // asked.
    ASSERT_TRUE(c.TakeNext(r, id));
    // A client whose request runs never expires.
    EXPECT_EQ(std::vector<int>{partial}, c.Expired(700, 600));
    // The answer "x" is pending from time 0 and none of it has been sent.
    c.Done(unread, "x", 0);
    // At 599 less than 600 has passed. At 600 both expire, so the limit includes its end.
    EXPECT_TRUE(c.Expired(599, 600).empty());
    EXPECT_EQ((std::vector<int>{partial, unread}), c.Expired(600, 600));
    // Progress restarts the clock.
    EXPECT_TRUE(c.Receive(partial, "\x00", 1, 550));
    c.Sent(unread, 1, 550);
    EXPECT_TRUE(c.Expired(1000, 600).empty());
}

}  // namespace
