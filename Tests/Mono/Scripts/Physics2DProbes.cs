using System;
using KorvaEngine;

namespace KorvaTests
{
    // Records the 2D collision records its object receives, as the script
    // sees them.
    public class Collision2DReporter : MonoBehaviour
    {
        public static string s_Log = "";
        public static Collision2D s_Last;

        void OnCollisionEnter2D(Collision2D c)
        {
            ContactPoint2D[] points = c.contacts;
            s_Last = c;
            s_Log += "enter " + c.gameObject.name + " " + (c.rigidbody == null) + " " + points.Length + " "
                + (points.Length > 0 ? points[0].collider.gameObject.name + "/" + points[0].otherCollider.gameObject.name
                                     : "") + " " + (points.Length > 0 ? points[0].normal.y.ToString("0") : "")
                + " " + (c.relativeVelocity.y < 0 ? "down" : "up") + " " + (object.ReferenceEquals(c.contacts, points))
                + ";";
        }

        void OnTriggerEnter2D(Collider2D other)
        {
            s_Log += "trigger " + other.gameObject.name + ";";
        }
    }

    // Script-side 2D queries, bodies, colliders and joints.
    public static class Physics2DProbes
    {
        private static GameObject[] s_Row;
        private static GameObject s_Ground, s_Faller;

        private static GameObject Box(string name, float x, int layer)
        {
            GameObject go = new GameObject(name);
            go.layer = layer;
            go.transform.position = new Vector3(x, 0, 0);
            go.AddComponent<BoxCollider2D>();
            return go;
        }

        // Unit boxes on layers 0 (x 2), 2 (x 5) and 5 (x 8) in a row along +x.
        public static void MakeRow()
        {
            s_Row = new GameObject[] { Box("L0", 2, 0), Box("L2", 5, 2), Box("L5", 8, 5) };
        }

        public static void DestroyRow()
        {
            foreach (GameObject go in s_Row)
                KorvaEngine.Object.DestroyImmediate(go);
            s_Row = null;
        }

        private static string Names(RaycastHit2D[] hits, int count)
        {
            string s = "";
            for (int i = 0; i < count; ++i)
                s += (i > 0 ? "," : "") + hits[i].collider.gameObject.name;
            return s;
        }

        public static string Queries()
        {
            string s = "";
            RaycastHit2D first = Physics2D.Raycast(Vector2.zero, Vector2.right);
            s += first.collider.gameObject.name + "@" + first.fraction.ToString("0.00") + " " + (bool)first + " "
                + (first.rigidbody == null) + " " + (first.transform == first.collider.transform) + ";";
            s += Names(Physics2D.RaycastAll(Vector2.zero, Vector2.right), 2) + " "
                + Physics2D.RaycastAll(Vector2.zero, Vector2.right, 100f, -1).Length + ";";
            RaycastHit2D[] room = new RaycastHit2D[2];
            int n = Physics2D.RaycastNonAlloc(new Vector2(10, 0), -Vector2.right, room, 20f, -1);
            s += n + " " + Names(room, n) + " " + room[0].fraction.ToString("0.000") + ";";
            s += Physics2D.RaycastNonAlloc(Vector2.zero, Vector2.right, null) + " "
                + Physics2D.RaycastNonAlloc(Vector2.zero, Vector2.right, new RaycastHit2D[0]) + ";";
            RaycastHit2D none = Physics2D.Raycast(new Vector2(0, 50), Vector2.right);
            s += (none.collider == null) + " " + (bool)none + " " + none.fraction + " " + none.point.x + ";";
            s += Physics2D.RaycastAll(new Vector2(0, 50), Vector2.right).Length + " "
                + (Physics2D.OverlapCircle(new Vector2(0, 50), 1f) == null) + " "
                + Physics2D.OverlapPointAll(new Vector2(0, 50)).Length + ";";
            Collider2D[] found = new Collider2D[4];
            s += Physics2D.OverlapAreaNonAlloc(new Vector2(0, -1), new Vector2(10, 1), found, -1) + " "
                + Physics2D.OverlapCircle(new Vector2(2, 0), 0.1f).gameObject.name + " "
                + Physics2D.Linecast(new Vector2(0, 0), new Vector2(10, 0)).collider.gameObject.name + ";";
            // Hits without a collider sort last; nearer ones first.
            s += none.CompareTo(first) + " " + first.CompareTo(none) + " " + none.CompareTo(none) + " "
                + room[1].CompareTo(room[0]);
            return s;
        }

        public static string Settings()
        {
            Vector2 before = Physics2D.gravity;
            Physics2D.gravity = new Vector2(0, -20);
            string s = Physics2D.gravity.y + " ";
            Physics2D.gravity = before;
            Physics2D.velocityIterations = 0;
            s += Physics2D.velocityIterations + " ";
            Physics2D.velocityIterations = 8;
            Physics2D.IgnoreLayerCollision(8, 9);
            s += Physics2D.GetIgnoreLayerCollision(9, 8) + " ";
            Physics2D.IgnoreLayerCollision(8, 9, false);
            s += Physics2D.GetIgnoreLayerCollision(9, 8);
            return s;
        }

