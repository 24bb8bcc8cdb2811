using System.Globalization;
using KorvaEngine;

namespace KorvaTests
{
    // Lens flares, projectors and occlusion areas and portals as scripts use
    // them; each case answers what it read back.
    public static class ProjectionEffectProbes
    {
        static string F(float v)
        {
            return v.ToString("0.###", CultureInfo.InvariantCulture);
        }

        // The flare's fields go to the native side and come back; a flare
        // that is not a flare asset clears the reference.
        public static string LensFlareFields(LensFlare lensFlare, Object notAFlare)
        {
            lensFlare.brightness = 2.5f;
            lensFlare.fadeSpeed = 6;
            lensFlare.color = new Color(0.5f, 0.25f, 1, 0.75f);
            lensFlare.flare = notAFlare as Flare;
            Color c = lensFlare.color;
            return F(lensFlare.brightness) + " " + F(lensFlare.fadeSpeed) + " " + F(c.r) + "," + F(c.g) + "," +
                   F(c.b) + "," + F(c.a) + " " + (lensFlare.flare == null);
        }

        // Every field is stored as given, with no repair.
        public static string ProjectorFields(Projector projector, Material material)
        {
            projector.nearClipPlane = 0;
            projector.farClipPlane = 0;
            projector.fieldOfView = 45;
            projector.aspectRatio = 2;
            projector.orthographic = true;
            projector.orthographicSize = 3.5f;
            projector.ignoreLayers = 1 << 4;
            projector.material = material;
            string first = F(projector.nearClipPlane) + " " + F(projector.farClipPlane) + " " +
                           F(projector.fieldOfView) + " " + F(projector.aspectRatio) + " " + projector.orthographic +
                           " " + F(projector.orthographicSize) + " " + projector.ignoreLayers + " " +
                           (projector.material == material);
            projector.material = null;
            return first + " " + (projector.material == null);
        }

        public static string OcclusionFields(OcclusionArea area, OcclusionPortal portal)
        {
            area.center = new Vector3(1, 2, 3);
            area.size = new Vector3(4, 5, 6);
            bool wasOpen = portal.open;
            portal.open = false;
            Vector3 c = area.center, s = area.size;
            return F(c.x) + "," + F(c.y) + "," + F(c.z) + " " + F(s.x) + "," + F(s.y) + "," + F(s.z) + " " + wasOpen +
                   " " + portal.open;
        }
    }
}
