using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.Serialization;
using System.Runtime.Serialization.Formatters.Binary;
using KorvaEngine;

namespace KorvaTests
{
    // Generic lists and dictionaries through the base library's binary
    // formatter with the engine's surrogate selector.
    public static class CollectionSurrogateProbes
    {
        static object RoundTrip(object value)
        {
            BinaryFormatter formatter = new BinaryFormatter();
            formatter.SurrogateSelector = new GenericCollectionSurrogateSelector();
            using (MemoryStream stream = new MemoryStream())
            {
                formatter.Serialize(stream, value);
                stream.Position = 0;
                return formatter.Deserialize(stream);
            }
        }

        static string Chosen(Type type)
        {
            ISurrogateSelector selector;
            ISerializationSurrogate surrogate = new GenericCollectionSurrogateSelector().GetSurrogate(
                type, new StreamingContext(StreamingContextStates.All), out selector);
            return (surrogate == null ? "none" : surrogate.GetType().Name) + "/" + (selector != null);
        }

        public static string Run()
        {
            List<int> list = (List<int>)RoundTrip(new List<int> { 4, 5, 6 });
            List<string> empty = (List<string>)RoundTrip(new List<string>());
            Dictionary<string, int> source = new Dictionary<string, int>(StringComparer.OrdinalIgnoreCase);
            source["One"] = 1;
            source["Two"] = 2;
            Dictionary<string, int> dictionary = (Dictionary<string, int>)RoundTrip(source);

            SerializationInfo written = new SerializationInfo(typeof(List<int>), new FormatterConverter());
            ListSurrogate.Default.GetObjectData(new List<int>(), written, new StreamingContext());
            string members = written.MemberCount + ":" + written.GetInt32("_size") + "," +
                             ((int[])written.GetValue("_items", typeof(int[]))).Length + "," + written.GetInt32("_version");

            return string.Join(" ", new string[] {
                string.Join(",", list.ConvertAll(v => v.ToString()).ToArray()),
                empty.Count.ToString(),
                dictionary.Count + ":" + dictionary["one"] + "," + dictionary["TWO"],
                members,
                Chosen(typeof(int)),
                Chosen(typeof(KeyValuePair<int, string>)),
                Chosen(typeof(List<int>)),
                Chosen(typeof(Dictionary<int, string>)),
            });
        }
    }
}
