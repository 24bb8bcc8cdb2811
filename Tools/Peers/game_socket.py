"""The game server's socket channel (chat and notices), inside TLS with the
channel's own framing unchanged.

Framing: every packet is a signed 32-bit little-endian length (the bytes
that follow it), an unsigned 16-bit message id, then the body; integers are
little-endian, a string is a signed 32-bit byte count and that many bytes of
UTF-8. The peer answers Heart (1) with HeartAck (2), LoginReq (100) with
LoginAck (101: 1 when the three login values match what a login-data
request handed out to the player the login names, else 0; each set of
values is good for one login), EnterChannel (107) with EnterChannelSucess
(108), and passes SendToChannel (110) and SendToTarget (111) on as
ServerToChannel (112) and ServerToTarget (113) with the sender's id and shown
name, the channel or target and the text. Every packet both ways is
recorded. A length below 2 or beyond the client's buffer closes the
connection.

Scenario ("socket" member of the scenario file):
  "player": id                      the player the login-data request hands
      login values to when the request names none in the peer's player
      header (else the player whose record the server last answered with,
      else the account of the last game log-in)
  "no_heartbeat_answer": true       Heart gets no answer
  "after_login": [packet, ...]      sent once the login is accepted; a packet
      is {"id": n, "kind": k, "texts": [...]} (112/113), {"id": 117, "ban": n},
      {"id": 5, "code": n}, {"id": 112 or 113, "hostile": "negative_count" or
      "count_past_end"} (the first text's byte count is -1, or runs past the
      packet's end), or {"hex": "..."} for raw bytes; with
      "split": true it goes out in two writes 50 ms apart, with
      "trailing_byte": true one lone byte follows it; with "close": true the
      connection drops after it; with "user" only that user's login gets it.
"""
import socket
import socketserver
import struct
import sys
import threading
import time

import peerlib

HEAD = struct.Struct("<iH")
# The client's receive buffer: a packet longer than this can never be read.
LARGEST_PACKET = 131064

HEART, HEART_ACK, RETURN_CODE_ACK = 1, 2, 5
LOGIN_REQ, LOGIN_ACK = 100, 101
ENTER_CHANNEL, ENTER_CHANNEL_SUCCESS, ENTER_CHANNEL_FAILURE = 107, 108, 109
SEND_TO_CHANNEL, SEND_TO_TARGET, SERVER_TO_CHANNEL, SERVER_TO_TARGET = 110, 111, 112, 113
BAN = 117


# First texts whose byte count a reader must refuse: negative, or past the
# end of the packet (the count says 1000, four bytes follow).
HOSTILE_STRINGS = {
    "negative_count": struct.pack("<i", -1),
    "count_past_end": struct.pack("<i", 1000) + b"abcd",
}


def wire_string(text):
    data = text.encode("utf-8")
    return struct.pack("<i", len(data)) + data


def packet(message_id, body=b""):
    return HEAD.pack(len(body) + 2, message_id) + body


def read_strings(body, offset, count):
    texts = []
    for _ in range(count):
        if offset + 4 > len(body):
            raise ValueError("a string count runs past the packet")
        (n,) = struct.unpack_from("<i", body, offset)
        offset += 4
        if n < 0 or offset + n > len(body):
            raise ValueError("a string of %d bytes does not fit the packet" % n)
        texts.append(body[offset:offset + n].decode("utf-8"))
        offset += n
    return texts, offset


class Logins:
    """The login values the login-data request hands out, one set per
    request, each bound to the player it was issued to. A socket login must
    present a set issued to the player it names; a set is spent by the first
    login that presents it, accepted or not, so it can be used only once."""

    def __init__(self):
        self.lock = threading.Lock()
        self.issued = {}
        self.counter = 0

    def issue(self, player):
        import secrets
        with self.lock:
            self.counter += 1
            token, sign, stamp = secrets.token_hex(8), secrets.token_hex(8), 1000 + self.counter
            self.issued[(token, sign, stamp)] = str(player)
            return token, sign, stamp

    def accept(self, token, user, sign, stamp):
        import hmac
        with self.lock:
            player = self.issued.pop((token, sign, stamp), None)
        return player is not None and hmac.compare_digest(player.encode("utf-8"), str(user).encode("utf-8"))


