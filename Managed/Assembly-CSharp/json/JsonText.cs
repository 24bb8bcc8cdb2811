using System;
using System.Globalization;

namespace GameJson
{
    // The game's front to JSON: parse and write text, read scalars out of
    // values, and make new scalar values.
    public static class JsonText
    {
        public static JsonData Parse(string text)
        {
            return string.IsNullOrEmpty(text) ? null : JsonSyntax.Parse(text);
        }

        public static string Write(JsonData value)
        {
            return JsonSyntax.Write(value);
        }

        public static string ToDisplayString(JsonData value)
        {
            return value == null ? null : value.ToText();
        }

        public static bool ToBool(JsonData value)
        {
            if (value == null)
                return false;
            switch (value.GetKind())
            {
                case JsonKind.Array:
                case JsonKind.Object:
                    return value.Count() > 0;
                case JsonKind.String:
                    return !string.IsNullOrEmpty((string)value.GetScalar());
                default:
                    return Convert.ToBoolean(value.GetScalar(), CultureInfo.InvariantCulture);
            }
        }

        public static int ToInt(JsonData value)
        {
            if (value == null || value.IsArray() || value.IsObject())
                return 0;
            return Convert.ToInt32(value.GetScalar(), CultureInfo.InvariantCulture);
        }

        public static double ToDouble(JsonData value)
        {
            if (value == null || value.IsArray() || value.IsObject())
                return 0;
            return Convert.ToDouble(value.GetScalar(), CultureInfo.InvariantCulture);
        }

        // The integer a node stands for: an object's or array's count, a
        // scalar's value; 0 for none and for a scalar that is no number.
        public static int ToNumber(JsonData node)
        {
            if (node == null)
                return 0;
            if (node.IsArray() || node.IsObject())
                return node.Count();
            object scalar = node.GetScalar();
            if (scalar == null)
                return 0;
            if (scalar is bool)
                return (bool)scalar ? 1 : 0;
            try
            {
                return Convert.ToInt32(scalar, CultureInfo.InvariantCulture);
            }
            catch (Exception)
            {
                return 0;
            }
        }

        public static JsonData FromString(string text) { return Make(JsonKind.String, text); }
        public static JsonData FromInt(int number) { return Make(JsonKind.Int, number); }
        public static JsonData FromBool(bool flag) { return Make(JsonKind.Bool, flag); }
        public static JsonData FromDouble(double number) { return Make(JsonKind.Double, number); }

        static JsonData Make(JsonKind kind, object scalar)
        {
            JsonData value = JsonData.SetKind(kind);
            value.SetScalar(scalar);
            return value;
        }
    }
}
