using KorvaEngine;

// An audio filter in script: halves every sample of its object's sound.
public class HalfGain : MonoBehaviour
{
    void OnAudioFilterRead(float[] data, int channels)
    {
        for (int i = 0; i < data.Length; ++i)
            data[i] *= 0.5f;
    }
}