        public static void MakeFallingBox()
        {
            Collision2DReporter.s_Log = "";
            s_Ground = new GameObject("Ground");
            s_Ground.transform.position = new Vector3(0, 0, 0);
            EdgeCollider2D edge = s_Ground.AddComponent<EdgeCollider2D>();
            edge.points = new Vector2[] { new Vector2(-10, 0), new Vector2(10, 0) };
            s_Faller = new GameObject("Faller");
            s_Faller.transform.position = new Vector3(0, 2, 0);
            s_Faller.AddComponent<BoxCollider2D>();
            Rigidbody2D body = s_Faller.AddComponent<Rigidbody2D>();
            body.mass = 2;
            s_Faller.AddComponent<Collision2DReporter>();
        }

        public static string Report()
        {
            Rigidbody2D body = s_Faller.GetComponent<Rigidbody2D>();
            return Collision2DReporter.s_Log + "y=" + s_Faller.transform.position.y.ToString("0.0") + " m=" + body.mass
                + " c=" + (s_Faller.GetComponent<BoxCollider2D>().attachedRigidbody == body)
                + " shapes=" + s_Faller.GetComponent<BoxCollider2D>().shapeCount;
        }

        public static void DestroyFallingBox()
        {
            KorvaEngine.Object.DestroyImmediate(s_Ground);
            KorvaEngine.Object.DestroyImmediate(s_Faller);
            Collision2DReporter.s_Last = null;
        }

        public static string Members()
        {
            string s = "";
            GameObject go = new GameObject("Members");
            Rigidbody2D body = go.AddComponent<Rigidbody2D>();
            body.angularVelocity = 90;
            s += body.angularVelocity + " ";
            // A kinematic body stops at once and stays awake.
            body.isKinematic = true;
            s += body.angularVelocity + " " + body.isKinematic + " " + body.IsAwake() + " ";
            body.interpolation = RigidbodyInterpolation2D.Interpolate;
            s += body.interpolation + ";";
            BoxCollider2D box = go.AddComponent<BoxCollider2D>();
            box.size = new Vector2(2, 3);
            box.center = new Vector2(0.5f, 0);
            s += box.size.x + "," + box.size.y + " " + box.center.x + " " + box.OverlapPoint(new Vector2(1.4f, 1.4f)) + ";";
            PolygonCollider2D poly = new GameObject("Poly").AddComponent<PolygonCollider2D>();
            poly.CreatePrimitive(3, new Vector2(2, 1));
            s += poly.pathCount + " " + poly.GetTotalPointCount() + " " + poly.shapeCount + " ";
            try
            {
                poly.GetPath(-1);
                s += "no exception ";
            }
            catch (IndexOutOfRangeException e)
            {
                s += e.Message + " ";
            }
            poly.pathCount = 0;
            poly.SetPath(0, new Vector2[] { new Vector2(0, 0), new Vector2(1, 0), new Vector2(0, 1) });
            s += poly.pathCount + " " + poly.shapeCount + ";";
            EdgeCollider2D edge = new GameObject("Edge").AddComponent<EdgeCollider2D>();
            s += edge.edgeCount + " " + edge.pointCount + ";";
            PhysicsMaterial2D material = new PhysicsMaterial2D("Bouncy");
            material.bounciness = 2;
            box.sharedMaterial = material;
            s += material.name + " " + material.bounciness + " " + (box.sharedMaterial == material) + ";";
            HingeJoint2D hinge = go.AddComponent<HingeJoint2D>();
            JointMotor2D motor = hinge.motor;
            motor.motorSpeed = 30;
            s += hinge.motor.motorSpeed + " ";
            hinge.motor = motor;
            JointAngleLimits2D limits = new JointAngleLimits2D();
            limits.lowerAngle = 90;
            limits.upperAngle = -90;
            hinge.limits = limits;
            s += hinge.motor.motorSpeed + " " + hinge.useMotor + " " + hinge.limits.lowerAngle + " " + hinge.limits.upperAngle + " ";
            hinge.anchor = new Vector2(1, 2);
            SpringJoint2D spring = go.AddComponent<SpringJoint2D>();
            s += hinge.anchor.y + " " + spring.anchor.y + " " + (hinge.connectedBody == null);
            KorvaEngine.Object.DestroyImmediate(poly.gameObject);
            KorvaEngine.Object.DestroyImmediate(edge.gameObject);
            KorvaEngine.Object.DestroyImmediate(go);
            try
            {
                s += " " + body.mass;
            }
            catch (NullReferenceException)
            {
                s += " destroyed";
            }
            return s;
        }
    }
}
