// The push frames byte by byte: the client's frames as hex fixtures, the server's frames read back
// (and refused when malformed), both directions against the stand-in's own readers and writers,
// a server frame split at every place, the TLV element, redirect targets and the received
// message record.
#include "localservice/PushServerFrames.h"
#include "push/ReportData.h"
#include "push/wire/PushFrames.h"

#include <QtTest>

using namespace hc::push;
using namespace hc::push::wire;
namespace pushwire = hc::localservice::pushwire;

// Checks the push wire format byte by byte in both directions. Client frames built by the
// hc::push::wire writers are compared with hex expectations and then parsed back by the pushwire
// readers. Server frames, whether built by pushwire::writeMessageListResponse or written out as
// hex, go through parseServerFrame and must give the expected error, message count or redirect
// target. ServerFrameAssembler is fed every possible split of one frame and frames with wrong
// announced lengths. sampleMessage and sampleList build one shared message set, so writer input
// and parser expectations match by id (1001 + i).
Q_DECLARE_METATYPE(hc::push::wire::WireError)

namespace {

// Copies the writer's byte vector into a QByteArray so QCOMPARE can show any mismatch as text or
// hex.
QByteArray qbytes(const Bytes& bytes)
{
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// The returned pointer borrows the QByteArray's storage, so the array must outlive the parse call
// that uses it.
const std::uint8_t* data(const QByteArray& bytes)
{
    return reinterpret_cast<const std::uint8_t*>(bytes.constData());
}

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text));
}

const std::string kToken = "abcd";
// Ten characters long: it adds 10 to every token-plus-app-id length worked out below, for example
// 4 + 10 = 14 for kToken.
const std::string kAppId = "0000000010";

// Every field is filled and pushId follows the id, so each entry in a multi-message list can be
// told apart when it is read back.
pushwire::ServerMessage sampleMessage(std::uint32_t id)
{
    pushwire::ServerMessage m;
    m.id = id;
    m.submissionTime = "20240305140709";
    m.replyType = 2;
    m.pushId = "P" + std::to_string(id);
    m.outputAddress = "127.0.0.1";
    m.outputPort = 9600;
    m.message = "방문 일정 안내";
    // Uses twelve '^' separators, giving 13 fields, so it goes through the writer and parser as
    // ordinary caret-separated text.
    m.userData = "003^title^/path^^^^19400101^^^^^01^";
    return m;
}

QByteArray sampleList(int count)
{
    std::vector<pushwire::ServerMessage> messages;
    for (int i = 0; i < count; ++i)
        messages.push_back(sampleMessage(std::uint32_t(1001 + i)));
    // Builds a complete server list frame. serverFrames, the assembler tests and reportData all
    // patch or cut this output rather than hand-writing a list.
    return qbytes(*pushwire::writeMessageListResponse(0x10, "127.0.0.1", messages).value);
}

} // namespace

