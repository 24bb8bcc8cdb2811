using System;
using KorvaEngine;

// Opens two asset bundles from files of the data folder at start and reports
// the assets each holds, or that it was refused: a level that uses it shows
// that bundles load from files, that their main asset and named entries are
// found, and that a bundle built against another version of a loaded script
// is refused.
public class BundleLoader : MonoBehaviour
{
    void Start()
    {
        foreach (string name in new string[] { "stones.bundle", "stale.bundle" })
        {
            AssetBundle bundle = AssetBundle.CreateFromFile(Application.dataPath + "/" + name);
            if (bundle == null)
            {
                Console.WriteLine("BundleLoader " + name + " refused");
                continue;
            }
            KorvaEngine.Object pebble = bundle.Load("pebble");
            Console.WriteLine("BundleLoader " + name + " main " + bundle.mainAsset.name + ", pebble "
                + (pebble != null ? pebble.name : "missing"));
            bundle.Unload(false);
        }
    }
}
