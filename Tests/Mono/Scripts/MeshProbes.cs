using System;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using KorvaEngine;

namespace KorvaTests
{
    // Mesh, mesh filter, combine and static batching use through the script
    // API; each case answers its observations as one line of text.
    public static class MeshProbes
    {
        static string F(float v)
        {
            return ((float)Math.Round(v, 3) + 0f).ToString(CultureInfo.InvariantCulture);
        }

        static string F(Vector3 v)
        {
            return "(" + F(v.x) + "," + F(v.y) + "," + F(v.z) + ")";
        }

        static string F(Vector2 v)
        {
            return "(" + F(v.x) + "," + F(v.y) + ")";
        }

        static string F(int[] values)
        {
            return string.Join(",", Array.ConvertAll(values, v => v.ToString(CultureInfo.InvariantCulture)));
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
                return e.GetType().Name + (e.Message.Length > 0 && e is NullReferenceException ? ":" + e.Message : "");
            }
        }

        static Vector3[] Quad()
        {
            return new Vector3[] { new Vector3(0, 0, 0), new Vector3(1, 0, 0), new Vector3(1, 1, 0), new Vector3(0, 1, 0) };
        }

        // A mesh of count vertices, whole triangles of them in one list.
        public static Mesh MakeMesh(int count, string name)
        {
            Vector3[] vertices = new Vector3[count];
            int[] triangles = new int[count - count % 3];
            for (int i = 0; i < count; i++)
            {
                vertices[i] = new Vector3(i % 3, i / 3, 0);
                if (i < triangles.Length)
                    triangles[i] = i;
            }
            Mesh mesh = new Mesh();
            mesh.name = name;
            mesh.vertices = vertices;
            mesh.triangles = triangles;
            return mesh;
        }

        public static string RoundTrip()
        {
            Mesh mesh = new Mesh();
            string empty = mesh.vertices.Length + "/" + mesh.colors32.Length + "/" + mesh.isReadable;
            mesh.vertices = Quad();
            mesh.normals = new Vector3[] { Vector3.forward, Vector3.forward, Vector3.forward, Vector3.back };
            mesh.uv = new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(1, 1), new Vector2(0.5f, 1) };
            mesh.uv2 = new Vector2[] { new Vector2(2, 0), new Vector2(2, 0), new Vector2(2, 0), new Vector2(2, 3) };
            mesh.colors32 = new Color32[] { new Color32(255, 0, 0, 255), new Color32(0, 255, 0, 255),
                                            new Color32(0, 0, 255, 255), new Color32(1, 2, 3, 4) };
            mesh.subMeshCount = 2;
            mesh.SetTriangles(new int[] { 0, 1, 2 }, 0);
            mesh.SetIndices(new int[] { 0, 1, 2, 3 }, MeshTopology.Lines, 1);

            BoneWeight[] weights = new BoneWeight[4];
            for (int i = 0; i < 4; i++)
            {
                weights[i].weight0 = 0.75f;
                weights[i].weight1 = 0.25f;
                weights[i].boneIndex0 = i % 2;
                weights[i].boneIndex1 = 1 - i % 2;
            }
            mesh.boneWeights = weights;
            Matrix4x4 pose = Matrix4x4.identity;
            pose.m03 = 5f;
            mesh.bindposes = new Matrix4x4[] { Matrix4x4.identity, pose };

