using System.Collections;
using KorvaEngine;

// Asks for the web cam as the level starts, takes a screenshot of frame 3
// while the question is open, waits for the answer and says what the user
// chose and in which frame. Every frame it also says how many GUI skins
// exist, so a run can see whether the open dialog leaves skins behind.
public class AuthorizationAsker : MonoBehaviour
{
    private int m_Frame;

    IEnumerator Start()
    {
        AsyncOperation request = Application.RequestUserAuthorization(UserAuthorization.WebCam);
        Debug.Log("AuthorizationAsker asked, done " + request.isDone);
        yield return request;
        Debug.Log("AuthorizationAsker answered in frame " + m_Frame + ": web cam " +
                  (Application.HasUserAuthorization(UserAuthorization.WebCam) ? "allowed" : "denied"));
    }

    void Update()
    {
        ++m_Frame;
        Debug.Log("AuthorizationAsker skins " + Resources.FindObjectsOfTypeAll(typeof(GUISkin)).Length + " in frame " +
                  m_Frame);
        if (m_Frame == 3)
            Application.CaptureScreenshot("authorization.png");
    }
}
