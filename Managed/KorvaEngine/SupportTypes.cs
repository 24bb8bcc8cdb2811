using System;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KorvaEngine
{
    // The one place the managed GUI reads the wall clock.
    public class LocalClock
    {
        public static DateTime now
        {
            get { return DateTime.Now; }
        }
    }

    // Base of managed handles to native things that are not engine objects
    // (no instance id): a handle whose native pointer is zero equals null.
    [StructLayout(LayoutKind.Sequential)]
    public class TrackedNativeReference
    {
        internal IntPtr m_Ptr;

        public static bool operator ==(TrackedNativeReference x, TrackedNativeReference y)
        {
            object ox = x, oy = y;
            if (ox == null && oy == null)
                return true;
            if (ox == null)
                return y.m_Ptr == IntPtr.Zero;
            if (oy == null)
                return x.m_Ptr == IntPtr.Zero;
            return x.m_Ptr == y.m_Ptr;
        }

        public static bool operator !=(TrackedNativeReference x, TrackedNativeReference y)
        {
            return !(x == y);
        }

        public static implicit operator bool(TrackedNativeReference exists)
        {
            return exists != null;
        }

        public override bool Equals(object o)
        {
            return this == (o as TrackedNativeReference);
        }

        public override int GetHashCode()
        {
            return (int)m_Ptr;
        }
    }

    // Metadata attributes without a reader in the player: one that carries a
    // value and compares by it, and a plain marker.
    public class ValueHolderAttribute : Attribute
    {
        private object m_Value;

        public ValueHolderAttribute(object value)
        {
            m_Value = value;
        }

        public object value
        {
            get { return m_Value; }
        }

        public override bool Equals(object o)
        {
            ValueHolderAttribute other = o as ValueHolderAttribute;
            if (other == null)
                return false;
            if (m_Value == null)
                return other.m_Value == null;
            return m_Value.Equals(other.m_Value);
        }

        public override int GetHashCode()
        {
            return m_Value == null ? RuntimeHelpers.GetHashCode(this) : m_Value.GetHashCode();
        }
    }

    public class MarkerAttribute : Attribute
    {
    }

    // Annotations scripts put on their serialised fields, read only through
    // reflection.
    [AttributeUsage(AttributeTargets.Field, Inherited = true, AllowMultiple = false)]
    public class FieldAnnotationAttribute : Attribute
    {
    }

    [AttributeUsage(AttributeTargets.Field, Inherited = true, AllowMultiple = false)]
    public sealed class FieldRangeAttribute : FieldAnnotationAttribute
    {
        public readonly float minimum;
        public readonly float maximum;

        public FieldRangeAttribute(float minimum, float maximum)
        {
            this.minimum = minimum;
            this.maximum = maximum;
        }
    }

    [AttributeUsage(AttributeTargets.Field, Inherited = true, AllowMultiple = false)]
    public sealed class FieldLineCountAttribute : FieldAnnotationAttribute
    {
        public readonly int lineCount;

        public FieldLineCountAttribute()
        {
            lineCount = 3;
        }

        public FieldLineCountAttribute(int lineCount)
        {
            this.lineCount = lineCount;
        }
    }

    // Finds a public method of the editor's script-method table by name.
    public class NamedMethodLookup
    {
        private const string kAssemblyName = "KorvaEditor";
        private const string kTypeName = "KorvaEditor.ScriptMethods";

        public static MethodInfo FindMethod(string name)
        {
            Type type = null;
            try
            {
                type = Assembly.Load(kAssemblyName).GetType(kTypeName);
            }
            catch (Exception)
            {
                type = null;
            }
            if (type == null)
                throw new InvalidOperationException("The editor's script-method table is not available in the player.");
            if (name == null)
                throw new ArgumentNullException("name");
            MethodInfo method = type.GetMethod(name, BindingFlags.Public | BindingFlags.Instance | BindingFlags.Static);
            if (method == null)
                throw new InvalidOperationException("No script method named " + name);
            return method;
        }
    }

    // Two script-class attributes without a reader in the player: each keeps
    // the value it was given.
    [AttributeUsage(AttributeTargets.Class, Inherited = true, AllowMultiple = false)]
    public sealed class ScriptCategoryAttribute : Attribute
    {
        private readonly string m_Category;

        public ScriptCategoryAttribute(string category)
        {
            m_Category = category;
        }

        public string category
        {
            get { return m_Category; }
        }
    }

    [AttributeUsage(AttributeTargets.Class, Inherited = true, AllowMultiple = false)]
    public sealed class ScriptOrderAttribute : Attribute
    {
        private readonly int m_Order;

        public ScriptOrderAttribute(int order)
        {
            m_Order = order;
        }

        public int order
        {
            get { return m_Order; }
        }
    }

    // A set of the 32 layers; bit n stands for layer n. Crosses to native
    // code as a plain 32-bit integer.
    [StructLayout(LayoutKind.Sequential)]
    public struct LayerMask
    {
        private int maskBits;

        public int value
        {
            get { return maskBits; }
            set { maskBits = value; }
        }

        public static implicit operator int(LayerMask mask)
        {
            return mask.maskBits;
        }

        public static implicit operator LayerMask(int intVal)
        {
            LayerMask mask;
            mask.maskBits = intVal;
            return mask;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string LayerToName(int layer);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NameToLayer(string layerName);
    }
}
