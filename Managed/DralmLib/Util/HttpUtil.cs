using System;
using System.Collections.Generic;
using System.IO;
using System.Net;
using System.Text;
using System.Threading;

namespace Dralm
{
    public delegate void HttpCompletion(string body);
    public delegate void UploadProgress(long sent, long total);

    // The library's asynchronous HTTP transport over the runtime's web
    // request. A call returns at once (a request starts on a worker thread,
    // requests in the order of their calls); the answer's body reaches the
    // completion on a worker thread of the runtime, and every failure (no
    // connection, a refused certificate, an HTTP error status, 5xx included,
    // a broken body, an address that is not http or https, a redirect that is
    // refused) reaches it as null, exactly once. Server certificates go
    // through the runtime's standard trust evaluation; nothing here overrides
    // it. Redirects are followed here, not by the runtime: never from https to
    // http; within the request's own origin (scheme, host, port) 307 and 308
    // post the body again and 301, 302 and 303 turn a post into a GET; to
    // another origin a GET goes on, a post is refused, so a password in a body
    // reaches only the origin it was posted to. An upload is never redirected.
    public static class HttpUtil
    {
        const int ChunkSize = 4096;
        const string BoundaryPrefix = "----DralmBoundary";
        const string FormType = "application/x-www-form-urlencoded";
        const int MostRedirects = 20;

        static HttpCompletion s_Ignore;
        static UploadProgress s_NoProgress;

        static HttpCompletion Ignore
        {
            get { return s_Ignore ?? (s_Ignore = delegate(string body) {}); }
        }

        static UploadProgress NoProgress
        {
            get { return s_NoProgress ?? (s_NoProgress = delegate(long sent, long total) {}); }
        }

        public static void Post(string url, string body, HttpCompletion completion)
        {
            Send(url, body != null ? Encoding.UTF8.GetBytes(body) : null, "POST", completion);
        }

        public static void Get(string url, HttpCompletion completion) { Send(url, null, "GET", completion); }

        public static void Send(string url, byte[] bytes, string method, HttpCompletion completion)
        {
            HttpCompletion done = OffCallingThread(completion ?? Ignore);
            bool get = string.Equals(method, "get", StringComparison.OrdinalIgnoreCase);
            StartInOrder(delegate {
                try
                {
                    SendTo(AddressOf(url), get ? null : bytes, get ? "GET" : "POST", done, 0);
                }
                catch (Exception e)
                {
                    LogNotSent(e);
                    FailLater(done);
                }
            });
        }

        // The requests' starts, run on a worker thread one after another in
        // the order they were sent: the runtime's web request reads its
        // configuration and compiles its classes on its first use (tens of
        // milliseconds), and each start does work before the request goes
        // out, none of which the calling thread (the game's frame) waits for.
        static readonly Queue<Action> s_Starts = new Queue<Action>();
        static bool s_Starting;

        static void StartInOrder(Action start)
        {
            lock (s_Starts)
            {
                s_Starts.Enqueue(start);
                if (s_Starting)
                    return;
                s_Starting = true;
            }
            ThreadPool.QueueUserWorkItem(delegate { RunStarts(); });
        }

        static void RunStarts()
        {
            while (true)
            {
                Action start;
                lock (s_Starts)
                {
                    if (s_Starts.Count == 0)
                    {
                        s_Starting = false;
                        return;
                    }
                    start = s_Starts.Dequeue();
                }
                try
                {
                    start();
                }
                catch (Exception e)
                {
                    LogNotSent(e);
                }
            }
        }

