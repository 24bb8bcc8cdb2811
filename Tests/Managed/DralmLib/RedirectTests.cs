using System;
using System.Collections.Generic;
using System.Reflection;
using System.Threading;
using Dralm;
using KorvaTest;

namespace DralmLib.Tests
{
    // The transport's redirects: the https game-server peer redirects a post
    // of a password (and a GET) with each status to its own origin, to
    // another origin (the payment peer, https on another port) and to plain
    // http on loopback. The body reaches only the origin it was posted to,
    // and nothing goes from https to http.
    public class RedirectTests
    {
        const string Game = "GAME_STATE";
        const string Payment = "PAYMENT_STATE";
        const string Password = "password=s3cret";

        // The runtime may finish a request inside its call, on the calling
        // thread (an answer already in when a step's callback is registered):
        // the completion still comes on a worker thread, once; called on any
        // other thread it runs there at once.
        [Test]
        public void AnAnswerThatComesOnTheCallingThreadReachesTheCompletionOnAWorkerThread()
        {
            MethodInfo wrap = typeof(HttpUtil).GetMethod("OffCallingThread", BindingFlags.NonPublic | BindingFlags.Static);
            Assert.IsNotNull(wrap, "the transport's completion wrapper");
            int caller = Thread.CurrentThread.ManagedThreadId;
            Support.Results<string> inline = new Support.Results<string>();
            HttpCompletion done = (HttpCompletion)wrap.Invoke(null, new object[] {(HttpCompletion)inline.Add});
            done("answered at once");
            Assert.AreEqual("answered at once", inline.Wait(1)[0]);
            Assert.IsTrue(inline.AllOffThread(caller), "not on the calling thread");

            int ran = -1;
            HttpCompletion later = (HttpCompletion)wrap.Invoke(null, new object[] {(HttpCompletion)delegate(string body) {
                ran = Thread.CurrentThread.ManagedThreadId;
            }});
            Thread worker = new Thread(() => later("answered later"));
            worker.Start();
            worker.Join();
            Assert.AreEqual(worker.ManagedThreadId, ran, "an answer on a worker thread is delivered there");
        }

        // A request whose thread the runtime ends (as it ends them all when
        // the player quits) is logged as left unfinished, not as failed: a
        // road reads "failed" as a bad answer of the world. Any other
        // exception still names its reason.
        [Test]
        public void ARequestWhoseThreadIsEndedIsLoggedAsLeftAndAnyOtherFailureAsFailed()
        {
            MethodInfo log = typeof(HttpUtil).GetMethod("LogFailure", BindingFlags.NonPublic | BindingFlags.Static);
            Assert.IsNotNull(log, "the transport's failure log");
            Uri address = new Uri("https://127.0.0.1:4443/api/cards");
            List<string> lines = new List<string>();
            Action<string> kept = PlatformLog.TextAction;
            PlatformLog.TextAction = text => { lock (lines) lines.Add(text); };
            try
            {
                using (ManualResetEvent waiting = new ManualResetEvent(false))
                {
                    Thread request = new Thread(() => {
                        try
                        {
                            waiting.Set();
                            Thread.Sleep(Timeout.Infinite);
                        }
                        catch (ThreadAbortException e)
                        {
                            log.Invoke(null, new object[] {address, e});
                        }
                    });
                    request.Start();
                    Assert.IsTrue(waiting.WaitOne(10000), "the request's thread started");
                    request.Abort();
                    Assert.IsTrue(request.Join(10000), "the request's thread ended");
                }
                log.Invoke(null, new object[] {address, new System.Net.WebException("refused", System.Net.WebExceptionStatus.ConnectFailure)});
                lock (lines)
                {
                    Assert.AreEqual(2, lines.Count, string.Join(" | ", lines.ToArray()));
                    Assert.AreEqual("DralmLib: the request to https://127.0.0.1:4443 was left unfinished as its thread ended", lines[0]);
                    Assert.AreEqual("DralmLib: the request to https://127.0.0.1:4443 failed (ConnectFailure)", lines[1]);
                }
            }
            finally
            {
                PlatformLog.TextAction = kept;
            }
        }

        [Test]
        public void ABodyReachesOnlyItsOwnOriginAndNothingGoesFromHttpsToHttp()
        {
            string origin = Support.ByName((string)Support.Deployment(Game)["server_address"]);
            int plainHits = 0;
            using (Support.AnswerServer plain = new Support.AnswerServer(body => {
                       System.Threading.Interlocked.Increment(ref plainHits);
                       return new KeyValuePair<int, string>(200, "landed in the clear");
                   }))
            {
                string[] names = {"same origin", "other origin", "http"};
                string[] targets = {origin + "/api/items", Support.PaymentAddress() + "/landed", plain.Address + "/landed"};
                foreach (int status in new[] {301, 302, 303, 307, 308})
                    for (int t = 0; t < targets.Length; ++t)
                        foreach (bool post in new[] {true, false})
                        {
                            string which = status + " to the " + names[t] + (post ? " by POST" : " by GET");
                            int gameSeen = Support.PeerRequestCount(Game);
                            int paymentSeen = Support.PeerRequestCount(Payment);
                            string url = origin + "/api/cards?status=" + status + "&to=" + targets[t];
                            Support.Results<string> results = new Support.Results<string>();
                            if (post)
                                HttpUtil.Post(url, Password, results.Add);
                            else
                                HttpUtil.Get(url, results.Add);
                            string answer = results.Wait(1)[0];
                            List<Dictionary<string, object>> game = Support.PeerRequests(Game, gameSeen);
                            List<Dictionary<string, object>> payment = Support.PeerRequests(Payment, paymentSeen);
                            Assert.AreEqual("Cards", game[0]["name"], which);
                            Assert.AreEqual(0, plainHits, which + ": nothing reaches plain http");
                            if (t == 0)
                            {
                                Assert.IsNotNull(answer, which);
                                Assert.IsTrue(answer.Contains("items"), which + ": " + answer);
                                Assert.AreEqual(2, game.Count, which);
                                bool keepsBody = post && (status == 307 || status == 308);
                                Assert.AreEqual(keepsBody ? "POST" : "GET", game[1]["method"], which);
                                Assert.AreEqual((long)(keepsBody ? Password.Length : 0), Convert.ToInt64(game[1]["body_bytes"]), which);
                            }
                            else
                            {
                                Assert.AreEqual(1, game.Count, which);
                                // Only a GET goes on to the other origin (which knows no
                                // such path), and without a body.
                                Assert.IsNull(answer, which);
                                Assert.AreEqual(t == 1 && !post ? 1 : 0, payment.Count, which);
                                if (payment.Count == 1)
                                    Assert.AreEqual("GET", payment[0]["method"], which);
                            }
                        }
            }
        }
    }
}
