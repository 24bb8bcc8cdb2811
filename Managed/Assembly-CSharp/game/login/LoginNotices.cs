using KorvaEngine;

// A screen of fixed texts the log-in road opens (the launch screen's side
// notice, the account notice after a redirecting log-in, the content
// update): its labels carry their own keys, and its button goes back to the
// screen below, or, with `restart`, restarts the game (the content update:
// the loading road then loads the new content).
public class NoticeScreen : MonoBehaviour
{
    public bool restart;

    public void OnClose()
    {
        ScreenStack.Instance().Back(gameObject);
        if (restart)
            GameConfig.Instance.Restart();
    }
}

