// The player on a level whose script plays a full-screen movie that the test
// encodes: the call returns at once, the player stays paused while the movie
// shows its pictures, and runs on after it; a touch ends a movie of the
// cancel-on-touch mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Tests/Shell/ShellTestSupport.h"
#include "Tests/Shell/TestMovieClip.h"

namespace
{
struct MovieRun
{
    int status = -1;
    std::string output;
};

MovieRun RunMovie(const std::string& movie, int mode, const std::string& input)
{
    MovieRun run;
    std::string error;
    const std::string bundle = MakeBundleWithScript("MovieWatcher", &error);
    EXPECT_FALSE(bundle.empty()) << error;
    if (bundle.empty())
        return run;
    std::string arguments = "-frames 2000";
    if (!input.empty())
    {
        WriteTextFile(bundle + "/input.txt", input);
        arguments += " -input " + bundle + "/input.txt";
    }
    const std::string raw = bundle + "/Data/Raw";
    std::string clipError;
    std::filesystem::create_directories(raw);
    EXPECT_TRUE(WriteTestMovie(raw + "/clip.mp4", 64, 48, 12, 30, &clipError)) << clipError;
    run.status = RunPlayer("KORVA_BUNDLE_PATH=" + bundle + " KORVA_MOVIE_PATH=" + movie +
                               " KORVA_MOVIE_MODE=" + std::to_string(mode),
                           arguments, &run.output);
    return run;
}
} // namespace

TEST(PlayerMovie, AMoviePlaysToItsEndWhileThePlayerWaits)
{
    const MovieRun run = RunMovie("clip.mp4", 3, "");
    ASSERT_EQ(0, run.status) << run.output;
    const size_t returned = run.output.find("MovieWatcher: call returned True at frame 3");
    const size_t finished = run.output.find("Movie finished: 12 frames decoded, 12 shown\n");
    const size_t resumed = run.output.find("MovieWatcher: running again at frame 4");
    ASSERT_NE(std::string::npos, returned) << run.output;
    ASSERT_NE(std::string::npos, finished) << run.output;
    ASSERT_NE(std::string::npos, resumed) << run.output;
    // The call returns before the movie is shown; the player's next frame
    // waits for its end.
    EXPECT_LT(returned, finished);
    EXPECT_LT(finished, resumed);
    EXPECT_EQ(std::string::npos, run.output.find("OpenGLES error")) << run.output;
}

TEST(PlayerMovie, ATouchEndsACancelOnTouchMovie)
{
    const MovieRun run = RunMovie("clip.mp4", 2, "4 touch 0 began 10 10\n4 touch 0 ended 10 10\n");
    ASSERT_EQ(0, run.status) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("(cancelled)\n")) << run.output;
    EXPECT_EQ(std::string::npos, run.output.find("12 shown")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("MovieWatcher: running again at frame 4")) << run.output;
}

TEST(PlayerMovie, RefusedAndMissingMoviesLeaveThePlayerRunning)
{
    // A path out of the bundle's folders and another scheme are refused with
    // an error; a missing file ends at once. The player goes on each time.
    for (const char* path : {"../../etc/passwd", "file:///etc/passwd", "missing.mp4"})
    {
        const MovieRun run = RunMovie(path, 3, "");
        ASSERT_EQ(0, run.status) << path << run.output;
        EXPECT_NE(std::string::npos, run.output.find("MovieWatcher: running again at frame 4")) << path << run.output;
        if (std::string(path) == "missing.mp4")
            EXPECT_NE(std::string::npos, run.output.find("cannot be played")) << run.output;
        else
            EXPECT_NE(std::string::npos, run.output.find("is refused")) << path << run.output;
    }
}

TEST(PlayerMovie, AStreamAddressesPasswordNeverReachesTheConsole)
{
    // Port 1 on the loopback answers nothing: the movie is announced, cannot
    // be played, and the player goes on; the address's user and password are
    // never printed, nor is the refused address of another scheme's.
    for (const char* path : {"http://viewer:hunter2secret@127.0.0.1:1/clip.mp4",
                             "ftp://viewer:hunter2secret@127.0.0.1/clip.mp4"})
    {
        const MovieRun run = RunMovie(path, 3, "");
        ASSERT_EQ(0, run.status) << path << run.output;
        EXPECT_NE(std::string::npos, run.output.find("MovieWatcher: running again at frame 4")) << path << run.output;
        EXPECT_NE(std::string::npos, run.output.find("127.0.0.1")) << path << run.output;
        EXPECT_EQ(std::string::npos, run.output.find("hunter2secret")) << path << run.output;
    }
}
