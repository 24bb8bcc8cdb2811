"""Common ground of the local peers: loopback-only TLS servers on a port the
system picks, a JSON-lines record of every request, scenario files, a fresh
state folder, and the test CA made with openssl.

Standard library only (the ciphers of later peers use python3-cryptography).
The peers never import the client code: they speak from the registry's JSON
table (protocol.json) and from their own reading of the wire formats.
"""
import argparse
import errno
import fcntl
import ipaddress
import json
import os
import re
import shutil
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time

LOOPBACK_NAMES = ("127.0.0.1", "::1")

# Path prefix of the game server's download address (its second request
# form and the content downloads), below the server's own address.
SECOND_FORM_BASE = "/second"


class PeerError(Exception):
    pass


def python_command():
    """The interpreter and its start flags for a Python program a peer or a
    check starts: one started without the site module (-S, as the tests
    start every Python) starts its children without it too."""
    return [sys.executable] + (["-S"] if sys.flags.no_site else [])


def site_packages():
    """Puts the interpreter's site folders on the path, for a module of an
    installed package (the cryptography package) in a program started
    without the site module (-S); nothing where the site module ran."""
    global _site_added
    if sys.flags.no_site and not _site_added:
        import site
        site.main()
        _site_added = True


_site_added = False


def require_loopback(host):
    """Refuses every bind address that is not a loopback address."""
    try:
        address = ipaddress.ip_address(host)
    except ValueError:
        raise PeerError("a peer binds a loopback address only, not the name %r" % host)
    if not address.is_loopback:
        raise PeerError("a peer binds a loopback address only, not %s" % host)
    return host


def fresh_state(folder):
    """Empties (or creates) a peer's state folder, private to its user."""
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder, mode=0o700)
    return folder


def private_folder(path):
    """Makes the folder (and the folders above it that are missing) private
    to its user (0700) before anything is put in it."""
    parent = os.path.dirname(os.path.abspath(path))
    if not os.path.isdir(parent):
        # Each missing folder above is made private too (makedirs gives its
        # mode to the last one only).
        private_folder(parent)
    os.makedirs(path, mode=0o700, exist_ok=True)
    os.chmod(path, 0o700)
    return path


# The temporary files write_atomic makes: "<name>.<pid>.<thread>.tmp".
TEMPORARY = re.compile(r"\.\d+\.\d+\.tmp$")


def write_atomic(path, text, mode=0o600):
    """Writes the file whole or not at all: a temporary file of its own in
    the same folder, made with its final mode (0600 unless told otherwise)
    before a byte is in it, flushed to the disk, then renamed over the old
    one (two writers never share a temporary file). A kill between the two
    leaves the temporary file, which remove_temporaries takes at the next
    start."""
    tmp = "%s.%d.%d.tmp" % (path, os.getpid(), threading.get_ident())
    try:
        # A file of that name is a killed writer's whose pid came round again.
        if os.path.lexists(tmp):
            os.remove(tmp)
        fd = os.open(tmp, os.O_WRONLY | os.O_CREAT | os.O_EXCL, mode)
        # The umask may have taken bits the mode gives: the mode is exact.
        os.fchmod(fd, mode)
        with os.fdopen(fd, "w", encoding="utf-8") as f:
            f.write(text)
            f.flush()
            os.fsync(f.fileno())
        os.replace(tmp, path)
    except BaseException:
        if os.path.exists(tmp):
            os.remove(tmp)
        raise


def remove_temporaries(folder, below=True):
    """Removes the temporary files a killed writer left in the folder, and
    in its folders too when `below` (write_atomic's, and "<name>.json.tmp"
    of the writers that make one name); returns how many. Called at a
    start, before any peer writes there."""
    removed = 0
    for root, folders, files in os.walk(folder):
        if not below:
            folders[:] = []
        for name in files:
            if TEMPORARY.search(name) or name.endswith(".json.tmp"):
                try:
                    os.remove(os.path.join(root, name))
                    removed += 1
                except OSError:
                    pass
    return removed


class StateError(PeerError):
    """A kept state file that cannot be read back: the peer refuses to start
    (or to answer) on it and leaves the file as it is."""


