using System.Collections.Generic;
using KorvaEngine;

// Animates the image widget on the same object: its image name steps, at a
// fixed frame rate, through every region of the widget's atlas whose name
// begins with a prefix, in name order. It plays in real play only.
public class UIImageFlipbook : MonoBehaviour
{
    [SerializeField] string regionPrefix = "";
    [SerializeField] UIImageWidget image;
    readonly List<string> frameNames = new List<string>();
    [SerializeField] int frameRate = 30;
    [SerializeField] bool repeats = true;
    float elapsed;
    int frameIndex;
    bool playing = true;

    public int FrameCount { get { return frameNames.Count; } }

    public int GetFrameRate() { return frameRate; }

    public void SetFrameRate(int rate) { frameRate = rate; }

    public string GetRegionPrefix() { return regionPrefix; }

    public void SetRegionPrefix(string prefix)
    {
        if (string.Equals(regionPrefix, prefix))
            return;
        regionPrefix = prefix;
        RebuildFrames();
    }

    public bool GetRepeats() { return repeats; }

    public void SetRepeats(bool repeats) { this.repeats = repeats; }

    public bool IsPlaying() { return playing; }

    // The frame list in play order (a copy).
    public List<string> FrameNames() { return new List<string>(frameNames); }

    void Start() { OnStarted(); }

    void Update() { OnFrame(); }

    public void OnStarted() { RebuildFrames(); }

    // Plays again from the first frame.
    public void Restart()
    {
        playing = true;
        frameIndex = 0;
        if (image != null && frameNames.Count > 0)
        {
            image.SetImageName(frameNames[0]);
            image.SnapToPixels();
        }
    }

    public void RebuildFrames()
    {
        if (image == null)
            image = GetComponent<UIImageWidget>();
        frameNames.Clear();
        UIImageAtlas atlas = image != null ? image.GetAtlas() : null;
        if (atlas != null)
        {
            List<UIImageAtlas.Region> regions = atlas.Regions;
            bool all = string.IsNullOrEmpty(regionPrefix);
            for (int i = 0; regions != null && i < regions.Count; ++i)
            {
                UIImageAtlas.Region region = regions[i];
                if (region == null || region.name == null)
                    continue;
                if (all || region.name.StartsWith(regionPrefix))
                    frameNames.Add(region.name);
            }
        }
        frameNames.Sort();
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
        if (!playing || frameNames.Count <= 1 || frameRate <= 0)
            return;
        elapsed += deltaTime;
        float step = 1f / frameRate;
        if (!(elapsed > step))
            return;
        elapsed = step > 0f ? elapsed - step : 0f;
        ++frameIndex;
        if (frameIndex >= frameNames.Count)
        {
            frameIndex = 0;
            playing = repeats;
        }
        if (playing && image != null)
        {
            image.SetImageName(frameNames[frameIndex]);
            image.SnapToPixels();
        }
    }

    public int FrameIndex { get { return frameIndex; } }

    public float Elapsed { get { return elapsed; } }
}
