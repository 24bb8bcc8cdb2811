using System;
using System.Reflection;
using KorvaTest;

namespace KorvaEngine.Tests
{
    // The engine calls these members by name; the tests reach them the same
    // way, through reflection.
    public class StackTraceUtilityTests
    {
        const BindingFlags kStatic = BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic;

        static object Call(string name, params object[] args)
        {
            MethodInfo method = typeof(StackTraceUtility).GetMethod(name, kStatic);
            Assert.IsNotNull(method, name);
            return method.Invoke(null, args);
        }

        static string Postprocess(string projectFolder, string trace, bool strip)
        {
            Call("SetProjectFolder", projectFolder);
            try
            {
                return (string)Call("PostprocessStacktrace", trace, strip);
            }
            finally
            {
                Call("SetProjectFolder", "");
            }
        }

        [Test]
        public static void RuntimeFramesBecomeClassMethodAndLocation()
        {
            string[,] cases =
            {
                // project folder, runtime frame, processed frame
                { "/proj/", "  at Ns.Cls.Method (System.Int32 a) [0x00012] in /proj/Assets/Foo.cs:12 ", "Ns.Cls:Method(System.Int32 a) (at Assets/Foo.cs:12)\n" },
                { "/proj/", "  at Ns.Cls.Run () [0x0] in /elsewhere/Bar.cs:7", "Ns.Cls:Run() (at /elsewhere/Bar.cs:7)\n" },
                { "", "  at Ns.Cls.Run () [0x0] in C:\\proj\\Foo.cs:3", "Ns.Cls:Run() (at C:/proj/Foo.cs:3)\n" },
                { "", "  at Ns.Cls.NoSymbols () [0x00001] in <8ab3>:0", "Ns.Cls:NoSymbols() (at <8ab3>:0)\n" },
                { "", "  at Ns.Cls.Native ()", "Ns.Cls:Native()\n" },
                { "", "\n\n", "" },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 2], Postprocess(cases[i, 0], cases[i, 1], true), cases[i, 1]);
        }

        [Test]
        public static void EngineInternalFramesAreStrippedOnRequest()
        {
            string trace = "  at KorvaEngine.StackTraceUtility.ExtractStackTrace () [0x0] in <x>:0\n  at Game.Player.Update () [0x0] in /p/Player.cs:4\n";
            Assert.AreEqual("Game.Player:Update() (at /p/Player.cs:4)\n", Postprocess("", trace, true));
            Assert.IsTrue(Postprocess("", trace, false).StartsWith("KorvaEngine.StackTraceUtility:ExtractStackTrace()"));
            Assert.AreEqual("", Postprocess("", null, true));
        }

        [Test]
        public static void ExceptionTextNamesTypeMessageAndInnerExceptions()
        {
            Exception thrown;
            try
            {
                try
                {
                    throw new ArgumentException("inner problem");
                }
                catch (Exception inner)
                {
                    throw new InvalidOperationException("outer problem", inner);
                }
            }
            catch (Exception e)
            {
                thrown = e;
            }
            object[] args = { thrown, null, null };
            Call("ExtractStringFromExceptionInternal", args);
            // The cause first, then each enclosing exception in throw order.
            Assert.AreEqual("ArgumentException: inner problem", args[1]);
            string trace = (string)args[2];
            int rethrow = trace.IndexOf("Rethrow as InvalidOperationException: outer problem\n");
            Assert.IsTrue(rethrow > 0, trace);
            Assert.IsTrue(trace.IndexOf("ExceptionTextNamesTypeMessageAndInnerExceptions") < rethrow, trace);
            Assert.IsTrue(trace.LastIndexOf("ExceptionTextNamesTypeMessageAndInnerExceptions") > rethrow, trace);
            Assert.IsFalse(trace.Contains("Rethrow as ArgumentException"), trace);

            object[] notAnException = { "text", null, null };
            Assert.Throws<TargetInvocationException>(() => Call("ExtractStringFromExceptionInternal", notAnException));
        }
    }
}
