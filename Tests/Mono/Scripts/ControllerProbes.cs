using System;
using KorvaEngine;

namespace KorvaTests
{
    // Prints the touches a moving character controller reports.
    public class ControllerHitReporter : MonoBehaviour
    {
        public static string s_Log = "";

        void OnControllerColliderHit(ControllerColliderHit hit)
        {
            s_Log += hit.collider.gameObject.name + "/" + (hit.controller == GetComponent<CharacterController>()) + "/"
                + hit.normal.x.ToString("0") + ";";
        }
    }

    public static class ControllerProbes
    {
        // A floor at y 0 and a wall whose face is at x 1; a controller of
        // the default size standing at the origin walks into the wall.
        public static string WalkIntoWall()
        {
            ControllerHitReporter.s_Log = "";
            GameObject floor = new GameObject("Floor");
            floor.transform.position = new Vector3(0, -0.5f, 200);
            floor.AddComponent<BoxCollider>().size = new Vector3(20, 1, 20);
            GameObject wall = new GameObject("Wall");
            wall.transform.position = new Vector3(1.5f, 1, 200);
            wall.AddComponent<BoxCollider>().size = new Vector3(1, 2, 4);
            GameObject walker = new GameObject("Walker");
            walker.transform.position = new Vector3(0, 1.2f, 200);
            CharacterController controller = walker.AddComponent<CharacterController>();
            string before = controller.velocity.x.ToString("0.0") + "," + controller.isGrounded;
            walker.AddComponent<ControllerHitReporter>();
            CollisionFlags down = controller.Move(new Vector3(0, -1, 0));
            ControllerHitReporter.s_Log = "";
            CollisionFlags flags = controller.Move(new Vector3(2, -0.1f, 0));
            string result = before + ";" + down + ";" + flags + ";" + controller.collisionFlags + ";"
                + controller.isGrounded + ";" + walker.transform.position.x.ToString("0.00") + ";"
                + controller.radius.ToString("0.0") + "," + controller.height.ToString("0") + ","
                + controller.slopeLimit + "," + controller.stepOffset.ToString("0.0") + "," + controller.detectCollisions
                + ";" + ControllerHitReporter.s_Log;
            controller.center = new Vector3(0, 1, 0);
            result += ";" + controller.center.y.ToString("0");
            DestroyNow(floor);
            DestroyNow(wall);
            DestroyNow(walker);
            return result;
        }

        // A destroyed controller's Move throws from the native side.
        public static string MoveDestroyed()
        {
            GameObject walker = new GameObject("Gone");
            CharacterController controller = walker.AddComponent<CharacterController>();
            DestroyNow(controller);
            try
            {
                controller.Move(Vector3.one);
                return "no exception";
            }
            catch (NullReferenceException)
            {
                return "NullReferenceException";
            }
            finally
            {
                DestroyNow(walker);
            }
        }

        private static void DestroyNow(KorvaEngine.Object o)
        {
            KorvaEngine.Object.DestroyImmediate(o);
        }
    }
}