        // One hop of a request: a redirect's answer sends the next one.
        static void SendTo(Uri address, byte[] bytes, string method, HttpCompletion done, int redirects)
        {
            HttpWebRequest request = CreateRequest(address);
            Redirected follow = delegate(int status, string location) {
                Uri next;
                string nextMethod;
                byte[] nextBytes;
                string refusal = NextHop(address, status, location, method, bytes, out next, out nextMethod, out nextBytes);
                if (refusal == null && redirects >= MostRedirects)
                    refusal = "more than " + MostRedirects + " redirects";
                if (refusal != null)
                {
                    LogNotRedirected(address, refusal);
                    done(null);
                    return;
                }
                try
                {
                    SendTo(next, nextBytes, nextMethod, done, redirects + 1);
                }
                catch (Exception e)
                {
                    LogNotSent(e);
                    done(null);
                }
            };
            try
            {
                request.Method = method;
                if (method == "GET")
                {
                    Receive(request, done, follow);
                    return;
                }
                request.Method = "POST";
                AddNoCacheHeaders(request);
                request.ContentType = FormType;
                request.BeginGetRequestStream(delegate(IAsyncResult opened) {
                    try
                    {
                        using (Stream body = request.EndGetRequestStream(opened))
                        {
                            if (bytes != null)
                                body.Write(bytes, 0, bytes.Length);
                        }
                    }
                    catch (Exception e)
                    {
                        LogFailure(request.RequestUri, e);
                        request.Abort();
                        done(null);
                        return;
                    }
                    Receive(request, done, follow);
                }, null);
            }
            catch (Exception e)
            {
                LogNotSent(e);
                FailLater(done);
            }
        }

        // Where a redirect leads, or why it is not followed (null when it is).
        internal static string NextHop(Uri from, int status, string location, string method, byte[] bytes, out Uri next,
                                       out string nextMethod, out byte[] nextBytes)
        {
            next = null;
            nextMethod = method;
            nextBytes = bytes;
            Uri target;
            if (string.IsNullOrEmpty(location) || !Uri.TryCreate(from, location, out target))
                return "the redirect names no address";
            if (target.Scheme != Uri.UriSchemeHttp && target.Scheme != Uri.UriSchemeHttps)
                return "a redirect to an address that is not http or https is not followed";
            if (from.Scheme == Uri.UriSchemeHttps && target.Scheme == Uri.UriSchemeHttp)
                return "a redirect from https to http is refused";
            bool sameOrigin = from.Scheme == target.Scheme && from.Port == target.Port &&
                              string.Equals(from.Host, target.Host, StringComparison.OrdinalIgnoreCase);
            if (!sameOrigin && (method == "POST" || bytes != null))
                return "a POST redirected to another origin is refused";
            if (status == 303 || ((status == 301 || status == 302) && method == "POST"))
            {
                nextMethod = "GET";
                nextBytes = null;
            }
            next = target;
            return null;
        }

        static bool IsRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

        public static void Upload(string url, Stream fileStream, string fieldName, string fileName, UploadProgress progress,
                                  HttpCompletion completion)
        {
            UploadProgress report = progress ?? NoProgress;
            HttpCompletion done = OffCallingThread(completion ?? Ignore);
            try
            {
                string boundary = BoundaryPrefix + DateTime.Now.Ticks.ToString("x");
                HttpWebRequest request = CreateRequest(AddressOf(url));
                request.Method = "POST";
                AddNoCacheHeaders(request);
                request.ContentType = "multipart/form-data; boundary=" + boundary;
                long fileLength = fileStream.Length;
                byte[] header = Encoding.UTF8.GetBytes("--" + boundary + "\r\n" + "Content-Disposition: form-data; name=\"" + fieldName +
                                                       "\"; filename=\"" + fileName + "\"\r\n" +
                                                       "Content-Type: application/octet-stream\r\n" +
                                                       "Content-Length: " + fileLength + "\r\n\r\n");
                byte[] closing = Encoding.UTF8.GetBytes("\r\n--" + boundary + "--\r\n");
                long total = header.Length + fileLength + closing.Length;
                request.ContentLength = total;
                request.AllowWriteStreamBuffering = false;
                request.BeginGetRequestStream(delegate(IAsyncResult opened) {
                    try
                    {
                        long sent = 0;
                        using (Stream body = request.EndGetRequestStream(opened))
                        {
                            body.Write(header, 0, header.Length);
                            sent += header.Length;
                            report(sent, total);
                            byte[] chunk = new byte[ChunkSize];
                            int read;
                            while ((read = fileStream.Read(chunk, 0, chunk.Length)) > 0)
                            {
                                body.Write(chunk, 0, read);
                                sent += read;
                                report(sent, total);
                            }
                            body.Write(closing, 0, closing.Length);
                            sent += closing.Length;
                            report(sent, total);
                        }
                    }
                    catch (Exception e)
                    {
                        LogFailure(request.RequestUri, e);
                        request.Abort();
                        done(null);
                        return;
                    }
                    // The file's bytes went out once and are not sent again.
                    Receive(request, done, delegate(int status, string location) {
                        LogNotRedirected(request.RequestUri, "an upload is not redirected");
                        done(null);
                    });
                }, null);
            }
            catch (Exception e)
            {
                LogNotSent(e);
                FailLater(done);
            }
        }

