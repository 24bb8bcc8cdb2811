using System;
using System.IO;
using System.Net.Security;
using System.Net.Sockets;
using System.Security.Authentication;
using System.Security.Cryptography.X509Certificates;
using System.Text;
using GameJson;
using KorvaEngine;
using Mono.Security.Interface;

// A script that asks the game server named by the deployment file
// (KORVA_DEPLOYMENT_FILE) for its root page over the runtime's own TLS, as
// the game's socket client connects: the class library's TLS provider, the
// CA file the setting names (KORVA_URL_CA_FILE) as its trust anchor and the
// server's name checked. The handshake calls back from native code into the
// class library (certificate checks, the socket's reads and writes), which a
// player without the JIT runs only where those callbacks were compiled ahead
// of time. It prints the answer's status line, or the failure, and quits.
public class ManagedTlsProbe : MonoBehaviour
{
    void Start()
    {
        try
        {
            Console.WriteLine("ManagedTlsProbe: " + Ask());
        }
        catch (Exception e)
        {
            string text = e.GetType().Name + ": " + e.Message;
            for (Exception inner = e.InnerException; inner != null; inner = inner.InnerException)
                text += " <- " + inner.GetType().Name + ": " + inner.Message;
            Console.WriteLine("ManagedTlsProbe: failed: " + text);
        }
        Application.Quit();
    }

    static string Ask()
    {
        JsonData deployment = JsonText.Parse(File.ReadAllText(Environment.GetEnvironmentVariable("KORVA_DEPLOYMENT_FILE")));
        Uri server = new Uri(deployment.Find(ProtocolNames.Deployment.ServerAddress).ToText());
        // The peers' certificate names the loopback's host name.
        const string host = "localhost";
        using (TcpClient tcp = new TcpClient(AddressFamily.InterNetwork))
        {
            tcp.Connect(host, server.Port);
            MonoTlsSettings settings = MonoTlsSettings.CopyDefaultSettings();
            settings.TrustAnchors = new X509CertificateCollection { SocketLink.ReadAuthority(Environment.GetEnvironmentVariable("KORVA_URL_CA_FILE")) };
            IMonoSslStream tls = MonoTlsProviderFactory.GetProvider().CreateSslStream(tcp.GetStream(), false, settings);
            tls.AuthenticateAsClientAsync(host, null, SslProtocols.Tls12, false).Wait();
            SslStream stream = tls.SslStream;
            byte[] request = Encoding.ASCII.GetBytes("GET / HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n\r\n");
            stream.Write(request, 0, request.Length);
            StringBuilder answer = new StringBuilder();
            byte[] buffer = new byte[4096];
            for (int count; (count = stream.Read(buffer, 0, buffer.Length)) > 0;)
            {
                answer.Append(Encoding.ASCII.GetString(buffer, 0, count));
                if (answer.ToString().IndexOf("\r\n", StringComparison.Ordinal) >= 0)
                    break;
            }
            string text = answer.ToString();
            int end = text.IndexOf("\r\n", StringComparison.Ordinal);
            return end >= 0 ? text.Substring(0, end) : "no status line: " + text;
        }
    }
}
