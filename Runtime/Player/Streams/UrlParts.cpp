/*
 * Finds the authority part of an address by plain text search, then either returns its lower-cased
 * host and port or cuts out the user and password. Without "://" the host is empty and the address
 * comes back unchanged.
 */
#include "Runtime/Player/Streams/UrlParts.h"

#include <cctype>

namespace
{
// [begin, end) of the authority part, or false when there is none.
bool FindAuthority(const std::string& url, size_t& begin, size_t& end)
{
    size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return false;
    begin = scheme + 3;
    end = url.find_first_of("/?#", begin);
    if (end == std::string::npos)
        end = url.size();
    return true;
}
} // namespace

std::string UrlHost(const std::string& url)
{
    size_t begin, end;
    if (!FindAuthority(url, begin, end))
        return std::string();
    size_t at = url.rfind('@', end);
    if (at != std::string::npos && at >= begin)
        begin = at + 1;
    std::string host = url.substr(begin, end - begin);
    for (char& c : host)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return host;
}

std::string RedactUrlCredentials(const std::string& url)
{
    size_t begin, end;
    if (!FindAuthority(url, begin, end))
        return url;
    size_t at = url.rfind('@', end);
    if (at == std::string::npos || at < begin)
        return url;
    return url.substr(0, begin) + url.substr(at + 1);
}
