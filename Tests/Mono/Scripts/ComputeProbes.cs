using System;
using System.Reflection;
using KorvaEngine;

namespace KorvaTests
{
    // Compute shaders and buffers as scripts use them on a device without
    // compute support.
    public static class ComputeProbes
    {
        static string RaisedType(Action action)
        {
            try
            {
                action();
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().Name;
            }
        }

        public static string Buffers()
        {
            ComputeBuffer buffer = new ComputeBuffer(100, 16);
            string sizes = buffer.count + " " + buffer.stride;
            float[] data = { 1, 2, 3 };
            buffer.SetData(new float[] { 9, 9, 9 });
            buffer.GetData(data);
            string kept = data[0] + "," + data[1] + "," + data[2];
            buffer.Release();
            buffer.Release();
            string released = RaisedType(() => { int c = buffer.count; });

            // An address a script wrote into the handle is not taken as a buffer.
            ComputeBuffer forged = new ComputeBuffer(4, 4);
            FieldInfo handle = typeof(ComputeBuffer).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance);
            IntPtr real = (IntPtr)handle.GetValue(forged);
            handle.SetValue(forged, new IntPtr(0x1000));
            string forgedCount = RaisedType(() => { int c = forged.count; });
            string forgedData = RaisedType(() => { forged.SetData(new float[4]); });
            handle.SetValue(forged, real);
            string restored = forged.count.ToString();
            forged.Dispose();
            return string.Join(" | ", new string[] { sizes, kept, released, forgedCount, forgedData, restored });
        }

        public static string Shader(ComputeShader shader)
        {
            shader.SetFloat("_Scale", 2);
            shader.SetInts("_Counts", 1, 2, 3);
            shader.Dispatch(0, 1, 1, 1);
            return shader.FindKernel("NoSuchKernel") + " " +
                   RaisedType(() => { shader.SetBuffer(0, "_Data", null); }) + " " +
                   RaisedType(() => { shader.SetTexture(0, "_Tex", null); });
        }
    }
}
