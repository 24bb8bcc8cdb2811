// Writes a copy of an assembly in which every managed method that native
// code calls back is marked for the full-AOT compiler.
//
// Usage: mono AotNativeCallbacks.exe <assembly.dll> <copy.dll>
//
// With the JIT off, a native function pointer to a managed method (a
// delegate handed to native code) needs the method's native-to-managed
// wrapper compiled ahead of time, and the AOT compiler writes that wrapper
// only for methods carrying an attribute named MonoPInvokeCallbackAttribute.
// The desktop class library leaves it off some of its callbacks: those of
// its TLS provider (certificate checks, the socket's reads and writes) and
// of its native deflate stream, so a full-AOT process fails on its first
// TLS handshake. The copy carries the attribute (the assembly's own, naming
// the delegate's type) on every static method the assembly makes into a
// delegate that goes to native code: a delegate type marked
// UnmanagedFunctionPointer, a parameter type of one of its platform calls,
// or one made in a method that takes a function pointer for a delegate.
// The copy's module id is derived from the original's, so a full-AOT module
// compiled from the copy is refused, not misused, against the original.
using System;
using System.Collections.Generic;
using System.Linq;
using System.Security.Cryptography;
using Mono.Cecil;
using Mono.Cecil.Cil;

static class AotNativeCallbacks
{
    const string kAttribute = "MonoPInvokeCallbackAttribute";

    static int Main(string[] args)
    {
        if (args.Length != 2)
        {
            Console.Error.WriteLine("usage: AotNativeCallbacks <assembly.dll> <copy.dll>");
            return 2;
        }
        try
        {
            ModuleDefinition module = ModuleDefinition.ReadModule(args[0]);
            List<MethodDefinition> marked = Mark(module);
            Guid original = module.Mvid;
            using (MD5 md5 = MD5.Create())
                module.Mvid = new Guid(md5.ComputeHash(original.ToByteArray().Concat(new byte[] { (byte)'c', (byte)'b' }).ToArray()));
            module.Write(args[1]);
            foreach (MethodDefinition method in marked)
                Console.WriteLine("AotNativeCallbacks: marked " + method.DeclaringType.FullName + "::" + method.Name);
            Console.WriteLine("AotNativeCallbacks: " + marked.Count + " callbacks marked in " + args[1]);
            return 0;
        }
        catch (Exception e)
        {
            Console.Error.WriteLine("AotNativeCallbacks: " + args[0] + ": " + e.Message);
            return 1;
        }
    }

    static List<MethodDefinition> Mark(ModuleDefinition module)
    {
        // Delegate types that platform calls take.
        var nativeParameters = new HashSet<string>();
        foreach (TypeDefinition type in module.GetTypes())
            foreach (MethodDefinition method in type.Methods)
                if (method.IsPInvokeImpl)
                    foreach (ParameterDefinition p in method.Parameters)
                        nativeParameters.Add(p.ParameterType.FullName);

        var found = new Dictionary<MethodDefinition, TypeReference>();
        foreach (TypeDefinition type in module.GetTypes())
            foreach (MethodDefinition method in type.Methods)
            {
                if (!method.HasBody)
                    continue;
                var code = method.Body.Instructions;
                bool takesPointer = code.Any(i => (i.OpCode == OpCodes.Call || i.OpCode == OpCodes.Callvirt) &&
                                                  i.Operand is MethodReference m && m.Name == "GetFunctionPointerForDelegate");
                foreach (Instruction i in code)
                {
                    if (i.OpCode != OpCodes.Ldftn || !(i.Operand is MethodReference target) || i.Next == null ||
                        i.Next.OpCode != OpCodes.Newobj)
                        continue;
                    MethodDefinition callback = target.Resolve();
                    if (callback == null || !callback.IsStatic || callback.HasGenericParameters ||
                        callback.Module != module || callback.DeclaringType.HasGenericParameters)
                        continue;
                    TypeReference delegateType = ((MethodReference)i.Next.Operand).DeclaringType;
                    TypeDefinition resolved = delegateType.Resolve();
                    bool native = takesPointer || nativeParameters.Contains(delegateType.FullName) ||
                                  (resolved != null && resolved.CustomAttributes.Any(
                                       a => a.AttributeType.Name == "UnmanagedFunctionPointerAttribute"));
                    if (native && !callback.CustomAttributes.Any(a => a.AttributeType.Name == kAttribute))
                        found[callback] = delegateType;
                }
            }
        if (found.Count == 0)
            return new List<MethodDefinition>();

        TypeDefinition attribute = module.GetTypes().FirstOrDefault(t => t.Name == kAttribute);
        if (attribute == null)
            throw new InvalidOperationException("the assembly declares no " + kAttribute + " for its callbacks");
        MethodDefinition constructor = attribute.Methods.FirstOrDefault(
            m => m.IsConstructor && !m.IsStatic && m.Parameters.Count == 1 &&
                 m.Parameters[0].ParameterType.FullName == "System.Type");
        if (constructor == null)
            throw new InvalidOperationException(kAttribute + " has no constructor taking the delegate's type");
        TypeReference typeType = constructor.Parameters[0].ParameterType;
        foreach (var entry in found)
        {
            var mark = new CustomAttribute(constructor);
            mark.ConstructorArguments.Add(new CustomAttributeArgument(typeType, entry.Value));
            entry.Key.CustomAttributes.Add(mark);
        }
        return found.Keys.OrderBy(m => m.DeclaringType.FullName + "::" + m.Name).ToList();
    }
}
