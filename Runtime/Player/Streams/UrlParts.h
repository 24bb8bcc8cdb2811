#pragma once

#include <string>

// The host of an address ("scheme://[user[:password]@]host[:port]/..."),
// lower-cased with its port; empty when the address names none (a file
// path, "file:///...").
std::string UrlHost(const std::string& url);
// The address with any user name and password removed, for log lines.
std::string RedactUrlCredentials(const std::string& url);
