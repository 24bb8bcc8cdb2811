#include "Classes/MoviePlayer.h"

#include "Classes/DeviceQueries.h"
#include "Runtime/Core/Logging/LogAssert.h"

namespace
{
MovieRequest s_Last;
int s_Played = 0;
bool s_Playing = false;

bool LeavesFolder(const std::string& path)
{
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0)
            return true;
        start = end + 1;
    }
    return false;
}
} // namespace

std::string ResolveMoviePath(const std::string& path)
{
    if (path.find("://") != std::string::npos)
        return path;
    if (LeavesFolder(path))
        return std::string();
    const std::string& bundle = GetAppBundlePath();
    if (!path.empty() && path[0] == '/')
        return bundle + path;
    return bundle + "/Data/Raw/" + path;
}

bool PlayFullScreenMovie(const char* path, const unsigned char background[4], int controlMode, int scalingMode)
{
    const std::string requested = path ? path : "";
    if (s_Playing || requested.empty())
        return false;
    const std::string location = ResolveMoviePath(requested);
    if (location.empty())
    {
        ConsolePrint("Movie path '%s' leaves the bundle's folders; it is not played.\n", requested.c_str());
        return false;
    }
    s_Playing = true;
    s_Last.location = location;
    for (int i = 0; i < 4; ++i)
        s_Last.background[i] = background[i];
    s_Last.controlMode = controlMode;
    s_Last.scalingMode = scalingMode;
    ++s_Played;
    ConsolePrint("Playing full-screen movie %s\n", location.c_str());
    // No decoder here: the movie ends at once and the player goes on.
    s_Playing = false;
    return true;
}

const MovieRequest& GetLastMovieRequest()
{
    return s_Last;
}

int GetPlayedMovieCount()
{
    return s_Played;
}
