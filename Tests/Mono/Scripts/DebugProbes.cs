using System;
using System.Reflection;
using KorvaEngine;

namespace KorvaTests
{
    // Drives the Debug fronts the way scripts do; each answers what it raised.
    public static class DebugProbes
    {
        public static string LogNullAtEachLevel()
        {
            string raised = "";
            Action[] fronts =
            {
                () => Debug.Log(null), () => Debug.LogWarning(null), () => Debug.LogError(null),
                () => Debug.LogWarning(null, null), () => Debug.LogError(null, null), () => Debug.Log(5),
            };
            for (int i = 0; i < fronts.Length; ++i)
            {
                try
                {
                    fronts[i]();
                }
                catch (NullReferenceException)
                {
                    raised += i + ";";
                }
            }
            return raised;
        }

        public static void LogAtLevel(int level, string message, KorvaEngine.Object context)
        {
            MethodInfo log = typeof(Debug).GetMethod("Internal_Log", BindingFlags.Static | BindingFlags.NonPublic);
            log.Invoke(null, new object[] { level, message, context });
        }

        public static KorvaEngine.Object Held()
        {
            return Trace.held;
        }

        public static string ConsoleAndDrawing()
        {
            Console.Write("abc");
            Debug.DrawRay(new Vector3(1, 2, 3), new Vector3(0, 1, 0));
            Debug.developerConsoleVisible = true;
            return Debug.developerConsoleVisible ? "visible" : "hidden";
        }

        public static void LogAnException()
        {
            try
            {
                throw new InvalidOperationException("probe failure");
            }
            catch (Exception e)
            {
                Debug.LogException(e);
            }
        }
    }
}
