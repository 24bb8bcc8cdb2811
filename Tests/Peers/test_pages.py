#!/usr/bin/env python3
"""A client of the page peer: it fetches each page over verified TLS and runs
the page's own script in node with a small window of its own that acts as
the game's web view does: a navigation that starts with the custom scheme is
caught, the bridge's callMessage() is asked for the text and the navigation
goes no further. Proves that clicking each link and loading an auto page
deliver the page's messages in order, that a page without the bridge gives
the empty text, and that hostile message texts stay texts.

Needs the fixture's state folder in PEER_STATE and the registry's JSON table
in PROTOCOL_JSON; node runs the pages' scripts.
"""
import html.parser
import http.client
import json
import os
import subprocess
import sys
import unittest
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "Tools", "Peers"))
import peerlib  # noqa: E402

STATE = os.environ.get("PEER_STATE", "")
PROTOCOL = peerlib.load_protocol(os.environ["PROTOCOL_JSON"]) if "PROTOCOL_JSON" in os.environ else None

# The web view: runs the page's scripts, fires "load", then each click; every
# navigation to the scheme is answered by evaluating the bridge expression.
VIEW = r"""
const vm = require("vm");
const input = JSON.parse(require("fs").readFileSync(0, "utf8"));
const received = [], loaded = [];
const listeners = {};
const context = {};
function navigate(address) {
  if (address.startsWith(input.scheme)) {
    let text = "";
    try { text = vm.runInContext(input.bridge, context); } catch (e) { text = ""; }
    received.push(text === undefined || text === null ? "" : String(text));
  } else {
    loaded.push(address);
  }
}
context.window = { addEventListener: (name, f) => { (listeners[name] = listeners[name] || []).push(f); } };
Object.defineProperty(context.window, "location", { value: {} });
Object.defineProperty(context.window.location, "href", { set: navigate, get: () => "" });
vm.createContext(context);
for (const script of input.scripts) vm.runInContext(script, context);
for (const f of listeners.load || []) f();
for (const link of input.links) {
  // A link's click: its handler runs; unless it returns false, the view
  // follows the link's address (also when the handler fails, as a browser
  // does).
  let followed = true;
  try { followed = vm.runInContext("(function () { " + link.onclick + " })()", context); } catch (e) {}
  if (followed !== false) navigate(link.href);
}
console.log(JSON.stringify({ received: received, loaded: loaded }));
"""


class PageParser(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.scripts, self.links, self._in_script = [], [], False

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "script":
            self._in_script = True
            self.scripts.append("")
        elif tag == "a" and "message" in (attrs.get("class") or "").split():
            self.links.append({"href": attrs.get("href", ""), "onclick": attrs.get("onclick", ""),
                               "message": attrs.get("data-message")})

    def handle_endtag(self, tag):
        if tag == "script":
            self._in_script = False

    def handle_data(self, data):
        if self._in_script:
            self.scripts[-1] += data


class PageWire(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not STATE or PROTOCOL is None:
            raise unittest.SkipTest("PEER_STATE and PROTOCOL_JSON name the fixture")
        deployment = peerlib.read_deployment(STATE)
        cls.base = urllib.parse.urlsplit(deployment[PROTOCOL["Deployment"]["PageAddress"]])
        cls.ca = deployment[PROTOCOL["Deployment"]["CaFile"]]
        cls.web = PROTOCOL["WebPage"]

    def fetch(self, path):
        connection = http.client.HTTPSConnection(self.base.hostname, self.base.port,
                                                 context=peerlib.client_context(self.ca), timeout=5)
        connection.request("GET", path)
        answer = connection.getresponse()
        body = answer.read().decode("utf-8")
        connection.close()
        return answer, body

    def show(self, path, scheme=None):
        """Loads the page in the node web view; what the game would receive."""
        answer, body = self.fetch(path)
        self.assertEqual(answer.status, 200)
        self.assertTrue(answer.getheader("Content-Type").startswith("text/html"))
        page = PageParser()
        page.feed(body)
        view = {"scheme": scheme or self.web["Scheme"], "bridge": self.web["Bridge"], "scripts": page.scripts,
                "links": page.links}
        run = subprocess.run(["node", "-e", VIEW], input=json.dumps(view), capture_output=True, text=True,
                             timeout=30)
        self.assertEqual(run.returncode, 0, run.stderr)
        return json.loads(run.stdout), page

    def test_each_link_sends_its_message_through_the_bridge_in_order(self):
        result, page = self.show("/offer.html")
        self.assertEqual(result["received"], ["buy:item=7&note=two+words%21", "close"])
        self.assertEqual(result["loaded"], [])
        self.assertTrue(all(link["href"].startswith(self.web["Scheme"]) for link in page.links))

    def test_an_auto_page_sends_on_load_before_any_click(self):
        result, _ = self.show("/auto.html")
        self.assertEqual(result["received"], ["opened:from=auto", "more:item=8"])

    def test_a_page_without_the_bridge_gives_the_empty_text(self):
        result, page = self.show("/plain.html")
        self.assertEqual(page.scripts, [])
        self.assertEqual(result["received"], [""])

    def test_a_page_of_its_own_scheme_is_caught_only_under_that_scheme(self):
        result, _ = self.show("/other-scheme.html", scheme="korva-other:")
        self.assertEqual(result["received"], ["other:item=1"])
        # The game's scheme does not match: the view loads the address.
        result, _ = self.show("/other-scheme.html")
        self.assertEqual((result["received"], result["loaded"]), ([], ["korva-other:message"]))

    def test_hostile_message_texts_stay_texts(self):
        result, page = self.show("/hostile.html")
        texts = ["</script><script>window.location.href='x'</script>", "quote\"'\\ & <b>", "line\nbreak"]
        self.assertEqual(result["received"], texts)
        self.assertEqual([link["message"] for link in page.links], texts)
        self.assertEqual(len(page.scripts), 1)

    def test_unknown_pages_are_404_and_every_request_is_recorded(self):
        answer, _ = self.fetch("/missing.html?x=1")
        self.assertEqual(answer.status, 404)
        record = peerlib.read_log(os.path.join(STATE, "requests.jsonl"))[-1]
        self.assertEqual((record["path"], record["query"], record["status"]), ("/missing.html", "x=1", 404))


if __name__ == "__main__":
    unittest.main(verbosity=2)
