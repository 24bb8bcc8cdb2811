using System;
using KorvaEngine;

namespace KorvaTests
{
    // Cloth through its managed classes: a sheet made by script, pinned to
    // a collider, its settings and vertices; a skinned cloth's coefficients
    // and fading.
    public static class ClothProbes
    {
        private static GameObject s_Sheet, s_Post, s_Cape;

        // A sheet of 3 x 3 vertices, side 2, in the XZ plane.
        private static Mesh MakeSheet()
        {
            Mesh mesh = new Mesh();
            Vector3[] points = new Vector3[9];
            Vector3[] up = new Vector3[9];
            for (int z = 0; z < 3; ++z)
                for (int x = 0; x < 3; ++x)
                {
                    points[z * 3 + x] = new Vector3(x - 1, 0, z - 1);
                    up[z * 3 + x] = new Vector3(0, 1, 0);
                }
            mesh.vertices = points;
            mesh.normals = up;
            mesh.triangles = new int[] {0, 3, 1, 1, 3, 4, 1, 4, 2, 2, 4, 5, 3, 6, 4, 4, 6, 7, 4, 7, 5, 5, 7, 8};
            return mesh;
        }

        // The defaults of a cloth added from code, a value out of range
        // (logged and refused), the sheet pinned along one edge with only a
        // collider named, and a force with no mode named.
        public static string MakeSheetCloth()
        {
            s_Post = new GameObject("ClothPost");
            s_Post.transform.position = new Vector3(-1, 5, 400);
            BoxCollider post = s_Post.AddComponent<BoxCollider>();
            post.size = new Vector3(0.1f, 0.1f, 3);
            s_Sheet = new GameObject("ClothSheet");
            s_Sheet.transform.position = new Vector3(0, 5, 400);
            InteractiveCloth cloth = s_Sheet.AddComponent<InteractiveCloth>();
            s_Sheet.AddComponent<ClothRenderer>();
            string result = cloth.friction + "," + cloth.density + "," + cloth.attachmentTearFactor + ","
                + cloth.attachmentResponse + "," + cloth.thickness + "," + cloth.stretchingStiffness + ","
                + cloth.useGravity + "," + cloth.vertices.Length + "," + (cloth.mesh == null) + ","
                + s_Sheet.GetComponent<ClothRenderer>().pauseWhenNotVisible;
            cloth.thickness = 0.05f;
            cloth.stretchingStiffness = 0;
            cloth.bendingStiffness = 1.5f;
            cloth.externalAcceleration = new Vector3(0, 0, 1);
            Mesh sheet = MakeSheet();
            cloth.mesh = sheet;
            cloth.AttachToCollider(post);
            cloth.AddForceAtPosition(new Vector3(0, 0, 0), new Vector3(1, 5, 400), 0.5f);
            result += ";" + cloth.stretchingStiffness + "," + cloth.bendingStiffness + "," + (cloth.mesh == sheet)
                + "," + cloth.vertices.Length + "," + cloth.normals[4].y + "," + cloth.externalAcceleration.z + ","
                + cloth.isTeared + "," + cloth.enabled;
            return result;
        }

        // The sheet's far corner after the test stepped it, and whether its
        // pinned corner stayed.
        public static string SheetReport()
        {
            InteractiveCloth cloth = s_Sheet.GetComponent<InteractiveCloth>();
            Vector3[] v = cloth.vertices;
            string result = (v[2].y < 4.5f) + "," + (Math.Abs(v[0].y - 5) < 0.001f) + "," + (Math.Abs(v[0].x + 1) < 0.001f);
            cloth.enabled = false;
            result += "," + cloth.enabled;
            KorvaEngine.Object.DestroyImmediate(s_Sheet);
            KorvaEngine.Object.DestroyImmediate(s_Post);
            try
            {
                float unused = cloth.friction;
                result += ",no exception" + unused;
            }
            catch (NullReferenceException)
            {
                result += ",NullReferenceException";
            }
            return result;
        }

        // A skinned cloth on a skinned renderer: one coefficient per vertex,
        // a list one short is refused with the message, a full one kept.
        // Returns the instance id last.
        public static string MakeCape()
        {
            s_Cape = new GameObject("ClothCape");
            SkinnedMeshRenderer renderer = s_Cape.AddComponent<SkinnedMeshRenderer>();
            renderer.sharedMesh = MakeSheet();
            SkinnedCloth cloth = s_Cape.AddComponent<SkinnedCloth>();
            ClothSkinningCoefficient[] list = cloth.coefficients;
            string result = list.Length + "," + list[0].maxDistance + "," + list[0].collisionSphereRadius + ","
                + cloth.worldVelocityScale + "," + cloth.worldAccelerationScale;
            cloth.coefficients = new ClothSkinningCoefficient[8];
            result += ";" + cloth.coefficients[0].maxDistance;
            list[3].maxDistance = 0.25f;
            cloth.coefficients = list;
            result += "," + cloth.coefficients[3].maxDistance;
            return result + ";" + cloth.GetInstanceID();
        }

        public static void FadeOut()
        {
            s_Cape.GetComponent<SkinnedCloth>().SetEnabledFading(false);
        }

        public static string CapeReport()
        {
            SkinnedCloth cloth = s_Cape.GetComponent<SkinnedCloth>();
            string result = cloth.enabled.ToString();
            KorvaEngine.Object.DestroyImmediate(s_Cape);
            return result;
        }
    }
}
