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

        public static string DeleteAndRead()
        {
            PlayerPrefs.DeleteKey("name");
            bool nameGone = !PlayerPrefs.HasKey("name");
            PlayerPrefs.DeleteAll();
            return nameGone + "|" + PlayerPrefs.HasKey("coins@bank");
        }
    }
}
