using System.Runtime.CompilerServices;

namespace KorvaEngine
{
    // Static drawing entry points outside the renderer components: the
    // render target, random-write targets and the device's description.
    public sealed class Graphics
    {
        public Graphics()
        {
        }

        // Mip level 0 and face -1 unless given; null selects the screen.
        public static void SetRenderTarget(RenderTexture rt)
        {
            Internal_SetRT(rt, 0, -1);
        }

        public static void SetRenderTarget(RenderTexture rt, int mipLevel)
        {
            Internal_SetRT(rt, mipLevel, -1);
        }

        public static void SetRenderTarget(RenderTexture rt, int mipLevel, int face)
        {
            Internal_SetRT(rt, mipLevel, face);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetRT(RenderTexture rt, int mipLevel, int face);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearRandomWriteTargets();

        public static void SetRandomWriteTarget(int index, RenderTexture uav)
        {
            Internal_SetRandomWriteTargetRT(index, uav);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetRandomWriteTargetRT(int index, RenderTexture uav);

        public static string graphicsDeviceName
        {
            get { return SystemInfo.graphicsDeviceName; }
        }

        public static string graphicsDeviceVendor
        {
            get { return SystemInfo.graphicsDeviceVendor; }
        }

        public static string graphicsDeviceVersion
        {
            get { return SystemInfo.graphicsDeviceVersion; }
        }

        public static bool supportsVertexPrograms
        {
            get { return SystemInfo.supportsVertexPrograms; }
        }
    }
}
