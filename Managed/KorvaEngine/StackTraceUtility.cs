using System;
using System.Diagnostics;
using System.Text;

namespace KorvaEngine
{
    // Turns managed exceptions and stack traces into the text the engine
    // logs: one line per frame, "Class:Method(params) (at file:line)", with
    // file paths relative to the project folder.
    public static class StackTraceUtility
    {
        private static string s_ProjectFolder = "";

        internal static void SetProjectFolder(string folder)
        {
            s_ProjectFolder = folder ?? "";
        }

        public static string ExtractStackTrace()
        {
            StackTrace trace = new StackTrace(1, true);
            return PostprocessStacktrace(trace.ToString(), true);
        }

        // Fills message with "Type: message" of the innermost exception (the
        // cause) and stackTrace with its frames, followed for each enclosing
        // exception by "Rethrow as Type: message" and that exception's frames.
        internal static void ExtractStringFromExceptionInternal(object exceptionObject, out string message, out string stackTrace)
        {
            message = null;
            stackTrace = null;
            Exception exception = exceptionObject as Exception;
            if (exception == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with a non-exception object");

            StringBuilder trace = new StringBuilder();
            for (Exception e = exception; e != null; e = e.InnerException)
            {
                string text = Describe(e);
                StringBuilder block = new StringBuilder();
                if (e.StackTrace != null)
                    block.Append(e.StackTrace).Append('\n');
                if (e.InnerException != null)
                    block.Insert(0, "Rethrow as " + text + "\n");
                else
                    message = text;
                trace.Insert(0, block.ToString());
            }
            stackTrace = trace.ToString();
        }

        private static string Describe(Exception e)
        {
            string text = e.GetType().Name;
            if (!string.IsNullOrEmpty(e.Message))
                text += ": " + e.Message;
            return text;
        }

        // Rewrites runtime frames "  at Ns.Class.Method (args) [0x0] in file:line"
        // into "Ns.Class:Method(args) (at file:line)".
        internal static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
        {
            if (oldString == null)
                return string.Empty;
            string[] lines = oldString.Split('\n');
            StringBuilder result = new StringBuilder(oldString.Length);
            foreach (string raw in lines)
            {
                string line = raw.Trim();
                if (line.Length == 0)
                    continue;
                if (line.StartsWith("at "))
                    line = line.Substring(3);

                string location = null;
                int inIndex = line.IndexOf(" in ", StringComparison.Ordinal);
                if (inIndex >= 0)
                {
                    location = line.Substring(inIndex + 4).Replace('\\', '/');
                    line = line.Substring(0, inIndex);
                    if (s_ProjectFolder.Length > 0 && location.StartsWith(s_ProjectFolder, StringComparison.Ordinal))
                        location = location.Substring(s_ProjectFolder.Length);
                }
                int offsetIndex = line.IndexOf(" [0x", StringComparison.Ordinal);
                if (offsetIndex >= 0)
                    line = line.Substring(0, offsetIndex);

                int paren = line.IndexOf(" (", StringComparison.Ordinal);
                string method = paren >= 0 ? line.Substring(0, paren) : line;
                string args = paren >= 0 ? line.Substring(paren + 1) : "";
                int dot = method.LastIndexOf('.');
                if (dot > 0)
                    method = method.Substring(0, dot) + ":" + method.Substring(dot + 1);
                if (stripEngineInternalInformation && method.StartsWith("KorvaEngine.StackTraceUtility:", StringComparison.Ordinal))
                    continue;
                result.Append(method).Append(args);
                if (location != null)
                    result.Append(" (at ").Append(location).Append(")");
                result.Append("\n");
            }
            return result.ToString();
        }
    }
}
