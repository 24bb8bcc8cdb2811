#pragma once

#include <string>

// The full-screen movie player of the shell. This machine has no movie
// decoder, so a movie that is asked for is resolved, checked, logged as
// played and finished at once; the request's values are kept for queries.
//
// A text with "://" is an address and is used unchanged; a path starting
// with '/' is taken inside the application bundle's own folder; any other
// path inside the bundle's "Data/Raw/" folder. A path with a ".." component
// would leave those folders and is refused with a log line.
struct MovieRequest
{
    std::string location; // resolved file path or address
    unsigned char background[4] = {0, 0, 0, 255};
    int controlMode = 0;
    int scalingMode = 1;
};

// False (nothing played) while a movie plays, for an empty path and for a
// refused one.
bool PlayFullScreenMovie(const char* path, const unsigned char background[4], int controlMode, int scalingMode);
// The movie to open for a script's path ("" when refused).
std::string ResolveMoviePath(const std::string& path);
// The last movie played, and how many were played in this process.
const MovieRequest& GetLastMovieRequest();
int GetPlayedMovieCount();
