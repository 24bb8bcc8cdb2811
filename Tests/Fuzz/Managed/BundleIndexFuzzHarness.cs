using System;
using System.Collections.Generic;
using System.Text;

using GameJson;

// Feeds one input, as UTF-8 text, to the asset loader's bundle index reader.
// The JSON reader's own refusal of a damaged text is a pass (the loader then
// uses its built-in resources). A finding is any other exception, or tables
// that break what the reader promises: every bundle kept has a safe name, a
// non-negative version and its own name as its key; every asset entry names
// a kept bundle; a text refused whole leaves both tables empty.
public static class BundleIndexFuzzHarness
{
    public static string Run(byte[] input)
    {
        try
        {
            return Feed(input);
        }
        catch (Exception e)
        {
            return e.ToString();
        }
    }

    static string Feed(byte[] input)
    {
        string text = Encoding.UTF8.GetString(input);
        Dictionary<string, BundleAssetEntry> assets = new Dictionary<string, BundleAssetEntry>();
        Dictionary<string, BundleRecord> bundles = new Dictionary<string, BundleRecord>();
        List<string> refused;
        try
        {
            refused = AssetLoader.ReadIndex(text, assets, bundles);
        }
        catch (JsonError)
        {
            return null;
        }
        catch (FormatException)
        {
            return null;
        }
        catch (OverflowException)
        {
            return null;
        }
        foreach (KeyValuePair<string, BundleRecord> pair in bundles)
        {
            BundleRecord record = pair.Value;
            if (record == null || record.name != pair.Key || !AssetLoader.IsSafeName(record.name) || record.version < 0)
                return "the index kept a bundle it should refuse: " + pair.Key;
        }
        foreach (KeyValuePair<string, BundleAssetEntry> pair in assets)
            foreach (BundleTypeEntry entry in pair.Value.byKind.Values)
                if (entry.kind == null || !bundles.ContainsKey(entry.bundleName))
                    return "asset " + pair.Key + " names a bundle the index does not keep: " + entry.bundleName;
        bool whole = refused.Count == 1 && refused[0].Contains("built-in resources only");
        if (whole && (assets.Count != 0 || bundles.Count != 0))
            return "a refused index left entries in the tables";
        return null;
    }
}
