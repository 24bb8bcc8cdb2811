using System;
using System.Collections;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KorvaEngine
{
    // The records the static batcher hands the native combine.
    public class MeshSubsetCombineUtility
    {
        // One mesh of a batch.
        [StructLayout(LayoutKind.Sequential)]
        public struct MeshInstance
        {
            public int meshInstanceID;
            public Matrix4x4 transform;
            public Vector4 lightmapTilingOffset;
        }

        // One (object, material slot) of a batch: the mesh's sub-mesh and
        // where the mesh's vertices start in the combined mesh.
        [StructLayout(LayoutKind.Sequential)]
        public struct SubMeshInstance
        {
            public int meshInstanceID;
            public int vertexOffset;
            public int gameObjectInstanceID;
            public int subMeshIndex;
            public Matrix4x4 transform;
        }
    }

    // Merges the meshes of static objects into combined meshes, so objects
    // that share a material and lightmap draw together.
    public sealed class StaticBatchingUtility
    {
        public static void Combine(GameObject staticBatchRoot)
        {
            StaticBatchCombiner.Combine(staticBatchRoot, false);
        }

        public static void Combine(GameObject[] gos, GameObject staticBatchRoot)
        {
            StaticBatchCombiner.Combine(gos, staticBatchRoot);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern Mesh InternalCombineVertices(MeshSubsetCombineUtility.MeshInstance[] meshes, string meshName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void InternalCombineIndices(MeshSubsetCombineUtility.SubMeshInstance[] submeshes,
                                                           Mesh combinedMesh);
    }

    internal class StaticBatchCombiner
    {
        // A batch holds at most this many vertices.
        const int kMaxVerticesInBatch = 64000;
        const string kCombinedMeshPrefix = "Combined Mesh";
        const string kRootPrefix = " (root: ";
        const string kNoRootName = "scene";
        const string kRootSuffix = ")";
        const string kBatchNumberSeparator = " ";

        public static void Combine(GameObject staticBatchRoot)
        {
            Combine(staticBatchRoot, false);
        }

        public static void Combine(GameObject staticBatchRoot, bool onlyStaticObjects)
        {
            GameObject[] all = (GameObject[])Object.FindObjectsOfType(typeof(GameObject));
            List<GameObject> kept = new List<GameObject>();
            foreach (GameObject go in all)
            {
                if (staticBatchRoot != null && !go.transform.IsChildOf(staticBatchRoot.transform))
                    continue;
                if (onlyStaticObjects && !go.isStaticBatchable)
                    continue;
                kept.Add(go);
            }
            Combine(kept.ToArray(), staticBatchRoot);
        }

        // The object's mesh filter; a component of any other class counts
        // as none.
        internal static MeshFilter FilterOf(GameObject go)
        {
            return go.GetComponent(typeof(MeshFilter)) as MeshFilter;
        }

        public static void Combine(GameObject[] gos, GameObject staticBatchRoot)
        {
            Matrix4x4 rootMatrix = Matrix4x4.identity;
            Transform rootTransform = null;
            if (staticBatchRoot != null)
            {
                rootMatrix = staticBatchRoot.transform.worldToLocalMatrix;
                rootTransform = staticBatchRoot.transform;
            }

            List<MeshSubsetCombineUtility.MeshInstance> meshes = new List<MeshSubsetCombineUtility.MeshInstance>();
            List<MeshSubsetCombineUtility.SubMeshInstance> subsets = new List<MeshSubsetCombineUtility.SubMeshInstance>();
            List<GameObject> objects = new List<GameObject>();
            int vertexCount = 0;
            int batchIndex = 0;

            Array.Sort(gos, new StaticBatchOrder());

            foreach (GameObject go in gos)
            {
                MeshFilter filter = FilterOf(go);
                if (filter == null)
                    continue;
                Mesh mesh = filter.sharedMesh;
                if (mesh == null || !mesh.canAccess)
                    continue;
                Renderer renderer = filter.renderer;
                if (renderer == null || !renderer.enabled || renderer.staticBatchIndex != 0)
                    continue;

                if (vertexCount + mesh.vertexCount > kMaxVerticesInBatch)
                {
                    MakeBatch(meshes, subsets, objects, rootTransform, batchIndex++);
                    meshes.Clear();
                    subsets.Clear();
                    objects.Clear();
                    vertexCount = 0;
                }

                MeshSubsetCombineUtility.MeshInstance instance = new MeshSubsetCombineUtility.MeshInstance();
                instance.meshInstanceID = mesh.GetInstanceID();
                instance.transform = rootMatrix * go.transform.localToWorldMatrix;
                instance.lightmapTilingOffset = renderer.lightmapTilingOffset;
                meshes.Add(instance);

                Material[] materials = renderer.sharedMaterials;
                int subMeshCount = mesh.subMeshCount;
                if (materials.Length > subMeshCount)
                {
                    Debug.LogWarning("Static batching: the renderer has " + materials.Length +
                                         " materials but its mesh has only " + subMeshCount +
                                         " sub-meshes; the extra materials are dropped.",
                                     renderer);
                    Material[] trimmed = new Material[subMeshCount];
                    Array.Copy(materials, trimmed, subMeshCount);
                    renderer.sharedMaterials = trimmed;
                    materials = trimmed;
                }

                int used = Math.Min(materials.Length, subMeshCount);
                for (int i = 0; i < used; i++)
                {
                    MeshSubsetCombineUtility.SubMeshInstance subset = new MeshSubsetCombineUtility.SubMeshInstance();
                    subset.meshInstanceID = instance.meshInstanceID;
                    subset.vertexOffset = vertexCount;
                    subset.gameObjectInstanceID = go.GetInstanceID();
                    subset.subMeshIndex = i;
                    subset.transform = instance.transform;
                    subsets.Add(subset);
                    objects.Add(go);
                }
                vertexCount += mesh.vertexCount;
            }
            MakeBatch(meshes, subsets, objects, rootTransform, batchIndex);
        }

        // The combined mesh's name: numbered from the second batch on.
        internal static string BatchName(Transform staticBatchRoot, int batchIndex)
        {
            string name = kCombinedMeshPrefix + kRootPrefix + (staticBatchRoot != null ? staticBatchRoot.name : kNoRootName) +
                          kRootSuffix;
            if (batchIndex > 0)
                name += kBatchNumberSeparator + (batchIndex + 1);
            return name;
        }

        static void MakeBatch(List<MeshSubsetCombineUtility.MeshInstance> meshes,
                              List<MeshSubsetCombineUtility.SubMeshInstance> subsets, List<GameObject> objects,
                              Transform staticBatchRoot, int batchIndex)
        {
            if (meshes.Count < 2)
                return;
            MeshSubsetCombineUtility.MeshInstance[] meshArray = meshes.ToArray();
            MeshSubsetCombineUtility.SubMeshInstance[] subsetArray = subsets.ToArray();

            Mesh combined = StaticBatchingUtility.InternalCombineVertices(meshArray, BatchName(staticBatchRoot, batchIndex));
            StaticBatchingUtility.InternalCombineIndices(subsetArray, combined);

            for (int i = 0; i < subsetArray.Length; i++)
            {
                GameObject go = objects[i];
                MeshFilter filter = (MeshFilter)go.GetComponent(typeof(MeshFilter));
                filter.sharedMesh = combined;
                Renderer renderer = go.renderer;
                renderer.SetSubsetIndex(subsetArray[i].subMeshIndex, i);
                renderer.staticBatchRootTransform = staticBatchRoot;
                renderer.enabled = false;
                renderer.enabled = true;
            }
        }
    }

    // Orders objects for batching: by their renderer's first shared
    // material, then by lightmap.
    internal class StaticBatchOrder : IComparer
    {
        static Renderer RendererOf(object value)
        {
            GameObject go = value as GameObject;
            if (go == null)
                return null;
            MeshFilter filter = StaticBatchCombiner.FilterOf(go);
            return filter == null ? null : filter.renderer;
        }

        static int MaterialKey(Renderer renderer)
        {
            if (renderer == null)
                return 0;
            Material material = renderer.sharedMaterial;
            return material == null ? 0 : material.GetInstanceID();
        }

        static int LightmapKey(Renderer renderer)
        {
            return renderer == null ? -1 : renderer.lightmapIndex;
        }

        public int Compare(object a, object b)
        {
            if (object.ReferenceEquals(a, b))
                return 0;
            Renderer ra = RendererOf(a);
            Renderer rb = RendererOf(b);
            int byMaterial = MaterialKey(ra).CompareTo(MaterialKey(rb));
            if (byMaterial != 0)
                return byMaterial;
            return LightmapKey(ra).CompareTo(LightmapKey(rb));
        }
    }
}