class Connection(socketserver.BaseRequestHandler):
    def setup(self):
        self.request.do_handshake()
        self.user = None
        self.send_lock = threading.Lock()
        # Set once a scripted cut closed the sending half of the channel.
        self.cut = False

    def record(self, direction, message_id, length, **fields):
        self.server.log.record(dict(fields, channel="socket", dir=direction, id=message_id, length=length,
                                    user=self.user))

    def send(self, data, note=None, line=None):
        # Recorded before it leaves, so a client that reads the packet finds
        # it in the record; a relayed chat line records its text.
        if len(data) >= 6:
            length, message_id = HEAD.unpack_from(data)
            self.record("S", message_id, length, bytes=len(data), note=note, **({"line": line} if line is not None else {}))
        with self.send_lock:
            self.request.sendall(data)

    def read_exactly(self, count):
        data = b""
        while len(data) < count:
            piece = self.request.recv(count - len(data))
            if not piece:
                return None
            data += piece
        return data

    def drain(self):
        # After a cut nothing the client sends is handled: its bytes (TLS
        # records the channel no longer decrypts) are read and dropped until
        # it closes its end or the socket's time-out passes.
        try:
            while socket.socket.recv(self.request, 65536):
                pass
        except OSError:
            pass

    def handle(self):
        self.server.add(self)
        try:
            while True:
                if self.cut:
                    self.drain()
                    return
                head = self.read_exactly(6)
                if head is None:
                    return
                length, message_id = HEAD.unpack(head)
                if length < 2 or length + 4 > LARGEST_PACKET:
                    self.record("C", message_id, length, error="bad length")
                    return
                body = self.read_exactly(length - 2)
                if body is None:
                    self.record("C", message_id, length, error="cut off")
                    return
                self.dispatch(message_id, length, body)
        finally:
            self.server.remove(self)

    def dispatch(self, message_id, length, body):
        scenario = self.server.scenario
        try:
            if message_id == HEART:
                self.record("C", message_id, length, bytes=length + 4)
                if not scenario.get("no_heartbeat_answer"):
                    self.send(packet(HEART_ACK))
            elif message_id == LOGIN_REQ:
                (token, user, sign), offset = read_strings(body, 0, 3)
                (stamp,) = struct.unpack_from("<i", body, offset)
                accepted = self.server.logins.accept(token, user, sign, stamp)
                self.record("C", message_id, length, user_id=user, accepted=accepted)
                if accepted:
                    self.user = user
                self.send(packet(LOGIN_ACK, struct.pack("<i", 1 if accepted else 0)))
                if accepted:
                    for item in scenario.get("after_login", []):
                        if item.get("user", user) == user:
                            self.send_scripted(item)
            elif message_id == ENTER_CHANNEL:
                (channel,), _ = read_strings(body, 0, 1)
                self.record("C", message_id, length, channel_name=channel)
                text = channel.encode("utf-8")
                self.send(packet(ENTER_CHANNEL_SUCCESS, struct.pack("<i", len(text)) + text))
            elif message_id in (SEND_TO_CHANNEL, SEND_TO_TARGET):
                (kind,) = struct.unpack_from("<i", body, 0)
                (to, text), _ = read_strings(body, 4, 2)
                self.record("C", message_id, length, kind=kind, to=to, text=text, bytes=length + 4)
                reply = SERVER_TO_CHANNEL if message_id == SEND_TO_CHANNEL else SERVER_TO_TARGET
                # The line as the receivers read it: the sender's id and
                # shown name, the channel or target, the text.
                sender = self.user or ""
                out = packet(reply, struct.pack("<i", kind) + b"".join(
                    wire_string(t) for t in (sender, self.server.name_of(sender), to, text)))
                if message_id == SEND_TO_CHANNEL:
                    self.server.broadcast(out, line=text)
                else:
                    self.server.deliver(to, out, line=text)
            else:
                self.record("C", message_id, length, error="unknown id")
        except (ValueError, struct.error, UnicodeDecodeError) as e:
            self.record("C", message_id, length, error=str(e))

    def send_scripted(self, item):
        if "hex" in item:
            data = bytes.fromhex(item["hex"])
        elif item.get("hostile") in HOSTILE_STRINGS:
            # A channel line whose first text has a hostile byte count; the
            # other three texts follow as usual.
            body = struct.pack("<i", item.get("kind", 100)) + HOSTILE_STRINGS[item["hostile"]]
            data = packet(item["id"], body + b"".join(wire_string("") for _ in range(3)))
        elif item["id"] in (SERVER_TO_CHANNEL, SERVER_TO_TARGET):
            texts = (list(item.get("texts", [])) + ["", "", "", ""])[:4]
            data = packet(item["id"], struct.pack("<i", item.get("kind", 100)) + b"".join(wire_string(t) for t in texts))
        elif item["id"] == BAN:
            data = packet(BAN, wire_string(str(item.get("ban", 0))))
        elif item["id"] == RETURN_CODE_ACK:
            data = packet(RETURN_CODE_ACK, struct.pack("<i", item.get("code", 0)))
        else:
            data = packet(item["id"])
        note = "split" if item.get("split") else None
        if item.get("split") and len(data) > 1:
            middle = len(data) // 2
            length, message_id = HEAD.unpack_from(data) if len(data) >= 6 else (None, None)
            self.record("S", message_id, length, bytes=len(data), note=note)
            with self.send_lock:
                self.request.sendall(data[:middle])
                time.sleep(0.05)
                self.request.sendall(data[middle:])
        else:
            self.send(data)
        if item.get("trailing_byte"):
            self.server.log.record({"channel": "socket", "dir": "S", "note": "trailing byte", "bytes": 1})
            with self.send_lock:
                self.request.sendall(b"\x07")
        if item.get("close"):
            # The channel drops right after this packet (mid-frame when the
            # packet is cut short), without a TLS close: the stream ends
            # after every byte sent before it. Only the sending half closes
            # here; the handler reads on until the client hangs up, so the
            # client's own late packets never meet a closed socket, whose
            # reset could overtake the bytes still on their way or fail the
            # client's stream before it read them.
            self.server.log.record({"channel": "socket", "dir": "S", "note": "closed"})
            self.cut = True
            self.request.shutdown(socket.SHUT_WR)