class TestPushFrames : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a writer's output with the exact bytes expected, so any change in field
    // order, padding or length encoding fails here.
    void clientFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<QByteArray>("expected");
        // Only the token changes between the two list-request rows; the app id is always kAppId.
        const auto request = [](const std::string& token) {
            return qbytes(*writeMessageListRequest(token, kAppId).value);
        };
        const auto readCheck = [](std::uint8_t type, const std::string& address) {
            ReadCheckFields f;
            f.requestType = type;
            f.pushId = "P1";
            f.deviceToken = kToken;
            f.appId = kAppId;
            f.submissionTime = "20240305";
            f.outputAddress = address;
            // 0x2580 is 9600, the two port bytes at the end of the expected read-check frame.
            f.outputPort = 0x2580;
            return qbytes(*writeReadCheckRequest(f).value);
        };
        // Worked length: header 1 + 4 + 1 + 2 + 2 = 10 bytes, then 14 text bytes, so the total is
        // 24 (0x18, written low byte first) and L = 14 (0x0e).
        QTest::newRow("list request")
            << request(kToken) << hex("10 18000000 04 0510 0e00") + "abcd0000000010";
        // Only the first 10 bytes are compared. 10 + 64 + 10 = 84 (0x54) in total, and 64 + 10 =
        // 74 (0x4a) for L.
        QTest::newRow("list request, 64-character token: 84 bytes, L = 74")
            << request(std::string(64, 't')).left(10) << hex("10 54000000 04 0510 4a00");
        // An empty id list still writes the 4-byte count, so the frame is 10 bytes.
        QTest::newRow("ack, no message") << qbytes(writeMessageAck({})) << hex("10 0a000000 03 00000000");
        // 10 header-and-count bytes plus 3 entries of 6 bytes (a 4-byte id high byte first, then
        // 0010) give 28 (0x1c). The count itself is written low byte first.
        QTest::newRow("ack, three messages: 28 bytes")
            << qbytes(writeMessageAck({1, 0x01020304, 0xFFFFFFFF}))
            << hex("10 1c000000 03 03000000 00000001 0010 01020304 0010 ffffffff 0010");
        // Total 0x59 = 89: 4 header bytes, a 32-byte push id, 4 + 14 for token and app id, a
        // 14-byte submission time (8 characters plus 6 NULs), 4 + 15 for the address and 2 for the
        // port.
        QTest::newRow("read check, address of 15 bytes: tag 0x1006")
            << readCheck(kReadCheckConfirm, "192.168.100.200")
            << hex("10 0059 01") + QByteArray("P1") + QByteArray(30, 0) + hex("1005 000e") +
                   "abcd0000000010" + "20240305" + QByteArray(6, 0) + hex("1006 000f") + "192.168.100.200" +
                   hex("2580");
        // Compares two slices: byte 3 is the request type (3 for kReadCheckDelete), and offset 68
        // is where the address tag starts, which a 16-byte address turns into 0x1007.
        QTest::newRow("delete, address of 16 bytes: tag 0x1007")
            << readCheck(kReadCheckDelete, "192.168.100.2001").mid(3, 1) +
                   readCheck(3, "192.168.100.2001").mid(68, 2)
            << hex("03 1007");
        // Fields are app id, device token and subscriber number, in that order.
        DeviceRegisterFields reg{"APP", "tok", "01012345678"};
        // Total 0x42 = 66: 6 header bytes, 20 NULs, a 10-byte app id field, 4 + 3 for the token,
        // 4, a 15-byte subscriber number field and 4.
        QTest::newRow("device registration")
            << qbytes(*writeDeviceRegisterRequest(reg).value)
            << hex("10 0042 06 0002") + QByteArray(20, 0) + "APP" + QByteArray(7, 0) + hex("1001 0003") +
                   "tok" + hex("1002 0000") + "01012345678" + QByteArray(4, 0) + hex("1003 0000");
    }

    void clientFrames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(QByteArray, expected);
        // Both sides are turned into spaced hex so a failure shows exactly which byte differs.
        QCOMPARE(frame.toHex(' '), expected.toHex(' '));
    }

    // Fields that do not fit are refused, never cut.
    void writersRefuseOversizedFields()
    {
        // A default ReadCheckFields is otherwise empty, so each refusal below is caused by the one
        // oversized field.
        ReadCheckFields f;
        f.pushId = std::string(33, 'p');
        QCOMPARE(writeReadCheckRequest(f).failure.error, WireError::FieldTooLong);
        f.pushId = std::string(32, 'p');
        // The push id goes back to the 32 that fit, so that only the 15-character submission time,
        // one more than its 14-byte field, is at fault.
        f.submissionTime = std::string(15, '2');
        QCOMPARE(writeReadCheckRequest(f).failure.error, WireError::FieldTooLong);
        // A 10-character app id is refused, while the 9-character one read back in
        // clientFramesReadByTheServer is accepted.
        QCOMPARE(writeDeviceRegisterRequest({"0000000010", "t", "1"}).failure.error, WireError::FieldTooLong);
        QCOMPARE(writeDeviceRegisterRequest({"APP", "t", std::string(15, '1')}).failure.error,
                 WireError::FieldTooLong);
        // 32758 + 10 = 32768 does not fit in L, while 32757 + 10 = 32767 (0x7FFF) still does.
        QCOMPARE(writeMessageListRequest(std::string(32758, 't'), kAppId).failure.error,
                 WireError::FieldTooLong);
        QVERIFY(writeMessageListRequest(std::string(32757, 't'), kAppId).ok());
    }

    // What the client writes, the stand-in reads back field by field.
    void clientFramesReadByTheServer()
    {
        const QByteArray request = qbytes(*writeMessageListRequest(kToken, kAppId).value);
        const auto text = pushwire::parseMessageListRequest(data(request), std::size_t(request.size()));
        QVERIFY(text.ok());
        // The server sees token and app id as one joined text. Splitting it must give back the
        // same two parts.
        QCOMPARE(pushwire::splitTokenAndAppId(*text.value), std::make_pair(kToken, kAppId));

        const QByteArray ack = qbytes(writeMessageAck({7, 0xFFFFFFFF}));
        const auto ids = pushwire::parseMessageAck(data(ack), std::size_t(ack.size()));
        QVERIFY(ids.ok());
        QCOMPARE(*ids.value, (std::vector<std::uint32_t>{7, 0xFFFFFFFF}));

        // An 18-character address is longer than both the 15- and 16-byte cases above, so the
        // writer uses kTagLongAddress.
        ReadCheckFields f{kReadCheckDelete,     "PUSH-1", kToken, kAppId, "20240305140709",
                          "a-long-output-host", 9600};
        const QByteArray check = qbytes(*writeReadCheckRequest(f).value);
        const auto parsed = pushwire::parseReadCheckRequest(data(check), std::size_t(check.size()));
        QVERIFY(parsed.ok());
        QCOMPARE(int(parsed.value->requestType), 3);
        // The push id comes back padded to its fixed field, so it is compared with pushIdField's
        // form and not with the raw text.
        QCOMPARE(parsed.value->pushId, pushwire::pushIdField("PUSH-1"));
        QCOMPARE(parsed.value->tokenAndAppId, kToken + kAppId);
        QCOMPARE(parsed.value->submissionTime, std::string("20240305140709"));
        QCOMPARE(int(parsed.value->addressTag), int(kTagLongAddress));
        QCOMPARE(parsed.value->outputAddress, std::string("a-long-output-host"));
        QCOMPARE(int(parsed.value->outputPort), 9600);

        const QByteArray reg =
            qbytes(*writeDeviceRegisterRequest({"000000001", kToken, "01012345678"}).value);
        const auto registration = pushwire::parseDeviceRegisterRequest(data(reg), std::size_t(reg.size()));
        QVERIFY(registration.ok());
        QCOMPARE(registration.value->appId, std::string("000000001"));
        QCOMPARE(registration.value->deviceToken, kToken);
        QCOMPARE(registration.value->subscriberNumber, std::string("01012345678"));
        // One byte short, or a wrong type: refused.
        QCOMPARE(pushwire::parseDeviceRegisterRequest(data(reg), std::size_t(reg.size() - 1)).failure.error,
                 WireError::LengthMismatch);
        QByteArray wrongType = reg;
        // Byte 3 is the type byte after the 1-byte lead and 2-byte length, as the hex in
        // clientFrames_data shows (06 for registration).
        wrongType[3] = 0x05;
        QCOMPARE(pushwire::parseDeviceRegisterRequest(data(wrongType), std::size_t(wrongType.size()))
                     .failure.error,
                 WireError::BadRequest);
    }

    // Unlike the client frames, a server frame carries a 4-byte length high byte first at offsets
    // 1 to 4, then the type at offset 5.
    void serverFrames_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<WireError>("error");
        QTest::addColumn<int>("messages"); // -1: a redirect
        QTest::addColumn<uint>("detail");  // 0: not checked
        const QByteArray list = sampleList(2);
        // Overwrites bytes in place without changing the size, so the announced length stays as
        // written.
        const auto patched = [](QByteArray frame, int at, const QByteArray& bytes) {
            frame.replace(at, bytes.size(), bytes);
            return frame;
        };
        const auto announcing = [](QByteArray frame, qsizetype length) {
            const quint32 n = quint32(length);
            // Stores the length high byte first in bytes 1 to 4, matching what parseServerFrame
            // reads.
            frame[1] = char(n >> 24), frame[2] = char(n >> 16), frame[3] = char(n >> 8), frame[4] = char(n);
            return frame;
        };
        // Fixes the announced length after a cut or patch, so the error tested comes from the body
        // and not from a length mismatch.
        const auto withLength = [announcing](const QByteArray& frame) {
            return announcing(frame, frame.size());
        };
        QTest::newRow("two messages") << list << WireError::None << 2 << 0u;
        QTest::newRow("no message") << sampleList(0) << WireError::None << 0 << 0u;
        // 6 header bytes, 2 code bytes and a TLV of 4 + 5 make 17 (0x11). The target text is
        // "host" followed by "2", that is "host2".
        QTest::newRow("redirect to a host")
            << hex("10 00000011 05 7001 2005 0005") + "host" + "2" << WireError::None << -1 << 0u;
        QTest::newRow("total length one short")
            << announcing(list, list.size() - 1) << WireError::LengthMismatch << 0 << uint(list.size() - 1);
        QTest::newRow("total length one long")
            << announcing(list, list.size() + 1) << WireError::LengthMismatch << 0 << uint(list.size() + 1);
        // Offset 5 is the type byte, and the error detail reports the unknown type, 9.
        QTest::newRow("unknown frame type")
            << patched(list, 5, hex("09")) << WireError::UnknownFrameType << 0 << 9u;
        QTest::newRow("redirect code other than 0x7001")
            << hex("10 0000000e 05 7002 2005 0002") + "h1" << WireError::RedirectCode << 0 << 0x7002u;
        QTest::newRow("last entry cut")
            << withLength(list.left(list.size() - 5)) << WireError::Truncated << 0 << 0u;
        // A count of 0xffffffff in an otherwise empty list must fail as Truncated, because the
        // frame has no bytes for those entries.
        QTest::newRow("count the bytes cannot hold")
            << withLength(patched(sampleList(0), 6, hex("ffffffff"))) << WireError::Truncated << 0 << 0u;
        // A TLV length with the top bit set is refused as NegativeLength, with 0x8000 as the
        // detail, even though 8 bytes follow.
        QTest::newRow("TLV length 0x8000")
            << withLength(hex("10 00000000 02 00000000 2001 8000") + QByteArray(8, 'x'))
            << WireError::NegativeLength << 0 << 0x8000u;
        QTest::newRow("TLV value past the end")
            << withLength(hex("10 00000000 02 00000000 2001 0010") + "short") << WireError::Truncated << 0
            << 16u;
        // The announced 6 matches the bytes, but there is no room for the 4-byte message count.
        QTest::newRow("header only") << hex("10 00000006 02") << WireError::Truncated << 0 << 0u;
        QTest::newRow("five bytes") << hex("10 00000005") << WireError::Truncated << 0 << 0u;
        QTest::newRow("empty") << QByteArray() << WireError::Truncated << 0 << 0u;
    }

    void serverFrames()
    {
        QFETCH(QByteArray, frame);
        QFETCH(WireError, error);
        QFETCH(int, messages);
        QFETCH(uint, detail);
        const Parsed<ServerFrame> parsed = parseServerFrame(data(frame), std::size_t(frame.size()));
        QCOMPARE(parsed.failure.error, error);
        // ok() and a None error must agree, so a parse can never succeed while also reporting an
        // error.
        QCOMPARE(parsed.ok(), error == WireError::None);
        if (!parsed.ok()) {
            // A detail of 0 in the data means the row does not pin one, not that the detail must
            // be zero.
            if (detail != 0)
                QCOMPARE(uint(parsed.failure.detail), detail);
            return;
        }
        if (messages < 0) {
            // std::get throws if the body holds another alternative, which fails the row when a
            // redirect is parsed as a list.
            const auto& redirect = std::get<Redirect>(parsed.value->body);
            QCOMPARE(redirect.target.value, std::string("host2"));
            return;
        }
        const auto& list = std::get<MessageList>(parsed.value->body);
        QCOMPARE(int(list.count), messages);
        QCOMPARE(int(list.messages.size()), messages);
        // The address comes back as a TLV, and its UTF-8 accessor gives an optional text,
        // dereferenced here.
        QCOMPARE(*list.serverAddress.valueWithUTF8String(), std::string("127.0.0.1"));
        for (int i = 0; i < messages; ++i) {
            const pushwire::ServerMessage expected = sampleMessage(std::uint32_t(1001 + i));
            const MessageEntry& m = list.messages[std::size_t(i)];
            QCOMPARE(m.id, expected.id);
            QCOMPARE(m.submissionTime, expected.submissionTime);
            QCOMPARE(m.replyType, expected.replyType);
            QCOMPARE(m.pushId, pushwire::pushIdField(expected.pushId));
            QCOMPARE(m.outputAddress.value, expected.outputAddress);
            QCOMPARE(m.outputPort, expected.outputPort);
            QCOMPARE(m.message.value, expected.message);
            QCOMPARE(m.userData.value, expected.userData);
            QCOMPARE(int(quint16(m.userData.tag)), 0x0420); // as read, not swapped: 0x2004 written
        }
    }

    // Whatever the chunks, the frame is complete exactly when its last byte is in.
    void assemblerTakesAnySplit()
    {
        const QByteArray frame = sampleList(2);
        for (qsizetype cut = 0; cut <= frame.size(); ++cut) {
            // A new assembler for every cut, so a state left over from one split cannot affect the
            // next.
            ServerFrameAssembler a;
            const auto first = a.feed(data(frame), std::size_t(cut));
            // With cut 0 the first feed gets no bytes and must report NeedMore. It reports
            // Complete only when the whole frame came in one go.
            QCOMPARE(first, cut == frame.size() ? ServerFrameAssembler::State::Complete
                                                : ServerFrameAssembler::State::NeedMore);
            const auto second = a.feed(data(frame) + cut, std::size_t(frame.size() - cut));
            // When cut equals the size, this second feed is empty and must leave the state at
            // Complete.
            QCOMPARE(second, ServerFrameAssembler::State::Complete);
            QCOMPARE(qbytes(a.frame()), frame);
        }
        // Feeds one byte at a time, so the length field itself is also built up across calls.
        ServerFrameAssembler bytewise;
        for (qsizetype i = 0; i < frame.size(); ++i) {
            const auto state = bytewise.feed(data(frame) + i, 1);
            QCOMPARE(state, i + 1 == frame.size() ? ServerFrameAssembler::State::Complete
                                                  : ServerFrameAssembler::State::NeedMore);
        }
    }

    void assemblerRefusesWrongLengths_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<WireError>("error");
        const QByteArray list = sampleList(1);
        QTest::newRow("more bytes than announced") << list + "x" << WireError::LengthMismatch;
        QTest::newRow("announced below the header") << hex("10 00000005 02") << WireError::FrameTooShort;
        // 0x00400001 is one byte past 4 MiB, and it is refused as soon as the length is known,
        // without waiting for the body.
        QTest::newRow("announced above the limit") << hex("10 00400001 02") << WireError::FrameTooLong;
    }

    void assemblerRefusesWrongLengths()
    {
        QFETCH(QByteArray, frame);
        QFETCH(WireError, error);
        // In one chunk and in two chunks split after byte 3 (the length is not yet in).
        for (const qsizetype cut : {frame.size(), qsizetype(3)}) {
            ServerFrameAssembler a;
            // The first feed's result is ignored. The check is that the second feed, even when
            // empty, reports Failed, so the failure stays in place.
            a.feed(data(frame), std::size_t(cut));
            const auto state = a.feed(data(frame) + cut, std::size_t(frame.size() - cut));
            QCOMPARE(state, ServerFrameAssembler::State::Failed);
            QCOMPARE(a.failure().error, error);
        }
        // Announced longer than sent: it waits for the rest (the session's read timeout ends it).
        ServerFrameAssembler waiting;
        const QByteArray list = sampleList(1);
        QByteArray longer = list;
        // Adds one to the lowest length byte, so the frame announces one byte more than it sends.
        longer[4] = char(longer[4] + 1);
        QCOMPARE(waiting.feed(data(longer), std::size_t(longer.size())),
                 ServerFrameAssembler::State::NeedMore);
    }

    void readCheckReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("code"); // -1: too short
        // 4 header bytes and a 32-byte push id give 36, so the 2-byte code sits at offsets 36 and
        // 37 and a full reply is 38 (0x26).
        const QByteArray head = hex("10 0026 01") + QByteArray(32, 'p');
        QTest::newRow("success") << head + hex("1000") << 0x1000;
        QTest::newRow("failure") << head + hex("2001") << 0x2001;
        // Bytes after the code are ignored, not refused.
        QTest::newRow("longer than 38 bytes") << head + hex("1000 ffff") << 0x1000;
        // One code byte is missing, so the reply is refused as too short and no code is read.
        QTest::newRow("37 bytes") << head + hex("10") << -1;
    }

    void readCheckReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, code);
        const Parsed<std::uint16_t> parsed = parseReadCheckReply(data(reply), std::size_t(reply.size()));
        QCOMPARE(parsed.ok(), code >= 0);
        if (code >= 0)
            QCOMPARE(int(*parsed.value), code);
        else
            QCOMPARE(parsed.failure.error, WireError::ReplyTooShort);
        // The writer's reply must be the 38 bytes that parseReadCheckReply expects.
        QCOMPARE(qbytes(pushwire::writeReadCheckReply(1, "P", 0x1000)).size(), 38);
    }

    void deviceRegisterReply_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("code"); // -1: too short
        // Replies are 6 bytes: 4 header bytes and then the 2-byte code at offsets 4 and 5.
        QTest::newRow("success") << hex("10 0006 06 1000") << 0x1000;
        QTest::newRow("failure") << hex("10 0006 06 2001") << 0x2001;
        QTest::newRow("longer than 6 bytes") << hex("10 0008 06 1000 ffff") << 0x1000;
        QTest::newRow("5 bytes") << hex("10 0006 06 10") << -1;
        // A code the hand-written rows do not use, to show the writer's output parses to the code
        // it was given.
        QTest::newRow("the stand-in's reply") << qbytes(pushwire::writeDeviceRegisterReply(0x4000)) << 0x4000;
    }

    void deviceRegisterReply()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, code);
        const Parsed<std::uint16_t> parsed = parseDeviceRegisterReply(data(reply), std::size_t(reply.size()));
        QCOMPARE(parsed.ok(), code >= 0);
        if (code >= 0)
            QCOMPARE(int(*parsed.value), code);
        else
            QCOMPARE(parsed.failure.error, WireError::ReplyTooShort);
        QCOMPARE(qbytes(pushwire::writeDeviceRegisterReply(0x1000)), hex("10 0006 06 1000"));
    }

    void tlv()
    {
        // A value of length 0 gives an empty text from both accessors.
        const QByteArray empty = hex("1006 0000");
        std::size_t seek = 0;
        // seek is read and advanced in place by parse. It moves past the 2-byte tag and 2-byte
        // length, 4 bytes in all for an empty value.
        Parsed<TLVObject> tlv = TLVObject::parse(data(empty), std::size_t(empty.size()), seek);
        QVERIFY(tlv.ok());
        QCOMPARE(seek, std::size_t(4));
        QCOMPARE(*tlv.value->valueWithUTF8String(), std::string());
        QCOMPARE(*tlv.value->valueWithEUCKRString(), std::string());
        // CP949 and UTF-8 forms of the same text; bytes that are not UTF-8 give no text.
        const QByteArray korean = hex("2003 0004 c7d1 b1db");
        seek = 0;
        tlv = TLVObject::parse(data(korean), std::size_t(korean.size()), seek);
        QCOMPARE(QString::fromStdString(*tlv.value->valueWithEUCKRString()), QStringLiteral("한글"));
        // These bytes are not valid UTF-8, so the UTF-8 accessor gives nullopt instead of a lossy
        // text.
        QVERIFY(!tlv.value->valueWithUTF8String());
        // The writer stops at a NUL; an absent text is an empty value.
        ByteWriter w;
        // The string_view holds 5 bytes, but only "ab" is written, with length 2.
        QVERIFY(makeTLVData(w, 0x1006, std::string_view("ab\0cd", 5)));
        QVERIFY(makeTLVData(w, 0x1007, std::nullopt));
        // 32768 bytes is one more than the largest length the TLV can carry, so makeTLVData
        // returns false.
        QVERIFY(!makeTLVData(w, 0x1007, std::string(32768, 'x')));
        QCOMPARE(qbytes(w.bytes()).toHex(' '), hex("1006 0002 6162 1007 0000").toHex(' '));
        // A read failure leaves the offset where it was.
        seek = 6;
        QCOMPARE(TLVObject::parse(data(korean), std::size_t(korean.size()), seek).failure.error,
                 WireError::Truncated);
        QCOMPARE(seek, std::size_t(6));
    }

    void redirectTargets_data()
    {
        QTest::addColumn<QString>("text");
        // kind -1 means interpretRedirectTarget must return nullopt. host and step are checked
        // only when a target comes back.
        QTest::addColumn<int>("kind"); // -1: refused
        QTest::addColumn<QString>("host");
        QTest::addColumn<uint>("step");
        using Kind = RedirectTarget::Kind;
        QTest::newRow("host") << "push2.example" << int(Kind::Host) << "push2.example" << 0u;
        // Whatever comes before the colon is dropped; a number after it makes a PortStep with an
        // empty host.
        QTest::newRow(":3 -> 8630") << "anything:3" << int(Kind::PortStep) << "" << 3u;
        QTest::newRow("only :0") << ":0" << int(Kind::PortStep) << "" << 0u;
        QTest::newRow("empty") << "" << int(Kind::Empty) << "" << 0u;
        QTest::newRow("no number") << "host:" << -1 << "" << 0u;
        QTest::newRow("not a number") << "host:3a" << -1 << "" << 0u;
        // Text with more than one colon is refused instead of being split at the first or last
        // one.
        QTest::newRow("a second colon") << "h:1:2" << -1 << "" << 0u;
        // A six-digit step is refused as a whole.
        QTest::newRow("six digits") << ":100000" << -1 << "" << 0u;
    }

    void redirectTargets()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, host);
        QFETCH(uint, step);
        const std::optional<RedirectTarget> target = interpretRedirectTarget(text.toStdString());
        QCOMPARE(target.has_value(), kind >= 0);
        if (!target)
            return;
        QCOMPARE(int(target->kind), kind);
        QCOMPARE(QString::fromStdString(target->host), host);
        QCOMPARE(uint(target->step), step);
    }

    void reportData()
    {
        // The largest 32-bit id checks that msgID is written as an unsigned decimal.
        pushwire::ServerMessage source = sampleMessage(0xFFFFFFFF);
        source.pushId = "P1";
        const QByteArray frame =
            qbytes(*pushwire::writeMessageListResponse(0x10, "10.0.0.5", {source}).value);
        const auto parsed = parseServerFrame(data(frame), std::size_t(frame.size()));
        const MessageEntry& entry = std::get<MessageList>(parsed.value->body).messages.front();
        // The address is passed separately because it comes from the list frame and not from the
        // entry.
        ReportData r = ReportData::fromEntry(entry, QStringLiteral("10.0.0.5"));
        QCOMPARE(r.msgID, QStringLiteral("4294967295"));
        QCOMPARE(r.pushID.size(), 32); // padding kept, so it goes back into the read check unchanged
        QCOMPARE(r.pushID.left(2), QStringLiteral("P1"));
        QCOMPARE(*r.messageWithUTF8String(), QStringLiteral("방문 일정 안내"));
        QCOMPARE(*r.dataWithUTF8String(), QString::fromStdString(source.userData));
        QVERIFY(r.takesReadCheck());

        ReadCheckFields f;
        f.pushId = r.pushID.toStdString();
        f.submissionTime = r.subMissionTime.toStdString();
        // The padded 32-character push id and the 14-character submission time fit the read-check
        // writer's limits exactly.
        QVERIFY(writeReadCheckRequest(f).ok());

        // Archive: every archived key back; code and rowID stay behind, a copy carries them.
        r.isRead = true;
        r.port = 77;
        r.code = QStringLiteral("C");
        r.rowID = 42;
        const std::optional<ReportData> back = ReportData::fromArchived(r.archived());
        QVERIFY(back);
        // fromArchived must equal the original except for code and rowID, which come back cleared
        // or zeroed.
        ReportData expected = r;
        expected.code.clear();
        expected.rowID = 0;
        QCOMPARE(*back, expected);
        const ReportData copy = r;
        QCOMPARE(copy, r);
        // Both text that is not an archive and an archive cut to 20 bytes must give nullopt, not a
        // partly filled record.
        QVERIFY(!ReportData::fromArchived(QByteArray("not an archive")));
        QVERIFY(!ReportData::fromArchived(r.archived().left(20)));

        // Absent bytes give an empty text, bytes that are not UTF-8 none.
        ReportData blank;
        // A default record has no message or user data bytes, and the accessors still give an
        // empty text rather than nullopt.
        QCOMPARE(*blank.messageWithUTF8String(), QString());
        QCOMPARE(*blank.dataWithEUCKRString(), QString());
        blank.userData = QByteArray("\xff\xfe", 2);
        QVERIFY(!blank.dataWithUTF8String());
    }
};

QTEST_GUILESS_MAIN(TestPushFrames)
#include "tst_push_frames.moc"
