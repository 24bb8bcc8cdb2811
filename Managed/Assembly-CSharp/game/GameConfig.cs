using KorvaEngine;

// The game's configuration service: one component on a game object that
// survives scene loads. This holds the current locale, which labels read to
// switch right-to-left shaping on.
public class GameConfig : MonoBehaviour
{
    public const string ObjectName = "GameConfig";
    // The locale of the game's right-to-left language.
    public const string RightToLeftLocale = "he";
    public const string DefaultLocale = "en";

    static GameConfig instance;

    public string localeCode0 = DefaultLocale;
    public string localeCode1 = DefaultLocale;
    public string localeCode2 = DefaultLocale;
    public string localeCode3 = DefaultLocale;

    public static GameConfig Instance
    {
        get
        {
            if (instance == null)
            {
                instance = null;
                Object[] found = FindObjectsOfType(typeof(GameConfig));
                if (found != null && found.Length > 0 && found[0].GetType() == typeof(GameConfig))
                    instance = (GameConfig)found[0];
                if (instance == null)
                {
                    GameObject holder = new GameObject();
                    instance = holder.AddComponent<GameConfig>();
                    holder.name = ObjectName;
                    DontDestroyOnLoad(holder);
                }
            }
            return instance;
        }
    }

    public static string GetLocale() { return Instance.localeCode1; }

    void Awake()
    {
        if (instance != null && instance != this)
            Destroy(gameObject);
    }
}
