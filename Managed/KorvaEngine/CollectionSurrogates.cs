using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.Serialization;

namespace KorvaEngine
{
    // Lets the base library's object serialisation write and read generic
    // lists and dictionaries through the surrogates below.
    public class GenericCollectionSurrogateSelector : ISurrogateSelector
    {
        public ISerializationSurrogate GetSurrogate(Type type, StreamingContext context, out ISurrogateSelector selector)
        {
            if (!type.IsGenericType)
            {
                selector = null;
                return null;
            }
            Type definition = type.GetGenericTypeDefinition();
            if (definition == typeof(List<>))
            {
                selector = this;
                return ListSurrogate.Default;
            }
            if (definition == typeof(Dictionary<,>))
            {
                selector = this;
                Type surrogateType = typeof(DictionarySurrogate<,>).MakeGenericType(type.GetGenericArguments());
                return (ISerializationSurrogate)Activator.CreateInstance(surrogateType);
            }
            selector = null;
            return null;
        }

        public void ChainSelector(ISurrogateSelector selector)
        {
            throw new NotImplementedException();
        }

        public ISurrogateSelector GetNextSelector()
        {
            throw new NotImplementedException();
        }
    }

    // A generic list as its count, an array of its items and a version.
    public class ListSurrogate : ISerializationSurrogate
    {
        internal const string kCountMember = "_size";
        internal const string kItemsMember = "_items";
        internal const string kVersionMember = "_version";

        public static readonly ISerializationSurrogate Default;

        static ListSurrogate()
        {
            Default = new ListSurrogate();
        }

        public void GetObjectData(object obj, SerializationInfo info, StreamingContext context)
        {
            IList list = (IList)obj;
            info.AddValue(kCountMember, list.Count);
            Array items = Array.CreateInstance(obj.GetType().GetGenericArguments()[0], list.Count);
            list.CopyTo(items, 0);
            info.AddValue(kItemsMember, items);
            info.AddValue(kVersionMember, 0);
        }

        public object SetObjectData(object obj, SerializationInfo info, StreamingContext context,
                                    ISurrogateSelector selector)
        {
            IList list = (IList)Activator.CreateInstance(obj.GetType());
            int count = info.GetInt32(kCountMember);
            if (count == 0)
                return list;
            IEnumerator items = ((IEnumerable)info.GetValue(kItemsMember, typeof(IEnumerable))).GetEnumerator();
            for (int i = 0; i < count; i++)
            {
                if (!items.MoveNext())
                    throw new SerializationException("The stored list holds fewer items than its count.");
                list.Add(items.Current);
            }
            return list;
        }
    }

    // A generic dictionary as its own serialisation writes it; read back
    // with its comparer and its key-value pairs.
    public class DictionarySurrogate<TKey, TValue> : ISerializationSurrogate
    {
        internal const string kComparerMember = "Comparer";
        internal const string kPairsMember = "KeyValuePairs";

        public void GetObjectData(object obj, SerializationInfo info, StreamingContext context)
        {
            ((Dictionary<TKey, TValue>)obj).GetObjectData(info, context);
        }

        public object SetObjectData(object obj, SerializationInfo info, StreamingContext context,
                                    ISurrogateSelector selector)
        {
            IEqualityComparer<TKey> comparer =
                (IEqualityComparer<TKey>)info.GetValue(kComparerMember, typeof(IEqualityComparer<TKey>));
            Dictionary<TKey, TValue> dictionary = new Dictionary<TKey, TValue>(comparer);
            if (info.MemberCount > 3)
            {
                KeyValuePair<TKey, TValue>[] pairs =
                    (KeyValuePair<TKey, TValue>[])info.GetValue(kPairsMember, typeof(KeyValuePair<TKey, TValue>[]));
                if (pairs != null)
                    foreach (KeyValuePair<TKey, TValue> pair in pairs)
                        dictionary.Add(pair.Key, pair.Value);
            }
            return dictionary;
        }
    }
}
