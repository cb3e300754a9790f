#include "icmpwire/icmpwire.h"
#include "platform/rawicmpchannel.h"
#include "platform/winsock.h"

#include <QSignalSpy>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

// The engine's raw socket on Windows' side: the window's own raw ICMP
// socket, which only an administrator may open (under Wine: where Wine runs
// as root). Requests to the loopback address, answered by the system.
namespace {

const std::uint32_t Loopback = qToBigEndian<std::uint32_t>(0x7F000001);   // 127.0.0.1
const std::uint32_t Loopback2 = qToBigEndian<std::uint32_t>(0x7F000002);  // 127.0.0.2

// An echo request as the engine writes it, identifier 0 (the channel's
// goes over it), checksum good.
std::vector<std::uint8_t> EchoRequest(std::uint16_t sequence, std::uint16_t identifier = 0)
{
    std::vector<std::uint8_t> m(icmpwire::EchoHeaderSize + 16, 0xA7);
    m[icmpwire::TypeAt] = icmpwire::EchoRequest;
    m[icmpwire::CodeAt] = 0;
    qToLittleEndian(identifier, &m[icmpwire::IdentifierAt]);
    qToLittleEndian(sequence, &m[icmpwire::SequenceAt]);
    icmpwire::WriteChecksum(m);
    return m;
}

// What a channel delivered: verdicts and replies in the order read.
struct TRead {
    TRawIcmpChannel::TIncoming::TKind Kind;
    std::uint32_t Tag = 0;
    bool Sent = false;
    std::uint16_t Identifier = 0;
    std::uint16_t Sequence = 0;
    std::uint32_t Source = 0;
};

// Reads whatever the channel tells for `ms`.
std::vector<TRead> ReadFor(TRawIcmpChannel &channel, int ms)
{
    std::vector<TRead> reads;
    QObject::connect(&channel, &TRawIcmpChannel::Readable, &channel, [&] {
        const TRawIcmpChannel::TIncoming in = channel.Receive();
        TRead read{in.Kind, in.Tag, in.Sent};
        if (in.Kind == TRawIcmpChannel::TIncoming::TKind::Nothing)
            return;
        if (in.Kind == TRawIcmpChannel::TIncoming::TKind::Reply) {
            const std::optional<icmpwire::TEchoReplyView> reply = icmpwire::FindEchoReply(in.Datagram);
            if (reply) {
                read.Identifier = qFromLittleEndian<std::uint16_t>(&reply->Message[icmpwire::IdentifierAt]);
                read.Sequence = qFromLittleEndian<std::uint16_t>(&reply->Message[icmpwire::SequenceAt]);
            }
            std::memcpy(&read.Source, &in.Datagram[icmpwire::IpSourceAt], sizeof read.Source);
        }
        reads.push_back(read);
    });
    QTest::qWait(ms);
    channel.disconnect();
    return reads;
}

} // namespace

class TestRawChannel : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        TRawIcmpChannel probe(nullptr);
        if (!probe.IsOpen())
            QSKIP("no raw ICMP socket for this user: an administrator's only");
    }

    // Each request's verdict first, in the order sent, then the answers:
    // each with the channel's identifier written over the engine's 0.
    void answersComeWithTheChannelsIdentifier()
    {
        TRawIcmpChannel channel(nullptr);
        QVERIFY(channel.Identifier().has_value()); // known from the start on this side
        QVERIFY(channel.Send(11, Loopback, EchoRequest(1)));
        QVERIFY(channel.Send(12, Loopback2, EchoRequest(2)));
        const std::vector<TRead> reads = ReadFor(channel, 1000);
        QVERIFY(reads.size() >= 4);
        using TKind = TRawIcmpChannel::TIncoming::TKind;
        QCOMPARE(reads[0].Kind, TKind::Verdict);
        QCOMPARE(reads[0].Tag, 11u);
        QVERIFY(reads[0].Sent);
        QCOMPARE(reads[1].Kind, TKind::Verdict);
        QCOMPARE(reads[1].Tag, 12u);
        QVERIFY(reads[1].Sent);
        std::vector<std::uint16_t> sequences;
        for (std::size_t i = 2; i < reads.size(); ++i) {
            QCOMPARE(reads[i].Kind, TKind::Reply);
            QCOMPARE(reads[i].Identifier, *channel.Identifier());
            sequences.push_back(reads[i].Sequence);
            QCOMPARE(reads[i].Source, reads[i].Sequence == 1 ? Loopback : Loopback2);
        }
        // One reply each: the requests themselves, which the raw socket
        // also sees go out to an own address, are none.
        std::sort(sequences.begin(), sequences.end());
        QCOMPARE(sequences, (std::vector<std::uint16_t>{1, 2}));
    }

    // A reply with the channel's identifier from a host it sent nothing
    // to is not its: someone else asked.
    void replyFromAHostNotPingedIsNotTaken()
    {
        TRawIcmpChannel channel(nullptr);
        QVERIFY(channel.Send(1, Loopback, EchoRequest(1)));
        WSADATA data;
        QCOMPARE(::WSAStartup(0x0101, &data), 0);
        const SOCKET other = ::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
        QVERIFY(other != INVALID_SOCKET);
        const std::vector<std::uint8_t> forged = EchoRequest(99, *channel.Identifier());
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = Loopback2;
        QCOMPARE(::sendto(other, reinterpret_cast<const char *>(forged.data()), int(forged.size()), 0,
                          reinterpret_cast<const sockaddr *>(&to), sizeof to),
                 int(forged.size()));
        const std::vector<TRead> reads = ReadFor(channel, 1000);
        ::closesocket(other);
        ::WSACleanup();
        std::vector<std::uint16_t> answered;
        for (const TRead &read : reads)
            if (read.Kind == TRawIcmpChannel::TIncoming::TKind::Reply)
                answered.push_back(read.Sequence);
        QCOMPARE(answered, std::vector<std::uint16_t>{1});
    }

    // What the channel cannot take: a request longer than any of the
    // engine's, and more requests than verdicts anyone reads.
    void refusesWhatItCannotHandOver()
    {
        TRawIcmpChannel channel(nullptr);
        std::vector<std::uint8_t> tooLong = EchoRequest(1);
        tooLong.resize(TRawIcmpChannel::BufferSize + 1, 0xA7);
        QVERIFY(!channel.Send(1, Loopback, tooLong));
        int taken = 0;
        while (taken < 1000 && channel.Send(std::uint32_t(taken), Loopback, EchoRequest(std::uint16_t(taken))))
            ++taken;
        QCOMPARE(taken, 64);
        // Read, they make room again.
        QCOMPARE(channel.Receive().Kind, TRawIcmpChannel::TIncoming::TKind::Verdict);
        QVERIFY(channel.Send(1000, Loopback, EchoRequest(1000)));
    }
};

QTEST_GUILESS_MAIN(TestRawChannel)
#include "tst_rawchannel.moc"
