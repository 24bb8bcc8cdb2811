using System;
using System.Collections.Generic;
using System.Linq;
using System.Net;
using System.Threading;
using Dralm;
using Dralm.Plugin;
using Dralm.Plugin.SNS;
using KorvaTest;

namespace DralmLib.Tests
{
    // The OAuth 2 sign-in clients and the signed clients against the social
    // network's stand-in, which records every request's fields.
    public class SocialPeerTests
    {
        const string Social = "SOCIAL_STATE";

        static SnsProvider Provider(SnsKind kind)
        {
            Support.InitializedManager();
            Dictionary<string, object> deployment = Support.Deployment(Social);
            SnsProvider provider = SnsProvider.GetSnsProvider(kind);
            provider.Release();
            provider = SnsProvider.GetSnsProvider(kind);
            provider.networkAddress = Support.SocialAddress();
            string landing = provider.networkAddress + "/oauth/done";
            provider.SetKeys((string)deployment["app_key"], (string)deployment["app_secret"], landing);
            provider.redirectPrefix = landing;
            return provider;
        }

        // Where the authorisation page sends the browser.
        static string Redirect(string address)
        {
            HttpWebRequest request = (HttpWebRequest)WebRequest.Create(address);
            request.AllowAutoRedirect = false;
            try
            {
                using (HttpWebResponse response = (HttpWebResponse)request.GetResponse())
                    return response.Headers["Location"];
            }
            catch (WebException e)
            {
                using (HttpWebResponse response = (HttpWebResponse)e.Response)
                    return response != null ? response.Headers["Location"] : null;
            }
        }

        sealed class Outcome
        {
            public readonly Support.Results<string> calls = new Support.Results<string>();
            public void Add(ResultCode code, string text) { calls.Add((int)code + ":" + text); }
        }

        static List<Dictionary<string, object>> Since(int skip) { return Support.PeerRequests(Social, skip); }

        [Test]
        public void AnImplicitGrantSignInTakesTheTokenOfItsOwnRedirect()
        {
            SnsProvider provider = Provider(SnsKind.Token);
            Outcome outcome = new Outcome();
            provider.Login(outcome.Add);
            string location = Redirect(provider.authorisationAddress);
            Assert.IsTrue(location.StartsWith(provider.redirectAddress + "#", StringComparison.Ordinal), location);
            provider.HandleRedirect(location);
            string result = outcome.calls.Wait(1)[0];
            Assert.AreEqual("0:" + provider.token, result);
            Assert.IsTrue(provider.token.Length > 10 && provider.userId.StartsWith("u") && provider.expiry == "3600");
            // The same redirect again finds no sign-in waiting for it.
            provider.HandleRedirect(location);
            Thread.Sleep(300);
            Assert.AreEqual(1, outcome.calls.Count);
            // Signed in: the share and the profile reach the network with the token.
            Outcome shared = new Outcome();
            provider.Share("hello & =more", shared.Add);
            Assert.IsTrue(shared.calls.Wait(1)[0].StartsWith("0:{"), "shared");
            Dictionary<string, object> post = Since(0).Last(r => (string)r["path"] == "/api/share");
            Assert.AreEqual("hello & =more", ((Dictionary<string, object>)post["fields"])["text"], "the text arrives as one member");
            Support.Results<string> profile = new Support.Results<string>();
            provider.GetUserInfo(profile.Action);
            Assert.IsTrue(profile.Wait(1)[0].Contains(provider.userId));
            foreach (string line in Support.LogLines())
                Assert.IsFalse(line.Contains(provider.token), "the token is never logged");
        }