class SocketServer(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, host, context, scenario, log, logins, names=None, port=0):
        peerlib.require_loopback(host)
        # A player's shown name by id (the game server's players); the id
        # itself without one.
        self.names = names
        if ":" in host:
            self.address_family = socket.AF_INET6
        self.context = context
        self.scenario = scenario
        self.log = log
        self.logins = logins
        self.connections = []
        self.connections_lock = threading.Lock()
        peerlib.bind_kept_port(lambda chosen: super(SocketServer, self).__init__((host, chosen), Connection), port,
                               "game socket peer")

    def get_request(self):
        sock, address = super().get_request()
        sock.settimeout(30)
        return self.context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), address

    def handle_error(self, request, client_address):
        print("game socket peer: connection from %s ended: %s" % (client_address[0], sys.exc_info()[1]),
              file=sys.stderr, flush=True)

    def name_of(self, user):
        name = self.names(user) if self.names is not None and user else None
        return name or user

    def add(self, connection):
        with self.connections_lock:
            self.connections.append(connection)

    def remove(self, connection):
        with self.connections_lock:
            if connection in self.connections:
                self.connections.remove(connection)

    def broadcast(self, data, line=None):
        with self.connections_lock:
            targets = [c for c in self.connections if c.user is not None]
        for c in targets:
            c.send(data, line=line)

    def deliver(self, user, data, line=None):
        with self.connections_lock:
            targets = [c for c in self.connections if c.user == user]
        for c in targets:
            c.send(data, line=line)


# --- territory pushes --------------------------------------------------------
# A line to every logged-in player (113) of a territory kind, from the
# territory's sender (sender id and name both the registry's
# Territory.PushSender), the JSON text as the fourth text.

def territory_line(kind, sender, user, text):
    return packet(SERVER_TO_TARGET, struct.pack("<i", kind) + b"".join(wire_string(t) for t in (sender, sender, user or "", text)))


def _push_to_players(self, kind, sender, text):
    with self.connections_lock:
        targets = [c for c in self.connections if c.user is not None]
    for c in targets:
        c.send(territory_line(kind, sender, c.user, text), note="territory %d" % kind)


SocketServer.push_to_players = _push_to_players
