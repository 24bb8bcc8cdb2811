using System;
using System.Collections;
using KorvaEngine;

// A level script for the asset loader against a bundle server: the index
// download, a bundle fetched on first use with two loads from one callback
// (only the newer is delivered), a broken bundle falling back to the
// built-in resources, and a path outside the index answered at once.
public class LoaderProbe : MonoBehaviour
{
    static void Say(string text) { Console.WriteLine("LoaderProbe: " + text); }

    IEnumerator Start()
    {
        bool ready = false;
        AssetLoader loader = AssetLoader.Instance();
        loader.DownloadIndex(() => ready = true);
        float started = Time.realtimeSinceStartup;
        while (!ready && Time.realtimeSinceStartup - started < 20f)
            yield return null;
        Say("index state " + loader.indexState + " bundles " + loader.bundles.Count + " assets " + loader.assetIndex.Count);

        int calls = 0;
        string last = "none";
        AssetCallback one = asset => { ++calls; last = asset != null ? asset.name : "null"; };
        loader.LoadAsync("Screens/Entry", one);
        loader.LoadAsync("Screens/Entry", one);
        string fallback = "pending";
        loader.LoadAsync("Screens/Main", asset => fallback = asset != null ? asset.name : "null");
        string direct = "pending";
        loader.LoadAsync("Screens/Common/Toast", asset => direct = asset != null ? asset.name : "null");
        Say("outside the index at once " + direct);
        started = Time.realtimeSinceStartup;
        while ((calls == 0 || fallback == "pending") && Time.realtimeSinceStartup - started < 20f)
            yield return null;
        for (int i = 0; i < 10; ++i)
            yield return null;
        Say("newest only " + calls + " " + last + " from bundle " + (loader.bundles["entries"].bundle != null));
        Say("broken bundle gives " + fallback);
        Application.Quit();
    }
}
