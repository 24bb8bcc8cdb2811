using System;
using System.IO;
using System.Reflection;
using System.Runtime.Serialization.Formatters.Binary;
using KorvaTest;

// A frame in a class without a namespace is written without the leading dot.
static class GlobalNamespaceFrame
{
    public static string Trace(int count, string name)
    {
        return KorvaEngine.StackTraceUtility.ExtractStackTrace();
    }
}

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

        static Exception Unwrap(Action action)
        {
            try
            {
                action();
            }
            catch (TargetInvocationException e)
            {
                return e.InnerException;
            }
            return null;
        }

        [Test]
        public static void RuntimeFramesBecomeClassMethodAndLocation()
        {
            const string update = "  at Game.Player.Update () [0x00004] in /p/Player.cs:4";
            const string updateLine = "Game.Player:Update() (at /p/Player.cs:4)\n";
            string[,] cases =
            {
                // project folder, strip ("1"/"0"), runtime trace, processed trace
                { "/proj/", "1", "  at Ns.Cls.Method (System.Int32 a) [0x00012] in /proj/Assets/Foo.cs:12 ", "Ns.Cls:Method(System.Int32 a) (at Assets/Foo.cs:12)\n" },
                { "/proj/", "1", "  at Ns.Cls.Run () [0x0] in /elsewhere/Bar.cs:7", "Ns.Cls:Run() (at /elsewhere/Bar.cs:7)\n" },
                { "", "1", "  at Ns.Cls.Run () [0x0] in C:\\proj\\Foo.cs:3", "Ns.Cls:Run() (at C:/proj/Foo.cs:3)\n" },
                { "", "1", "  at Ns.Cls.NoSymbols () [0x00001] in <8ab3>:0", "Ns.Cls:NoSymbols() (at <8ab3>:0)\n" },
                { "", "1", "  at Ns.Cls.Unknown () [0x00001] in <filename unknown>:0", "Ns.Cls:Unknown()\n" },
                { "", "1", "  at Ns.Cls.Native ()", "Ns.Cls:Native()\n" },
                { "", "1", "\n\n", "" },
                // Constructors keep their own dot after the class's colon.
                { "", "1", "  at Game.Enemy..ctor (System.Int32 hp) [0x00007] in /p/Enemy.cs:5", "Game.Enemy:.ctor(System.Int32 hp) (at /p/Enemy.cs:5)\n" },
                { "", "1", "  at Game.Enemy..cctor () [0x0] in /p/Enemy.cs:2", "Game.Enemy:.cctor() (at /p/Enemy.cs:2)\n" },
                // Runtime wrappers and trace separators are no frames of their own.
                { "", "0", "  at (wrapper managed-to-native) KorvaEngine.Object.Destroy(KorvaEngine.Object,single)\n" + update, updateLine },
                { "", "0", "  at (wrapper delegate-invoke) <Module>.invoke_void()\n" + update, updateLine },
                { "", "0", "--- End of stack trace from previous location where exception was thrown ---\n" + update, updateLine },
                // A run of base-library or engine frames keeps only its last frame,
                // without location, so the first located frame is the script's.
                { "", "1", "  at System.Collections.Generic.List`1[T].ForEach (System.Action`1[T] action) [0x0001e] in <abc>:0\n" +
                           "  at System.Linq.Enumerable.Foo () [0x00002] in <abc>:0\n" + update,
                  "System.Linq.Enumerable:Foo()\n" + updateLine },
                { "", "1", "  at KorvaEngine.GameObject.set_tag (System.String value) [0x0] in <e1>:0\n" + update, "KorvaEngine.GameObject:set_tag(System.String value)\n" + updateLine },
                { "", "0", "  at KorvaEngine.GameObject.set_tag (System.String value) [0x0] in <e1>:0\n" + update, "KorvaEngine.GameObject:set_tag(System.String value) (at <e1>:0)\n" + updateLine },
                // The trace's last line keeps its location even when it is a system frame.
                { "", "1", update + "\n  at KorvaEngine.Driver.Run () [0x0] in <e1>:0", updateLine + "KorvaEngine.Driver:Run() (at <e1>:0)\n" },
                // With stripping, the describe member's frame ends the trace, and
                // bracketed runtime notes are dropped.
                { "", "1", "KorvaEngine.StackTraceUtility:DescribeText(Object)\nGame.A:B() (at A.cs:1)", "" },
                { "", "0", "KorvaEngine.StackTraceUtility:DescribeText(Object)\nGame.A:B() (at A.cs:1)", "KorvaEngine.StackTraceUtility:DescribeText(Object)\nGame.A:B() (at A.cs:1)\n" },
                { "", "1", "[0x0 native note]\n" + update, updateLine },
                { "", "1", "Rethrow as KorvaException: bad tag\n" + update, "Rethrow as KorvaException: bad tag\n" + updateLine },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 3], Postprocess(cases[i, 0], cases[i, 2], cases[i, 1] == "1"), cases[i, 2]);
            Assert.AreEqual("", Postprocess("", null, true));
        }

        [Test]
        public static void SystemFrameLinesAreTheEngineAndBaseLibraries()
        {
            object[,] cases =
            {
                { "System.Linq.Enumerable:Foo()", true },
                { "at System.Collections.Generic.List`1[T].ForEach ()", true },
                { "KorvaEngine.Object:Destroy(Object)", true },
                { "Mono.Security.Cryptography.X:Y()", true },
                { "Microsoft.CSharp.RuntimeBinder.Binder:Z()", true },
                { "Game.Player:Update()", false },
                { "Systematic:Run()", false },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 1], Call("IsSystemFrameLine", cases[i, 0]), (string)cases[i, 0]);
            Assert.IsTrue(Unwrap(() => Call("IsSystemFrameLine", 42)) is InvalidCastException);
        }

        [Test]
        public static void CurrentStackIsWrittenAsFrameLines()
        {
            string trace = GlobalNamespaceFrame.Trace(1, "a");
            Assert.IsTrue(trace.StartsWith("GlobalNamespaceFrame:Trace(Int32, String)"), trace);
            Assert.IsTrue(trace.Contains("\nKorvaEngine.Tests.StackTraceUtilityTests:CurrentStackIsWrittenAsFrameLines()"), trace);
            Assert.IsFalse(trace.Contains("ExtractStackTrace"), trace);
            Assert.IsTrue(trace.EndsWith("\n"), trace);
        }

        static Exception Thrown(Exception e)
        {
            try
            {
                throw e;
            }
            catch (Exception caught)
            {
                return caught;
            }
        }

        static string[] Extract(object exception)
        {
            object[] args = { exception, null, null };
            Call("ExtractStringFromExceptionInternal", args);
            return new[] { (string)args[1], (string)args[2] };
        }

        [Test]
        public static void ExceptionTextNamesTypeMessageAndInnerExceptions()
        {
            Exception inner = Thrown(new ArgumentException("innermost"));
            Exception middle = Thrown(new KorvaException("middle", inner));
            Exception outer = Thrown(new InvalidOperationException("outer", middle));
            string[] text = Extract(outer);
            Assert.AreEqual("ArgumentException: innermost", text[0]);
            // The cause first, then each enclosing exception in throw order,
            // then the frames of the call that asked.
            string trace = text[1];
            int middleLabel = trace.IndexOf("Rethrow as KorvaException: middle\n");
            int outerLabel = trace.IndexOf("Rethrow as InvalidOperationException: outer\n");
            Assert.IsTrue(middleLabel > 0 && outerLabel > middleLabel, trace);
            Assert.IsFalse(trace.Contains("Rethrow as ArgumentException"), trace);
            int caller = trace.IndexOf("KorvaEngine.Tests.StackTraceUtilityTests:ExceptionTextNamesTypeMessageAndInnerExceptions()");
            Assert.IsTrue(caller > outerLabel, trace);

            // The describe member joins message and trace.
            string described = (string)Call("DescribeText", outer);
            Assert.IsTrue(described.StartsWith("ArgumentException: innermost\n"), described);
            Assert.IsTrue(described.Contains("Rethrow as InvalidOperationException: outer\n"), described);
        }

        [Test]
        public static void BlankMessagesGiveTheTypeNameAlone()
        {
            string[,] cases =
            {
                { "   ", "InvalidOperationException" },
                { "\t\n", "InvalidOperationException" },
                { "", "InvalidOperationException" },
                { " padded ", "InvalidOperationException:  padded " },
            };
            for (int i = 0; i < cases.GetLength(0); ++i)
                Assert.AreEqual(cases[i, 1], Extract(Thrown(new InvalidOperationException(cases[i, 0])))[0], cases[i, 0]);
            // An exception never thrown has no trace of its own.
            string[] unthrown = Extract(new KorvaException("x"));
            Assert.AreEqual("KorvaException: x", unthrown[0]);
            Assert.IsTrue(unthrown[1].StartsWith("\n"), unthrown[1]);
            Assert.IsTrue(unthrown[1].Contains("\nKorvaEngine.Tests.StackTraceUtilityTests:BlankMessagesGiveTheTypeNameAlone()"), unthrown[1]);
        }

        [Test]
        public static void NullAndNonExceptionsAreRefusedWithTheirOwnMessages()
        {
            Exception forNull = Unwrap(() => Extract(null));
            Exception forText = Unwrap(() => Extract("text"));
            Assert.IsTrue(forNull is ArgumentException);
            Assert.IsTrue(forText is ArgumentException);
            Assert.IsTrue(forNull.Message.Contains("null"), forNull.Message);
            Assert.IsTrue(forText.Message.Contains("not of type Exception"), forText.Message);
        }

        [Test]
        public static void EngineExceptionTypesShareMessageAndHResult()
        {
            const int kHResult = unchecked((int)0x80004003);
            Type[] types = { typeof(KorvaException), typeof(ReferenceException), typeof(InvalidReferenceException), typeof(DanglingReferenceException) };
            string defaultMessage = null;
            foreach (Type type in types)
            {
                Assert.IsTrue(type.BaseType == typeof(SystemException), type.Name);
                Exception plain = (Exception)Activator.CreateInstance(type);
                Exception withMessage = (Exception)Activator.CreateInstance(type, "m");
                Exception inner = new Exception("cause");
                Exception withInner = (Exception)Activator.CreateInstance(type, "m2", inner);
                if (defaultMessage == null)
                    defaultMessage = plain.Message;
                Assert.AreEqual(defaultMessage, plain.Message, type.Name);
                Assert.AreEqual(31, plain.Message.Length, type.Name);
                Assert.AreEqual("m", withMessage.Message, type.Name);
                Assert.AreEqual("m2", withInner.Message, type.Name);
                Assert.IsTrue(ReferenceEquals(inner, withInner.InnerException), type.Name);
                foreach (Exception e in new[] { plain, withMessage, withInner })
                    Assert.AreEqual(kHResult, e.HResult, type.Name);

                // A stored exception comes back with its message and HResult.
                BinaryFormatter formatter = new BinaryFormatter();
                MemoryStream stream = new MemoryStream();
                formatter.Serialize(stream, withInner);
                stream.Position = 0;
                Exception restored = (Exception)formatter.Deserialize(stream);
                Assert.IsTrue(restored.GetType() == type, type.Name);
                Assert.AreEqual("m2", restored.Message, type.Name);
                Assert.AreEqual(kHResult, restored.HResult, type.Name);
                Assert.AreEqual("cause", restored.InnerException.Message, type.Name);
            }
        }
    }
}
