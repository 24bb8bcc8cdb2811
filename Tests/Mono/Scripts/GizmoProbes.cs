using KorvaEngine;

namespace KorvaTests
{
    // Gizmo calls from a script: all accepted, nothing kept.
    public static class GizmoProbes
    {
        public static string UseAll()
        {
            Gizmos.color = new Color(1f, 0f, 0f, 1f);
            Matrix4x4 scaled = Matrix4x4.identity;
            scaled.m00 = 3f;
            Gizmos.matrix = scaled;
            Gizmos.DrawRay(new Ray(Vector3.zero, new Vector3(0f, 1f, 0f)));
            Gizmos.DrawRay(Vector3.zero, Vector3.one);
            Gizmos.DrawWireSphere(Vector3.zero, 1f);
            Gizmos.DrawSphere(Vector3.zero, 1f);
            Gizmos.DrawWireCube(Vector3.zero, Vector3.one);
            Gizmos.DrawCube(Vector3.zero, Vector3.one);
            Gizmos.DrawIcon(Vector3.zero, null);
            Gizmos.DrawGUITexture(new Rect(0f, 0f, 10f, 10f), null);
            Gizmos.DrawGUITexture(new Rect(0f, 0f, 10f, 10f), null, 1, 2, 3, 4, null);
            Gizmos.DrawFrustum(Vector3.zero, 60f, 10f, 1f, 1.5f);
            Color c = Gizmos.color;
            return c.r + "," + c.g + "," + c.b + "," + c.a + " identity " + (Gizmos.matrix == Matrix4x4.identity);
        }
    }
}
