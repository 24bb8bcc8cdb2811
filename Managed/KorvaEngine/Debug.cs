using System;
using System.IO;
using System.Runtime.CompilerServices;
using System.Text;

namespace KorvaEngine
{
    // The scripts' way into the engine log. Levels: 0 log, 1 warning, any
    // other value error.
    public sealed class Debug
    {
        private const string kNullMessage = "Null";

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Log(int level, string message, Object context);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_LogException(Exception exception, Object context);

        // Levels 0 and 2 without a context log a null message as a marker;
        // the others convert the message directly, so null raises before
        // anything is logged.
        public static void Log(object message)
        {
            Internal_Log(0, message != null ? message.ToString() : kNullMessage, null);
        }

        public static void Log(object message, Object context)
        {
            Internal_Log(0, message != null ? message.ToString() : kNullMessage, context);
        }

        public static void LogWarning(object message)
        {
            Internal_Log(1, message.ToString(), null);
        }

        public static void LogWarning(object message, Object context)
        {
            Internal_Log(1, message.ToString(), context);
        }

        public static void LogError(object message)
        {
            Internal_Log(2, message != null ? message.ToString() : kNullMessage, null);
        }

        public static void LogError(object message, Object context)
        {
            Internal_Log(2, message.ToString(), context);
        }

        public static void LogException(Exception exception)
        {
            Internal_LogException(exception, null);
        }

        public static void LogException(Exception exception, Object context)
        {
            Internal_LogException(exception, context);
        }

        public static void DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest)
        {
            INTERNAL_CALL_DrawLine(ref start, ref end, ref color, duration, depthTest);
        }

        public static void DrawLine(Vector3 start, Vector3 end, Color color, float duration)
        {
            DrawLine(start, end, color, duration, true);
        }

        public static void DrawLine(Vector3 start, Vector3 end, Color color)
        {
            DrawLine(start, end, color, 0f, true);
        }

        public static void DrawLine(Vector3 start, Vector3 end)
        {
            DrawLine(start, end, Color.white, 0f, true);
        }

        public static void DrawRay(Vector3 start, Vector3 dir, Color color, float duration, bool depthTest)
        {
            DrawLine(start, start + dir, color, duration, depthTest);
        }

        public static void DrawRay(Vector3 start, Vector3 dir, Color color, float duration)
        {
            DrawRay(start, dir, color, duration, true);
        }

        public static void DrawRay(Vector3 start, Vector3 dir, Color color)
        {
            DrawRay(start, dir, color, 0f, true);
        }

        public static void DrawRay(Vector3 start, Vector3 dir)
        {
            DrawRay(start, dir, Color.white, 0f, true);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_DrawLine(ref Vector3 start, ref Vector3 end, ref Color color, float duration,
            bool depthTest);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Break();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DebugBreak();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearDeveloperConsole();

        public static extern bool developerConsoleVisible
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern bool isDebugBuild { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void OpenConsoleFile();
    }

    // The managed runtime's console output: whatever managed code writes to
    // the console is printed on the engine's console as it is.
    public sealed class KorvaLogWriter : TextWriter
    {
        public static void Init()
        {
            Console.SetOut(new KorvaLogWriter());
        }

        public override void Write(string value)
        {
            WriteStringToKorvaLog(value);
        }

        public override void Write(char value)
        {
            WriteStringToKorvaLog(value.ToString());
        }

        // The base writer would send a character array one character at a
        // time and a line's text apart from its newline; these hand each over
        // in one piece, so a line reaches the console (and the system log
        // that mirrors it) as one line. The text is the same either way.
        public override void Write(char[] buffer, int index, int count)
        {
            if (buffer == null)
                throw new ArgumentNullException("buffer");
            WriteStringToKorvaLog(new string(buffer, index, count));
        }

        public override void WriteLine(string value)
        {
            WriteStringToKorvaLog(value + new string(CoreNewLine));
        }

        public override Encoding Encoding
        {
            get { return Encoding.UTF8; }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void WriteStringToKorvaLog(string value);
    }

    // Run once by the scripting bridge after the engine assembly is loaded.
    internal static class EngineModuleInitializer
    {
        private static void Initialize()
        {
            KorvaLogWriter.Init();
        }
    }
}
