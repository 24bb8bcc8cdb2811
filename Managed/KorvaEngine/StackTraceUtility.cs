using System;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace KorvaEngine
{
    // Turns managed exceptions and stack traces into the text the engine
    // logs: one line per frame, "Ns.Class:Method(params) (at file:line)", with
    // file paths relative to the project folder. The native bridge reads the
    // file and line of the first frame back from the text after "(at ".
    public class StackTraceUtility
    {
        private static string s_ProjectFolder = "";

        // Frames that belong to the engine or the base libraries rather than
        // to the game's scripts.
        private static readonly string[] kSystemFramePrefixes = {
            "KorvaEngine.", "KorvaEditor.", "System.", "Microsoft.CSharp.", "Mono.Xml.", "Mono.Security.Cryptography",
        };

        // Lines of a runtime trace that carry no frame: the separator the
        // runtime writes between a captured trace and the place it was
        // rethrown, and the runtime's own marshalling wrappers.
        private const string kSkippedLinePrefix = "--- End of sta";
        private static readonly string[] kSkippedLineTexts = {
            "(wrapper managed-to-native)", "(wrapper delegate-invoke)", "(wrapper delegate-end-invoke)",
        };

        // With stripping, the frame of DescribeText and everything below it
        // (the caller's own stack, appended after the exception's) is left out.
        private const string kStopLinePrefix = "KorvaEngine.StackTraceUtility:DescribeText(Object)";

        // Text of a runtime frame: "at Ns.Class.Method (params) [0x00012] in file:line".
        private const string kRuntimeFramePrefix = "at ";
        private const string kILOffsetOpening = "[0x";
        private const string kSystemFrameCut = " [0x";
        private const string kUnknownFile = "  in <filename unknown>:0";
        private const string kRuntimeFileMarker = "  in ";
        private const string kFileOpener = " (at ";

        private const string kLoggingNamespace = "KorvaEngine";
        private const string kLoggingClass = "Debug";

        public StackTraceUtility()
        {
        }

        internal static void SetProjectFolder(string folder)
        {
            s_ProjectFolder = folder ?? "";
        }

        // The caller's stack, one frame line per frame.
        public static string ExtractStackTrace()
        {
            StackTrace trace = new StackTrace(1, true);
            return FormatFrames(trace);
        }

        // True when the frame text (a runtime frame with or without its "at ")
        // belongs to the engine or the base libraries.
        internal static bool IsSystemFrameLine(object lineObject)
        {
            string line = (string)lineObject;
            if (line.StartsWith(kRuntimeFramePrefix))
                line = line.Substring(kRuntimeFramePrefix.Length);
            foreach (string prefix in kSystemFramePrefixes)
                if (line.StartsWith(prefix))
                    return true;
            return false;
        }

        // "message\ntrace" of an exception.
        internal static string DescribeText(object exception)
        {
            string message;
            string stackTrace;
            ExtractStringFromExceptionInternal(exception, out message, out stackTrace);
            return message + "\n" + stackTrace;
        }

        // Fills message with "Type: message" of the innermost exception (the
        // cause) and stackTrace with its frames, followed for each enclosing
        // exception by "Rethrow as Type: message" and that exception's frames,
        // and last the frames of the current call.
        internal static void ExtractStringFromExceptionInternal(object exceptionObject, out string message, out string stackTrace)
        {
            if (exceptionObject == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with null exception");
            Exception exception = exceptionObject as Exception;
            if (exception == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with an exception object that is not of type Exception.");

            string outerTrace = exception.StackTrace;
            StringBuilder builder = new StringBuilder(outerTrace == null ? 512 : outerTrace.Length * 2);
            message = "";
            string trace = "";
            for (Exception e = exception; e != null; e = e.InnerException)
            {
                string own = e.StackTrace ?? "";
                trace = trace.Length == 0 ? own : own + "\n" + trace;
                string text = e.GetType().Name;
                string eMessage = e.Message ?? "";
                if (eMessage.Trim().Length != 0)
                    text += ": " + eMessage;
                message = text;
                if (e.InnerException != null)
                    trace = "Rethrow as " + text + "\n" + trace;
            }
            builder.Append(trace).Append('\n');
            builder.Append(FormatFrames(new StackTrace(1, true)));
            stackTrace = builder.ToString();
        }

        // Rewrites runtime frames "at Ns.Class.Method (args) [0x0] in file:line"
        // into "Ns.Class:Method(args) (at file:line)"; with stripping, runs of
        // engine and base-library frames are left out but for the last one,
        // which keeps no location, so the first located frame is a script's.
        internal static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
        {
            if (oldString == null)
                return string.Empty;
            string[] lines = oldString.Split('\n');
            for (int i = 0; i < lines.Length; ++i)
                lines[i] = lines[i].Trim();
            StringBuilder result = new StringBuilder(oldString.Length);
            for (int i = 0; i < lines.Length; ++i)
            {
                string line = lines[i];
                if (line.Length == 0 || line.StartsWith(kSkippedLinePrefix))
                    continue;
                if (stripEngineInternalInformation && line.StartsWith(kStopLinePrefix))
                    break;
                if (stripEngineInternalInformation && i != lines.Length - 1 && IsSystemFrameLine(line))
                {
                    if (IsSystemFrameLine(lines[i + 1]))
                        continue;
                    int cut = line.IndexOf(kSystemFrameCut, StringComparison.Ordinal);
                    if (cut != -1)
                        line = line.Substring(0, cut);
                }
                if (ContainsSkippedText(line))
                    continue;
                if (stripEngineInternalInformation && line.StartsWith("[") && line.EndsWith("]"))
                    continue;
                bool runtimeFrame = line.StartsWith(kRuntimeFramePrefix);
                if (runtimeFrame)
                    line = line.Substring(kRuntimeFramePrefix.Length);
                int open = line.IndexOf(kILOffsetOpening, StringComparison.Ordinal);
                if (open != -1)
                {
                    int close = line.IndexOf(']', open);
                    if (close > open)
                        line = line.Remove(open, close - open + 1);
                }
                if (runtimeFrame)
                    line = SeparateClassAndMethod(line);
                line = line.Replace(kUnknownFile, "");
                if (s_ProjectFolder.Length != 0)
                    line = line.Replace(s_ProjectFolder, "");
                line = line.Replace('\\', '/');
                int marker = line.LastIndexOf(kRuntimeFileMarker, StringComparison.Ordinal);
                if (marker != -1)
                {
                    line = line.Remove(marker, kRuntimeFileMarker.Length);
                    line = line.Insert(marker, kFileOpener);
                    line += ")";
                }
                result.Append(line).Append('\n');
            }
            return result.ToString();
        }

        private static bool ContainsSkippedText(string line)
        {
            foreach (string text in kSkippedLineTexts)
                if (line.IndexOf(text, StringComparison.Ordinal) != -1)
                    return true;
            return false;
        }

        // "Ns.Class.Method (args)..." becomes "Ns.Class:Method(args)...". The
        // method name is the part after the last dot of the qualified name,
        // except that constructors keep their own leading dot (".ctor", ".cctor").
        private static string SeparateClassAndMethod(string line)
        {
            int paren = line.IndexOf(" (", StringComparison.Ordinal);
            string qualified = paren != -1 ? line.Substring(0, paren) : line;
            string rest = paren != -1 ? line.Substring(paren + 1) : "";
            int dot = qualified.LastIndexOf('.');
            if (dot > 0 && qualified[dot - 1] == '.')
                --dot;
            if (dot > 0)
                qualified = qualified.Substring(0, dot) + ":" + qualified.Substring(dot + 1);
            return qualified + rest;
        }

        // One frame line per frame of the trace: "Ns.Class:Method(Type, Type)",
        // then " (at file:line)" when the runtime knows the file.
        internal static string FormatFrames(StackTrace stackTrace)
        {
            StringBuilder builder = new StringBuilder(255);
            for (int i = 0; i < stackTrace.FrameCount; ++i)
            {
                StackFrame frame = stackTrace.GetFrame(i);
                MethodBase method = frame.GetMethod();
                if (method == null)
                    continue;
                Type classType = method.DeclaringType;
                if (classType == null)
                    continue;
                string ns = classType.Namespace;
                if (ns != null && ns.Length != 0)
                    builder.Append(ns).Append('.');
                builder.Append(classType.Name).Append(':').Append(method.Name).Append('(');
                ParameterInfo[] parameters = method.GetParameters();
                for (int p = 0; p < parameters.Length; ++p)
                {
                    if (p != 0)
                        builder.Append(", ");
                    builder.Append(parameters[p].ParameterType.Name);
                }
                builder.Append(')');
                string fileName = frame.GetFileName();
                if (fileName != null && !(classType.Name == kLoggingClass && classType.Namespace == kLoggingNamespace))
                {
                    builder.Append(kFileOpener);
                    if (fileName.StartsWith(s_ProjectFolder))
                        fileName = fileName.Substring(s_ProjectFolder.Length);
                    builder.Append(fileName).Append(':').Append(frame.GetFileLineNumber()).Append(')');
                }
                builder.Append('\n');
            }
            return builder.ToString();
        }
    }
}
