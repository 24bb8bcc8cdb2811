using System;
using KorvaEngine;
using Object = KorvaEngine.Object;

namespace KorvaTests
{
    public static class BundleProbes
    {
        public static AssetBundleCreateRequest FromMemory(byte[] bytes)
        {
            return AssetBundle.CreateFromMemory(bytes);
        }

        public static string NullMemory()
        {
            return (AssetBundle.CreateFromMemory(null) == null).ToString();
        }

        public static AssetBundle BundleOf(AssetBundleCreateRequest request)
        {
            return request.assetBundle;
        }

        public static AssetBundle FromFile(string path)
        {
            return AssetBundle.CreateFromFile(path);
        }

        // Lookups by folded name and by type; the request reads its asset
        // from the same bundle.
        public static string Use(AssetBundle bundle)
        {
            GameObject crystal = (GameObject)bundle.Load("CRYSTAL", typeof(GameObject));
            Transform placed = (Transform)bundle.Load("crystal", typeof(Transform));
            AssetBundleRequest request = bundle.LoadAsync("crystal", typeof(GameObject));
            return bundle.Contains("Crystal") + "|" + bundle.Contains("crystals") + "|" + crystal.name + "|"
                + placed.localPosition.x + "|" + bundle.mainAsset.name + "|" + bundle.LoadAll(typeof(GameObject)).Length
                + "|" + bundle.LoadAll().Length + "|" + (bundle.Load("shard", typeof(Camera)) == null) + "|"
                + request.isDone + "|" + request.asset.name + "|" + Outcome.Of(() => bundle.Load("crystal", null));
        }

        public static string Unload(AssetBundle bundle, AssetBundleRequest request)
        {
            bundle.Unload(true);
            return Outcome.Of(() => bundle.Contains("crystal")) + "|" + Outcome.Of(() => { Object o = request.asset; });
        }

        public static AssetBundleRequest StartLoad(AssetBundle bundle)
        {
            return bundle.LoadAsync("crystal", typeof(GameObject));
        }

        // A name matched without folding finds no entry: done at once, and
        // the asset is still read by its folded name.
        public static string FinishedAtOnce(AssetBundle bundle)
        {
            AssetBundleRequest request = bundle.LoadAsync("Crystal", typeof(GameObject));
            return request.isDone + "|" + request.asset.name;
        }

        public static string Loaded(AssetBundleRequest request)
        {
            return request.isDone + "|" + request.progress + "|" + request.asset.name;
        }

        public static AssetBundleRequest RequestOf(AssetBundle bundle)
        {
            return bundle.LoadAsync("crystal", typeof(GameObject));
        }
    }
}