            Vector3[] vertices = mesh.vertices;
            BoneWeight[] readWeights = mesh.boneWeights;
            Matrix4x4[] poses = mesh.bindposes;
            Color32 c = mesh.colors32[3];
            string observed = string.Join(" ", new string[] {
                "empty=" + empty,
                "v=" + mesh.vertexCount + F(vertices[2]),
                "n=" + F(mesh.normals[3]),
                "uv=" + F(mesh.uv[3]) + F(mesh.uv1[3]),
                "c32=" + c.r + "," + c.g + "," + c.b + "," + c.a,
                "sub=" + mesh.subMeshCount,
                "t0=" + F(mesh.GetTriangles(0)),
                "i1=" + F(mesh.GetIndices(1)) + ":" + mesh.GetTopology(1),
                "bw=" + readWeights.Length + ":" + readWeights[3].boneIndex0 + "," + readWeights[3].boneIndex1 + "," +
                    F(readWeights[3].weight0) + "," + (readWeights[1] == weights[1]),
                "bind=" + poses.Length + ":" + F(poses[1].m03),
                "bounds=" + F(mesh.bounds.center) + F(mesh.bounds.extents),
            });
            mesh.Clear();
            return observed + " cleared=" + mesh.vertexCount + "/" + mesh.GetTriangles(0).Length;
        }

        // Reading and writing a mesh the engine marked unreadable.
        public static string Unreadable(Mesh mesh)
        {
            int before = mesh.vertexCount;
            mesh.vertices = Quad();
            mesh.MarkDynamic();
            mesh.UploadMeshData(false);
            return mesh.vertices.Length + "/" + mesh.triangles.Length + "/" + mesh.colors32.Length + "/" + mesh.isReadable +
                   "/" + (mesh.vertexCount == before);
        }

        public static string SubMeshChecks()
        {
            Mesh mesh = MakeMesh(6, "Checks");
            mesh.subMeshCount = 3;
            mesh.subMeshCount = -1;
            string count = mesh.subMeshCount.ToString();
            MeshTopology outside = mesh.GetTopology(3);
            mesh.triangles = new int[] { 0, 1, 2, 3 };
            return count + " " + (int)outside + " " + mesh.subMeshCount;
        }

        static CombineInstance Instance(Mesh mesh, Vector3 offset)
        {
            CombineInstance instance = new CombineInstance();
            instance.mesh = mesh;
            instance.transform = Matrix4x4.TRS(offset, Quaternion.identity, Vector3.one);
            return instance;
        }

        public static string Combine()
        {
            Mesh a = MakeMesh(3, "A");
            Mesh b = MakeMesh(3, "B");
            CombineInstance[] inputs = { Instance(a, Vector3.zero), Instance(b, new Vector3(10, 0, 0)) };

            Mesh merged = new Mesh();
            merged.name = "Merged";
            merged.CombineMeshes(inputs);
            Mesh split = new Mesh();
            split.CombineMeshes(inputs, false);

            CombineInstance none = new CombineInstance();
            none.mesh = a;
            none.mesh = null;

            // A target among its own inputs stays as it was.
            CombineInstance[] selfInputs = { Instance(merged, Vector3.zero), Instance(a, Vector3.zero) };
            merged.CombineMeshes(selfInputs);

            return merged.vertexCount + "/" + merged.subMeshCount + " " + F(merged.vertices[4]) + " " + split.vertexCount +
                   "/" + split.subMeshCount + " " + (none.mesh == null) + " " + (inputs[1].mesh == b);
        }

        // Objects under root with one mesh each of the given sizes, the i-th
        // with the i-th material (materials in ascending instance id, which
        // is the batching order), then static batching of root. Answers each
        // object's mesh name and batch state.
        public static string StaticBatch(GameObject root, Material[] materials, int[] sizes)
        {
            Array.Sort(materials, (x, y) => x.GetInstanceID().CompareTo(y.GetInstanceID()));
            List<GameObject> objects = new List<GameObject>();
            for (int i = 0; i < sizes.Length; i++)
            {
                GameObject go = new GameObject("Part" + i, typeof(MeshFilter), typeof(MeshRenderer));
                go.transform.parent = root.transform;
                go.GetComponent<MeshFilter>().sharedMesh = MakeMesh(sizes[i], "Mesh" + i);
                go.renderer.sharedMaterial = materials[i];
                objects.Add(go);
            }
            StaticBatchingUtility.Combine(root);
            List<string> parts = new List<string>();
            foreach (GameObject go in objects)
            {
                Mesh mesh = go.GetComponent<MeshFilter>().sharedMesh;
                Renderer renderer = go.renderer;
                parts.Add(mesh.name + ":" + mesh.vertexCount + ":" + renderer.isPartOfStaticBatch);
            }
            return string.Join(" | ", parts.ToArray());
        }

        // Equality of bone weights: the operator tolerates what the vector
        // operator tolerates, Equals is exact; foreign types are unequal.
        public static string BoneWeights()
        {
            BoneWeight a = new BoneWeight();
            a.weight0 = 0.5f;
            a.boneIndex0 = 2;
            BoneWeight b = a;
            b.weight0 = 0.5f + 1e-7f;
            BoneWeight c = a;
            c.boneIndex1 = 1;
            return (a == b) + " " + a.Equals(b) + " " + a.Equals((object)a) + " " + a.Equals(5) + " " + (a != c) + " " +
                   (a.GetHashCode() == ((BoneWeight)(object)a).GetHashCode());
        }

        // A renderer with more materials than its mesh has sub-meshes keeps
        // one per sub-mesh (with a warning); one material on a mesh of three
        // sub-meshes contributes sub-mesh 0 only.
        public static string BatchMaterialTrim(GameObject root, Material[] materials)
        {
            Mesh single = MakeMesh(3, "Single");
            Mesh three = MakeMesh(9, "Three");
            three.subMeshCount = 3;
            for (int i = 0; i < 3; i++)
                three.SetTriangles(new int[] { 3 * i, 3 * i + 1, 3 * i + 2 }, i);
            GameObject a = new GameObject("Many", typeof(MeshFilter), typeof(MeshRenderer));
            GameObject b = new GameObject("Few", typeof(MeshFilter), typeof(MeshRenderer));
            a.transform.parent = root.transform;
            b.transform.parent = root.transform;
            a.GetComponent<MeshFilter>().sharedMesh = single;
            a.renderer.sharedMaterials = materials;
            b.GetComponent<MeshFilter>().sharedMesh = three;
            b.renderer.sharedMaterial = materials[0];
            StaticBatchingUtility.Combine(root);
            Mesh combined = a.GetComponent<MeshFilter>().sharedMesh;
            return a.renderer.sharedMaterials.Length + " " + combined.vertexCount + " " + combined.subMeshCount + " " +
                   b.renderer.isPartOfStaticBatch;
        }

        // A combine record whose id field names an object that is not a mesh
        // (set through reflection, as a script can): it reads as no mesh and
        // the combine skips it.
        public static string ForgedCombineInstance(GameObject notAMesh)
        {
            object boxed = new CombineInstance();
            typeof(CombineInstance).GetField("m_MeshInstanceID", BindingFlags.NonPublic | BindingFlags.Instance)
                .SetValue(boxed, notAMesh.GetInstanceID());
            CombineInstance forged = (CombineInstance)boxed;
            forged.transform = Matrix4x4.identity;
            Mesh target = new Mesh();
            target.CombineMeshes(new CombineInstance[] { forged, Instance(MakeMesh(3, "Real"), Vector3.zero) });
            return (forged.mesh == null) + " " + target.vertexCount;
        }

        public static string VertexCountOf(Mesh mesh)
        {
            try
            {
                return mesh.vertexCount.ToString(CultureInfo.InvariantCulture);
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        static Mesh s_KeptMesh;
        static MeshFilter s_KeptFilter;

        public static void Keep(Mesh mesh, MeshFilter filter)
        {
            s_KeptMesh = mesh;
            s_KeptFilter = filter;
        }

        // Each use of the objects the test has destroyed since Keep.
        public static string UseKept()
        {
            Mesh m = s_KeptMesh;
            MeshFilter f = s_KeptFilter;
            return string.Join(" ", new string[] {
                Raised(() => { Vector3[] v = m.vertices; }),
                Raised(() => m.triangles = new int[0]),
                Raised(() => { int n = m.vertexCount; }),
                Raised(() => { Mesh x = f.sharedMesh; }),
                Raised(() => f.mesh = null),
                (m == null) + "," + (f == null),
            });
        }
    }
}