def state_refusal(path, reason):
    return StateError("%s is unreadable (%s); it is left as it is: start a new world with scripts/run -fresh"
                      % (path, reason))


def layout_refusal(path, error):
    """The refusal of a kept file whose members did not read: a missing
    member is named as check_shape names it, not as the key's quoted name."""
    why = "no member %s" % error.args[0] if isinstance(error, KeyError) else error
    return state_refusal(path, "not the layout this world keeps (%s)" % why)


def move_gems(wallet, value):
    """Moves a wallet's gems (game_shops.Shops: balance, credit, spend) to
    `value` by a credit or a spend of the difference; False when the spend
    is refused, the balance being short."""
    change = int(value) - wallet.balance("gems")
    if change > 0:
        wallet.credit("gems", change)
    elif change < 0 and wallet.spend("gems", -change) is None:
        return False
    return True


def check_shape(path, doc, members, required=(), values=None):
    """Refuses (StateError, naming the file and -fresh) a kept object whose
    contents are not what the store keeps: each name of `required` must be
    there, each member named in `members` must be of its type (or tuple of
    types) when it is there, a non-empty object must hold at least one of
    them, and with `values` every member's value must be of that type. A
    store checks this before it takes anything up, so a wrong file is left
    as it is."""
    def name_of(kind):
        kinds = kind if isinstance(kind, tuple) else (kind,)
        return " or ".join({dict: "object", list: "array", str: "text", int: "whole number",
                            type(None): "null"}.get(k, k.__name__) for k in kinds)

    def fits(value, kind):
        kinds = kind if isinstance(kind, tuple) else (kind,)
        if isinstance(value, bool) and bool not in kinds:
            return False
        return isinstance(value, kinds)
    for name in required:
        if name not in doc:
            raise state_refusal(path, "not the layout this world keeps (no member %s)" % name)
    # An object of members none of which the store keeps is another layout:
    # taking it as a new state would write it over.
    if members and values is None and doc and not any(name in doc for name in members):
        raise state_refusal(path, "not the layout this world keeps (none of its members)")
    for name, kind in members.items():
        if name in doc and not fits(doc[name], kind):
            raise state_refusal(path, "not the layout this world keeps (%s is no %s)" % (name, name_of(kind)))
    if values is not None:
        for name, value in doc.items():
            if not fits(value, values):
                raise state_refusal(path, "not the layout this world keeps (%s is no %s)" % (name, name_of(values)))
    return doc


def read_state(path, kind=dict):
    """The JSON a peer kept in a state file of an earlier run, or None when
    there is no such file (a new world). A file that cannot be read, is no
    JSON or holds no `kind` is refused with a StateError naming the file and
    -fresh: a peer never carries on from an empty state and then writes it
    over the one the file holds."""
    try:
        with open(path, "rb") as f:
            raw = f.read()
    except FileNotFoundError:
        return None
    except OSError as e:
        raise state_refusal(path, e.strerror or str(e))
    try:
        doc = json.loads(raw.decode("utf-8"))
    except UnicodeDecodeError:
        raise state_refusal(path, "not UTF-8 text")
    except ValueError as e:
        raise state_refusal(path, "not JSON: %s" % e)
    if kind is not None and not isinstance(doc, kind):
        raise state_refusal(path, "not a JSON %s" % {dict: "object", list: "array"}.get(kind, kind.__name__))
    return doc


def _openssl(*args, cwd=None, input=None, output=False):
    """Runs an openssl command (in `cwd`, fed `input`) and gives what it
    wrote to its standard output; with `output`, writing nothing fails too."""
    result = subprocess.run(["openssl"] + list(args), cwd=cwd, input=input, stdout=subprocess.PIPE,
                            stderr=subprocess.PIPE)
    if result.returncode != 0 or (output and not result.stdout):
        raise PeerError("openssl %s failed: %s" % (args[0], result.stderr.decode(errors="replace").strip()))
    return result.stdout


def openssl_output(*args, input=None):
    """What an openssl command writes to its standard output (a key made
    fresh, a public half), fed `input`."""
    return _openssl(*args, input=input, output=True)


