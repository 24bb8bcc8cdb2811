using System;
using KorvaEngine;
using KorvaEngine.SocialPlatforms;
using KorvaEngine.SocialPlatforms.GameCenter;
using KorvaEngine.SocialPlatforms.Impl;

// A script that signs in to the game centre, then loads a leaderboard and
// sets a cursor, printing the frame each answer reached it on, and quits
// once the board has answered.
public class GameCentreProbe : MonoBehaviour
{
    GameCenterPlatform platform = new GameCenterPlatform();
    Leaderboard board;
    bool started;

    void Update()
    {
        if (started)
            return;
        started = true;
        Console.WriteLine("GameCentreProbe: sign-in asked at frame " + Time.frameCount);
        platform.Authenticate(platform.localUser, OnSignedIn);
    }

    void OnSignedIn(bool ok)
    {
        Console.WriteLine("GameCentreProbe: signed in " + ok + " as " + platform.localUser.userName + " at frame " +
                          Time.frameCount);
        board = new Leaderboard();
        board.id = "weekly";
        platform.LoadScores(board, OnBoard);
        Cursor.SetCursor(new Texture2D(16, 16), new Vector2(2f, 3f), CursorMode.Auto);
    }

    void OnBoard(bool ok)
    {
        Console.WriteLine("GameCentreProbe: board " + ok + " loading " + board.loading + " title " + board.title +
                          " at frame " + Time.frameCount);
        Application.Quit();
    }
}
