using System;
using KorvaEngine;

namespace KorvaTests
{
    // Prints the collision messages a falling body receives.
    public class CollisionReporter : MonoBehaviour
    {
        public static string s_Log = "";

        void OnCollisionEnter(Collision c)
        {
            ContactPoint[] points = c.contacts;
            s_Log += "enter " + c.gameObject.name + " " + (c.rigidbody == null) + " " + (points.Length > 0)
                + " " + (points.Length > 0 ? points[0].thisCollider.gameObject.name + "/" + points[0].otherCollider.gameObject.name
                                           : "") + " " + (points.Length > 0 ? points[0].normal.y.ToString("0") : "") + ";";
        }

        void OnCollisionExit(Collision c)
        {
            s_Log += "exit " + c.collider.gameObject.name + ";";
        }
    }

    public static class BodyProbes
    {
        private static GameObject s_Floor, s_Box;

        public static void MakeFallingBox()
        {
            CollisionReporter.s_Log = "";
            s_Floor = new GameObject("Floor");
            s_Floor.transform.position = new Vector3(0, -0.5f, 100);
            s_Floor.AddComponent<BoxCollider>().size = new Vector3(20, 1, 20);
            s_Box = new GameObject("Faller");
            s_Box.transform.position = new Vector3(0, 2, 100);
            s_Box.AddComponent<BoxCollider>();
            Rigidbody body = s_Box.AddComponent<Rigidbody>();
            body.mass = 2;
            s_Box.AddComponent<CollisionReporter>();
        }

        public static string Report()
        {
            Rigidbody body = s_Box.GetComponent<Rigidbody>();
            return CollisionReporter.s_Log + "y=" + s_Box.transform.position.y.ToString("0.0") + " m=" + body.mass
                + " k=" + body.isKinematic + " g=" + body.useGravity
                + " c=" + (s_Box.GetComponent<BoxCollider>().attachedRigidbody == body);
        }

        public static string Lift()
        {
            Rigidbody body = s_Box.GetComponent<Rigidbody>();
            body.position = new Vector3(0, 40, 100);
            body.velocity = Vector3.zero;
            return body.position.y.ToString("0");
        }

        public static string Push()
        {
            Rigidbody body = s_Box.GetComponent<Rigidbody>();
            body.useGravity = false;
            body.velocity = Vector3.zero;
            body.AddForce(new Vector3(2, 0, 0), ForceMode.Impulse);
            string s = body.velocity.x.ToString("0.0");
            body.constraints = (RigidbodyConstraints)127;
            s += "," + (int)body.constraints + "," + body.freezeRotation;
            ConstantForce push = s_Box.AddComponent<ConstantForce>();
            push.force = new Vector3(0, 4, 0);
            return s + "," + push.force.y;
        }

        public static void Destroy()
        {
            KorvaEngine.Object.DestroyImmediate(s_Box);
            KorvaEngine.Object.DestroyImmediate(s_Floor);
        }
    }
}
