#!/usr/bin/env python3
"""The web pages the game opens in its web view, on loopback with TLS.

Each page carries the bridge the web view asks for its message: a script
object `WebViewBridgeInstance` whose `callMessage()` hands out the page's
pending messages one at a time (the empty text when none is pending). A page
sends a message by queueing it and navigating to the custom scheme; the web
view catches that navigation, asks the bridge and refuses to load it.

Scenario ("pages" member): {path: {"title": text, "messages": [text, ...],
"auto": text or absent, "bridge": false to leave the bridge out, "scheme":
text}}. Every message gets a link that sends it; "auto" is sent once the page
has loaded. The scheme is the registry's web-page scheme unless the page
names its own. Paths the scenario does not list are 404. Every request is
recorded.
"""
import html
import json
import os
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peerlib  # noqa: E402

BRIDGE = """var WebViewBridgeInstance = (function () {
  var pending = [];
  return {
    send: function (text) { pending.push(text); window.location.href = %s + "message"; },
    callMessage: function () { return pending.length ? pending.shift() : ""; }
  };
})();"""


def js_text(text):
    # A JSON string is a JavaScript string; "</" is split so that a message
    # can never end the script element.
    return json.dumps(text).replace("</", "<\\/")


def render(page, scheme):
    title = html.escape(page.get("title", "page"))
    parts = ["<!DOCTYPE html>", '<html><head><meta charset="utf-8"><title>%s</title>' % title]
    if page.get("bridge", True):
        script = BRIDGE % js_text(scheme)
        if page.get("auto") is not None:
            script += "\nwindow.addEventListener(\"load\", function () { WebViewBridgeInstance.send(%s); });" % (
                js_text(page["auto"]))
        parts.append("<script>\n%s\n</script>" % script)
    parts.append("</head><body><h1>%s</h1>" % title)
    for i, message in enumerate(page.get("messages", [])):
        call = "WebViewBridgeInstance.send(%s); return false;" % js_text(message)
        parts.append('<a id="message%d" class="message" data-message="%s" href="%s" onclick="%s">%s</a>' %
                     (i, html.escape(message), html.escape(scheme + "message"), html.escape(call),
                      html.escape(message)))
    parts.append("</body></html>")
    return "\n".join(parts).encode("utf-8")


class Handler(peerlib.PeerHandler):
    server_version = "KorvaPagePeer"

    def do_GET(self):
        target = urllib.parse.urlsplit(self.path)
        page = self.server.pages.get(target.path)
        self.server.log.record({"method": "GET", "path": target.path, "query": target.query,
                                "status": 200 if page else 404})
        if page is None:
            self.send_body(404, b"no such page", [("Content-Type", "text/plain")])
            return
        self.send_body(200, render(page, page.get("scheme", self.server.scheme)),
                       [("Content-Type", "text/html; charset=utf-8")])


def main(argv):
    ap = peerlib.argument_parser(__doc__.split("\n")[0], state_help="state folder (port, pid, requests.jsonl)",
                                 protocol_help="the registry's JSON table",
                                 tls_help="folder of the test CA and server certificate")
    args = peerlib.parse_arguments(ap, argv, "page peer")
    if args is None:
        return 2
    protocol = peerlib.load_protocol(args.protocol)
    pages = peerlib.load_scenario(args.scenario).get("pages", {})
    context = peerlib.server_context(peerlib.make_test_ca(args.tls))
    log = peerlib.RequestLog(os.path.join(args.state, "requests.jsonl"))
    server = peerlib.HttpsServer(args.host, context, Handler, port=args.port, listen_fd=args.listen_fd, pages=pages,
                                 log=log, scheme=protocol["WebPage"]["Scheme"])
    return peerlib.serve(server, args.state)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
