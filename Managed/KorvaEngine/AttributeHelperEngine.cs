using System;
using System.Collections.Generic;

namespace KorvaEngine
{
    // Reads the attributes of script classes for the engine, which calls it
    // by name.
    internal static class AttributeHelperEngine
    {
        // The component types required by the class and its bases up to
        // MonoBehaviour, nearest class first. A class directly below
        // MonoBehaviour with one attribute gives that attribute's three
        // fields as they are (nulls included); otherwise the non-null types
        // are collected. Null when nothing is required.
        public static Type[] GetRequiredComponents(Type klass)
        {
            List<Type> list = null;
            while (klass != null && klass != typeof(MonoBehaviour))
            {
                object[] attributes = klass.GetCustomAttributes(typeof(RequiredComponentsAttribute), false);
                for (int i = 0; i < attributes.Length; i++)
                {
                    RequiredComponentsAttribute attribute = (RequiredComponentsAttribute)attributes[i];
                    if (list == null && attributes.Length == 1 && klass.BaseType == typeof(MonoBehaviour))
                        return new Type[] { attribute.m_FirstType, attribute.m_SecondType, attribute.m_ThirdType };
                    if (list == null)
                        list = new List<Type>();
                    if (attribute.m_FirstType != null)
                        list.Add(attribute.m_FirstType);
                    if (attribute.m_SecondType != null)
                        list.Add(attribute.m_SecondType);
                    if (attribute.m_ThirdType != null)
                        list.Add(attribute.m_ThirdType);
                }
                klass = klass.BaseType;
            }
            return list == null ? null : list.ToArray();
        }

        // Whether the class or one of its bases below MonoBehaviour declares
        // EditModeScriptAttribute.
        public static bool CheckIsEditorScript(Type klass)
        {
            while (klass != null && klass != typeof(MonoBehaviour))
            {
                if (klass.GetCustomAttributes(typeof(EditModeScriptAttribute), false).Length > 0)
                    return true;
                klass = klass.BaseType;
            }
            return false;
        }
    }
}
