using System.Globalization;
using KorvaEngine;

namespace KorvaTests
{
    public static class PrefsProbes
    {
        public static string WriteAndRead()
        {
            PlayerPrefs.DeleteAll();
            PlayerPrefs.SetInt("coins@bank", 42);
            PlayerPrefs.SetFloat("volume", 0.25f);
            PlayerPrefs.SetString("name", "Ilse");
            PlayerPrefs.SetString(null, "empty key");
            PlayerPrefs.Save();
            return string.Format(CultureInfo.InvariantCulture, "{0}|{1}|{2}|{3}|{4}|{5}|{6}|{7}|{8}|{9}",
                PlayerPrefs.GetInt("coins@bank"), PlayerPrefs.HasKey("coins_bank"), PlayerPrefs.GetFloat("volume"),
                PlayerPrefs.GetString("name"), PlayerPrefs.GetInt("name", -1), PlayerPrefs.GetFloat("coins@bank", -1),
                PlayerPrefs.GetString("missing", "fallback"), PlayerPrefs.GetString("missing", null) == null,
                PlayerPrefs.GetString(""), PlayerPrefs.GetInt("volume", 7));
        }

        public static string ReadBack()
        {
            return PlayerPrefs.GetInt("coins@bank") + "|" + PlayerPrefs.GetString("name");
        }

        // Texts with a NUL, with control characters, and a long one with
        // non-ASCII letters; and a float that is not a number.
        static readonly string[] kAwkwardTexts = {"a\0b", "line\nnext\ttab\\", "\u00fcn\u00ef" + new string('x', 300)};

        public static string StoreAwkwardValues()
        {
            for (int i = 0; i < kAwkwardTexts.Length; i++)
                PlayerPrefs.SetString("awkward" + i, kAwkwardTexts[i]);
            PlayerPrefs.SetFloat("nan", float.NaN);
            PlayerPrefs.Save();
            return "stored";
        }

        // For each text whether it came back unchanged, then the float.
        public static string ReadAwkwardValues()
        {
            string result = "";
            for (int i = 0; i < kAwkwardTexts.Length; i++)
                result += (PlayerPrefs.GetString("awkward" + i) == kAwkwardTexts[i]) + "|";
            return result + float.IsNaN(PlayerPrefs.GetFloat("nan", 1.0f));
        }

        public static string DeleteAndRead()
        {
            PlayerPrefs.DeleteKey("name");
            bool nameGone = !PlayerPrefs.HasKey("name");
            PlayerPrefs.DeleteAll();
            return nameGone + "|" + PlayerPrefs.HasKey("coins@bank");
        }
    }
}