        [Test]
        public void ACodeGrantSignInExchangesOnlyItsOwnCode()
        {
            SnsProvider provider = Provider(SnsKind.Code);
            Outcome outcome = new Outcome();
            provider.Login(outcome.Add);
            string location = Redirect(provider.authorisationAddress);
            int before = Support.PeerRequestCount(Social);
            provider.HandleRedirect(location);
            string result = outcome.calls.Wait(1)[0];
            Assert.AreEqual("0:" + provider.token, result);
            List<Dictionary<string, object>> calls = Since(before);
            Assert.AreEqual(1, calls.Count);
            Assert.AreEqual("/oauth/token|200", calls[0]["path"] + "|" + calls[0]["status"]);
            Dictionary<string, object> fields = (Dictionary<string, object>)calls[0]["fields"];
            Assert.AreEqual("authorization_code|" + provider.redirectAddress, fields["grant_type"] + "|" + fields["redirect_uri"]);
            Assert.IsTrue(provider.userId.StartsWith("u"), provider.userId);
        }

        [Test]
        public void ARedirectWithAWrongStateIsRefused()
        {
            foreach (SnsKind kind in new[] {SnsKind.Code, SnsKind.Token})
            {
                SnsProvider provider = Provider(kind);
                Outcome outcome = new Outcome();
                provider.Login(outcome.Add);
                string location = Redirect(provider.authorisationAddress);
                int at = location.IndexOf("state=", StringComparison.Ordinal);
                Assert.IsTrue(at > 0, "the network returns the state: " + location);
                string forged = location.Substring(0, at) + "state=0123456789abcdef0123456789abcdef";
                int before = Support.PeerRequestCount(Social);
                provider.HandleRedirect(forged);
                Assert.AreEqual("4:", outcome.calls.Wait(1)[0], kind + " refused");
                Assert.IsNull(provider.token);
                // The genuine redirect that follows a refusal finds no sign-in either.
                provider.HandleRedirect(location);
                Thread.Sleep(300);
                Assert.AreEqual(1, outcome.calls.Count);
                Assert.AreEqual(0, Since(before).Count, kind + ": no code is exchanged");
                // No state at all is refused the same way.
                provider.Login(outcome.Add);
                provider.HandleRedirect(provider.redirectAddress + "#access_token=t&expires_in=1");
                Assert.AreEqual("4:", outcome.calls.Wait(2)[1]);
            }
        }

        [Test]
        public void CancelsUnknownPrefixesAndFailedRequests()
        {
            SnsProvider provider = Provider(SnsKind.TokenUid);
            Outcome outcome = new Outcome();
            provider.Login(outcome.Add);
            provider.HandleRedirect("https://elsewhere.example/oauth/done#access_token=x");
            Thread.Sleep(200);
            Assert.AreEqual(0, outcome.calls.Count, "another prefix is ignored");
            provider.HandleRedirect(provider.redirectAddress + "?error=access_denied");
            Assert.AreEqual("4:", outcome.calls.Wait(1)[0], "a cancel ends the sign-in");
            provider.networkAddress = "https://localhost:1";
            Outcome share = new Outcome();
            provider.Share("text", share.Add);
            Assert.AreEqual("2:", share.calls.Wait(1)[0], "no answer");
            provider.redirectPrefix = null;
            provider.Login(outcome.Add);
            provider.HandleRedirect(provider.redirectAddress + "?error=access_denied");
            Thread.Sleep(200);
            Assert.AreEqual(1, outcome.calls.Count, "without a prefix no redirect is taken");
            SnsProvider refused = Provider(SnsKind.Token);
            Outcome refusal = new Outcome();
            refused.Share("text", refusal.Add);
            Assert.AreEqual("2:", refusal.calls.Wait(1)[0], "an error status (the network refuses the missing token) is no answer");
        }

