using System;
using System.Runtime.CompilerServices;

namespace KorvaEngine
{
    // Reports exceptions that escape every managed frame of a thread.
    internal static class UnhandledExceptionHandler
    {
        private static bool s_Registered;

        internal static void RegisterUECatcher()
        {
            if (s_Registered)
                return;
            s_Registered = true;
            AppDomain.CurrentDomain.UnhandledException += ReportUnhandledException;
        }

        // Prints the exception, then hands it to the native handler, which
        // ends the process when this is the main thread.
        private static void ReportUnhandledException(object sender, UnhandledExceptionEventArgs args)
        {
            Exception e = args.ExceptionObject as Exception;
            if (e == null)
            {
                Console.WriteLine("Unhandled exception: {0}", args.ExceptionObject);
                HandleUnhandledException(sender, args);
                return;
            }
            string message;
            string stackTrace;
            StackTraceUtility.ExtractStringFromExceptionInternal(e, out message, out stackTrace);
            Console.WriteLine("Unhandled exception: {0}\n{1}", message, StackTraceUtility.PostprocessStacktrace(stackTrace, true));
            HandleUnhandledException(sender, args);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void HandleUnhandledException(object sender, object args);
    }
}
