using System;
using System.IO;
using System.Net;
using System.Text;
using System.Threading;

namespace Dralm
{
    public delegate void HttpCompletion(string body);
    public delegate void UploadProgress(long sent, long total);

    // The library's asynchronous HTTP transport over the runtime's web
    // request. A call returns at once; the answer's body reaches the
    // completion on a worker thread of the runtime, and every failure (no
    // connection, a refused certificate, an HTTP error status, 5xx included,
    // a broken body, an address that is not http or https) reaches it as null,
    // exactly once. Server certificates go through the runtime's standard
    // trust evaluation; nothing here overrides it.
    public static class HttpUtil
    {
        const int ChunkSize = 4096;
        const string BoundaryPrefix = "----DralmBoundary";
        const string FormType = "application/x-www-form-urlencoded";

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
            HttpCompletion done = completion ?? Ignore;
            HttpWebRequest request;
            try
            {
                request = CreateRequest(url);
                request.Method = method;
                if (string.Equals(method, "get", StringComparison.OrdinalIgnoreCase))
                {
                    Receive(request, done);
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
                    Receive(request, done);
                }, null);
            }
            catch (Exception e)
            {
                LogNotSent(e);
                FailLater(done);
            }
        }

        public static void Upload(string url, Stream fileStream, string fieldName, string fileName, UploadProgress progress,
                                  HttpCompletion completion)
        {
            UploadProgress report = progress ?? NoProgress;
            HttpCompletion done = completion ?? Ignore;
            try
            {
                string boundary = BoundaryPrefix + DateTime.Now.Ticks.ToString("x");
                HttpWebRequest request = CreateRequest(url);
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
                    Receive(request, done);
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
        static HttpWebRequest CreateRequest(string url)
        {
            Uri address = new Uri(url, UriKind.Absolute);
            if (address.Scheme != Uri.UriSchemeHttp && address.Scheme != Uri.UriSchemeHttps)
                throw new NotSupportedException("not an http address");
            return (HttpWebRequest)WebRequest.Create(address);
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

        // A failure found before the request went out still reaches the
        // completion on a worker thread, never on the caller's.
        static void FailLater(HttpCompletion done)
        {
            ThreadPool.QueueUserWorkItem(delegate { done(null); });
        }

        static void Receive(HttpWebRequest request, HttpCompletion done)
        {
            try
            {
                request.BeginGetResponse(delegate(IAsyncResult arrived) { Arrived(request, arrived, done); }, null);
            }
            catch (Exception e)
            {
                LogFailure(request.RequestUri, e);
                request.Abort();
                FailLater(done);
            }
        }

        static void Arrived(HttpWebRequest request, IAsyncResult arrived, HttpCompletion done)
        {
            {
                string text;
                try
                {
                    using (HttpWebResponse response = (HttpWebResponse)request.EndGetResponse(arrived))
                    using (StreamReader reader = new StreamReader(response.GetResponseStream(), Encoding.UTF8, true))
                        text = reader.ReadToEnd();
                }
                catch (Exception e)
                {
                    LogFailure(request.RequestUri, e);
                    text = null;
                }
                done(text);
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
