using System;
using System.Reflection;
using KorvaEngine;

namespace KorvaTests
{
    // Compute shaders and buffers as scripts use them on a device without
    // compute support.
    public static class ComputeProbes
    {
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
            string released = Outcome.TypeOf(() => { int c = buffer.count; });

            // An address a script wrote into the handle is not taken as a buffer.
            ComputeBuffer forged = new ComputeBuffer(4, 4);
            FieldInfo handle = typeof(ComputeBuffer).GetField("m_Ptr", BindingFlags.NonPublic | BindingFlags.Instance);
            IntPtr real = (IntPtr)handle.GetValue(forged);
            handle.SetValue(forged, new IntPtr(0x1000));
            string forgedCount = Outcome.TypeOf(() => { int c = forged.count; });
            string forgedData = Outcome.TypeOf(() => { forged.SetData(new float[4]); });
            handle.SetValue(forged, real);
            string restored = forged.count.ToString();
            forged.Dispose();
            return string.Join(" | ", new string[] { sizes, kept, released, forgedCount, forgedData, restored });
        }

        // Buffers bound to a material and to the global properties, as a
        // random-write target, as indirect draw arguments; vertex lights from
        // an array with a null entry.
        public static string Bindings()
        {
            Material material = new Material("Shader \"Test/Buffers\" { SubShader { Pass { } } }");
            ComputeBuffer buffer = new ComputeBuffer(4, 16);
            string before = material.HasProperty("_Data").ToString();
            material.SetBuffer("_Data", buffer);
            KorvaEngine.Shader.SetGlobalBuffer("_GlobalData", buffer);
            string after = material.HasProperty("_Data").ToString();
            string nullTarget = Outcome.TypeOf(() => Graphics.SetRandomWriteTarget(0, (ComputeBuffer)null));
            string target = Outcome.TypeOf(() => Graphics.SetRandomWriteTarget(0, buffer));
            Graphics.ClearRandomWriteTargets();
            Graphics.DrawProceduralIndirect(MeshTopology.Triangles, buffer);
            string lights = Outcome.TypeOf(() => Graphics.SetupVertexLights(new Light[] { null }));
            return string.Join(" ", new string[] { before, after, nullTarget, target, lights });
        }

        // A released buffer binds nothing.
        public static string BindReleasedGlobally()
        {
            ComputeBuffer buffer = new ComputeBuffer(4, 16);
            buffer.Release();
            KorvaEngine.Shader.SetGlobalBuffer("_GlobalData", buffer);
            return "bound";
        }

        public static string Shader(ComputeShader shader)
        {
            shader.SetFloat("_Scale", 2);
            shader.SetInts("_Counts", 1, 2, 3);
            shader.Dispatch(0, 1, 1, 1);
            return shader.FindKernel("NoSuchKernel") + " " +
                   Outcome.TypeOf(() => { shader.SetBuffer(0, "_Data", null); }) + " " +
                   Outcome.TypeOf(() => { shader.SetTexture(0, "_Tex", null); });
        }
    }
}
