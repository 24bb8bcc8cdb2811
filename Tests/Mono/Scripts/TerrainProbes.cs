using System.Collections.Generic;
using System.Globalization;
using KorvaEngine;
using Object = KorvaEngine.Object;

namespace KorvaTests
{
    // Script-side uses of terrains, their data and records. Each answers its
    // observations as text.
    public static class TerrainProbes
    {
        static List<Object> s_Made = new List<Object>();

        static string R(float v)
        {
            return v.ToString("0.####", CultureInfo.InvariantCulture);
        }

        static string C(Color c)
        {
            return R(c.r) + "," + R(c.g) + "," + R(c.b) + "," + R(c.a);
        }

        public static void DestroyMade()
        {
            foreach (Object o in s_Made)
                if (o != null)
                    Object.DestroyImmediate(o);
            s_Made.Clear();
        }

        static string Try(System.Action action)
        {
            try
            {
                action();
                return "ok";
            }
            catch (System.Exception e)
            {
                return e.GetType().Name + ":" + e.Message;
            }
        }

        // The records' defaults and the tree colour's byte conversion.
        public static string Records()
        {
            DetailPrototype d = new DetailPrototype();
            SplatPrototype s = new SplatPrototype();
            TreePrototype t = new TreePrototype();
            TreeInstance tree = new TreeInstance();
            tree.color = new Color(1.5f, -0.2f, 0.5f, 1f);
            return "detail " + C(d.healthyColor) + " " + C(d.dryColor) + " " + R(d.minWidth) + " " + R(d.maxWidth) + " " +
                   R(d.minHeight) + " " + R(d.maxHeight) + " " + R(d.noiseSpread) + " " + R(d.bendFactor) + " " +
                   (int)d.renderMode + " " + d.usePrototypeMesh + "; splat " + R(s.tileSize.x) + "," + R(s.tileSize.y) +
                   " " + R(s.tileOffset.x) + "," + R(s.tileOffset.y) + "; tree " + (t.prefab == null) + " " +
                   R(t.bendFactor) + "; color " + C(tree.color);
        }

        // Height blocks at and past the map's edge, reads outside it, and
        // alphamaps of the wrong layer count.
        public static string HeightChecks()
        {
            TerrainData data = new TerrainData();
            s_Made.Add(data);
            int w = data.heightmapWidth, h = data.heightmapHeight;
            float[,] block = new float[2, 3];
            block[1, 2] = 0.5f;
            string inside = Try(() => data.SetHeights(w - 3, h - 2, block));
            string written = R(data.GetHeights(w - 1, h - 1, 1, 1)[0, 0]);
            string past = Try(() => data.SetHeights(w - 2, 0, block));
            string negative = Try(() => data.SetHeights(-1, 0, block));
            string nullHeights = Try(() => data.SetHeights(0, 0, null));
            string wideRead = Try(() => data.GetHeights(0, 0, w + 1, h));
            string negativeRead = Try(() => data.GetHeights(-1, 0, 1, 1));
            string fullRead = data.GetHeights(0, 0, w, h).Length.ToString();
            string layers = Try(() => data.SetAlphamaps(0, 0, new float[1, 1, data.alphamapLayers + 1]));
            return w + "x" + h + " resolution " + data.heightmapResolution + "; inside " + inside + " " + written +
                   "; past " + past + "; negative " + negative + "; null " + nullHeights + "; wide read " + wideRead +
                   "; negative read " + negativeRead + "; full read " + fullRead + "; layers " + layers +
                   "; alphamap textures " + data.alphamapTextures.Length;
        }

        // Tree arrays are copies; prototype arrays with null parts.
        public static string TreeArrays()
        {
            TerrainData data = new TerrainData();
            s_Made.Add(data);
            data.treePrototypes = new TreePrototype[] { new TreePrototype(), new TreePrototype() };
            TreeInstance a = new TreeInstance();
            a.position = new Vector3(1.3f, -0.2f, 0.5f);
            a.prototypeIndex = 7;
            data.treeInstances = new TreeInstance[] { a };
            TreeInstance[] back = data.treeInstances;
            back[0].prototypeIndex = 0;
            TreeInstance again = data.treeInstances[0];
            string nullElement = Try(() => data.treePrototypes = new TreePrototype[] { new TreePrototype(), null });
            int kept = data.treePrototypes.Length;
            data.treePrototypes = null;
            string nullInstances = Try(() => data.treeInstances = null);
            return "validated " + R(again.position.x) + "," + R(again.position.y) + "," + R(again.position.z) + " index " +
                   again.prototypeIndex + "; null element " + nullElement + " kept " + kept + "; null list " +
                   data.treePrototypes.Length + "; null instances " + nullInstances;
        }

