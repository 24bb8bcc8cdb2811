using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KorvaEngine
{
    // The managed face of an engine object. The engine reads and writes the
    // two link fields directly (their offsets are looked up by name when the
    // engine assembly is loaded), so they stay the first two instance fields.
    // A handle whose native object is gone, or that was never bound, counts
    // as null in every comparison.
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
        private int m_InstanceID;
        private IntPtr m_CachedNativePointer;

        public Object()
        {
        }

        public int GetInstanceID()
        {
            return m_InstanceID;
        }

        // Equality follows the native object: a wrapper whose native object
        // is gone equals null.
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool CompareBaseObjectsInternal(Object lhs, Object rhs);

        // A wrapper whose cached native pointer is set is alive: the engine
        // clears the pointer when the native object goes, and the engine's
        // comparison takes a set pointer as alive without a lookup. So a live
        // wrapper against a null reference or another live wrapper is
        // answered here, as the engine answers it, without the native call
        // that every null test of a live object made (several a widget a
        // frame); a wrapper without a pointer still asks the engine, which
        // resolves its id.
        private static bool CompareBaseObjects(Object lhs, Object rhs)
        {
            bool lhsNull = ReferenceEquals(lhs, null), rhsNull = ReferenceEquals(rhs, null);
            bool lhsLive = !lhsNull && lhs.m_CachedNativePointer != IntPtr.Zero;
            bool rhsLive = !rhsNull && rhs.m_CachedNativePointer != IntPtr.Zero;
            if (lhsLive && rhsLive)
                return lhs.m_InstanceID == rhs.m_InstanceID;
            if ((lhsLive && rhsNull) || (rhsLive && lhsNull))
                return false;
            if (lhsNull && rhsNull)
                return true;
            return CompareBaseObjectsInternal(lhs, rhs);
        }

        // An argument of another class compares as a null reference.
        public override bool Equals(object other)
        {
            return CompareBaseObjects(this, other as Object);
        }

        public override int GetHashCode()
        {
            return m_InstanceID;
        }

        public static implicit operator bool(Object exists)
        {
            return !CompareBaseObjects(exists, null);
        }

        public static bool operator ==(Object x, Object y)
        {
            return CompareBaseObjects(x, y);
        }

        public static bool operator !=(Object x, Object y)
        {
            return !CompareBaseObjects(x, y);
        }

        // "name (type)"; "null" once the native object is gone.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public override extern string ToString();

        public extern string name
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern HideFlags hideFlags
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // ---- Cloning ----

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Object Internal_CloneSingle(Object data);

        private static Object Internal_InstantiateSingle(Object data, Vector3 pos, Quaternion rot)
        {
            return INTERNAL_CALL_Internal_InstantiateSingle(data, ref pos, ref rot);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Object INTERNAL_CALL_Internal_InstantiateSingle(Object data, ref Vector3 pos,
                                                                              ref Quaternion rot);

        // A copy named "<name>(Clone)" placed at the world position and
        // rotation.
        public static Object Instantiate(Object original, Vector3 position, Quaternion rotation)
        {
            CheckNullArgument(original, "The object you want to instantiate is null.");
            return Internal_InstantiateSingle(original, position, rotation);
        }

        public static Object Instantiate(Object original)
        {
            CheckNullArgument(original, "The object you want to clone is null.");
            return Internal_CloneSingle(original);
        }

        // Only the reference is tested: a handle whose native object is gone
        // passes and fails in the engine instead.
        private static void CheckNullArgument(object arg, string message)
        {
            if (arg == null)
                throw new ArgumentException(message);
        }

        // ---- Destruction ----

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Destroy(Object obj, [DefaultValue("0.0F")] float t);

        public static void Destroy(Object obj)
        {
            Destroy(obj, 0.0f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyImmediate(Object obj, [DefaultValue("false")] bool allowDestroyingAssets);

        public static void DestroyImmediate(Object obj)
        {
            DestroyImmediate(obj, false);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyObject(Object obj, [DefaultValue("0.0F")] float t);

        public static void DestroyObject(Object obj)
        {
            DestroyObject(obj, 0.0f);
        }

        // Keeps the object when a new level is loaded.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DontDestroyOnLoad(Object target);

        // ---- Searches ----

        // The scene objects of the type in ascending instance-id order; null
        // (with a logged error) for a type that is not an engine type.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindObjectsOfType(Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindSceneObjectsOfType(Type type);

        // The same search with assets and inactive objects included.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object[] FindObjectsOfTypeIncludingAssets(Type type);

        public static Object FindObjectOfType(Type type)
        {
            Object[] objects = FindObjectsOfType(type);
            if (objects.Length > 0)
                return objects[0];
            return null;
        }

        public static T FindObjectOfType<T>() where T : Object
        {
            return (T)FindObjectOfType(typeof(T));
        }

        public static T[] FindObjectsOfType<T>() where T : Object
        {
            return Resources.CastObjectArray<T>(FindObjectsOfType(typeof(T)));
        }

        public static Object[] FindObjectsOfTypeAll(Type type)
        {
            return Resources.FindObjectsOfTypeAll(type);
        }
    }

    // Four bits of every engine object; the searches skip objects with
    // DontSave set.
    [Flags]
    public enum HideFlags
    {
        None = 0,
        HideInHierarchy = 1,
        HideInInspector = 2,
        DontSave = 4,
        NotEditable = 8,
        HideAndDontSave = 13
    }

    public enum SendMessageOptions
    {
        RequireReceiver = 0,
        DontRequireReceiver = 1
    }

    public class ScriptableObject : Object
    {
        // An instance made with new gets its native object here (with a
        // warning); one the engine makes already has it.
        public ScriptableObject()
        {
            Internal_CreateScriptableObject(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_CreateScriptableObject(ScriptableObject self);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern ScriptableObject CreateInstance(string className);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern ScriptableObject CreateInstanceFromType(Type type);

        public static ScriptableObject CreateInstance(Type type)
        {
            return CreateInstanceFromType(type);
        }

        public static T CreateInstance<T>() where T : ScriptableObject
        {
            return (T)CreateInstanceFromType(typeof(T));
        }

        // The player keeps no dirty state: the object is only looked up.
        public void SetDirty()
        {
            INTERNAL_CALL_SetDirty(this);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetDirty(ScriptableObject self);
    }

    // Marks the default of an optional parameter of an internal call.
    [AttributeUsage(AttributeTargets.Parameter)]
    public class DefaultValueAttribute : Attribute
    {
        public DefaultValueAttribute(string value)
        {
        }
    }
}
