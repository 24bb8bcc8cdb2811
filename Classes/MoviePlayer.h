#pragma once

#include <cstdint>
#include <string>

struct PlatformTouch;

// The full-screen movie player of the shell. A script's request pauses the
// player, and on the next run-loop turn a movie view controller is
// presented over the window: it decodes the movie and shows its pictures on
// the main display at the movie's own pace, one display refresh at a time,
// until the movie ends, a touch on the cancel view ends it, or
// StopCurrentMovie() is called. Dismissing the controller resumes the
// player. At most one movie plays at a time; everything runs on the main
// thread.
//
// A text with "://" is an address: only http and https addresses are
// streamed, any other scheme is refused. A path starting with '/' is taken
// inside the application bundle's own folder; any other path inside the
// bundle's "Data/Raw/" folder. A path with a ".." component would leave
// those folders and is refused with an error.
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
// Finishes the playing movie, if there is one (the application resigning
// active).
void StopCurrentMovie();
bool IsFullScreenMoviePlaying();
// While a movie is presented its views take every touch: the cancel view
// ends the movie on a lifted touch. True when the touch went to the movie.
bool DeliverTouchToMovie(const PlatformTouch& touch);

// The last movie accepted, and how many were accepted in this process.
const MovieRequest& GetLastMovieRequest();
int GetPlayedMovieCount();

// How the last movie went: pictures decoded and pictures shown on screen.
struct MoviePlaybackReport
{
    int framesDecoded = 0;
    int framesShown = 0;
    bool cancelled = false;
};
const MoviePlaybackReport& GetLastMoviePlayback();

// The engine's control mode 0..3 as the platform's control style (2 full
// controls, 1 embedded, 0 none) and whether a touch cancels the movie.
int MovieControlStyleForMode(int controlMode);
bool MovieCancelsOnTouch(int controlMode);
// Where a picture of videoW x videoH goes on a screenW x screenH target for
// the scaling mode (0 none, 1 aspect fit, 2 aspect fill, 3 fill): x, y, w, h.
void MovieViewport(int scalingMode, int videoW, int videoH, int screenW, int screenH, int out[4]);
