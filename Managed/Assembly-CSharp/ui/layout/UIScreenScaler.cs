using System.Collections.Generic;
using KorvaEngine;

// The root of a UI hierarchy. This holds the list of awake roots and the
// broadcasts that reach every UI hierarchy (the text catalog announces
// language changes so).
public class UIScreenScaler : MonoBehaviour
{
    public const string NullArgumentError = "UIScreenScaler: a broadcast with an argument was given none";

    static List<UIScreenScaler> allScalers = new List<UIScreenScaler>();

    public static List<UIScreenScaler> All { get { return allScalers; } }

    void Awake() { allScalers.Add(this); }

    void OnDestroy() { allScalers.Remove(this); }

    public static void BroadcastToAll(string message)
    {
        for (int i = 0; i < allScalers.Count; ++i)
        {
            UIScreenScaler scaler = allScalers[i];
            if (scaler != null)
                scaler.BroadcastMessage(message, null, SendMessageOptions.DontRequireReceiver);
        }
    }

    public static void BroadcastToAllWithArgument(string message, object argument)
    {
        if (argument == null)
        {
            Debug.LogError(NullArgumentError);
            return;
        }
        for (int i = 0; i < allScalers.Count; ++i)
        {
            UIScreenScaler scaler = allScalers[i];
            if (scaler != null)
                scaler.BroadcastMessage(message, argument, SendMessageOptions.DontRequireReceiver);
        }
    }
}
