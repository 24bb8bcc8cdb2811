using System;
using System.Collections.Generic;
using KorvaEngine;

namespace KorvaTests
{
    public class StateBase
    {
    }

    public class StateDerived : StateBase
    {
    }

    // The GUI's per-control state store through its two fronts, and the
    // network player's two-argument constructor.
    public static class NeighbourProbes
    {
        static string Query(Type t, int id)
        {
            try
            {
                object found = GUIUtility.QueryStateObject(t, id);
                return found == null ? "null" : found.GetType().Name;
            }
            catch (KeyNotFoundException)
            {
                return "missing";
            }
        }

        public static string StateStore()
        {
            const int id = 910001;
            object first = GUIUtility.GetStateObject(typeof(StateBase), id);
            bool same = ReferenceEquals(first, GUIUtility.GetStateObject(typeof(StateBase), id));
            object derived = GUIUtility.GetStateObject(typeof(StateDerived), id);
            string afterDerived = Query(typeof(StateBase), id) + "," + Query(typeof(StateDerived), id);
            object replaced = GUIUtility.GetStateObject(typeof(StateBase), id);
            string afterBase = Query(typeof(StateBase), id) + "," + Query(typeof(StateDerived), id);
            object other = GUIUtility.GetStateObject(typeof(StateBase), id + 1);
            return same + " " + (derived is StateDerived) + " " + afterDerived + " " +
                   (replaced.GetType() == typeof(StateBase)) + " " + afterBase + " " + !ReferenceEquals(other, replaced) +
                   " " + Query(typeof(StateBase), 910099);
        }

        public static int NetworkPlayerIndex()
        {
            System.Reflection.FieldInfo index = typeof(NetworkPlayer).GetField(
                "index", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Instance);
            return (int)index.GetValue(new NetworkPlayer("10.1.2.3", 25000)) +
                   (int)index.GetValue(new NetworkPlayer(null, -1)) * 10;
        }
    }
}
