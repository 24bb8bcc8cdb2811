#include "Platform/Foundation/Bundle.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

std::string ExecutableFolder()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0)
        return ".";
    path[n] = '\0';
    std::string s(path);
    size_t slash = s.rfind('/');
    return slash == std::string::npos ? std::string(".") : s.substr(0, slash == 0 ? 1 : slash);
}

std::string MainBundlePath()
{
    const char* env = std::getenv("KORVA_BUNDLE_PATH");
    if (env && *env)
    {
        std::string s(env);
        while (s.size() > 1 && s.back() == '/')
            s.pop_back();
        return s;
    }
    return ExecutableFolder();
}
