using System;
using System.Linq;
using System.Reflection;

namespace KorvaTest
{
    // Runs every [Test] method of one assembly and prints one line per failure
    // and the closing "N passed, N failed" line. Returns the failure count.
    public static class Runner
    {
        public static int Run(string assemblyPath, string filter)
        {
            // A test assembly that cannot be loaded is reported here, in
            // managed code: handing its exception back to the native host and
            // formatting it there aborts the embedded runtime.
            Type[] types;
            try
            {
                Assembly assembly = Assembly.LoadFrom(assemblyPath);
                types = assembly.GetTypes().OrderBy(t => t.FullName, StringComparer.Ordinal).ToArray();
            }
            catch (Exception e)
            {
                Console.WriteLine("FAIL cannot load the test assembly " + assemblyPath + ": " + e.GetType().Name + ": " + e.Message);
                return -1;
            }
            int passed = 0, failed = 0;
            foreach (Type type in types)
            {
                MethodInfo[] methods = type.GetMethods(BindingFlags.Public | BindingFlags.Static | BindingFlags.Instance | BindingFlags.DeclaredOnly);
                foreach (MethodInfo method in methods.OrderBy(m => m.MetadataToken))
                {
                    if (method.GetCustomAttributes(typeof(TestAttribute), false).Length == 0)
                        continue;
                    string name = type.FullName + "." + method.Name;
                    if (!string.IsNullOrEmpty(filter) && name.IndexOf(filter, StringComparison.Ordinal) < 0)
                        continue;
                    string failure = RunOne(type, method);
                    if (failure == null)
                    {
                        ++passed;
                        Console.WriteLine("PASS " + name);
                    }
                    else
                    {
                        ++failed;
                        Console.WriteLine("FAIL " + name + ": " + failure);
                    }
                }
            }
            Console.WriteLine("{0} passed, {1} failed", passed, failed);
            return failed;
        }

        static string RunOne(Type type, MethodInfo method)
        {
            if (method.GetParameters().Length != 0)
                return "a test method takes no parameters";
            try
            {
                object target = method.IsStatic ? null : Activator.CreateInstance(type);
                method.Invoke(target, null);
                return null;
            }
            catch (TargetInvocationException e)
            {
                Exception inner = e.InnerException ?? e;
                return inner.GetType().Name + ": " + inner.Message + "\n" + inner.StackTrace;
            }
            catch (Exception e)
            {
                return e.GetType().Name + ": " + e.Message;
            }
        }
    }
}
