using System;
using System.Collections;
using KorvaEngine;

// Loads the asset bundles at the addresses in the environment variable
// KORVA_CACHED_BUNDLE_URLS (separated by spaces) through the bundle cache,
// one after another in a coroutine, once the cache is ready: each is
// reported with its main asset and its "pebble" entry, or with the
// request's error; then the cache's occupied space is printed and the
// player quits.
public class CachedBundleLoader : MonoBehaviour
{
    void Start() { StartCoroutine(LoadAll()); }

    IEnumerator LoadAll()
    {
        string urls = Environment.GetEnvironmentVariable("KORVA_CACHED_BUNDLE_URLS");
        if (string.IsNullOrEmpty(urls))
        {
            Console.WriteLine("CachedBundleLoader: KORVA_CACHED_BUNDLE_URLS is not set");
            yield break;
        }
        while (!Caching.ready)
            yield return null;
        foreach (string url in urls.Split(' '))
        {
            WWW www = WWW.LoadFromCacheOrDownload(url, 1);
            yield return www;
            if (www.error != null)
                Console.WriteLine("CachedBundleLoader " + url + " error: " + www.error);
            else
                Report(url, www.assetBundle);
            www.Dispose();
        }
        Console.WriteLine("CachedBundleLoader space occupied " + Caching.spaceOccupied);
        Application.Quit();
    }

    static void Report(string url, AssetBundle bundle)
    {
        if (bundle == null)
        {
            Console.WriteLine("CachedBundleLoader " + url + " holds no bundle");
            return;
        }
        KorvaEngine.Object pebble = bundle.Load("pebble");
        Console.WriteLine("CachedBundleLoader " + url + " main " + bundle.mainAsset.name + ", pebble " +
                          (pebble != null ? pebble.name : "missing"));
        bundle.Unload(false);
    }
}
