using System.Globalization;
using KorvaEngine;

namespace KorvaTests
{
    // Script-side uses of procedural materials; each answers its
    // observations as text.
    public static class ProceduralProbes
    {
        static string R(float v)
        {
            return v.ToString(CultureInfo.InvariantCulture);
        }

        // Sets the tint from the script and regenerates at once.
        public static string SetTintAndRebuild(ProceduralMaterial material, float r, float g, float b)
        {
            material.SetProceduralColor("tint", new Color(r, g, b, 1f));
            material.RebuildTexturesImmediately();
            Color tint = material.GetProceduralColor("tint");
            return R(tint.r) + " " + R(tint.g) + " " + R(tint.b) + " busy=" + material.isProcessing;
        }

        // Values no script should send: each call either does its defined
        // thing or raises into the script; the material keeps working.
        public static string Hostile(ProceduralMaterial material)
        {
            string text = "";
            ProceduralTexture solid = material.GetGeneratedTexture("solid");
            try
            {
                Color32[] pixels = solid.GetPixels32(0, 0, int.MaxValue, int.MaxValue);
                text += "huge=" + (pixels == null ? "null" : pixels.Length.ToString());
            }
            catch (System.Exception e)
            {
                text += "huge=" + e.GetType().Name;
            }
            text += " negative=" + solid.GetPixels32(-5, -5, -3, -3).Length;
            material.SetProceduralEnum("tint", -1);
            material.SetProceduralEnum("tint", int.MaxValue);
            material.SetProceduralColor("tint", new Color(float.NaN, float.PositiveInfinity, float.NegativeInfinity, 1f));
            material.cacheSize = (ProceduralCacheSize)(-7);
            ProceduralMaterial.substanceProcessorUsage = (ProceduralProcessorUsage)99;
            material.animationUpdateRate = int.MinValue;
            material.RebuildTexturesImmediately();
            ProceduralMaterial.substanceProcessorUsage = ProceduralProcessorUsage.OneCore;
            text += " busy=" + material.isProcessing;
            return text;
        }

        // A material made by the constructor is a plain material underneath:
        // the procedural calls refuse it.
        public static string Constructed()
        {
            ProceduralMaterial made = new ProceduralMaterial();
            string text = "";
            try
            {
                text += "has=" + made.HasProceduralProperty("tint");
            }
            catch (System.NullReferenceException)
            {
                text += "has=refused";
            }
            try
            {
                made.SetProceduralFloat("tint", 1f);
                made.RebuildTextures();
                text += " set=done";
            }
            catch (System.NullReferenceException)
            {
                text += " set=refused";
            }
            Object.DestroyImmediate(made);
            return text;
        }

        // What a script reads without changing anything.
        public static string Describe(ProceduralMaterial material)
        {
            string text = "has=" + material.HasProceduralProperty("tint") + " missing=" +
                          material.HasProceduralProperty("nothing") + " missingFloat=" +
                          R(material.GetProceduralFloat("nothing")) + " missingBool=" +
                          material.GetProceduralBoolean("nothing") + " supported=" + ProceduralMaterial.isSupported +
                          " behaviour=" + material.loadingBehavior + " cache=" + (int)material.cacheSize;
            ProceduralPropertyDescription[] descriptions = material.GetProceduralPropertyDescriptions();
            text += " inputs=" + descriptions.Length;
            foreach (ProceduralPropertyDescription d in descriptions)
                text += " " + d.name + ":" + (int)d.type + (d.hasRange ? "r" : "") + ":" + d.enumOptions.Length;
            Texture[] outputs = material.GetGeneratedTextures();
            text += " outputs=" + outputs.Length;
            ProceduralTexture solid = material.GetGeneratedTexture("solid");
            text += " solid=" + (solid != null && solid.GetProceduralMaterial() == material);
            Color32[] pixels = solid.GetPixels32(0, 0, 2, 3);
            text += " pixels=" + pixels.Length;
            return text;
        }
    }
}