        // Only http and https addresses: a file or ftp address must not make
        // this transport read local files or speak another protocol.
        static Uri AddressOf(string url)
        {
            Uri address = new Uri(url, UriKind.Absolute);
            if (address.Scheme != Uri.UriSchemeHttp && address.Scheme != Uri.UriSchemeHttps)
                throw new NotSupportedException("not an http address");
            return address;
        }

        // The runtime never follows a redirect itself: the answer comes back
        // and the transport decides.
        static HttpWebRequest CreateRequest(Uri address)
        {
            HttpWebRequest request = (HttpWebRequest)WebRequest.Create(address);
            request.AllowAutoRedirect = false;
            return request;
        }

        static void AddNoCacheHeaders(HttpWebRequest request)
        {
            request.Headers.Add("Pragma", "no-cache");
            request.Headers.Add("Cache-Control", "no-cache");
        }

        // Every failure is one log line with its cause. Only the address's
        // scheme, host and port are named: paths and queries can carry
        // tokens.
        static void LogFailure(Uri address, Exception e)
        {
            string origin = address != null ? address.GetLeftPart(UriPartial.Authority) : "an address";
            // The runtime ends the request's thread as the player quits: the
            // request was left, not refused or lost on the way.
            if (e is System.Threading.ThreadAbortException)
            {
                PlatformLog.Text("DralmLib: the request to " + origin + " was left unfinished as its thread ended");
                return;
            }
            string reason = e.GetType().Name;
            string hint = "";
            WebException web = e as WebException;
            if (web != null)
            {
                HttpWebResponse response = web.Response as HttpWebResponse;
                if (response != null)
                {
                    reason = "HTTP status " + (int)response.StatusCode;
                    response.Close();
                }
                else
                {
                    reason = web.Status.ToString();
                }
                // The runtime's TLS matches a certificate to the host's DNS
                // name only, never to an IP address it names.
                bool tls = web.Status == WebExceptionStatus.TrustFailure || web.Status == WebExceptionStatus.SecureChannelFailure;
                if (tls && address != null && (address.HostNameType == UriHostNameType.IPv4 || address.HostNameType == UriHostNameType.IPv6))
                    hint = ": the address names an IP address, and certificates are verified against host names only; name the server by its host name";
            }
            PlatformLog.Text("DralmLib: the request to " + origin + " failed (" + reason + ")" + hint);
        }

        static void LogNotSent(Exception e) { PlatformLog.Text("DralmLib: a request was not sent: " + e.Message); }

        static void LogNotRedirected(Uri address, string reason)
        {
            string origin = address != null ? address.GetLeftPart(UriPartial.Authority) : "an address";
            PlatformLog.Text("DralmLib: the request to " + origin + " was not redirected: " + reason);
        }

        // A failure found before the request went out still reaches the
        // completion on a worker thread, never on the caller's.
        // The completion as a request calls it: never on the thread that
        // started the request. The runtime runs a step's callback at once on
        // the calling thread when the step is already complete (on a busy
        // machine a reused connection's answer can be in before the callback
        // is registered), so a whole request can finish inside its call;
        // an answer that comes on the calling thread goes to a worker thread.
        internal static HttpCompletion OffCallingThread(HttpCompletion completion)
        {
            int caller = Thread.CurrentThread.ManagedThreadId;
            return delegate(string body) {
                if (Thread.CurrentThread.ManagedThreadId == caller)
                    ThreadPool.QueueUserWorkItem(delegate { completion(body); });
                else
                    completion(body);
            };
        }

