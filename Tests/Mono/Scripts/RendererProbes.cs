using System;
using System.Globalization;
using KorvaEngine;

namespace KorvaTests
{
    // Renderer use through the script API on a renderer the test made, with
    // materials the test made; each case answers its observations.
    public static class RendererProbes
    {
        static string Names(Material[] materials)
        {
            return string.Join(",", Array.ConvertAll(materials, m => m == null ? "null" : m.name));
        }

        static string Raised(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name + (e.Message.Length > 0 ? ":" + e.Message : "");
            }
        }

        // The renderer starts with one empty material slot.
        public static string Materials(Renderer renderer, Material a, Material b, Material c)
        {
            string start = (renderer.sharedMaterial == null) + "/" + renderer.sharedMaterials.Length;
            renderer.sharedMaterial = a;
            Material first = renderer.material;
            Material second = renderer.material;
            string copies = (first == second) + "/" + first.name + "/" + a.name + "/" + (renderer.sharedMaterial == first) +
                            "/" + (first != a);

            renderer.sharedMaterials = new Material[] { a, b, c };
            renderer.material = b;
            string three = Names(renderer.sharedMaterials);
            Material[] own = renderer.materials;
            string ownNames = Names(own) + "/" + (renderer.materials[2] == own[2]);

            renderer.sharedMaterials = new Material[] { c, null };
            string withNull = Names(renderer.sharedMaterials);
            renderer.sharedMaterials = new Material[0];
            string emptied = renderer.sharedMaterials.Length + "/" + (renderer.sharedMaterial == null);
            renderer.material = a;
            string one = Names(renderer.sharedMaterials);
            string refused = Raised(() => renderer.sharedMaterials = null) + "/" + Names(renderer.sharedMaterials);
            return string.Join(" ", new string[] { start, copies, three, ownNames, withNull, emptied, one, refused });
        }

        public static string Fields(Renderer renderer)
        {
            renderer.sortingOrder = 40000;
            string order = renderer.sortingOrder.ToString(CultureInfo.InvariantCulture);
            string unset = renderer.lightmapIndex.ToString(CultureInfo.InvariantCulture);
            renderer.lightmapIndex = 3;
            string three = renderer.lightmapIndex.ToString(CultureInfo.InvariantCulture);
            renderer.lightmapIndex = 300;
            string over = renderer.lightmapIndex.ToString(CultureInfo.InvariantCulture);
            renderer.lightmapTilingOffset = new Vector4(0.5f, 0.25f, 0.125f, 2f);
            Vector4 tiling = renderer.lightmapTilingOffset;
            renderer.castShadows = false;
            renderer.useLightProbes = true;
            renderer.lightProbeAnchor = renderer.transform;
            renderer.enabled = false;
            string flags = renderer.castShadows + "/" + renderer.receiveShadows + "/" + renderer.useLightProbes + "/" +
                           (renderer.lightProbeAnchor == renderer.transform) + "/" + renderer.enabled + "/" +
                           renderer.isPartOfStaticBatch;
            renderer.enabled = true;
            Mesh quad = new Mesh();
            quad.vertices = new Vector3[] { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(1, 2, 0) };
            renderer.GetComponent<MeshFilter>().sharedMesh = quad;
            Bounds bounds = renderer.bounds;
            flags += string.Format(CultureInfo.InvariantCulture, " {0},{1},{2}/{3},{4},{5}", bounds.center.x,
                                   bounds.center.y, bounds.center.z, bounds.extents.x, bounds.extents.y,
                                   bounds.extents.z);
            flags += " '" + renderer.sortingLayerName + "'";
            return order + " " + unset + " " + three + " " + over + " " +
                   string.Format(CultureInfo.InvariantCulture, "{0},{1},{2},{3}", tiling.x, tiling.y, tiling.z, tiling.w) +
                   " " + flags;
        }

        static Renderer s_Kept;

        public static void Keep(Renderer renderer)
        {
            s_Kept = renderer;
        }

        public static string UseKept()
        {
            Renderer r = s_Kept;
            return string.Join(" ", new string[] {
                Raised(() => { Material m = r.material; }),
                Raised(() => r.sharedMaterials = new Material[0]),
                Raised(() => { int n = r.sortingOrder; }),
                Raised(() => { Bounds b = r.bounds; }),
                (r == null).ToString(),
            });
        }
    }
}
