using System;
using System.Collections.Generic;

// The check every address a server hands out passes before the game uses it
// (an account's socket host, an asset base, a link): its host must be one of
// the deployment's allowed hosts, compared without case and without a
// trailing dot, and a full address must be https with no user part. An
// empty list allows nothing.
public sealed class HostAllowList
{
    // A dictionary as the set: the core library's own, so the scripts need no
    // further assembly.
    readonly Dictionary<string, bool> m_Hosts = new Dictionary<string, bool>(StringComparer.Ordinal);

    public HostAllowList(IEnumerable<string> hosts)
    {
        if (hosts == null)
            return;
        foreach (string host in hosts)
        {
            string normal = Normalise(host);
            if (normal != null)
                m_Hosts[normal] = true;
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
        return m_Hosts.ContainsKey(h);
    }

    // A full address; the reason names what is refused (null when allowed).
    // The address is taken apart here rather than by the class library's
    // address type, which lives in an assembly the game's scripts do not
    // otherwise need: scheme, then the authority up to the first '/', '?'
    // or '#', which is a host (an IPv6 literal in brackets) and an optional
    // port of digits.
    public bool AllowsAddress(string address, out string reason)
    {
        reason = null;
        int schemeEnd = string.IsNullOrEmpty(address) ? -1 : address.IndexOf("://", StringComparison.Ordinal);
        if (schemeEnd <= 0 || !IsScheme(address, schemeEnd))
        {
            reason = "not an absolute address";
            return false;
        }
        if (!string.Equals(address.Substring(0, schemeEnd), "https", StringComparison.OrdinalIgnoreCase))
        {
            reason = "not https";
            return false;
        }
        int authorityStart = schemeEnd + 3;
        int authorityEnd = address.IndexOfAny(new[] { '/', '?', '#' }, authorityStart);
        if (authorityEnd < 0)
            authorityEnd = address.Length;
        string authority = address.Substring(authorityStart, authorityEnd - authorityStart);
        if (authority.IndexOf('@') >= 0)
        {
            reason = "a user part";
            return false;
        }
        string host = HostOfAuthority(authority);
        if (host == null)
        {
            reason = "not an absolute address";
            return false;
        }
        if (!m_Hosts.ContainsKey(Normalise(host) ?? ""))
        {
            reason = "the host " + host + " is not allowed";
            return false;
        }
        return true;
    }

    static bool IsScheme(string address, int length)
    {
        for (int i = 0; i < length; ++i)
        {
            char c = address[i];
            bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')))
                return false;
        }
        return true;
    }

    // The host of "host", "host:port", "[v6]" or "[v6]:port"; null when the
    // authority is empty, holds blanks or backslashes, or its port is not a
    // number.
    static string HostOfAuthority(string authority)
    {
        if (authority.Length == 0 || authority.IndexOfAny(new[] { ' ', '\\', '\t' }) >= 0)
            return null;
        string host, port;
        if (authority[0] == '[')
        {
            int close = authority.IndexOf(']');
            if (close < 2)
                return null;
            host = authority.Substring(1, close - 1);
            string rest = authority.Substring(close + 1);
            if (rest.Length > 0 && rest[0] != ':')
                return null;
            port = rest.Length > 0 ? rest.Substring(1) : null;
        }
        else
        {
            int colon = authority.IndexOf(':');
            host = colon < 0 ? authority : authority.Substring(0, colon);
            port = colon < 0 ? null : authority.Substring(colon + 1);
            if (host.Length == 0)
                return null;
        }
        if (port != null)
        {
            if (port.Length == 0 || port.Length > 5)
                return null;
            foreach (char c in port)
                if (c < '0' || c > '9')
                    return null;
        }
        return host;
    }

    public bool AllowsAddress(string address)
    {
        string reason;
        return AllowsAddress(address, out reason);
    }
}
