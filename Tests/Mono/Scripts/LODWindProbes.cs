using System.Collections.Generic;
using System.Globalization;
using KorvaEngine;
using Object = KorvaEngine.Object;

namespace KorvaTests
{
    // Script-side uses of LOD groups and wind zones. Each answers its
    // observations as text.
    public static class LODWindProbes
    {
        static List<GameObject> s_Made = new List<GameObject>();

        static string R(float v)
        {
            return v.ToString(CultureInfo.InvariantCulture);
        }

        public static void DestroyMade()
        {
            foreach (GameObject go in s_Made)
                if (go != null)
                    Object.DestroyImmediate(go);
            s_Made.Clear();
        }

        static GameObject Make(string name)
        {
            GameObject go = new GameObject(name);
            s_Made.Add(go);
            return go;
        }

        static LOD[] Levels(float[] heights, Renderer[] renderers)
        {
            LOD[] lods = new LOD[heights.Length];
            for (int i = 0; i < heights.Length; ++i)
                lods[i] = new LOD(heights[i], new Renderer[] { renderers[i % renderers.Length], null });
            return lods;
        }

        // A group with the given number of levels (heights falling from 0.95
        // by 0.1), each listing one of three renderers; answered for native
        // inspection.
        public static LODGroup MakeGroup(int levels)
        {
            GameObject go = Make("group");
            LODGroup group = go.AddComponent<LODGroup>();
            Renderer[] renderers = new Renderer[3];
            for (int i = 0; i < 3; ++i)
                renderers[i] = Make("level " + i).AddComponent<MeshRenderer>();
            float[] heights = new float[levels];
            for (int i = 0; i < levels; ++i)
                heights[i] = 0.95f - 0.1f * i;
            group.SetLODS(Levels(heights, renderers));
            return group;
        }

        // Heights set in order, out of order and out of range.
        public static string SetLevels(LODGroup group, float a, float b)
        {
            group.SetLODS(Levels(new float[] { a, b }, new Renderer[] { null }));
            return group.lodCount.ToString();
        }

        public static string Properties(LODGroup group)
        {
            group.localReferencePoint = new Vector3(1, 2, 3);
            group.size = 4;
            Vector3 p = group.localReferencePoint;
            string before = R(p.x) + "," + R(p.y) + "," + R(p.z) + " " + R(group.size) + " " + group.enabled;
            group.enabled = false;
            string after = group.enabled.ToString();
            group.enabled = true;
            return before + " " + after;
        }

        public static void Force(LODGroup group, int index)
        {
            group.ForceLOD(index);
        }

        public static string WindRoundTrip()
        {
            WindZone zone = Make("wind").AddComponent<WindZone>();
            string defaults = zone.mode + " " + R(zone.radius) + " " + R(zone.windMain) + " " + R(zone.windTurbulence) +
                              " " + R(zone.windPulseMagnitude) + " " + R(zone.windPulseFrequency);
            zone.mode = WindZoneMode.Spherical;
            zone.radius = -5;
            zone.windMain = 2.5f;
            zone.windTurbulence = 0.25f;
            zone.windPulseMagnitude = 3;
            zone.windPulseFrequency = 0.5f;
            string set = zone.mode + " " + R(zone.radius) + " " + R(zone.windMain) + " " + R(zone.windTurbulence) +
                         " " + R(zone.windPulseMagnitude) + " " + R(zone.windPulseFrequency);
            return defaults + " / " + set;
        }

        public static string AfterDestroy()
        {
            LODGroup group = Make("doomed group").AddComponent<LODGroup>();
            WindZone zone = Make("doomed wind").AddComponent<WindZone>();
            DestroyMade();
            return Outcome.TypeOf(() => { int n = group.lodCount; }) + " " +
                   Outcome.TypeOf(() => { group.SetLODS(new LOD[0]); }) + " " +
                   Outcome.TypeOf(() => { zone.radius = 1; });
        }
    }
}
