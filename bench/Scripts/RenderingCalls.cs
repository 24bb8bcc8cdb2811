using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using KorvaEngine;

namespace KorvaBench
{
    // Loops of rendering internal calls, each run once per benchmark
    // iteration from native code.
    public static class RenderingCalls
    {
        // Does nothing; registered by the benchmark through the same outer
        // entry as the engine's calls: the floor of any internal call.
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int EmptyCall(Mesh mesh);

        public static int Getters(Mesh mesh, int count)
        {
            int sum = 0;
            for (int i = 0; i < count; i++)
                sum += mesh.vertexCount;
            return sum;
        }

        public static int EmptyCalls(Mesh mesh, int count)
        {
            int sum = 0;
            for (int i = 0; i < count; i++)
                sum += EmptyCall(mesh);
            return sum;
        }

        public static int Vertices(Mesh mesh, int count)
        {
            int sum = 0;
            for (int i = 0; i < count; i++)
                sum += mesh.vertices.Length;
            return sum;
        }

        // The same bytes as Vertices copies, into a new array each time.
        public static int MarshalCopies(IntPtr source, int floats, int count)
        {
            int sum = 0;
            for (int i = 0; i < count; i++)
            {
                float[] copy = new float[floats];
                Marshal.Copy(source, copy, 0, floats);
                sum += copy.Length / 3;
            }
            return sum;
        }
    }
}
