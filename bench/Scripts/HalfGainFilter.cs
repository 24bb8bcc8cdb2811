using KorvaEngine;

namespace KorvaBench
{
    // A script audio filter that halves every sample it is given.
    public class HalfGainFilter : MonoBehaviour
    {
        void OnAudioFilterRead(float[] data, int channels)
        {
            for (int i = 0; i < data.Length; ++i)
                data[i] *= 0.5f;
        }
    }
}
