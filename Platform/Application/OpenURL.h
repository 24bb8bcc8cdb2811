#pragma once

#include <string>
#include <vector>

// Opening a URL with the platform (the browser, or the application that
// handles the URL's scheme). This system hands URLs to no other program: the
// request is recorded and logged (without any user name or password the URL
// carries), and nothing is ever run from it. A text that is not a URL with a
// scheme is ignored (false).
bool PlatformOpenURL(const std::string& text);
// The URLs opened so far, in order (for the shell's tests and diagnostics).
std::vector<std::string> PlatformOpenedURLs();
