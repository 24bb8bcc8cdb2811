using System.Text;
using KorvaEngine;

namespace KorvaTests
{
    public static class CachingProbes
    {
        public static string Lookups(string url)
        {
            return Caching.IsVersionCached(url, 3) + "|" + Caching.IsVersionCached(url, 4) + "|" +
                Caching.MarkAsUsed(url, 3) + "|" + Caching.MarkAsUsed(url, 4) + "|" +
                Caching.DeleteFromCache(url) + "|" + Caching.GetVersionFromCache(url);
        }

        public static string Settings()
        {
            Caching.expirationDelay = 20000000;
            int clamped = Caching.expirationDelay;
            Caching.expirationDelay = 3600;
            long fiveGiB = 5L * 1024 * 1024 * 1024;
            Caching.maximumAvailableDiskSpace = fiveGiB + Caching.spaceOccupied;
            return clamped + "|" + Caching.expirationDelay + "|" + (Caching.spaceFree == fiveGiB) + "|" +
                Caching.spaceAvailable + "|" + Caching.enabled + "|" + Caching.ready;
        }

        public static string Index()
        {
            StringBuilder text = new StringBuilder();
            foreach (CacheIndex cache in Caching.index)
                text.Append(cache.name).Append(':').Append(cache.bytesUsed).Append(cache.expires > 0 ? ":dated" : ":undated").Append(' ');
            return text.ToString().TrimEnd();
        }

        public static string Clean(string name)
        {
            return Caching.CleanNamedCache(name).ToString();
        }

        public static string CleanCurrent()
        {
            bool cleaned = Caching.CleanCache();
            return cleaned + "|" + Caching.spaceOccupied;
        }
    }
}
