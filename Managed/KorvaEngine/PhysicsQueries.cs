using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KorvaEngine
{
    // What a 3D ray query hit: the point, the surface normal, the triangle,
    // the distance along the ray, the texture coordinate and the collider.
    [StructLayout(LayoutKind.Sequential)]
    public struct RaycastHit
    {
        private Vector3 m_Point;
        private Vector3 m_Normal;
        private int m_FaceID;
        private float m_Distance;
        private Vector2 m_UV;
        private Collider m_Collider;

        public Vector3 point { get { return m_Point; } set { m_Point = value; } }
        public Vector3 normal { get { return m_Normal; } set { m_Normal = value; } }

        // (1 - u - v, u, v) of the hit inside its triangle.
        public Vector3 barycentricCoordinate
        {
            get { return new Vector3(1.0f - (m_UV.y + m_UV.x), m_UV.x, m_UV.y); }
            set { m_UV = new Vector2(value.y, value.z); }
        }

        public float distance { get { return m_Distance; } set { m_Distance = value; } }
        public int triangleIndex { get { return m_FaceID; } }

        private static Vector2 CalculateRaycastTexCoord(Collider col, Vector2 uv, Vector3 point, int face, int index)
        {
            Vector2 result;
            INTERNAL_CALL_CalculateRaycastTexCoord(out result, col, ref uv, ref point, face, index);
            return result;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_CalculateRaycastTexCoord(out Vector2 result, Collider col, ref Vector2 uv,
                                                                          ref Vector3 point, int face, int index);

        public Vector2 textureCoord
        {
            get { return CalculateRaycastTexCoord(collider, m_UV, m_Point, m_FaceID, 0); }
        }
        public Vector2 secondaryTextureCoord
        {
            get { return CalculateRaycastTexCoord(collider, m_UV, m_Point, m_FaceID, 1); }
        }
        public Vector2 secondaryTextureCoordAlias
        {
            get { return CalculateRaycastTexCoord(collider, m_UV, m_Point, m_FaceID, 1); }
        }

        // The second set mapped by the renderer's lightmap tiling and offset.
        public Vector2 lightmapCoord
        {
            get
            {
                Vector2 c = CalculateRaycastTexCoord(collider, m_UV, m_Point, m_FaceID, 1);
                if (collider != null && collider.renderer != null)
                {
                    Vector4 t = collider.renderer.lightmapTilingOffset;
                    c.x = c.x * t.x + t.z;
                    c.y = c.y * t.y + t.w;
                }
                return c;
            }
        }

        public Collider collider { get { return m_Collider; } }

        // The rigidbody the hit collider is attached to, or null.
        public Rigidbody rigidbody
        {
            get { return m_Collider != null ? m_Collider.attachedRigidbody : null; }
        }

        public Transform transform
        {
            get
            {
                Rigidbody body = rigidbody;
                if (body != null)
                    return body.transform;
                if (collider != null)
                    return collider.transform;
                return null;
            }
        }
    }

    // The scripts' front to the 3D physics scene: settings, queries and
    // collision filtering. Every overload fills defaults and ends in an
    // internal call.
    public class Physics
    {
        // Every layer but layer 2 ("Ignore Raycast"), and every layer.
        public const int DefaultRaycastLayers = -5;
        public const int AllLayers = -1;

        public static Vector3 gravity
        {
            get { Vector3 v = Vector3.zero; INTERNAL_get_gravity(ref v); return v; }
            set { INTERNAL_set_gravity(ref value); }
        }
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_get_gravity(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] private static extern void INTERNAL_set_gravity(ref Vector3 value);

        public static extern float minPenetrationForPenalty
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern float bounceThreshold
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static float bounceThresholdAlias
        {
            get { return bounceThreshold; }
            set { bounceThreshold = value; }
        }
        public static extern float sleepVelocity
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern float sleepAngularVelocity
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern float maxAngularVelocity
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern int solverIterationCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }
        public static extern float penetrationPenaltyForce
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        private static bool Internal_Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo,
                                             float distance, int layerMask)
        {
            return INTERNAL_CALL_Internal_Raycast(ref origin, ref direction, out hitInfo, distance, layerMask);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_Internal_Raycast(ref Vector3 origin, ref Vector3 direction,
                                                                  out RaycastHit hitInfo, float distance,
                                                                  int layerMask);

        private static bool Internal_CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                                 out RaycastHit hitInfo, float distance, int layerMask)
        {
            return INTERNAL_CALL_Internal_CapsuleCast(ref point1, ref point2, radius, ref direction, out hitInfo,
                                                      distance, layerMask);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_Internal_CapsuleCast(ref Vector3 point1, ref Vector3 point2,
                                                                      float radius, ref Vector3 direction,
                                                                      out RaycastHit hitInfo, float distance,
                                                                      int layerMask);

        private static bool Internal_RaycastTest(Vector3 origin, Vector3 direction, float distance, int layerMask)
        {
            return INTERNAL_CALL_Internal_RaycastTest(ref origin, ref direction, distance, layerMask);
        }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_Internal_RaycastTest(ref Vector3 origin, ref Vector3 direction,
                                                                      float distance, int layerMask);

        public static bool Raycast(Vector3 origin, Vector3 direction, float distance)
        { return Internal_RaycastTest(origin, direction, distance, DefaultRaycastLayers); }
        public static bool Raycast(Vector3 origin, Vector3 direction)
        { return Internal_RaycastTest(origin, direction, float.PositiveInfinity, DefaultRaycastLayers); }
        public static bool Raycast(Vector3 origin, Vector3 direction, float distance, int layerMask)
        { return Internal_RaycastTest(origin, direction, distance, layerMask); }
        public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo, float distance)
        { return Internal_Raycast(origin, direction, out hitInfo, distance, DefaultRaycastLayers); }
        public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo)
        { return Internal_Raycast(origin, direction, out hitInfo, float.PositiveInfinity, DefaultRaycastLayers); }
        public static bool Raycast(Vector3 origin, Vector3 direction, out RaycastHit hitInfo, float distance,
                                   int layerMask)
        { return Internal_Raycast(origin, direction, out hitInfo, distance, layerMask); }
        public static bool Raycast(Ray ray, float distance)
        { return Internal_RaycastTest(ray.origin, ray.direction, distance, DefaultRaycastLayers); }
        public static bool Raycast(Ray ray)
        { return Internal_RaycastTest(ray.origin, ray.direction, float.PositiveInfinity, DefaultRaycastLayers); }
        public static bool Raycast(Ray ray, float distance, int layerMask)
        { return Internal_RaycastTest(ray.origin, ray.direction, distance, layerMask); }
        public static bool Raycast(Ray ray, out RaycastHit hitInfo, float distance)
        { return Internal_Raycast(ray.origin, ray.direction, out hitInfo, distance, DefaultRaycastLayers); }
        public static bool Raycast(Ray ray, out RaycastHit hitInfo)
        {
            return Internal_Raycast(ray.origin, ray.direction, out hitInfo, float.PositiveInfinity,
                                    DefaultRaycastLayers);
        }
        public static bool Raycast(Ray ray, out RaycastHit hitInfo, float distance, int layerMask)
        { return Internal_Raycast(ray.origin, ray.direction, out hitInfo, distance, layerMask); }

        public static RaycastHit[] RaycastAll(Ray ray, float distance)
        { return RaycastAll(ray.origin, ray.direction, distance, DefaultRaycastLayers); }
        public static RaycastHit[] RaycastAll(Ray ray)
        { return RaycastAll(ray.origin, ray.direction, float.PositiveInfinity, DefaultRaycastLayers); }
        public static RaycastHit[] RaycastAll(Ray ray, float distance, int layerMask)
        { return RaycastAll(ray.origin, ray.direction, distance, layerMask); }
        public static RaycastHit[] RaycastAll(Vector3 origin, Vector3 direction, float distance, int layermask)
        { return INTERNAL_CALL_RaycastAll(ref origin, ref direction, distance, layermask); }
        public static RaycastHit[] RaycastAll(Vector3 origin, Vector3 direction, float distance)
        { return RaycastAll(origin, direction, distance, DefaultRaycastLayers); }
        public static RaycastHit[] RaycastAll(Vector3 origin, Vector3 direction)
        { return RaycastAll(origin, direction, float.PositiveInfinity, DefaultRaycastLayers); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern RaycastHit[] INTERNAL_CALL_RaycastAll(ref Vector3 origin, ref Vector3 direction,
                                                                    float distance, int layermask);

        public static bool Linecast(Vector3 start, Vector3 end)
        { return Linecast(start, end, DefaultRaycastLayers); }
        public static bool Linecast(Vector3 start, Vector3 end, int layerMask)
        {
            Vector3 dir = end - start;
            return Raycast(start, dir, dir.magnitude, layerMask);
        }
        public static bool Linecast(Vector3 start, Vector3 end, out RaycastHit hitInfo)
        { return Linecast(start, end, out hitInfo, DefaultRaycastLayers); }
        public static bool Linecast(Vector3 start, Vector3 end, out RaycastHit hitInfo, int layerMask)
        {
            Vector3 dir = end - start;
            return Raycast(start, dir, out hitInfo, dir.magnitude, layerMask);
        }

        public static Collider[] OverlapSphere(Vector3 position, float radius, int layerMask)
        { return INTERNAL_CALL_OverlapSphere(ref position, radius, layerMask); }
        public static Collider[] OverlapSphere(Vector3 position, float radius)
        { return OverlapSphere(position, radius, AllLayers); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Collider[] INTERNAL_CALL_OverlapSphere(ref Vector3 position, float radius,
                                                                     int layerMask);

        public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                       float distance)
        {
            RaycastHit hit;
            return Internal_CapsuleCast(point1, point2, radius, direction, out hit, distance, DefaultRaycastLayers);
        }
        public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction)
        { return CapsuleCast(point1, point2, radius, direction, float.PositiveInfinity); }
        public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                       float distance, int layerMask)
        {
            RaycastHit hit;
            return Internal_CapsuleCast(point1, point2, radius, direction, out hit, distance, layerMask);
        }
        public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                       out RaycastHit hitInfo, float distance)
        { return Internal_CapsuleCast(point1, point2, radius, direction, out hitInfo, distance, DefaultRaycastLayers); }
        public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                       out RaycastHit hitInfo)
        {
            return Internal_CapsuleCast(point1, point2, radius, direction, out hitInfo, float.PositiveInfinity,
                                        DefaultRaycastLayers);
        }
        public static bool CapsuleCast(Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                       out RaycastHit hitInfo, float distance, int layerMask)
        { return Internal_CapsuleCast(point1, point2, radius, direction, out hitInfo, distance, layerMask); }

        public static bool SphereCast(Vector3 origin, float radius, Vector3 direction, out RaycastHit hitInfo,
                                      float distance)
        { return Internal_CapsuleCast(origin, origin, radius, direction, out hitInfo, distance, DefaultRaycastLayers); }
        public static bool SphereCast(Vector3 origin, float radius, Vector3 direction, out RaycastHit hitInfo)
        {
            return Internal_CapsuleCast(origin, origin, radius, direction, out hitInfo, float.PositiveInfinity,
                                        DefaultRaycastLayers);
        }
        public static bool SphereCast(Vector3 origin, float radius, Vector3 direction, out RaycastHit hitInfo,
                                      float distance, int layerMask)
        { return Internal_CapsuleCast(origin, origin, radius, direction, out hitInfo, distance, layerMask); }
        public static bool SphereCast(Ray ray, float radius, float distance)
        {
            RaycastHit hit;
            return Internal_CapsuleCast(ray.origin, ray.origin, radius, ray.direction, out hit, distance,
                                        DefaultRaycastLayers);
        }
        public static bool SphereCast(Ray ray, float radius)
        { return SphereCast(ray, radius, float.PositiveInfinity); }
        public static bool SphereCast(Ray ray, float radius, float distance, int layerMask)
        {
            RaycastHit hit;
            return Internal_CapsuleCast(ray.origin, ray.origin, radius, ray.direction, out hit, distance, layerMask);
        }
        public static bool SphereCast(Ray ray, float radius, out RaycastHit hitInfo, float distance)
        {
            return Internal_CapsuleCast(ray.origin, ray.origin, radius, ray.direction, out hitInfo, distance,
                                        DefaultRaycastLayers);
        }
        public static bool SphereCast(Ray ray, float radius, out RaycastHit hitInfo)
        { return SphereCast(ray, radius, out hitInfo, float.PositiveInfinity); }
        public static bool SphereCast(Ray ray, float radius, out RaycastHit hitInfo, float distance, int layerMask)
        {
            return Internal_CapsuleCast(ray.origin, ray.origin, radius, ray.direction, out hitInfo, distance,
                                        layerMask);
        }

        public static RaycastHit[] CapsuleCastAll(Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                                  float distance, int layermask)
        { return INTERNAL_CALL_CapsuleCastAll(ref point1, ref point2, radius, ref direction, distance, layermask); }
        public static RaycastHit[] CapsuleCastAll(Vector3 point1, Vector3 point2, float radius, Vector3 direction,
                                                  float distance)
        { return CapsuleCastAll(point1, point2, radius, direction, distance, DefaultRaycastLayers); }
        public static RaycastHit[] CapsuleCastAll(Vector3 point1, Vector3 point2, float radius, Vector3 direction)
        { return CapsuleCastAll(point1, point2, radius, direction, float.PositiveInfinity, DefaultRaycastLayers); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern RaycastHit[] INTERNAL_CALL_CapsuleCastAll(ref Vector3 point1, ref Vector3 point2,
                                                                        float radius, ref Vector3 direction,
                                                                        float distance, int layermask);

        public static RaycastHit[] SphereCastAll(Vector3 origin, float radius, Vector3 direction, float distance)
        { return CapsuleCastAll(origin, origin, radius, direction, distance, DefaultRaycastLayers); }
        public static RaycastHit[] SphereCastAll(Vector3 origin, float radius, Vector3 direction)
        { return CapsuleCastAll(origin, origin, radius, direction, float.PositiveInfinity, DefaultRaycastLayers); }
        public static RaycastHit[] SphereCastAll(Vector3 origin, float radius, Vector3 direction, float distance,
                                                 int layerMask)
        { return CapsuleCastAll(origin, origin, radius, direction, distance, layerMask); }
        public static RaycastHit[] SphereCastAll(Ray ray, float radius, float distance)
        { return CapsuleCastAll(ray.origin, ray.origin, radius, ray.direction, distance, DefaultRaycastLayers); }
        public static RaycastHit[] SphereCastAll(Ray ray, float radius)
        {
            return CapsuleCastAll(ray.origin, ray.origin, radius, ray.direction, float.PositiveInfinity,
                                  DefaultRaycastLayers);
        }
        public static RaycastHit[] SphereCastAll(Ray ray, float radius, float distance, int layerMask)
        { return CapsuleCastAll(ray.origin, ray.origin, radius, ray.direction, distance, layerMask); }

        public static bool CheckSphere(Vector3 position, float radius, int layerMask)
        { return INTERNAL_CALL_CheckSphere(ref position, radius, layerMask); }
        public static bool CheckSphere(Vector3 position, float radius)
        { return CheckSphere(position, radius, DefaultRaycastLayers); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_CheckSphere(ref Vector3 position, float radius, int layerMask);

        public static bool CheckCapsule(Vector3 start, Vector3 end, float radius, int layermask)
        { return INTERNAL_CALL_CheckCapsule(ref start, ref end, radius, layermask); }
        public static bool CheckCapsule(Vector3 start, Vector3 end, float radius)
        { return CheckCapsule(start, end, radius, DefaultRaycastLayers); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool INTERNAL_CALL_CheckCapsule(ref Vector3 start, ref Vector3 end, float radius,
                                                              int layermask);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void IgnoreCollision(Collider collider1, Collider collider2, bool ignore);
        public static void IgnoreCollision(Collider collider1, Collider collider2)
        { IgnoreCollision(collider1, collider2, true); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void IgnoreLayerCollision(int layer1, int layer2, bool ignore);
        public static void IgnoreLayerCollision(int layer1, int layer2)
        { IgnoreLayerCollision(layer1, layer2, true); }
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool GetIgnoreLayerCollision(int layer1, int layer2);
    }
}
