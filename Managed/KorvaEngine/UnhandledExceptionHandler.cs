using System;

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
            AppDomain.CurrentDomain.UnhandledException += HandleUnhandledException;
        }

        private static void HandleUnhandledException(object sender, UnhandledExceptionEventArgs args)
        {
            Exception e = args.ExceptionObject as Exception;
            if (e == null)
            {
                Console.WriteLine("Unhandled exception: {0}", args.ExceptionObject);
                return;
            }
            string message;
            string stackTrace;
            StackTraceUtility.ExtractStringFromExceptionInternal(e, out message, out stackTrace);
            Console.WriteLine("Unhandled exception: {0}\n{1}", message, StackTraceUtility.PostprocessStacktrace(stackTrace, true));
        }
    }
}
