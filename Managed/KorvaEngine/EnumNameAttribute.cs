using System;

namespace KorvaEngine
{
    // What an enumeration-name attribute can be built from.
    public enum EnumNameSource
    {
        Default = 0,
        Custom = 1
    }

    // An attribute carrying one text: the name of an enumeration value, or a
    // text given directly.
    [AttributeUsage(AttributeTargets.All, AllowMultiple = false)]
    public sealed class EnumNameAttribute : Attribute
    {
        private string m_Name;

        public EnumNameAttribute(EnumNameSource value)
        {
            m_Name = value.ToString();
        }

        public EnumNameAttribute(string name)
        {
            m_Name = name;
        }

        public override string ToString()
        {
            return m_Name;
        }
    }
}