        // A new terrain component's settings through its instance.
        public static string Settings()
        {
            GameObject go = new GameObject("terrain probe");
            s_Made.Add(go);
            Terrain terrain = go.AddComponent<Terrain>();
            string first = R(terrain.treeDistance);
            terrain.treeDistance = 300;
            terrain.detailObjectDensity = 2;
            terrain.lightmapSize = 512;
            go.SendMessage("ShiftLightmapIndex", 3);
            terrain.basemapDistance = 250;
            string active = (Terrain.activeTerrain == terrain) + " " + Terrain.activeTerrains.Length;
            terrain.enabled = false;
            string afterDisable = (Terrain.activeTerrain == null) + " " + Terrain.activeTerrains.Length;
            return "tree distance " + first + " -> " + R(terrain.treeDistance) + "; density " +
                   R(terrain.detailObjectDensity) + "; lightmap size " + terrain.lightmapSize + "; lightmap index " +
                   terrain.lightmapIndex + "; splatmap " + R(terrain.splatmapDistance) + "; active " + active +
                   "; disabled " + afterDisable;
        }

        // The height under a point is above the terrain's own position.
        public static string SampleHeight()
        {
            TerrainData data = new TerrainData();
            s_Made.Add(data);
            data.size = new Vector3(64, 10, 64);
            GameObject go = Terrain.CreateTerrainGameObject(data);
            s_Made.Add(go);
            go.transform.position = new Vector3(0, 100, 0);
            Terrain terrain = go.GetComponent(typeof(Terrain)) as Terrain;
            TerrainCollider collider = go.GetComponent(typeof(TerrainCollider)) as TerrainCollider;
            float[,] ridge = new float[1, 1];
            ridge[0, 0] = 0.5f;
            data.SetHeights(16, 16, ridge);
            return "flat " + R(terrain.SampleHeight(new Vector3(5, 0, 5))) + "; ridge " +
                   R(terrain.SampleHeight(new Vector3(32, 0, 32))) + "; static " + go.isStatic + "; collider data " +
                   (collider.terrainData == data) + "; user " + data.HasUser(go);
        }

        // Detail layer blocks: a written block reads back; blocks outside the
        // detail map, however large, are refused with the out-of-bounds text
        // and write nothing.
        public static string DetailChecks()
        {
            TerrainData data = new TerrainData();
            s_Made.Add(data);
            data.SetDetailResolution(32, 8);
            data.detailPrototypes = new DetailPrototype[] { new DetailPrototype() };
            int[,] three = new int[2, 2];
            three[1, 1] = 3;
            data.SetDetailLayer(10, 10, 0, three);
            string back = data.GetDetailLayer(10, 10, 2, 2, 0)[1, 1].ToString();
            string hugeRead = Try(() => data.GetDetailLayer(0, 0, 1 << 30, 1 << 30, 0));
            string negativeRead = Try(() => data.GetDetailLayer(0, -1, 1, 1, 0));
            string pastWrite = Try(() => data.SetDetailLayer(31, 0, 0, three));
            string kept = data.GetDetailLayer(30, 0, 2, 2, 0)[0, 1].ToString();
            return "back " + back + "; huge read " + hugeRead + "; negative read " + negativeRead + "; past write " +
                   pastWrite + " kept " + kept;
        }

        // A destroyed terrain component refuses further use instead of
        // working on its released instance.
        public static string DestroyedTerrain()
        {
            GameObject go = new GameObject("destroyed terrain probe");
            s_Made.Add(go);
            Terrain terrain = go.AddComponent<Terrain>();
            terrain.treeDistance = 123;
            string before = R(terrain.treeDistance);
            Object.DestroyImmediate(terrain);
            string after = Try(() => terrain.treeDistance = 50);
            return "before " + before + "; after " + after;
        }
    }
}
