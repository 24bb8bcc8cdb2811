using System;
using System.Collections.Generic;
using System.IO;
using System.Reflection;
using System.Threading;
using Connector;
using KorvaTest;

namespace ISocialnet.Tests
{
    public class ConnectorTests
    {
        static object EmptyOf(Type type)
        {
            return type.IsValueType ? Activator.CreateInstance(type) : null;
        }

        [Test]
        public void EveryQueryAnswersTheEmptyValue()
        {
            int queries = 0;
            foreach (Type type in new[] { typeof(ConnectorService), typeof(ConnectorUser), typeof(ConnectorSettings) })
            {
                object target = Activator.CreateInstance(type);
                foreach (MethodInfo method in type.GetMethods(BindingFlags.Public | BindingFlags.Instance | BindingFlags.DeclaredOnly))
                {
                    if (method.ReturnType == typeof(void))
                        continue;
                    ParameterInfo[] parameters = method.GetParameters();
                    object[] args = new object[parameters.Length];
                    for (int i = 0; i < args.Length; i++)
                    {
                        Type p = parameters[i].ParameterType;
                        args[i] = p == typeof(string) ? "x" : p == typeof(bool) ? (object)true : Activator.CreateInstance(p);
                    }
                    Assert.AreEqual(EmptyOf(method.ReturnType), method.Invoke(target, args), type.Name + "." + method.Name);
                    queries++;
                }
            }
            Assert.AreEqual(10, queries);
        }

        [Test]
        public void OpensOnlyWebAddressesThroughTheLauncherWithAnArgumentList()
        {
            string[,] cases = {
                { "", null },
                { "about:blank", null },
                { "example.test/a?b=1", "http://example.test/a?b=1" },
                { "https://example.test/x y", "https://example.test/x%20y" },
                { "http://example.test/\"q\"", "http://example.test/%22q%22" },
                { "file:///etc/passwd", "http://file///etc/passwd" }, // a host named file, as any bare text
                { "javascript:alert(1)", null },
                { "-flag", "http://-flag/" },     // after "--" it is never an option
            };
            for (int i = 0; i < cases.GetLength(0); i++)
                Assert.AreEqual(cases[i, 1], ConnectorService.LaunchCommand(cases[i, 0]), cases[i, 0]);
            Assert.IsNull(ConnectorService.LaunchCommand(null));

            // The launcher stand-in writes its argument list, one per line, to
            // a file of its own process: the launches run side by side.
            string folder = Path.Combine(Path.GetTempPath(), "connector-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(folder);
            string record = Path.Combine(folder, "record");
            string launcher = Path.Combine(folder, "launcher");
            File.WriteAllText(launcher, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record + ".$$.tmp\"\nmv \"" + record +
                                            ".$$.tmp\" \"" + record + ".$$.done\"\n");
            Mono.Unix.Native.Syscall.chmod(launcher, Mono.Unix.Native.FilePermissions.S_IRWXU);
            Environment.SetEnvironmentVariable(ConnectorService.LauncherVariable, launcher);
            try
            {
                ConnectorService service = new ConnectorService();
                service.OpenUrl("");
                service.OpenUrl("file:///etc/passwd");
                service.OpenUrl("example.test/a b;$(x)");
                for (int i = 0; i < 1000 && Directory.GetFiles(folder, "record.*.done").Length < 2; i++)
                    Thread.Sleep(10);
                List<string> launched = new List<string>();
                foreach (string done in Directory.GetFiles(folder, "record.*.done"))
                    launched.Add(File.ReadAllText(done));
                launched.Sort(StringComparer.Ordinal);
                Assert.AreEqual("--\nhttp://example.test/a%20b;$(x)\n|--\nhttp://file///etc/passwd\n", string.Join("|", launched.ToArray()));
                Environment.SetEnvironmentVariable(ConnectorService.LauncherVariable, Path.Combine(folder, "missing"));
                service.OpenUrl("https://example.test/"); // a launcher that cannot start is ignored
            }
            finally
            {
                Environment.SetEnvironmentVariable(ConnectorService.LauncherVariable, null);
                Directory.Delete(folder, true);
            }
        }
    }
}
