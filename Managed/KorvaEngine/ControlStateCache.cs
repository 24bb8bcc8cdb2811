using System;
using System.Collections.Generic;

namespace KorvaEngine
{
    // The per-control state objects of the GUI (text editors, scroll-view
    // states, slider drags), one per control id.
    internal class ControlStateCache
    {
        private static readonly Dictionary<int, object> s_StateCache = new Dictionary<int, object>();

        // The control's state object of exactly that class; a new one
        // replaces an object of any other class under the id.
        internal static object GetStateObject(Type t, int controlID)
        {
            object instance;
            if (s_StateCache.TryGetValue(controlID, out instance) && instance != null && instance.GetType() == t)
                return instance;
            instance = Activator.CreateInstance(t);
            s_StateCache[controlID] = instance;
            return instance;
        }

        // The stored object when it is an instance of the class; null when it
        // is not, and also when the id has no object yet.
        internal static object QueryStateObject(Type t, int controlID)
        {
            object instance;
            if (!s_StateCache.TryGetValue(controlID, out instance))
                return null;
            return t.IsInstanceOfType(instance) ? instance : null;
        }
    }
}
