using System.Collections.Generic;
using KorvaEngine;

// Animates the image widget on the same object: its image name steps, at a
// fixed frame rate, through every region of the widget's atlas whose name
// begins with a prefix, in name order. It plays in real play only.
public class UIImageFlipbook : MonoBehaviour
{
    [SerializeField] string m_RegionPrefix = "";
    [SerializeField] UIImageWidget m_Image;
    readonly List<string> m_FrameNames = new List<string>();
    [SerializeField] int m_FrameRate = 30;
    [SerializeField] bool m_Repeats = true;
    float m_Elapsed;
    int m_FrameIndex;
    bool m_Playing = true;

    public int FrameCount { get { return m_FrameNames.Count; } }

    public int GetFrameRate() { return m_FrameRate; }

    public void SetFrameRate(int rate) { m_FrameRate = rate; }

    public string GetRegionPrefix() { return m_RegionPrefix; }

    public void SetRegionPrefix(string prefix)
    {
        if (string.Equals(m_RegionPrefix, prefix))
            return;
        m_RegionPrefix = prefix;
        RebuildFrames();
    }

    public bool GetRepeats() { return m_Repeats; }

    public void SetRepeats(bool repeats) { m_Repeats = repeats; }

    public bool IsPlaying() { return m_Playing; }

    // The frame list in play order (a copy).
    public List<string> FrameNames() { return new List<string>(m_FrameNames); }

    void Start() { OnStarted(); }

    void Update() { OnFrame(); }

    public void OnStarted() { RebuildFrames(); }

    // Plays again from the first frame.
    public void Restart()
    {
        m_Playing = true;
        m_FrameIndex = 0;
        if (m_Image != null && m_FrameNames.Count > 0)
        {
            m_Image.SetImageName(m_FrameNames[0]);
            m_Image.SnapToPixels();
        }
    }

    public void RebuildFrames()
    {
        if (m_Image == null)
            m_Image = GetComponent<UIImageWidget>();
        m_FrameNames.Clear();
        UIImageAtlas atlas = m_Image != null ? m_Image.GetAtlas() : null;
        if (atlas != null)
        {
            List<UIImageAtlas.Region> regions = atlas.Regions;
            bool all = string.IsNullOrEmpty(m_RegionPrefix);
            for (int i = 0; regions != null && i < regions.Count; ++i)
            {
                UIImageAtlas.Region region = regions[i];
                if (region == null || region.name == null)
                    continue;
                if (all || region.name.StartsWith(m_RegionPrefix))
                    m_FrameNames.Add(region.name);
            }
        }
        m_FrameNames.Sort();
    }

    public void OnFrame()
    {
        if (Application.isPlaying)
            Advance(Time.deltaTime);
    }

    // One update's step with the given frame time: at most one frame
    // advances, whatever the time; the rest of the collected time carries
    // over to the next update.
    public void Advance(float deltaTime)
    {
        if (!m_Playing || m_FrameNames.Count <= 1 || m_FrameRate <= 0)
            return;
        m_Elapsed += deltaTime;
        float step = 1f / m_FrameRate;
        if (!(m_Elapsed > step))
            return;
        m_Elapsed = step > 0f ? m_Elapsed - step : 0f;
        ++m_FrameIndex;
        if (m_FrameIndex >= m_FrameNames.Count)
        {
            m_FrameIndex = 0;
            m_Playing = m_Repeats;
        }
        if (m_Playing && m_Image != null)
        {
            m_Image.SetImageName(m_FrameNames[m_FrameIndex]);
            m_Image.SnapToPixels();
        }
    }

    public int FrameIndex { get { return m_FrameIndex; } }

    public float Elapsed { get { return m_Elapsed; } }
}
