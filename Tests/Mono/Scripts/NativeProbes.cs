using System;
using System.Runtime.CompilerServices;
using KorvaEngine;

namespace KorvaTests
{
    // Internal calls implemented by the test host.
    public static class NativeProbe
    {
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RaiseNullReference(string text);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RaiseArgument(string text);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RaiseIndex(int index);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RaiseKorva(int length);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void RaiseNullObject();
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int RequireNonNullLength(string text);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern string RoundTrip(string text);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern Vector3 MakeVector(float x, float y, float z);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern void INTERNAL_get_vector(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)] public static extern int ResolveOrThrow(KorvaEngine.Object wrapper);

        static string Describe(Exception e) { return e.GetType().Name + ":" + e.Message; }

        public static string CatchNullReference(string text)
        {
            try { RaiseNullReference(text); return "not raised"; }
            catch (NullReferenceException e) { return Describe(e); }
        }

        public static string CatchArgument(string text)
        {
            try { RaiseArgument(text); return "not raised"; }
            catch (ArgumentException e) { return Describe(e); }
        }

        public static string CatchIndex(int index)
        {
            try { RaiseIndex(index); return "not raised"; }
            catch (IndexOutOfRangeException e) { return Describe(e); }
        }

        public static int CatchKorvaLength(int length)
        {
            try { RaiseKorva(length); return -1; }
            catch (KorvaException e) { return e.Message.Length; }
        }

        public static string CatchNullObject()
        {
            try { RaiseNullObject(); return "not raised"; }
            catch (NullReferenceException e) { return Describe(e); }
        }

        public static string CatchRequireNonNull(string text)
        {
            try { return "length:" + RequireNonNullLength(text); }
            catch (NullReferenceException e) { return Describe(e); }
        }

        public static string VectorByValue() { return MakeVector(1.5f, -2.0f, 3.25f).ToString(); }

        public static string VectorByReference()
        {
            Vector3 v;
            INTERNAL_get_vector(out v);
            return v.ToString();
        }

        public static string ResolveWrapper(KorvaEngine.Object wrapper)
        {
            try { return "id:" + ResolveOrThrow(wrapper); }
            catch (NullReferenceException e) { return Describe(e); }
        }

        public static bool EqualsNull(KorvaEngine.Object o) { return o == null; }
        public static bool Same(KorvaEngine.Object a, KorvaEngine.Object b) { return a == b; }
        public static KorvaEngine.Object MakeUnlinked() { return new KorvaEngine.Object(); }
    }
}
