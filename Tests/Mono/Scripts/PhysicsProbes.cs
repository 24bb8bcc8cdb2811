using System;
using KorvaEngine;

namespace KorvaTests
{
    // Script rays against box colliders on layers 0, 2 and 5 in a row along
    // +z (at 5, 10 and 15; unit boxes).
    public static class PhysicsProbes
    {
        private class HitHolder
        {
            public RaycastHit hit;
        }

        private static GameObject[] s_Row;

        private static GameObject Box(string name, float z, int layer)
        {
            GameObject go = new GameObject(name);
            go.layer = layer;
            go.transform.position = new Vector3(0, 0, z);
            go.AddComponent<BoxCollider>();
            return go;
        }

        public static void MakeRow()
        {
            s_Row = new GameObject[] { Box("L0", 5, 0), Box("L2", 10, 2), Box("L5", 15, 5) };
        }

        public static void DestroyRow()
        {
            foreach (GameObject go in s_Row)
                DestroyNow(go);
            s_Row = null;
        }

        private static void DestroyNow(GameObject go)
        {
            KorvaEngine.Object.DestroyImmediate(go);
        }

        private static string Name(RaycastHit hit)
        {
            return hit.collider != null ? hit.collider.gameObject.name : "none";
        }

        private static string Cast(int mask)
        {
            RaycastHit hit;
            bool any = Physics.Raycast(Vector3.zero, Vector3.forward, out hit, float.PositiveInfinity, mask);
            return any ? Name(hit) + "@" + hit.distance.ToString("0.00") : "miss";
        }

        public static string Rays()
        {
            RaycastHit hit;
            string s = "";
            s += (Physics.Raycast(Vector3.zero, Vector3.forward, out hit) ? Name(hit) : "miss") + ";";
            s += "n" + hit.normal.z.ToString("0") + ";";
            s += Cast(1 << 2 | 1 << 5) + ";";
            s += Cast(1 << 5) + ";";
            s += Physics.RaycastAll(new Ray(Vector3.zero, Vector3.forward), 100, -1).Length + ";";
            s += Physics.RaycastAll(Vector3.zero, Vector3.forward).Length + ";";
            s += Physics.Raycast(Vector3.zero, Vector3.forward, 4.4f) + ";";
            s += Physics.Linecast(Vector3.zero, new Vector3(0, 0, 4.6f)) + ";";
            s += Physics.Linecast(Vector3.one, Vector3.one) + ";";
            // Without layer 0 the default mask skips layer 2 and meets layer 5.
            s_Row[0].GetComponent<BoxCollider>().enabled = false;
            s += Cast(Physics.DefaultRaycastLayers) + ";";
            s_Row[0].GetComponent<BoxCollider>().enabled = true;
            s += Cast(Physics.DefaultRaycastLayers);
            return s;
        }

        // Triggers are hit or not as the manager's setting said when their
        // shapes were built.
        public static string TriggerRay()
        {
            s_Row[0].GetComponent<BoxCollider>().isTrigger = true;
            string s = Cast(-1);
            s_Row[0].GetComponent<BoxCollider>().isTrigger = false;
            return s + ";" + Cast(-1);
        }

        public static string Overlaps()
        {
            return Physics.OverlapSphere(new Vector3(0, 0, 7.5f), 3).Length + ";"
                + Physics.OverlapSphere(new Vector3(0, 0, 7.5f), 3, Physics.DefaultRaycastLayers).Length + ";"
                + Physics.CheckSphere(new Vector3(0, 0, 7.5f), 1) + ";"
                + Physics.CheckSphere(new Vector3(0, 0, 10), 1) + ";"
                + Physics.CheckCapsule(new Vector3(0, 3, 5), new Vector3(0, -3, 5), 0.2f) + ";"
                + Physics.SphereCast(new Vector3(0, 0.9f, 0), 0.5f, Vector3.forward, out s_Held.hit) + ";"
                + Name(s_Held.hit) + "@" + s_Held.hit.distance.ToString("0.0");
        }

        private static HitHolder s_Held = new HitHolder();

        // Hits kept in heap records and arrays name their colliders after the
        // collector has moved everything it can.
        public static string SurvivesCollections()
        {
            RaycastHit[] all = Physics.RaycastAll(Vector3.zero, Vector3.forward, 100, -1);
            Physics.Raycast(Vector3.zero, Vector3.forward, out s_Held.hit, 100, -1);
            for (int i = 0; i < 4; ++i)
            {
                object[] garbage = new object[1000];
                for (int j = 0; j < garbage.Length; ++j)
                    garbage[j] = new byte[64];
                GC.Collect();
                GC.WaitForPendingFinalizers();
            }
            // RaycastAll keeps the kit's order, which need not follow distance.
            string[] names = new string[all.Length];
            for (int i = 0; i < all.Length; ++i)
                names[i] = Name(all[i]);
            Array.Sort(names, StringComparer.Ordinal);
            return Name(s_Held.hit) + "," + string.Join(",", names);
        }

        public static string ScaledBox()
        {
            GameObject go = new GameObject("Scaled");
            go.transform.localScale = new Vector3(1, -1, 0.5f);
            BoxCollider box = go.AddComponent<BoxCollider>();
            box.size = new Vector3(2, 4, 6);
            Vector3 e = box.bounds.extents;
            Vector3 extents = box.extents;
            string s = e.x.ToString("0.00") + "," + e.y.ToString("0.00") + "," + e.z.ToString("0.00") + ";"
                + extents.x + "," + extents.y + "," + extents.z + ";" + (box.attachedRigidbody == null);
            RaycastHit hit;
            s += ";" + box.Raycast(new Ray(new Vector3(5, 0, 0), Vector3.left), out hit, 10) + "@"
                + hit.distance.ToString("0.00");
            box.enabled = false;
            s += ";" + box.Raycast(new Ray(new Vector3(5, 0, 0), Vector3.left), out hit, 10) + "," + (hit.collider == null);
            KorvaEngine.Object.DestroyImmediate(go);
            return s;
        }
    }
}
