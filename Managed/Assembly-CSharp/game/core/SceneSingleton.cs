using KorvaEngine;

// The accessor shape of the game's singleton components: the held component
// while it is a live engine object; else the scene's component of exactly
// that type; else a new game object with the component. Either way the
// object gets its fixed name and survives scene loads.
public static class SceneSingleton
{
    public static T Find<T>(ref T held, string objectName) where T : MonoBehaviour
    {
        if (held != null)
            return held;
        held = Existing(ref held);
        if (held == null)
            held = new GameObject().AddComponent<T>();
        held.gameObject.name = objectName;
        Object.DontDestroyOnLoad(held.gameObject);
        return held;
    }

    // The held or the scene's component, or null: a caller that only asks
    // about the singleton's state makes none.
    public static T Existing<T>(ref T held) where T : MonoBehaviour
    {
        if (held != null)
            return held;
        Object found = Object.FindObjectOfType(typeof(T));
        return found != null && found.GetType() == typeof(T) ? (T)found : null;
    }
}
