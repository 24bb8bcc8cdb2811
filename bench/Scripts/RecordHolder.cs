using System.Collections.Generic;
using KorvaEngine;

namespace KorvaBench
{
    // One entry of a record holder's list: an engine object with a count and
    // a caption, as a game's item lists hold them.
    [System.Serializable]
    public class HeldRecord
    {
        public Object target;
        public int count;
        public string caption;
    }

    // A script component whose serialised fields are a list of records and
    // an engine object: its fields cannot be copied directly, so every pass
    // over them walks the list.
    public class RecordHolder : MonoBehaviour
    {
        public Object main;
        public List<HeldRecord> records = new List<HeldRecord>();

        public void Fill(Object[] targets, int count)
        {
            main = targets[0];
            records.Clear();
            for (int i = 0; i < count; ++i)
                records.Add(new HeldRecord { target = targets[i % targets.Length], count = i, caption = "record" });
        }
    }
}