        static void FailLater(HttpCompletion done)
        {
            ThreadPool.QueueUserWorkItem(delegate { done(null); });
        }

        delegate void Redirected(int status, string location);

        static void Receive(HttpWebRequest request, HttpCompletion done, Redirected redirected)
        {
            try
            {
                request.BeginGetResponse(delegate(IAsyncResult arrived) { Arrived(request, arrived, done, redirected); }, null);
            }
            catch (Exception e)
            {
                LogFailure(request.RequestUri, e);
                request.Abort();
                FailLater(done);
            }
        }

        // A redirect's answer goes to `redirected`, which ends the request or
        // sends its next hop; every other answer's body is read without
        // blocking a pool thread (a blocking read there waits for a
        // completion that needs a pool thread of its own, and a busy pool
        // never runs it), then goes to the completion.
        static void Arrived(HttpWebRequest request, IAsyncResult arrived, HttpCompletion done, Redirected redirected)
        {
            HttpWebResponse response = null;
            int status = 0;
            string location = null;
            try
            {
                response = (HttpWebResponse)request.EndGetResponse(arrived);
                status = (int)response.StatusCode;
            }
            catch (WebException e)
            {
                HttpWebResponse refused = e.Response as HttpWebResponse;
                if (refused != null && IsRedirect((int)refused.StatusCode))
                {
                    status = (int)refused.StatusCode;
                    location = refused.Headers["Location"];
                    refused.Close();
                }
                else
                {
                    LogFailure(request.RequestUri, e);
                    status = 0;
                }
            }
            catch (Exception e)
            {
                LogFailure(request.RequestUri, e);
                status = 0;
            }
            if (response != null && IsRedirect(status))
            {
                location = response.Headers["Location"];
                response.Close();
                response = null;
            }
            if (IsRedirect(status))
            {
                redirected(status, location);
                return;
            }
            if (response == null)
            {
                done(null);
                return;
            }
            ReadBody(request, response, done);
        }

        static void ReadBody(HttpWebRequest request, HttpWebResponse response, HttpCompletion done)
        {
            Stream stream;
            try
            {
                stream = response.GetResponseStream();
            }
            catch (Exception e)
            {
                LogFailure(request.RequestUri, e);
                response.Close();
                done(null);
                return;
            }
            MemoryStream body = new MemoryStream();
            byte[] chunk = new byte[ChunkSize];
            AsyncCallback next = null;
            next = delegate(IAsyncResult read) {
                string text = null;
                bool finished = true;
                try
                {
                    int count = stream.EndRead(read);
                    if (count > 0)
                    {
                        body.Write(chunk, 0, count);
                        finished = false;
                    }
                    else
                    {
                        body.Position = 0;
                        using (StreamReader reader = new StreamReader(body, Encoding.UTF8, true))
                            text = reader.ReadToEnd();
                    }
                }
                catch (Exception e)
                {
                    LogFailure(request.RequestUri, e);
                }
                if (!finished && StartRead(request, stream, chunk, next))
                    return;
                stream.Close();
                response.Close();
                done(text);
            };
            if (!StartRead(request, stream, chunk, next))
            {
                stream.Close();
                response.Close();
                done(null);
            }
        }

        // Starts the next read of a body; false (logged) when it cannot start.
        static bool StartRead(HttpWebRequest request, Stream stream, byte[] chunk, AsyncCallback next)
        {
            try
            {
                stream.BeginRead(chunk, 0, chunk.Length, next, null);
                return true;
            }
            catch (Exception e)
            {
                LogFailure(request.RequestUri, e);
                return false;
            }
        }
    }

    // Whole text files, UTF-8 without a byte-order mark; errors are swallowed.
    public static class FileUtil
    {
        public static void WriteText(string path, string text)
        {
            try
            {
                File.WriteAllText(path, text ?? "", new UTF8Encoding(false));
            }
            catch (Exception)
            {
            }
        }

        public static string ReadText(string path)
        {
            try
            {
                return File.Exists(path) ? File.ReadAllText(path, Encoding.UTF8) : null;
            }
            catch (Exception)
            {
                return null;
            }
        }
    }
}
