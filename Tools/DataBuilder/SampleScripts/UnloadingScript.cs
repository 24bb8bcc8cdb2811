using System;
using System.Collections;
using KorvaEngine;

// Data objects a script makes at run time.
public class SampleData : ScriptableObject
{
    public int value;
}

// A script that makes three data objects, keeps one in a static field and
// one in a local of its running coroutine, drops the third, and unloads
// unused assets: a level that uses it shows that unloading collects exactly
// what managed memory no longer refers to. It also reports the graphics
// device the player runs on.
public class UnloadingScript : MonoBehaviour
{
    private static SampleData s_Held;

    IEnumerator Start()
    {
        s_Held = ScriptableObject.CreateInstance<SampleData>();
        SampleData local = ScriptableObject.CreateInstance<SampleData>();
        SampleData dropped = ScriptableObject.CreateInstance<SampleData>();
        local.value = 2;
        dropped.value = 3;
        dropped = null;
        Console.WriteLine("UnloadingScript made " + Resources.FindObjectsOfTypeAll(typeof(SampleData)).Length);
        AsyncOperation unloading = Resources.UnloadUnusedAssets();
        yield return unloading;
        Console.WriteLine("UnloadingScript done " + unloading.isDone + ", left "
            + Resources.FindObjectsOfTypeAll(typeof(SampleData)).Length + ", held " + (s_Held != null)
            + ", local " + (local != null ? local.value : 0));
        Console.WriteLine("UnloadingScript graphics " + SystemInfo.graphicsDeviceName + ", shader level "
            + SystemInfo.graphicsShaderLevel + ", render textures " + SystemInfo.supportsRenderTextures);
    }
}
