using System;

namespace KorvaEngine
{
    // Field-selection attributes that the script serializer tests for by
    // identity.
    [AttributeUsage(AttributeTargets.Field, Inherited = true, AllowMultiple = false)]
    public sealed class SerializeField : Attribute
    {
    }

    [AttributeUsage(AttributeTargets.Class, Inherited = true, AllowMultiple = false)]
    public sealed class SerializePrivateVariables : Attribute
    {
    }

    [AttributeUsage(AttributeTargets.Field, Inherited = true, AllowMultiple = false)]
    public sealed class HideInInspector : Attribute
    {
    }

    // Marks a method that remote peers may call by name.
    [AttributeUsage(AttributeTargets.Method, Inherited = true, AllowMultiple = false)]
    public sealed class RPC : Attribute
    {
    }

    // The component types a script needs on its game object; adding the
    // script adds the missing ones first. Unset types stay null.
    [AttributeUsage(AttributeTargets.Class, Inherited = true, AllowMultiple = true)]
    public sealed class RequiredComponentsAttribute : Attribute
    {
        public Type m_FirstType;
        public Type m_SecondType;
        public Type m_ThirdType;

        public RequiredComponentsAttribute(Type requiredComponent)
        {
            m_FirstType = requiredComponent;
        }

        public RequiredComponentsAttribute(Type requiredComponent, Type requiredComponent2)
        {
            m_FirstType = requiredComponent;
            m_SecondType = requiredComponent2;
        }

        public RequiredComponentsAttribute(Type requiredComponent, Type requiredComponent2, Type requiredComponent3)
        {
            m_FirstType = requiredComponent;
            m_SecondType = requiredComponent2;
            m_ThirdType = requiredComponent3;
        }
    }

    // Marks a script class that runs only in edit mode.
    [AttributeUsage(AttributeTargets.Class, Inherited = false, AllowMultiple = false)]
    public sealed class EditModeScriptAttribute : Attribute
    {
    }
}

namespace KorvaEngine
{
    // Marks an OnRenderImage filter that runs before the transparent
    // geometry is drawn.
    [AttributeUsage(AttributeTargets.Method, Inherited = true, AllowMultiple = false)]
    public sealed class ImageEffectOpaque : Attribute
    {
    }

    // Marks an OnRenderImage filter that turns high dynamic range into low.
    [AttributeUsage(AttributeTargets.Method, Inherited = true, AllowMultiple = false)]
    public sealed class ImageEffectTransformsToLDR : Attribute
    {
    }
}
