using KorvaEngine;

// Keeps an orthographic UI camera at the size where one world unit is one
// screen pixel, from its viewport's pixel height and its transform's scale.
public class UICameraSizeFitter : MonoBehaviour
{
    Camera m_Camera;
    Transform m_Transform;

    public static float SizeFor(Rect viewport, int screenHeight, float scaleY)
    {
        float pixels = (viewport.y + viewport.height) * screenHeight - viewport.y * screenHeight;
        return pixels * 0.5f * scaleY;
    }

    void Awake()
    {
        m_Camera = camera;
        m_Transform = transform;
        if (m_Camera != null)
            m_Camera.orthographic = true;
    }

    void Update()
    {
        if (m_Camera == null)
            return;
        float size = SizeFor(m_Camera.rect, Screen.height, m_Transform.lossyScale.y);
        if (!Mathf.Approximately(m_Camera.orthographicSize, size))
            m_Camera.orthographicSize = size;
    }
}