def make_test_ca(folder):
    """A throw-away CA and a server certificate for 127.0.0.1, ::1 and
    localhost, made by openssl in `folder` unless it holds them already with
    more than a day to run (fixtures that start together share one folder
    under a lock). Returns the file paths."""
    private_folder(folder)
    with open(os.path.join(folder, ".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        return _make_test_ca_locked(folder)


# The test CA and its server certificate are valid for this many days and
# made anew once either has less than RENEW_SECONDS left (or has expired), so
# a kept build folder never serves a certificate that runs out mid-test.
VALIDITY_DAYS = 2
RENEW_SECONDS = 24 * 60 * 60


def certificate_lasts(path, seconds):
    """Whether the certificate in `path` is still valid `seconds` from now
    (false when it cannot be read). Read here rather than by an openssl
    process: every peer start asks this of two certificates."""
    end = certificate_end(path)
    return end is not None and end > time.time() + seconds


def _der_item(data, at):
    # One DER item at `at`: its tag, where its content starts and ends.
    if at + 2 > len(data):
        raise ValueError("truncated")
    tag, length = data[at], data[at + 1]
    at += 2
    if length & 0x80:
        count = length & 0x7f
        if count == 0 or count > 4 or at + count > len(data):
            raise ValueError("bad length")
        length = int.from_bytes(data[at:at + count], "big")
        at += count
    if at + length > len(data):
        raise ValueError("truncated")
    return tag, at, at + length


def certificate_end(path):
    """The end of the validity (seconds since the epoch) of the first
    certificate in the PEM file `path`, or None when it holds none."""
    import base64
    import calendar
    try:
        with open(path, "rb") as f:
            text = f.read().decode("ascii", "replace")
        begin, finish = "-----BEGIN CERTIFICATE-----", "-----END CERTIFICATE-----"
        start = text.index(begin) + len(begin)
        der = base64.b64decode(text[start:text.index(finish, start)], validate=False)
        # Certificate and its to-be-signed part, both sequences.
        tag, at, _ = _der_item(der, 0)
        tag2, at, tbs_end = _der_item(der, at)
        if tag != 0x30 or tag2 != 0x30:
            return None
        fields = []
        while at < tbs_end and len(fields) < 6:
            item = _der_item(der, at)
            fields.append(item)
            at = item[2]
        # An explicit version ([0]) may come first; then serial, signature
        # algorithm, issuer and the validity sequence.
        if fields and fields[0][0] == 0xa0:
            fields = fields[1:]
        tag, at, validity_end = fields[3]
        if tag != 0x30:
            return None
        _, at, first_end = _der_item(der, at)
        tag, at, end = _der_item(der, first_end)
        stamp = der[at:end].decode("ascii")
        if tag == 0x17 and len(stamp) == 13 and stamp.endswith("Z"):  # UTCTime YYMMDDHHMMSSZ
            year = int(stamp[:2])
            stamp = ("19" if year >= 50 else "20") + stamp
        elif not (tag == 0x18 and len(stamp) == 15 and stamp.endswith("Z")):  # GeneralizedTime
            return None
        return calendar.timegm(time.strptime(stamp, "%Y%m%d%H%M%SZ"))
    except (OSError, ValueError, IndexError, UnicodeDecodeError):
        return None


def _make_test_ca_locked(folder):
    paths = {name: os.path.join(folder, name) for name in
             ("ca.key", "ca.pem", "server.key", "server.csr", "server.pem", "server.ext")}
    if all(os.path.exists(paths[n]) for n in ("ca.pem", "server.key", "server.pem")) and \
            all(certificate_lasts(paths[n], RENEW_SECONDS) for n in ("ca.pem", "server.pem")):
        return paths
    days = str(VALIDITY_DAYS)
    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    _openssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", days,
             "-subj", "/CN=Korva test CA", "-addext", "basicConstraints=critical,CA:TRUE",
             "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
    _openssl("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1", cwd=folder)
    write_atomic(paths["server.ext"], "subjectAltName=IP:127.0.0.1,IP:::1,DNS:localhost\n"
                 "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
    _openssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
             "-out", "server.pem", "-days", days, "-extfile", "server.ext", cwd=folder)
    return paths


# The one key-exchange group the peers and their test clients offer. With
# the library's default list of groups, OpenSSL 3.0 spends some milliseconds
# of CPU on each side of every handshake going through that list (most of a
# handshake's cost; the world's tests make thousands). X25519 is the group
# every client of the peers offers first (OpenSSL, the player's libcurl,
# Mono), so a handshake needs no second round either.
KEY_EXCHANGE_GROUP = "X25519"


def server_context(ca_paths):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(ca_paths["server.pem"], ca_paths["server.key"])
    context.set_ecdh_curve(KEY_EXCHANGE_GROUP)
    return context


def client_context(ca_file):
    """What every test client uses: verification on, the test CA only."""
    context = ssl.create_default_context(cafile=ca_file)
    context.check_hostname = True
    context.verify_mode = ssl.CERT_REQUIRED
    context.set_ecdh_curve(KEY_EXCHANGE_GROUP)
    return context


def load_protocol(path):
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def load_scenario(path):
    """A scenario is a JSON object; a missing file is the empty scenario."""
    if not path:
        return {}
    with open(path, encoding="utf-8") as f:
        scenario = json.load(f)
    if not isinstance(scenario, dict):
        raise PeerError("a scenario file holds one JSON object: %s" % path)
    return scenario


SECRET_TEXT = "(secret)"


def is_secret_member(name, names=()):
    """Whether a member or field of that name carries a credential: one of
    the peer's own names (receipts, tokens, signs), or any password member."""
    return isinstance(name, str) and (name in names or "password" in name.lower())


def mask_secrets(value, names=()):
    """The value as a record keeps it: every member of an object (at any
    depth) that is_secret_member names holds a marker instead of its value."""
    if isinstance(value, dict):
        return {k: SECRET_TEXT if is_secret_member(k, names) else mask_secrets(v, names) for k, v in value.items()}
    if isinstance(value, list):
        return [mask_secrets(v, names) for v in value]
    return value


def clip_long_texts(value, limit):
    """The value with every text longer than limit characters cut there and
    marked with its length, so one large request cannot fill the record."""
    if isinstance(value, str):
        return value if len(value) <= limit else value[:limit] + "...(%d characters)" % len(value)
    if isinstance(value, dict):
        return {k: clip_long_texts(v, limit) for k, v in value.items()}
    if isinstance(value, list):
        return [clip_long_texts(v, limit) for v in value]
    return value


class RequestLog:
    """Every request or packet as one JSON line, flushed at once so that a
    test reads what happened while the peer still runs. The file is private
    to its user (0600); the members `secrets` names and every password
    member are kept as a marker; a text longer than TEXT_LIMIT is cut; and
    once the file passes `limit` bytes it is moved to "<file>.1" (replacing
    the older one) and a new one begun, so the record holds at most about
    twice the limit."""

    LIMIT = 16 * 1024 * 1024
    TEXT_LIMIT = 4096

    def __init__(self, path, secrets=(), limit=None):
        self.path = path
        self.lock = threading.Lock()
        self.sequence = 0
        self.secrets = frozenset(secrets)
        self.limit = self.LIMIT if limit is None else limit
        self._begin()

    def _begin(self):
        fd = os.open(self.path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600)
        os.fchmod(fd, 0o600)
        os.close(fd)
        self.size = 0

    def record(self, entry):
        with self.lock:
            self.sequence += 1
            entry = clip_long_texts(mask_secrets(dict(entry, seq=self.sequence, at=round(time.time(), 3)), self.secrets),
                                    self.TEXT_LIMIT)
            line = (json.dumps(entry, sort_keys=True, ensure_ascii=False) + "\n").encode("utf-8")
            if self.size and self.size + len(line) > self.limit:
                os.replace(self.path, self.path + ".1")
                self._begin()
            with open(self.path, "ab") as f:
                f.write(line)
            self.size += len(line)


def read_deployment(state):
    """The deployment file peer_ctl.py wrote into a peer's state folder."""
    with open(os.path.join(state, "deployment.json"), encoding="utf-8") as f:
        return json.load(f)


def read_log(path):
    with open(path, encoding="utf-8") as f:
        return [json.loads(line) for line in f if line.strip()]


def wait_for_port(port_file, timeout=60.0, process=None):
    """The port a peer wrote; fails at once when `process` has ended. A
    peer writes it within a second on a quiet machine; one started beside
    a full machine's tests has taken more than five."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if process is not None and process.poll() is not None and not os.path.exists(port_file):
            raise PeerError("the peer ended (status %d) without writing %s" % (process.returncode, port_file))
        try:
            with open(port_file) as f:
                text = f.read().strip()
            if text:
                return int(text)
        except OSError:
            pass
        time.sleep(0.01)
    raise PeerError("no port was written to %s within %.1f s" % (port_file, timeout))


def bind_kept_port(bind, port, who):
    """Binds the port a peer kept from an earlier run (bind(port)); when
    another program holds it, one line says so and a free port is taken. A
    port of 0 is a free port at once."""
    if port:
        try:
            bind(port)
            return
        except OSError as e:
            if e.errno != errno.EADDRINUSE:
                raise
            print("%s: the kept port %d is busy (%s); a free port is taken" % (who, port, e.strerror),
                  file=sys.stderr, flush=True)
    bind(0)


def refuse_length(handler):
    """After a body length that is no number, negative or past the limit the
    body cannot be skipped: the connection ends with the refusal, so its
    bytes are never read as a request of their own."""
    handler.close_connection = True


# How long a client may take over its TLS handshake, and how long an open
# connection may then stay silent before the peer ends it.
HANDSHAKE_SECONDS = 60
IDLE_SECONDS = 10


def handshake(handler):
    handler.request.do_handshake()
    handler.request.settimeout(IDLE_SECONDS)


def _http_classes():
    """The HTTPS server and request handler every web peer serves with.
    Defined on first use: http.server is a fifth of a Python start, and
    peer_ctl, run twice for every peer a test starts and stops, never
    serves."""
    import http.server

    class HttpsServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
        """An HTTP server on a loopback address and a port the system picks, TLS
        on every connection. Keyword arguments become attributes the handlers
        read (the peer's state, its log). With `listen_fd` it serves on that
        listening socket, which the program that started it bound (on a
        loopback address, checked here) and handed over."""

        daemon_threads = True

        def __init__(self, host, context, handler, port=0, listen_fd=None, **attributes):
            require_loopback(host)
            if ":" in host:
                self.address_family = socket.AF_INET6
            self.context = context
            for name, value in attributes.items():
                setattr(self, name, value)
            if listen_fd is None:
                bind_kept_port(lambda chosen: super(HttpsServer, self).__init__((host, chosen), handler), port, "peer")
                return
            given = socket.socket(fileno=listen_fd)
            try:
                address = given.getsockname()
                require_loopback(address[0])
                if given.type != socket.SOCK_STREAM or given.getsockopt(socket.SOL_SOCKET, socket.SO_ACCEPTCONN) != 1:
                    raise PeerError("the socket handed over is no listening stream socket")
            except (OSError, PeerError):
                given.close()
                raise
            self.address_family = given.family
            super().__init__(address[:2], handler, bind_and_activate=False)
            self.socket.close()
            self.socket = given
            self.server_address = address
            self.server_name, self.server_port = socket.getfqdn(address[0]), address[1]

        def get_request(self):
            # The handshake runs on the request's own thread (the handler's
            # setup calls handshake()), so a slow or failing client never holds
            # up the accepting loop.
            sock, address = super().get_request()
            # A head and its body go out in separate writes: without this the
            # body waits for the client's delayed acknowledgement of the head,
            # tens of milliseconds on every answer.
            sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            # The handshake may take a loaded client many seconds (its crypto
            # runs on the client's share of a busy machine): it gets a minute,
            # the connection's requests then the idle limit below.
            sock.settimeout(HANDSHAKE_SECONDS)
            return self.context.wrap_socket(sock, server_side=True, do_handshake_on_connect=False), address

        def handle_error(self, request, client_address):
            # A client that refuses the certificate or drops the connection ends
            # its own request only; one line says so.
            print("peer: connection from %s ended: %s" % (client_address[0], sys.exc_info()[1]), file=sys.stderr,
                  flush=True)

    class PeerHandler(http.server.BaseHTTPRequestHandler):
        """A peer's request handler: HTTP/1.1, the TLS handshake on the
        request's own thread, and no access log (the JSON-lines log is the
        record)."""

        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *args):
            pass

        def setup(self):
            handshake(self)
            super().setup()

        def send_response(self, code, message=None):
            self.answered = True
            super().send_response(code, message)

        def handle_one_request(self):
            """One request; a request the peer's own code fails on (a body too
            deep to read, members of kinds it did not expect) is answered 500
            with one line on stderr, never left without an answer. A request
            whose answer had begun when it failed ends its connection."""
            self.answered = False
            try:
                super().handle_one_request()
            except (OSError, ssl.SSLError):
                raise
            except Exception as e:  # noqa: BLE001 - the answer of last resort
                print("peer: %s %s failed: %s: %s" % (self.command, getattr(self, "path", "?")[:200], type(e).__name__,
                                                      str(e)[:200]), file=sys.stderr, flush=True)
                self.close_connection = True
                if not self.answered:
                    self.send_body(500, b'{"error": "the request could not be handled"}',
                                   [("Content-Type", "application/json")])

        def send_body(self, status, body, headers=()):
            """Sends the status, the headers in order, then the body's length and
            the body (bytes); says so when the connection ends after it."""
            self.send_response(status)
            for k, v in headers:
                self.send_header(k, v)
            if self.close_connection:
                self.send_header("Connection", "close")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    HttpsServer.__qualname__, PeerHandler.__qualname__ = "HttpsServer", "PeerHandler"
    return HttpsServer, PeerHandler


def __getattr__(name):
    if name in ("HttpsServer", "PeerHandler"):
        server, handler = _http_classes()
        globals().update(HttpsServer=server, PeerHandler=handler)
        return globals()[name]
    raise AttributeError("module %r has no attribute %r" % (__name__, name))


def argument_parser(description, state_help=None, protocol_help=None, tls_help=None):
    """The command line every peer starts with: its state folder, the
    registry's JSON table and the test CA's folder."""
    ap = argparse.ArgumentParser(description=description)
    ap.add_argument("--state", required=True, help=state_help)
    ap.add_argument("--protocol", required=True, help=protocol_help)
    ap.add_argument("--tls", required=True, help=tls_help)
    return ap


def parse_arguments(ap, argv, peer_name):
    """Adds the scenario and the bind address, parses; None (after one line
    on stderr) when the address is not a loopback address."""
    ap.add_argument("--scenario")
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, default=0,
                    help="the port to answer on (one kept from an earlier run); a free one when it is busy")
    ap.add_argument("--listen-fd", type=int,
                    help="a listening socket on a loopback address that the starting program bound and handed over "
                         "(the world, which names the peer's address before the peer has started)")
    args = ap.parse_args(argv)
    try:
        require_loopback(args.host)
    except PeerError as e:
        print("%s: %s" % (peer_name, e), file=sys.stderr)
        return None
    return args


def process_start_time(pid):
    """The start time of a live process (clock ticks since boot, which tell a
    process from a later one that took its pid), None for none or a zombie."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None
    return None if not fields or fields[0] == "Z" else fields[19]


def watch_owner(server):
    """A peer started for a test ends with the test's process, however the
    test ended (a failure, a time-out, a crash): KORVA_PEER_OWNER names that
    process, the test's own stop being the usual way. The peer checks four
    times a second and stops serving once the process has gone."""
    text = os.environ.get("KORVA_PEER_OWNER", "")
    if not text.isdigit() or int(text) <= 1:
        return
    owner = int(text)
    born = process_start_time(owner)

    def run():
        while born is not None and process_start_time(owner) == born:
            time.sleep(0.25)
        print("peer %d: the test process %d that owns it has ended; stopping" % (os.getpid(), owner),
              file=sys.stderr, flush=True)
        server.shutdown()
        # Whatever thread of the peer is still busy ends with it.
        os._exit(0)

    threading.Thread(target=run, daemon=True).start()


def serve(server, state_folder):
    """Writes the peer's pid and port to its state folder and serves until
    interrupted or until the test that owns it has ended (watch_owner);
    returns the exit status."""
    watch_owner(server)
    write_atomic(os.path.join(state_folder, "pid"), "%d\n" % os.getpid())
    write_atomic(os.path.join(state_folder, "port"), "%d\n" % server.server_address[1])
    try:
        server.serve_forever(poll_interval=0.1)
    except KeyboardInterrupt:
        pass
    return 0
