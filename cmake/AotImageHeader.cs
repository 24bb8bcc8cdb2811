// Corrects the method counts in the header of a static full-AOT object.
//
// Usage: mono AotImageHeader.exe <assembly.dll> <image.o>
//
// The AOT compiler stores each internal call's managed-to-native wrapper in
// the internal call's own method slot, yet also counts those wrappers among
// the image's extra methods. The runtime serves ordinary methods only from
// slots below (methods - extra methods), so the last method definitions of an
// assembly that declares internal calls are never found and, with the JIT
// off, throw ExecutionEngineException. This tool lowers the extra-method
// count so that every method definition of the assembly is in range again.
using System;
using System.IO;
using System.Text;

static class AotImageHeader
{
    // The file-info layout this is written against, and the offsets of its
    // method count and extra-method count.
    const int kFileInfoVersion = 171;
    const int kMethodCountOffset = 0x144;
    const int kExtraMethodCountOffset = 0x148;
    const string kFileInfoSymbol = "mono_aot_file_info";

    static int Main(string[] args)
    {
        if (args.Length != 2)
        {
            Console.Error.WriteLine("usage: AotImageHeader <assembly.dll> <image.o>");
            return 2;
        }
        try
        {
            int definitions = CountMethodDefinitions(File.ReadAllBytes(args[0]));
            byte[] image = File.ReadAllBytes(args[1]);
            long info = FindSymbolFileOffset(image, kFileInfoSymbol);
            int version = BitConverter.ToInt32(image, (int)info);
            if (version != kFileInfoVersion)
                throw new InvalidDataException("AOT file-info version " + version + ", expected " + kFileInfoVersion);
            int methods = BitConverter.ToInt32(image, (int)info + kMethodCountOffset);
            int extra = BitConverter.ToInt32(image, (int)info + kExtraMethodCountOffset);
            if (methods < definitions)
                throw new InvalidDataException("the image has " + methods + " method slots for " + definitions + " method definitions");
            int wanted = methods - definitions;
            if (extra > wanted)
            {
                BitConverter.GetBytes(wanted).CopyTo(image, info + kExtraMethodCountOffset);
                File.WriteAllBytes(args[1], image);
            }
            Console.WriteLine("{0}: {1} method definitions, {2} method slots, extra methods {3} -> {4}",
                              Path.GetFileName(args[1]), definitions, methods, extra, Math.Min(extra, wanted));
            return 0;
        }
        catch (Exception e)
        {
            Console.Error.WriteLine("AotImageHeader: " + args[1] + ": " + e.Message);
            return 1;
        }
    }

    // ---- The assembly: rows of the MethodDef metadata table ----

    static int CountMethodDefinitions(byte[] pe)
    {
        int header = BitConverter.ToInt32(pe, 0x3c);
        if (BitConverter.ToUInt32(pe, header) != 0x00004550)
            throw new InvalidDataException("not a PE file");
        int coff = header + 4;
        int sections = BitConverter.ToUInt16(pe, coff + 2);
        int optionalSize = BitConverter.ToUInt16(pe, coff + 16);
        int optional = coff + 20;
        int magic = BitConverter.ToUInt16(pe, optional);
        int directories = optional + (magic == 0x20b ? 112 : 96);
        uint cliRva = BitConverter.ToUInt32(pe, directories + 14 * 8);
        int sectionTable = optional + optionalSize;

        Func<uint, int> toOffset = rva =>
        {
            for (int i = 0; i < sections; ++i)
            {
                int s = sectionTable + i * 40;
                uint address = BitConverter.ToUInt32(pe, s + 12);
                uint size = Math.Max(BitConverter.ToUInt32(pe, s + 8), BitConverter.ToUInt32(pe, s + 16));
                if (rva >= address && rva < address + size)
                    return (int)(rva - address + BitConverter.ToUInt32(pe, s + 20));
            }
            throw new InvalidDataException("RVA outside every section");
        };

        int cli = toOffset(cliRva);
        int root = toOffset(BitConverter.ToUInt32(pe, cli + 8));
        if (BitConverter.ToUInt32(pe, root) != 0x424A5342)
            throw new InvalidDataException("no CLI metadata");
        int versionLength = BitConverter.ToInt32(pe, root + 12);
        int p = root + 16 + versionLength + 2;
        int streams = BitConverter.ToUInt16(pe, p);
        p += 2;
        for (int i = 0; i < streams; ++i)
        {
            int offset = BitConverter.ToInt32(pe, p);
            int end = p + 8;
            while (pe[end] != 0)
                ++end;
            string name = Encoding.ASCII.GetString(pe, p + 8, end - p - 8);
            p = (end + 4) & ~3;
            if (name != "#~" && name != "#-")
                continue;
            int tables = root + offset;
            ulong valid = BitConverter.ToUInt64(pe, tables + 8);
            const int kMethodDefTable = 6;
            if ((valid & (1UL << kMethodDefTable)) == 0)
                return 0;
            int index = 0;
            for (int t = 0; t < kMethodDefTable; ++t)
                if ((valid & (1UL << t)) != 0)
                    ++index;
            return BitConverter.ToInt32(pe, tables + 24 + index * 4);
        }
        throw new InvalidDataException("no metadata tables stream");
    }

    // ---- The object file: where a symbol's bytes are (ELF64) ----

    static long FindSymbolFileOffset(byte[] elf, string symbol)
    {
        if (elf.Length < 64 || elf[0] != 0x7f || elf[1] != (byte)'E' || elf[2] != (byte)'L' || elf[3] != (byte)'F' || elf[4] != 2)
            throw new InvalidDataException("not a 64-bit ELF object");
        long sectionHeaders = BitConverter.ToInt64(elf, 0x28);
        int entrySize = BitConverter.ToUInt16(elf, 0x3a);
        int count = BitConverter.ToUInt16(elf, 0x3c);
        Func<int, long> section = i => sectionHeaders + (long)i * entrySize;
        for (int i = 0; i < count; ++i)
        {
            long s = section(i);
            if (BitConverter.ToUInt32(elf, (int)s + 4) != 2) // SHT_SYMTAB
                continue;
            long symbols = BitConverter.ToInt64(elf, (int)s + 0x18);
            long size = BitConverter.ToInt64(elf, (int)s + 0x20);
            int link = BitConverter.ToInt32(elf, (int)s + 0x28);
            long strings = BitConverter.ToInt64(elf, (int)section(link) + 0x18);
            for (long e = symbols; e + 24 <= symbols + size; e += 24)
            {
                int name = (int)(strings + BitConverter.ToUInt32(elf, (int)e));
                int end = name;
                while (elf[end] != 0)
                    ++end;
                if (Encoding.ASCII.GetString(elf, name, end - name) != symbol)
                    continue;
                int index = BitConverter.ToUInt16(elf, (int)e + 6);
                long value = BitConverter.ToInt64(elf, (int)e + 8);
                return BitConverter.ToInt64(elf, (int)section(index) + 0x18) + value;
            }
        }
        throw new InvalidDataException("no symbol " + symbol);
    }
}
