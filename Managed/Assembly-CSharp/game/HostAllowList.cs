using System;
using System.Collections.Generic;

// The check every address a server hands out passes before the game uses it
// (an account's socket host, an asset base, a link): its host must be one of
// the deployment's allowed hosts, compared without case and without a
// trailing dot, and a full address must be https with no user part. An
// empty list allows nothing.
public sealed class HostAllowList
{
    readonly HashSet<string> m_Hosts = new HashSet<string>(StringComparer.Ordinal);

    public HostAllowList(IEnumerable<string> hosts)
    {
        if (hosts == null)
            return;
        foreach (string host in hosts)
        {
            string normal = Normalise(host);
            if (normal != null)
                m_Hosts.Add(normal);
        }
    }

    static string Normalise(string host)
    {
        if (string.IsNullOrEmpty(host))
            return null;
        string h = host.Trim().ToLowerInvariant();
        if (h.EndsWith("."))
            h = h.Substring(0, h.Length - 1);
        // An address literal of IPv6 is compared without its brackets.
        if (h.StartsWith("[") && h.EndsWith("]"))
            h = h.Substring(1, h.Length - 2);
        return h.Length == 0 ? null : h;
    }

    // A bare host name or address (the socket host of an account).
    public bool AllowsHost(string host)
    {
        string h = Normalise(host);
        if (h == null || h.IndexOfAny(new[] { '/', '@', ' ', '\\', '?', '#' }) >= 0)
            return false;
        return m_Hosts.Contains(h);
    }

    // A full address; the reason names what is refused (null when allowed).
    public bool AllowsAddress(string address, out string reason)
    {
        reason = null;
        Uri uri;
        if (string.IsNullOrEmpty(address) || !Uri.TryCreate(address, UriKind.Absolute, out uri))
        {
            reason = "not an absolute address";
            return false;
        }
        if (uri.Scheme != Uri.UriSchemeHttps)
        {
            reason = "not https";
            return false;
        }
        if (!string.IsNullOrEmpty(uri.UserInfo))
        {
            reason = "a user part";
            return false;
        }
        if (!m_Hosts.Contains(Normalise(uri.Host) ?? ""))
        {
            reason = "the host " + uri.Host + " is not allowed";
            return false;
        }
        return true;
    }

    public bool AllowsAddress(string address)
    {
        string reason;
        return AllowsAddress(address, out reason);
    }
}
