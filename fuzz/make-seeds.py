#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets from the byte tables of the
unit and network tests. Run again after changing a table; files are named
after their content, so existing seeds (and saved crashes) stay."""
import hashlib
import os

HERE = os.path.dirname(os.path.abspath(__file__))
SEP = b"<<NEXT>>"
SERVICE = b"/hcounter/ip.php"
HOST = b"ip.tavrel.example.org"


def write(target, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    name = hashlib.sha1(data).hexdigest()[:12]
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def page(body):
    return b"HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\n" + body


def redirect(status, location, body=b"moved"):
    return b"HTTP/1.0 %d Moved\r\nLocation: " % status + location + b"\r\n\r\n" + body


RESPONSES = [
    page(b"203.0.113.7"),
    page(b"203.0.113.7\r\n"),
    b"HTTP/1.1 404 Not Found\nA: b\n\n<html>\r\n",
    b"",
    b"HTTP/1.0 302\r\nLocation: /x\r\n\r\nb",
    b"HTTP/1.0 301",
    b"HTTP/1.0  200 OK\r\n\r\nb",
    b"garbage\r\n\r\nb",
    b"HTTP/1.0 2x0 OK\r\n\r\n",
    b"HTTP/1.0 99999999999 OK\r\n\r\n",
    b"\r\nHTTP/1.0 200 OK\r\n",
    b"HTTP/1.0 200 OK\r\nSet-Cookie: a=1",
    b"HTTP/1.0 200 OK\r\nA: 1\r\r\nB\r: 2\r\n\r\nbody",
    b"HTTP/1.0 200 OK\r\n\r\n1.2\0.3\xff\x80\r\n",
    b"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabcdef",
    b"HTTP/1.0 302 Found\r\nlOcAtIoN: /a\r\nSET-cookie: k=v; path=/\r\ncontent-length: 12\r\n\r\n",
    b"HTTP/1.0 301 M\nLocation: /a\nSet-Cookie: 1\nLocation: /b\nSet-Cookie: 2\n\n",
    b"HTTP/1.0 302 F\r\nLocation:  /two\r\nSet-Cookie:  c\r\n\r\n",
    b"HTTP/1.0 302 F\r\nLocation:/x\r\nSet-Cookie:c\r\n\r\n",
    b"HTTP/1.0 302 F\r\nLocation:\r\nSet-Cookie:\r\n\r\n",
    b"HTTP/1.0 302 F\r\nLocation: /" + b"l" * 300 + b"\r\nSet-Cookie: " + b"c" * 300 + b"\r\n\r\n",
    b"HTTP/1.0 302 F\r\nLocation: /a\rX: y\r\n\r\n",
    b"Location: /a\r\n\r\n",
    b"HTTP/1.0 200 OK\n\nLocation: /a\n\n",
    b"HTTP/1.0 200 OK\r\nContent-Length: 1x\r\n\r\n",
    b"HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n",
    b"X -5 Y\r\n",
    b"X +302 Y\r\n",
    b"X 2147483648 Y\r\n",
    b"HTTP/1.0 200 OK\r\nX: " + b"x" * 8200 + b"\r\n\r\n",
]

FETCHES = [
    [page(b"203.0.113.7\r\n")],
    [b"HTTP/1.0 404 Not Found\r\n\r\n<h1>404</h1>"],
    [redirect(500, b"/x", b"oops")],
    [redirect(303, b"/elsewhere", b"here")],
    [redirect(302, b"/v2/ip"), page(b"10.0.0.1")],
    [redirect(301, b"ip2.php"), page(b"n")],
    [redirect(300, b"http://" + HOST + b"/full"), page(b"f")],
    [redirect(301, b"https://secure.example/ip")],
    [b"HTTP/1.0 302 Found\r\n\r\nnowhere"],
    [b"HTTP/1.0 302 Found\r\nLocation: \r\n\r\n"],
    [redirect(302, b"ftp://" + HOST + b"/f")],
    [b""],
    [b"HTTP/1.0 200 OK\r\nX: y"],
    [page(b"a\0b\xff\r\x85")],
    [redirect(302, b"/again")] * 3 + [page(b"made it")],
    [redirect(301, SERVICE)],
    [redirect(302, b"/a"), b"HTTP/1.0 302 F\r\n\r\n"],
    [b"HTTP/1.0 302 F\r\nLocation: /a\rHost: evil\r\n\r\n"],
    [b"HTTP/1.0 302 F\r\nLocation: /a\0b\r\n\r\n"],
    [b"HTTP/1.0 302 F\r\nLocation: x\r\r\n\r\n"],
    [b"HTTP/1.0 302 F\r\nSet-Cookie: s=1; path=/\r\nLocation: /next\r\n\r\n", page(b"a"),
     b"HTTP/1.0 200 OK\r\nSet-Cookie: t=2\r\n\r\nb", page(b"c"),
     b"HTTP/1.0 303 See\r\nSet-Cookie: u=3\r\nLocation: /no\r\n\r\nd", page(b"e")],
    [b"HTTP/1.0 302 F\r\nSet-Cookie: a=1\rX: 2\r\nLocation: /n\r\n\r\n", page(b"n")],
    [redirect(302, b"http://other.tavrel.test:8080/x"), redirect(301, b"/y"), page(b"from 8080")],
    [redirect(302, b"http://10.0.0.9:65535/x"), page(b"dotted")],
    [b"HTTP/1.0 302 F\r\nX: " + b"x" * 8200 + b"\r\nLocation: /a\r\n\r\n", page(b"long")],
]

URLS = [
    b"http://ip.tavrel.example.org/hcounter/ip.php",
    b"http://a.example",
    b"http://a.example:8080/x?y=1",
    b"HTTP://a.example/",
    b"gopher://g.example/1",
    b"FTP://f.example/pub",
    b"foo://f.example/",
    b"/other",
    b"b.example/p",
    b"b.example",
    b"b.example:81/p",
    b"http:///p",
    b"x//y/z/w",
    b"http://a.example/" + b"p" * 300,
    b"http://a.example:65535/",
    b"",
    b"https://a.example/",
    b"http://a.example:8o/",
    b"http://a.example:/",
    b"http://a.example:0/",
    b"http://a.example:65536/",
    b"http://a.example:99999999999999999999/",
    b"http://a.example:80:81/",
    b"http://a.example:-80/",
    b"http://a\tb/",
    b"ip2.php",
    b"/a\rHost: evil",
]


def checksum(data):
    if len(data) % 2:
        data += b"\0"
    total = sum(int.from_bytes(data[i:i + 2], "little") for i in range(0, len(data), 2))
    while total >> 16:
        total = (total >> 16) + (total & 0xFFFF)
    return (~total & 0xFFFF).to_bytes(2, "little")


def icmp(kind, identifier, stamp, data_bytes=64, sequence=0):
    """An echo message as the engine writes it (fields least significant byte first)."""
    m = bytes([kind, 0, 0, 0]) + identifier.to_bytes(2, "little") + sequence.to_bytes(2, "little")
    m += stamp.to_bytes(4, "little") + b"\xa7" * data_bytes
    return m[:2] + checksum(m) + m[4:]


def datagram(message, first=0x45, options=b""):
    ip = bytes([first]) + bytes.fromhex("00 0000 0000 0000 40 01 0000 0a070002 0a070001".replace(" ", ""))
    return ip + options + message


ID = 0x1234
CLOCK = (1000).to_bytes(4, "little")
DATAGRAMS = [
    datagram(icmp(0, ID, 750)),
    datagram(icmp(0, ID, 750, 0)),
    datagram(icmp(0, ID, 0)),
    datagram(icmp(0, ID, 0xFFFFFFFF)),
    datagram(icmp(0, ID, 3_600_000)),
    datagram(icmp(0, ID, 3_599_999)),
    datagram(icmp(0, ID, 750), 0x46, bytes.fromhex("01010100")),
    datagram(icmp(0, ID ^ 0x0101, 750)),
    datagram(icmp(8, ID, 750)),
    datagram(icmp(3, ID, 750)),
    datagram(icmp(0, ID, 750)[:8]),
    datagram(bytes.fromhex("00000000")),
    datagram(b""),
    b"",
] + [datagram(icmp(0, ID, 750), 0x40 + ihl) for ihl in range(16)]


def step(kind, sequence=None):
    """One step of the echo_answers target: its operation, perhaps a sequence number."""
    return bytes([kind]) + (b"" if sequence is None else sequence.to_bytes(2, "little"))


SEND, ANSWER, START, STOP = 0, 1, 2, 3


def wait(tenths):
    return bytes([4 | tenths << 3])


ANSWER_RUNS = [
    b"",
    step(SEND, 500) + step(SEND, 501) + step(ANSWER, 500) + step(ANSWER, 500) + step(ANSWER, 502)
    + step(STOP) + step(ANSWER, 501) + step(START) + step(ANSWER, 501) + step(ANSWER, 500),
    step(SEND, 7) + wait(30) + step(SEND, 8) + wait(30) + wait(30) + step(ANSWER, 8)
    + step(SEND, 7) + step(ANSWER, 7) + step(ANSWER, 7) + step(STOP) + step(SEND, 9) + wait(10),
    step(START) + step(SEND, 65535) + step(SEND, 0) + bytes([5]) * 9 + bytes([6, 6])
    + step(ANSWER, 0) + step(ANSWER, 65535) + step(ANSWER, 600) + wait(31) + wait(31),
]


def ping_read(flags, sequence, kind, code, errno, request_size, ttl, message):
    return bytes([flags]) + sequence.to_bytes(2, "big") + bytes([kind, code, errno, request_size, ttl]) + message


def echo(kind, sequence, data_bytes=64):
    return bytes([kind, 0, 0, 0, 0x12, 0x34]) + sequence.to_bytes(2, "big") + b"\xa7" * data_bytes


PING_READS = [
    ping_read(0, 7, 0, 0, 0, 64, 64, echo(0, 7)),
    ping_read(0, 7, 0, 0, 0, 64, 64, echo(0, 8)),
    ping_read(0, 7, 0, 0, 0, 0, 64, echo(0, 7, 0)),
    ping_read(0, 7, 0, 0, 0, 7, 64, echo(0, 7, 200)),
    ping_read(0, 7, 0, 0, 0, 64, 64, echo(8, 7)),
    ping_read(0, 7, 0, 0, 0, 64, 64, echo(0, 7)[:6]),
    ping_read(1 | 2 | 4 | 8, 7, 3, 1, 113, 64, 0, echo(8, 7)),
    ping_read(1 | 2 | 4 | 8, 7, 3, 0, 101, 64, 0, echo(8, 7)),
    ping_read(1 | 2 | 4, 7, 11, 0, 0, 64, 0, echo(8, 7)),
    ping_read(1 | 2 | 4 | 8, 7, 3, 4, 90, 64, 0, echo(8, 7, 0)),
    ping_read(1 | 2, 7, 0, 0, 90, 64, 0, echo(8, 7)),
    ping_read(1 | 2 | 4 | 8, 7, 12, 0, 71, 64, 0, echo(8, 7)[:8]),
    ping_read(1 | 2 | 4 | 8, 7, 3, 1, 113, 64, 0, echo(8, 7)[:5]),
    ping_read(1, 7, 0, 0, 0, 64, 0, echo(8, 7)),
]


# STUN Binding responses to the id the fuzz target asks with.
STUN_ID = b"Tavrel-fuzz!"
COOKIE = 0x2112A442


def attribute(kind, value, length=None):
    length = len(value) if length is None else length
    return kind.to_bytes(2, "big") + length.to_bytes(2, "big") + value + b"\0" * (-len(value) % 4)


def ipv4(address, port=40000, xor=False, family=1):
    raw = bytes(address)
    if xor:
        port ^= COOKIE >> 16
        raw = bytes(a ^ b for a, b in zip(raw, COOKIE.to_bytes(4, "big")))
    return bytes([0, family]) + port.to_bytes(2, "big") + raw


def ipv6(xor=True):
    return bytes([0, 2]) + (40000).to_bytes(2, "big") + bytes(range(16))


def stun(attributes=b"", kind=0x0101, tid=STUN_ID, length=None, cookie=COOKIE):
    length = len(attributes) if length is None else length
    return (kind.to_bytes(2, "big") + length.to_bytes(2, "big") + cookie.to_bytes(4, "big") + tid
            + attributes)


XOR_MAPPED = attribute(0x0020, ipv4([198, 51, 100, 23], xor=True))
STUN_RESPONSES = [
    stun(XOR_MAPPED),
    stun(XOR_MAPPED, tid=b"Tavrel-fuzz?"),                          # another transaction id
    stun(XOR_MAPPED, cookie=0x2112A443),
    stun(XOR_MAPPED, kind=0x0001),                                  # a request
    stun(attribute(0x0020, ipv4([198, 51, 100, 23], xor=True, family=3))),  # wrong family
    stun(attribute(0x0020, ipv4([198, 51, 100, 23], xor=True), length=12)), # oversized attribute
    stun(attribute(0x0020, ipv4([198, 51, 100, 23], xor=True)[:6])),        # truncated attribute
    stun(XOR_MAPPED)[:-2],                                          # truncated datagram
    stun(XOR_MAPPED, length=len(XOR_MAPPED) + 4),
    stun(XOR_MAPPED + b"\0\0"),
    stun(attribute(0x0001, ipv4([192, 0, 2, 9]))),                  # old server: MAPPED-ADDRESS only
    stun(attribute(0x0001, ipv4([192, 0, 2, 9])) + attribute(0x0004, ipv4([10, 0, 0, 1]))
         + attribute(0x0005, ipv4([10, 0, 0, 2]))),
    stun(attribute(0x0001, ipv4([192, 0, 2, 9])) + XOR_MAPPED),
    stun(attribute(0x0020, ipv6())),                                # IPv6 mapped address
    stun(attribute(0x0020, ipv6()) + attribute(0x0001, ipv4([192, 0, 2, 9]))),
    stun(attribute(0x0009, b"\0\0\x04\x00Bad Request"), kind=0x0111),  # error response
    stun(XOR_MAPPED, kind=0x0111),
    stun(attribute(0x7FFF, b"what") + XOR_MAPPED),                  # unknown, must be understood
    stun(attribute(0x8022, b"coturn") + XOR_MAPPED + attribute(0x8028, b"\0\0\0\0")),
    stun(attribute(0x0008, bytes(20)) + XOR_MAPPED),                # after the integrity check
    stun(XOR_MAPPED + attribute(0x0020, ipv4([203, 0, 113, 1], xor=True))),
    stun(b"", length=0),
    stun(attribute(0x8022, b"x" * 1500)),
    b"\x01\x01",
]

# Settings files, from the settings tests' tables.
SETTINGS_FILES = [
    b"ServiceHost=a.example.org\n",
    b"[General]\r\nServiceHost=a\r\nX=b\r\n",
    b"\xEF\xBB\xBFServiceHost=a\n",
    b"  ServiceHost \t=  a.example.org \t\n",
    b"StunServers=a, b:1\n",
    b"[Other]\nServiceHost=b\n[General]\nServiceHost=a\n",
    b"; ServiceHost=a\nServiceHost=a.example.org ; the office's\n",
    b"ServiceHost= \"a.example.org\" \n",
    b"StunServers=\"a,b\", c\n",
    b"ServiceHost=\"a\nStunServers=b\n",
    b"ServiceHost=a\\x62\n",
    b"ServiceHost=a\0b\n",
    b"[General\nservicehost=a\n",
    b"StunServers=@ByteArray(c.example.org)\n",
]


def numbered_run(spacing=0):
    """A run of 64 requests numbered on from the last, `spacing` x 10 ms apart."""
    return bytes([0x85 | (spacing & 7) << 4])


def same_run(spacing=0):
    """A run of 64 requests all with the number after the last."""
    return bytes([0x05 | (spacing & 7) << 4])


# The first byte of each: the start, 0 an empty memory, 1 a full one sent an
# hour before, 3 a full one sent just now (the oldest 64 numbered 0xF000 on).
EMPTY, FULL_LONG_AGO, FULL_NOW = b"\0", b"\1", b"\3"
# The newest request did not leave.
REFUSE_NEWEST = bytes([7])
ANSWER_RUNS = [EMPTY + run for run in ANSWER_RUNS] + [
    EMPTY + numbered_run() * 17 + bytes([6]) + step(ANSWER, 1) + step(ANSWER, 1024),
    EMPTY + same_run() * 3 + step(SEND, 3) + bytes([6, 6]) + step(ANSWER, 1) + wait(31),
    EMPTY + step(START) + numbered_run(7) + bytes([6]) + wait(31) + wait(31) + step(ANSWER, 2),
    FULL_LONG_AGO,
    FULL_LONG_AGO + step(SEND, 5) + step(ANSWER, 0xF000) + step(ANSWER, 0xF0FF) + step(ANSWER, 0xF001)
    + step(ANSWER, 5) + same_run() + step(ANSWER, 0xF03F) + step(ANSWER, 0xF040),
    FULL_NOW,
    FULL_NOW + step(ANSWER, 0xF0FF) + step(SEND, 1) + step(ANSWER, 0xF000) + step(ANSWER, 0xF001)
    + step(START) + step(SEND, 2) + wait(30) + step(ANSWER, 2) + wait(31),
    FULL_NOW + step(STOP) + numbered_run() + step(ANSWER, 0xF000) + bytes([6]) + wait(31) + wait(31),
    EMPTY + step(SEND, 9) + wait(10) + step(SEND, 9) + REFUSE_NEWEST + step(ANSWER, 9) + step(SEND, 10)
    + REFUSE_NEWEST + step(SEND, 10) + bytes([6]) + wait(31) + wait(20),
    FULL_NOW + REFUSE_NEWEST + step(ANSWER, 0xF0FF) + step(SEND, 0xF000) + REFUSE_NEWEST + step(ANSWER, 0xF000)
    + wait(31) + wait(31),
]


# Netlink route dumps, as steps of the route_dump target.
def nl_link(index, up=True, running=True, loopback=False, name=False):
    return bytes([0, index, (1 if up else 0) | (2 if running else 0) | (4 if loopback else 0) | (32 if name else 0)])


def nl_address(index, ipv4=False, scope=0, flags=0, full_flags=None):
    op = 1 | (16 if ipv4 else 0) | (8 if full_flags is not None else 0)
    out = bytes([op, index, scope, flags])
    if full_flags is not None:
        out += full_flags.to_bytes(2, "little")
    return out


def nl_route(attributes, family=0, dst=False, kind=None, local=False):
    """family: 0 IPv4, 1 IPv6, 2 unspecified, 3 bridge."""
    shape = family | (4 if dst else 0) | (8 if kind is not None else 0) | (16 if local else 0)
    out = bytes([shape]) + (bytes([kind]) if kind is not None else b"")
    return bytes([2]) + out + bytes([len(attributes)]) + b"".join(attributes)


def nl_oif(index):
    return bytes([0, index])


def nl_table(local=False, other=None):
    if other is not None:
        return bytes([1 | 8, other])
    return bytes([1 | (4 if local else 0)])


def nl_multipath(*hops):
    """Each hop (index, gateway, broken length or None)."""
    out = bytes([2, len(hops)])
    for index, gateway, broken in hops:
        bits = (1 if gateway else 0) | ((2 | broken << 5) if broken is not None else 0)
        out += bytes([bits, index])
    return out


def nl_unread(size=4, broken=None):
    if broken is None:
        return bytes([3 | 0x10, size])
    return bytes([3 | 4 | (8 | broken << 6 if broken < 4 else 0), size])


NL_CUT, NL_DONE, NL_ERROR = bytes([4]), bytes([5]), bytes([6])


def nl_foreign(type_route=True, earlier=False, size=12):
    return bytes([3 | (16 if type_route else 0) | (8 if earlier else 0), size, 0x5A])


def nl_other(deleted=False):
    return bytes([7 | (16 if deleted else 0), 3])


def nl_short(length=8):
    return bytes([7 | 8 | length << 4])


def dumps(links, addresses, routes):
    return links + NL_DONE + addresses + NL_DONE + routes + NL_DONE


ROUTE_DUMPS = [
    dumps(nl_link(2), b"", nl_route([nl_oif(2)])),
    dumps(nl_link(2, running=False), b"", nl_route([nl_oif(2)])),
    dumps(nl_link(1, loopback=True), b"", nl_route([nl_oif(1)])),
    dumps(nl_link(3, name=True), nl_address(3), nl_route([nl_oif(3)], family=1)),
    dumps(nl_link(3), nl_address(3, scope=1), nl_route([nl_oif(3)], family=1)),
    dumps(nl_link(3), nl_address(3, flags=0x40), nl_route([nl_oif(3)], family=1)),
    dumps(nl_link(3), nl_address(3, full_flags=0x44), nl_route([nl_oif(3)], family=1)),
    dumps(nl_link(3), nl_address(3, full_flags=0x08), nl_route([nl_oif(3)], family=1)),
    dumps(nl_link(3), nl_address(3, ipv4=True), nl_route([nl_oif(3)], family=1)),
    dumps(nl_link(2), b"", nl_route([nl_oif(2)], local=True)),
    dumps(nl_link(2), b"", nl_route([nl_oif(2), nl_table(local=True)])),
    dumps(nl_link(2), b"", nl_route([nl_oif(2), nl_table(other=7)], local=True)),
    dumps(nl_link(2), b"", nl_route([nl_oif(2)], dst=True)),
    dumps(nl_link(2), b"", nl_route([nl_oif(2)], kind=7)),
    dumps(nl_link(2), b"", nl_route([nl_oif(2)], family=2)),
    dumps(nl_link(2) + nl_link(5), b"", nl_route([nl_multipath((5, True, None), (2, False, None))])),
    dumps(nl_link(2), b"", nl_route([nl_multipath((5, False, None), (9, False, 3), (2, False, None))])),
    dumps(nl_link(2), b"", nl_route([nl_unread(), nl_unread(broken=1), nl_oif(2)])),
    dumps(nl_link(2), b"", nl_route([nl_unread(broken=9), nl_oif(2)])),
    dumps(nl_link(2) + NL_CUT + nl_foreign() + nl_other(), nl_foreign(earlier=True) + NL_CUT,
          nl_other(deleted=True) + nl_route([nl_oif(2)]) + NL_CUT + nl_foreign(type_route=False, size=31)),
    nl_link(2) + NL_DONE + NL_ERROR,
    nl_link(2) + NL_DONE + nl_short() + NL_DONE,
    nl_link(2) + NL_DONE + NL_DONE + nl_route([nl_oif(2)]),
    nl_route([nl_oif(2)]) + nl_link(2) + NL_DONE + NL_DONE + NL_DONE,
    b"",
]


# /proc texts of the proc_routes target: route, ipv6_route, if_inet6 and
# the usable links, apart by NUL bytes.
PROC_HEADING = b"Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"


def proc_route(name, destination=b"00000000", flags=b"0003", mask=b"00000000"):
    return name + b"\t" + destination + b"\t0101A8C0\t" + flags + b"\t0\t0\t100\t" + mask + b"\t0\t0\t0\n"


def proc_route6(name, destination=b"0" * 32, length=b"00", flags=b"00000003"):
    return (destination + b" " + length + b" " + b"0" * 32 + b" 00 fe800000000000000000000000000001 "
            + b"00000400 00000001 00000000 " + flags + b" " + name + b"\n")


def proc_address(name, scope=b"00", flags=b"80", address=b"20010db8000000000000000000000002"):
    return address + b" 02 40 " + scope + b" " + flags + b" " + name + b"\n"


def proc(routes, routes6=None, addresses=b"", usable=b"eth0"):
    if routes6 is None:
        return routes + b"\0" + addresses + b"\0" + usable
    return routes + b"\0" + routes6 + b"\0" + addresses + b"\0" + usable


LO6 = proc_route6(b"lo", flags=b"00200200")
PROC_TABLES = [
    proc(PROC_HEADING + proc_route(b"eth0"), b"", b""),
    proc(PROC_HEADING + proc_route(b"eth0"), b"", b"", usable=b"wlan0"),
    proc(PROC_HEADING + proc_route(b"eth0", destination=b"0000A8C0", mask=b"00FFFFFF"), b"", b""),
    proc(PROC_HEADING + proc_route(b"eth0", flags=b"0002"), b"", b""),
    proc(PROC_HEADING, proc_route6(b"eth0") + LO6, proc_address(b"eth0")),
    proc(PROC_HEADING, proc_route6(b"eth0"), proc_address(b"eth0", scope=b"20")),
    proc(PROC_HEADING, proc_route6(b"eth0"), proc_address(b"eth0", flags=b"c0")),
    proc(PROC_HEADING, proc_route6(b"eth0"), proc_address(b"eth0", flags=b"c4")),
    proc(PROC_HEADING, LO6, proc_address(b"lo", scope=b"10"), usable=b"lo"),
    proc(PROC_HEADING, proc_route6(b"eth0", length=b"40"), proc_address(b"eth0")),
    proc(PROC_HEADING, proc_route6(b"eth0")),
    proc(PROC_HEADING.replace(b"\n", b"\r\n") + proc_route(b"eth0").replace(b"\n", b"\r\n"), b"", b""),
    proc(PROC_HEADING + b"eth0\t00000000\n" + b"eth0 0 0 3 0 0 0 0\n" + proc_route(b"eth1", destination=b"FFFFFFFFFFFFFFFFFF"),
         b"", b"", usable=b"eth0 eth1"),
    proc(proc_route(b"eth0"), b"", b""),
    proc(b"", b"", b"", usable=b""),
]


# Values of the settings_value target.
SETTINGS_VALUES = [
    b"ip.tavrel.example.org",
    b"ip.tavrel.example.org:8080",
    b"10.0.0.1",
    b"10.0.0.1:65535",
    b"010.0.0.1",
    b"127.1",
    b"1.2.3.4.5",
    b"a.123",
    b"a..b",
    b"-a.example",
    b"a-.example",
    b"x:0",
    b"x:65536",
    b"x:00080",
    b"x:",
    b"h:1:2",
    b"a b",
    b"\xc3\xa9.example",
    b"a" * 63 + b".example",
    b"a" * 64 + b".example",
    (b"a" * 49 + b".") * 5 + b"abc",
    b"stun.l.google.com:19302, stun.cloudflare.com:3478, stun.nextcloud.com:443",
    b"stun.example ,\tstun2.example:1",
    b" , ",
    b"",
    b"   ",
    b",".join(b"s%d.example" % i for i in range(16)),
    b",".join(b"s%d.example" % i for i in range(17)),
    b"a.example,,b.example",
    b"a.example:3478\r\n",
]


# The channel_receive target: the window's end of a helper channel.
def ch_send(length, big=False, same_tag=False):
    data = bytes((i * 7) & 0xFF for i in range(length))
    return bytes([(4 if big else 0) | (8 if same_tag else 0), length - (16 if big else 0)]) + data


def ch_verdict(sent=True, awaited=True, identifier=0x1234, same=False, error=False, resize=None, tag=0):
    op = 1 | (4 if awaited else 0) | (8 if same else 0) | (16 if error else 0) | (32 if resize is not None else 0)
    op |= 0x80 if sent else 0
    out = bytes([op])
    if not awaited:
        out += bytes([tag])
    if not same:
        out += identifier.to_bytes(2, "little")
    if resize is not None:
        out += bytes([resize])
    return out


def ch_reply(length, carried=None):
    if carried is None and length < 256:
        return bytes([2 | 4 | 8, length]) + bytes(0x45 if i == 0 else i & 0xFF for i in range(length))
    out = bytes([2]) + length.to_bytes(2, "little") + (carried or 0).to_bytes(2, "little")
    return out + bytes(carried or 0)


def ch_raw(data):
    return bytes([3]) + len(data).to_bytes(2, "little") + data


CH_NOTHING, CH_CLOSE = bytes([3 | 4]), bytes([3 | 8])
CHANNEL_RUNS = [
    ch_send(64) + ch_verdict() + ch_reply(92) + CH_NOTHING + ch_send(64) + ch_verdict(same=True) + ch_reply(28),
    ch_send(64) + ch_verdict(sent=False, error=True) + ch_send(64) + ch_verdict(identifier=0x4321),
    ch_send(64) + ch_verdict(awaited=False, tag=9),
    ch_send(64) + ch_verdict(resize=11),
    ch_send(64) + ch_verdict(resize=13),
    ch_verdict(awaited=False, tag=0),
    ch_reply(327, 327),
    ch_reply(328, 328),
    ch_reply(20, 21),
    ch_reply(0, 0),
    ch_raw(b"\x05\x00"),
    ch_raw(b""),
    ch_raw(b"\x09" + bytes(11)),
    ch_raw(bytes(600)),
    ch_send(64) + CH_CLOSE + ch_send(8),
    ch_send(255, big=True) + ch_send(252, big=True) + ch_verdict(),
    ch_send(8) + ch_send(8, same_tag=True) + ch_verdict() + ch_verdict(same=True),
    ch_send(8) * 65 + CH_NOTHING,
    ch_send(0),
]


# The helper_serve target: the helper's end, the input the window and the network.
HS_ADD = bytes([0])


def hs_bad(kind):
    return bytes([4 | kind << 3])


def hs_request(pick=0, length=64, address=None, index=0, raw=None, size=None):
    op = 1 | (8 if address is not None else 0) | (index & 3) << 4 | (0x80 if raw else 0) | (0x40 if size is not None else 0)
    big = length >= 256
    op |= 4 if big else 0
    out = bytes([op, pick, length - (12 if big else 0)])
    if address is not None:
        out += bytes(address)
    out += raw[:length].ljust(length, b"\0") if raw else bytes((i * 5) & 0xFF for i in range(length))
    if size is not None:
        out += bytes([size])
    return out


def hs_reply(pick=0, identifier=True, source=True, echo=True, options=0, extra=8, first=None, address=(198, 51, 100, 1)):
    how = (1 if identifier else 0) | (2 if source else 0) | (4 if echo else 0) | options << 3 | (64 if first is not None else 0)
    length = 20 + 4 * options + 8 + extra
    datagram = bytearray(length)
    if first is not None:
        datagram[0] = first
    return bytes([2, pick, how, extra]) + bytes(datagram) + bytes(address)


def hs_drop(pick):
    return bytes([3, pick])


HELPER_RUNS = [
    HS_ADD + hs_request() + hs_reply() + hs_reply(identifier=False) + hs_reply(source=False) + hs_reply(echo=False),
    HS_ADD + hs_request() + hs_reply(options=10) + hs_reply(extra=255) + hs_reply(first=0x46) + hs_reply(first=0x65),
    HS_ADD + HS_ADD + hs_request(0) + hs_request(1) + hs_reply(0) + hs_reply(1) + hs_drop(0) + hs_reply(1),
    HS_ADD * 17 + hs_request(16) + hs_drop(3) + HS_ADD + hs_request(17),
    HS_ADD + hs_request(index=2) + hs_request(index=3) + hs_request(address=(255, 255, 255, 255))
    + hs_request(address=(223, 1, 2, 3)),
    HS_ADD + hs_request() * 10,
    HS_ADD + hs_request(length=7) + hs_request(length=267) + hs_request(raw=b"\x0d\x00"),
    HS_ADD + hs_request(raw=b"\x08\x00\x00\x00"),
    HS_ADD + hs_request(size=11),
    HS_ADD + hs_request(size=0),
    HS_ADD + hs_request(size=255),
] + [HS_ADD + hs_bad(kind) for kind in (0, 16, 1, 2, 3, 4, 5, 13)]


def main():
    for i, response in enumerate(RESPONSES):
        write("http_response", bytes([(0, 1, 7)[i % 3]]) + response)
    for i, answers in enumerate(FETCHES):
        write("http_get", bytes([(0, 1, 5)[i % 3], 0]) + SEP.join(answers))
    write("http_get", bytes([3, 8]) + SEP.join(FETCHES[4]))
    write("http_get", bytes([0, 2]) + SEP.join(FETCHES[20]))
    write("http_get", bytes([0, 4]) + SEP.join(FETCHES[22]))
    write("http_get", bytes([0, 1]) + SEP.join(FETCHES[0]))
    for d in DATAGRAMS:
        write("echo_reply", ID.to_bytes(2, "little") + CLOCK + d)
    for run in ANSWER_RUNS:
        write("echo_answers", run)
    for r in PING_READS:
        write("ping_socket", r)
    for response in STUN_RESPONSES:
        write("stun_response", response)
    for i, url in enumerate(URLS):
        write("url_split", bytes([i % 8]) + url)
    for i, settings in enumerate(SETTINGS_FILES):
        write("ini_value", bytes([i % 4]) + settings)
    for dump in ROUTE_DUMPS:
        write("route_dump", dump)
    for tables in PROC_TABLES:
        write("proc_routes", tables)
    for value in SETTINGS_VALUES:
        write("settings_value", value)
    for run in CHANNEL_RUNS:
        write("channel_receive", run)
    for run in HELPER_RUNS:
        write("helper_serve", run)


if __name__ == "__main__":
    main()
