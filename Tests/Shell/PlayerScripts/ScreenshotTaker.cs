using KorvaEngine;

// Asks the player for a screenshot of its second frame under a plain file
// name, and once under a name that would leave the documents folder.
public class ScreenshotTaker : MonoBehaviour
{
    private int m_Frame;

    void Update()
    {
        ++m_Frame;
        if (m_Frame != 2)
            return;
        Application.CaptureScreenshot("../escaped.png");
        Application.CaptureScreenshot("frame2.png");
        Debug.Log("ScreenshotTaker asked for frame2.png in update " + m_Frame);
    }
}
