using System.Runtime.CompilerServices;
using KorvaEngine;
using NVector3 = System.Numerics.Vector3;
using NQuaternion = System.Numerics.Quaternion;

namespace KorvaBench
{
    // The same arithmetic on the engine's value types and on the base
    // library's System.Numerics types, n iterations per call; the result is
    // returned so the work cannot be dropped.
    public static class ValueTypeLoops
    {
        public static float EngineVector3(int n)
        {
            Vector3 a = new Vector3(1, 2, 3), b = new Vector3(0.5f, -1, 2), acc = Vector3.zero;
            for (int i = 0; i < n; ++i)
            {
                Vector3 c = Vector3.Cross(a, b) + a * 0.5f - b;
                acc += c.normalized * Vector3.Dot(a, c);
                a.x += 0.001f;
            }
            return acc.x + acc.y + acc.z;
        }

        public static float NumericsVector3(int n)
        {
            NVector3 a = new NVector3(1, 2, 3), b = new NVector3(0.5f, -1, 2), acc = NVector3.Zero;
            for (int i = 0; i < n; ++i)
            {
                NVector3 c = NVector3.Cross(a, b) + a * 0.5f - b;
                acc += NVector3.Normalize(c) * NVector3.Dot(a, c);
                a.X += 0.001f;
            }
            return acc.X + acc.Y + acc.Z;
        }

        public static float EngineQuaternion(int n)
        {
            Quaternion q = new Quaternion(0.1f, 0.2f, 0.3f, 0.927f), r = new Quaternion(0, 0.38268343f, 0, 0.92387953f);
            Vector3 v = new Vector3(1, 0, 0);
            for (int i = 0; i < n; ++i)
            {
                q = q * r;
                v = q * v;
            }
            return q.x + v.x;
        }

        public static float NumericsQuaternion(int n)
        {
            NQuaternion q = new NQuaternion(0.1f, 0.2f, 0.3f, 0.927f), r = new NQuaternion(0, 0.38268343f, 0, 0.92387953f);
            NVector3 v = new NVector3(1, 0, 0);
            for (int i = 0; i < n; ++i)
            {
                q = q * r;
                v = NVector3.Transform(v, q);
            }
            return q.X + v.X;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int NormalCrossing(int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int RawCrossing(int value);

        public static int NormalCrossings(int n)
        {
            int sum = 0;
            for (int i = 0; i < n; ++i)
                sum += NormalCrossing(i);
            return sum;
        }

        public static int RawCrossings(int n)
        {
            int sum = 0;
            for (int i = 0; i < n; ++i)
                sum += RawCrossing(i);
            return sum;
        }
    }
}
