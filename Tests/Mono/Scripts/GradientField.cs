using System.Text;
using KorvaEngine;

namespace KorvaTests
{
    // A gradient field between two plain fields.
    public class GradientField : MonoBehaviour
    {
        public int before = 0;
        public Gradient gradient;
        public int after = 0;

        public void Fill()
        {
            before = 5;
            gradient = new Gradient();
            gradient.SetKeys(
                new GradientColorKey[] {
                    new GradientColorKey(new Color(0, 0, 1), 1), new GradientColorKey(new Color(1, 0, 0), 0),
                    new GradientColorKey(new Color(0, 1, 0), 0.5f) },
                new GradientAlphaKey[] { new GradientAlphaKey(1, 0), new GradientAlphaKey(0.2f, 1) });
            after = 9;
        }

        private static int Byte(float channel)
        {
            return Mathf.RoundToInt(channel * 255);
        }

        // The keys as the native gradient gives them back (bytes and times in
        // 1/65535), then the colour it evaluates half-way between keys 0 and 1.
        public string Describe()
        {
            if (gradient == null)
                return before + " null " + after;
            StringBuilder text = new StringBuilder();
            text.Append(before).Append(' ');
            foreach (GradientColorKey key in gradient.colorKeys)
                text.Append(Byte(key.color.r)).Append(',').Append(Byte(key.color.g)).Append(',')
                    .Append(Byte(key.color.b)).Append('@').Append(Mathf.RoundToInt(key.time * 65535)).Append(' ');
            foreach (GradientAlphaKey key in gradient.alphaKeys)
                text.Append(Byte(key.alpha)).Append('@').Append(Mathf.RoundToInt(key.time * 65535)).Append(' ');
            Color quarter = gradient.Evaluate(0.25f);
            return text.Append(Byte(quarter.r)).Append(',').Append(Byte(quarter.g)).Append(',').Append(Byte(quarter.b))
                .Append(',').Append(Byte(quarter.a)).Append(' ').Append(after).ToString();
        }
    }
}
