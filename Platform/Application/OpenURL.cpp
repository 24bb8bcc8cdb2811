#include "Platform/Application/OpenURL.h"

#include <cctype>
#include <mutex>

#include <curl/curl.h>

#include "Platform/Foundation/SystemLog.h"

namespace
{
std::mutex s_Mutex;
std::vector<std::string> s_Opened;

// A URL: a scheme (a letter, then letters, digits, '+', '-' or '.'), a colon
// and a non-empty rest without spaces or control characters.
bool IsURLText(const std::string& text)
{
    const size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size() || !std::isalpha((unsigned char)text[0]))
        return false;
    for (size_t i = 1; i < colon; ++i)
    {
        const char c = text[i];
        if (!std::isalnum((unsigned char)c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    for (unsigned char c : text)
        if (c <= ' ' || c == 0x7f)
            return false;
    return true;
}

// The URL as the log shows it: credentials of an authority removed.
std::string LoggableURL(const std::string& text)
{
    CURLU* url = curl_url();
    if (!url)
        return std::string();
    const size_t authority = text.find("://");
    if (authority == std::string::npos)
    {
        curl_url_cleanup(url);
        return text;
    }
    if (curl_url_set(url, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    {
        // An authority that cannot be read may hold credentials: only the
        // scheme is shown.
        curl_url_cleanup(url);
        return text.substr(0, authority + 3) + "...";
    }
    CURLU* copy = curl_url_dup(url);
    curl_url_set(copy, CURLUPART_USER, nullptr, 0);
    curl_url_set(copy, CURLUPART_PASSWORD, nullptr, 0);
    char* shown = nullptr;
    std::string result;
    if (curl_url_get(copy, CURLUPART_URL, &shown, 0) == CURLUE_OK)
        result = shown;
    curl_free(shown);
    curl_url_cleanup(copy);
    curl_url_cleanup(url);
    return result;
}
} // namespace

bool PlatformOpenURL(const std::string& text)
{
    if (!IsURLText(text))
        return false;
    const std::string shown = LoggableURL(text);
    {
        std::lock_guard<std::mutex> lock(s_Mutex);
        s_Opened.push_back(text);
    }
    SystemLog("open URL %s", shown.c_str());
    return true;
}

std::vector<std::string> PlatformOpenedURLs()
{
    std::lock_guard<std::mutex> lock(s_Mutex);
    return s_Opened;
}
