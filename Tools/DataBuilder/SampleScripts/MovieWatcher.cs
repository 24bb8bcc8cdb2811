using System;
using KorvaEngine;

// A script that plays the full-screen movie named by the environment
// variable KORVA_MOVIE_PATH in its third frame, with the control mode in
// KORVA_MOVIE_MODE (0 to 3), prints when the call returns and the first
// frame it runs after it, and quits a few frames later.
public class MovieWatcher : MonoBehaviour
{
    int m_CalledAt = -1;

    void Update()
    {
        int frame = Time.frameCount;
        if (m_CalledAt < 0 && frame == 3)
        {
            string path = Environment.GetEnvironmentVariable("KORVA_MOVIE_PATH") ?? "";
            int mode = 2;
            int.TryParse(Environment.GetEnvironmentVariable("KORVA_MOVIE_MODE") ?? "2", out mode);
            bool answer = Handheld.PlayFullScreenMovie(path, Color.black, (FullScreenMovieControlMode)mode,
                                                       FullScreenMovieScalingMode.FitInside);
            m_CalledAt = frame;
            Console.WriteLine("MovieWatcher: call returned " + answer + " at frame " + frame);
        }
        else if (m_CalledAt >= 0 && frame == m_CalledAt + 1)
            Console.WriteLine("MovieWatcher: running again at frame " + frame);
        else if (m_CalledAt >= 0 && frame == m_CalledAt + 5)
            Application.Quit();
    }
}
