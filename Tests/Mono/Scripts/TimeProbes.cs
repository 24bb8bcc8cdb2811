using System.Globalization;
using KorvaEngine;

namespace KorvaTests
{
    // Reports the frame clock as scripts see it, once per Update.
    public class TimeProbe : MonoBehaviour
    {
        void Update()
        {
            Trace.Add(string.Format(CultureInfo.InvariantCulture, "{0}:{1:R}:{2:R}", Time.frameCount, Time.deltaTime,
                Time.fixedDeltaTime));
        }
    }

    public static class TimeSetters
    {
        public static string SetAndRead(float fixedStep, float maximumStep, float scale)
        {
            Time.fixedDeltaTime = fixedStep;
            Time.maximumDeltaTime = maximumStep;
            Time.timeScale = scale;
            return string.Format(CultureInfo.InvariantCulture, "{0:R}:{1:R}:{2:R}", Time.fixedDeltaTime,
                Time.maximumDeltaTime, Time.timeScale);
        }
    }
}
