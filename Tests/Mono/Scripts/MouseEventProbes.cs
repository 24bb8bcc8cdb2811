using System;
using System.Collections.Generic;
using System.Reflection;
using KorvaEngine;
using Object = KorvaEngine.Object;

namespace KorvaTests
{
    // Writes every pointer message its object receives into the probes' log.
    public class PointerLog : MonoBehaviour
    {
        void Note(string message) { MouseEventProbes.Log.Add(gameObject.name + ":" + message); }
        void OnPointerEntered() { Note("enter"); }
        void OnPointerHover() { Note("over"); }
        void OnPointerLeft() { Note("exit"); }
        void OnPointerPressed() { Note("down"); }
        void OnPointerDragged() { Note("drag"); }
        void OnPointerReleased() { Note("up"); }
        void OnPointerClicked() { Note("click"); }
    }

    // The mouse-event dispatch driven step by step: either one channel with a
    // hit chosen by the test (a fake hit source standing in for the ray
    // queries), or the whole dispatch over real cameras and GUI layers. The
    // native side sets the pointer and the button between the steps.
    public static class MouseEventProbes
    {
        public static readonly List<string> Log = new List<string>();
        static readonly List<GameObject> s_Made = new List<GameObject>();
        static readonly Dictionary<string, GameObject> s_ByName = new Dictionary<string, GameObject>();

        static readonly Type s_Dispatch = typeof(GameObject).Assembly.GetType("KorvaEngine.SendMouseEvents");
        static readonly Type s_Record = s_Dispatch.GetNestedType("MouseHitRecord", BindingFlags.NonPublic);
        const BindingFlags kStatics = BindingFlags.NonPublic | BindingFlags.Static;

        static GameObject Make(string name)
        {
            GameObject go = new GameObject(name);
            s_Made.Add(go);
            s_ByName[name] = go;
            return go;
        }

        // Forgets what the dispatch remembers of earlier tests and the objects
        // they made.
        public static void Reset()
        {
            foreach (string field in new[] { "m_LastHit", "m_MouseDownHit" })
                Array.Clear((Array)s_Dispatch.GetField(field, kStatics).GetValue(null), 0, 2);
            foreach (GameObject go in s_Made)
                if (go != null)
                    Object.DestroyImmediate(go);
            s_Made.Clear();
            s_ByName.Clear();
            Log.Clear();
        }

        static string TakeLog()
        {
            string text = string.Join(" ", Log.ToArray());
            Log.Clear();
            return text;
        }

        // Objects A and B with logging scripts, and two cameras (not enabled:
        // they only name the channel's record).
        public static void MakeTargets()
        {
            Make("A").AddComponent<PointerLog>();
            Make("B").AddComponent<PointerLog>();
            Make("cam1").AddComponent<Camera>().enabled = false;
            Make("cam2").AddComponent<Camera>().enabled = false;
        }

        // One dispatch of the channel with the hit "target@camera", or none
        // for an empty text; the messages it sent.
        public static string Step(int channel, string hit)
        {
            object record = Activator.CreateInstance(s_Record);
            if (hit.Length > 0)
            {
                string[] parts = hit.Split('@');
                s_Record.GetField("targetObject", BindingFlags.NonPublic | BindingFlags.Instance)
                    .SetValue(record, s_ByName[parts[0]]);
                s_Record.GetField("hitCamera", BindingFlags.NonPublic | BindingFlags.Instance)
                    .SetValue(record, s_ByName[parts[1]].GetComponent<Camera>());
            }
            s_Dispatch.GetMethod("SendEvents", kStatics).Invoke(null, new object[] { channel, record });
            return TakeLog();
        }

        public static void DestroyTarget(string name)
        {
            Object.DestroyImmediate(s_ByName[name]);
        }

        // A 100 x 100 camera at (10, 20) with a GUI layer and a pad four times its
        // size around its middle; a second camera of greater depth over the
        // same rectangle with a GUI layer of its own.
        public static void MakeGUIScene()
        {
            GameObject cameraObject = Make("gui camera");
            Camera camera = cameraObject.AddComponent<Camera>();
            camera.pixelRect = new Rect(10, 20, 100, 100);
            camera.eventMask = 0;
            cameraObject.AddComponent<GUILayer>();
            GameObject pad = Make("pad");
            pad.transform.position = new Vector3(0.5f, 0.5f, 0);
            pad.transform.localScale = new Vector3(4, 4, 1);
            pad.AddComponent<GUITexture>();
            pad.AddComponent<PointerLog>();
            GameObject second = Make("second camera");
            Camera other = second.AddComponent<Camera>();
            other.pixelRect = new Rect(10, 20, 100, 100);
            other.depth = camera.depth + 1;
            second.AddComponent<GUILayer>();
        }

        public static void SetSecondCameraEnabled(bool enabled)
        {
            s_ByName["second camera"].GetComponent<Camera>().enabled = enabled;
        }

        // The whole dispatch of one frame.
        public static string Dispatch(int mouseUsed, int skipTextureCameras)
        {
            s_Dispatch.GetMethod("DoSendMouseEvents", kStatics).Invoke(null, new object[] { mouseUsed, skipTextureCameras });
            return TakeLog();
        }

        // The ray queries with no physics scene: no 3D hit and an empty
        // record, no 2D hit written, and a missing result array refused.
        public static string RayQueries()
        {
            RaycastHit hit;
            bool hit3D = Physics.Raycast(Vector3.zero, Vector3.forward, out hit, 100f, -1);
            RaycastHit2D[] results = new RaycastHit2D[1];
            int count = Physics2D.GetRayIntersectionNonAlloc(new Ray(Vector3.zero, Vector3.forward), results, 100f, -1);
            string refused = "none";
            try
            {
                Physics2D.GetRayIntersectionNonAlloc(new Ray(Vector3.zero, Vector3.forward), null, 100f, -1);
            }
            catch (NullReferenceException)
            {
                refused = "NullReferenceException";
            }
            return hit3D + " " + (hit.collider == null) + " " + hit.distance + " " + (hit.rigidbody == null) + " " +
                   count + " " + (results[0].collider == null) + " " + refused;
        }
    }
}