        // Every network's answer texts and the result codes they give: no
        // answer, an answer that is no JSON object, success, and each
        // network's two recognised errors and any other error.
        [Test]
        public void AnswersAreClassifiedByEachNetworksErrorCodes()
        {
            object[,] cases = {
                {SnsKind.Token, null, 2}, {SnsKind.Token, "not json", 4}, {SnsKind.Token, "[]", 4}, {SnsKind.Token, "{}", 0},
                {SnsKind.Token, "{\"error\":{\"code\":\"invalid_token\"}}", 3},
                {SnsKind.Token, "{\"error\":{\"code\":\"unknown_client_id\"}}", 1},
                {SnsKind.Token, "{\"error\":{\"code\":\"busy\"}}", 4}, {SnsKind.Token, "{\"error\":\"flat\"}", 0},
                {SnsKind.TokenUid, "{\"error\":{\"code\":\"unknown_client\"}}", 1},
                {SnsKind.TokenUid, "{\"error\":{\"code\":\"inv\"}}", 3},
                {SnsKind.TokenQuery, "{\"error\":{\"error_code\":\"21\"}}", 3},
                {SnsKind.TokenQuery, "{\"error\":{\"error_code\":1}}", 1},
                {SnsKind.TokenQuery, "{\"error\":{\"error_code\":\"210\"}}", 4},
                {SnsKind.Code, "{\"error_code\":\"invalid_grant\"}", 3}, {SnsKind.Code, "{\"error_code\":\"unknown\"}", 1},
                {SnsKind.Code, "{\"error_code\":7}", 4}, {SnsKind.CodeQuiet, "{\"error_code\":\"unk\"}", 1},
                {SnsKind.CodeQuiet, "{\"data\":1}", 0},
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
            {
                SnsProvider provider = Provider((SnsKind)cases[i, 0]);
                Assert.AreEqual((ResultCode)(int)cases[i, 2], provider.ClassifyAnswer((string)cases[i, 1]),
                                cases[i, 0] + " answer " + (cases[i, 1] ?? "null"));
            }
        }

        // The oracle: the same parameters (the fields the peer received, but
        // the signature), signed with Python's hmac over the OAuth base text.
        const string Oracle =
            "import sys, json, hmac, hashlib, base64, urllib.parse\n" +
            "address, secret, params = json.load(open(sys.argv[1]))\n" +
            "enc = lambda s: urllib.parse.quote(s, safe=\"-_.!~'()\")\n" +
            "text = '&'.join(enc(k) + '=' + enc(v.strip()) for k, v in sorted(params.items()))\n" +
            "base = 'POST' + enc(address) + '&' + enc(text)\n" +
            "print(base64.b64encode(hmac.new((secret + '&').encode(), base.encode(), hashlib.sha1).digest()).decode())";

        [Test]
        public void SignedRequestsCarryEveryValueAndThePeersHmac()
        {
            string address = Support.SocialAddress() + "/api/signed";
            SignedApiClient.RequestAddress = address;
            string secret = (string)Support.Deployment(Social)["app_secret"];
            SignedApiClient.Init("app", "ch", "srv", " role ", "dev", "sess", secret);
            int before = Support.PeerRequestCount(Social);
            Support.Results<CMSPResult> results = new Support.Results<CMSPResult>();
            SignedApiClient.Instance.RequestWithValues("v1", "v2", "v3", "v4", "v5", "v6", "v7", results.Action);
            CMSPResult answer = results.Wait(1)[0];
            Assert.IsTrue(answer.code == -1 && answer.raw == null, "the network's 404 is no answer");
            Dictionary<string, object> fields = (Dictionary<string, object>)Since(before)[0]["fields"];
            foreach (string value in new[] {"v1", "v2", "v3", "v4", "v5", "v6", "v7", "role", "app"})
                Assert.IsTrue(fields.Values.Contains(value), value + " is sent");
            string signature = (string)fields[RequestSigner.SignatureMember];
            fields.Remove(RequestSigner.SignatureMember);
            Assert.AreEqual(Support.Python(Oracle, new List<object> {address, secret, fields}), signature);
            Assert.AreEqual(SignedCmspClient.NotInitialised, Assert.Throws<Exception>(() => { SignedCmspClient c = SignedCmspClient.Instance; }).Message);
            SignedCmspClient.RequestAddress = address;
            SignedCmspClient.Init(secret, null, results.Action, null);
            SignedCmspClient cmsp = SignedCmspClient.Instance;
            cmsp.first = "f";
            cmsp.fourth = "four";
            cmsp.sixth = "six";
            cmsp.Send();
            results.Wait(2);
            Dictionary<string, object> sent = (Dictionary<string, object>)Since(before)[1]["fields"];
            Assert.AreEqual("f|[six|four]", sent["cmsp_id"] + "|" + sent["detail"]);
            SignedCmspClient.Release();
        }
    }
}
