// The managed runtime of the script targets: Mono started on the build's
// managed folder with the game's assemblies and the harness assembly open,
// each harness's Run method looked up once.
#include "Tests/Fuzz/ManagedFuzz.h"

#include <mono/jit/jit.h>
#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/mono-config.h>
#include <mono/metadata/object.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#if KORVA_MANAGED_COVERAGE
#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/profiler.h>

#include <mutex>
#include <unordered_map>
#include <vector>

// libFuzzer sees only native coverage, and the scripts are compiled by the
// runtime at run time: the runtime's own coverage counters of the scripts'
// methods are handed to it through its extra counters, which it reads
// after every input (one slot per method and code offset, hashed).
__attribute__((section("__libfuzzer_extra_counters"))) uint8_t g_ManagedFuzzCounters[1 << 16];

// Mono declares this type and leaves its body to the embedder; no state is kept in it here.
struct _MonoProfiler
{
    int unused;
};
#endif

namespace
{
MonoDomain* g_ManagedFuzzDomain = nullptr;
MonoImage* g_ManagedFuzzHarnesses = nullptr;

#if KORVA_MANAGED_COVERAGE
MonoProfiler g_ManagedFuzzProfiler;
MonoProfilerHandle g_ManagedFuzzProfilerHandle = nullptr;
// The runtime calls the filter on whichever thread compiles a method, so the list it fills is
// locked.
std::mutex g_ManagedFuzzMethodsLock;
std::vector<MonoMethod*> g_ManagedFuzzMethods;
// The runtime's counters only grow: what each had after the last input.
std::unordered_map<uint64_t, uint32_t> g_ManagedFuzzLastCounts;

// The scripts' own assemblies and the harnesses are covered, not the
// platform's libraries.
mono_bool ManagedFuzzCoversMethod(MonoProfiler*, MonoMethod* method)
{
    const char* image = mono_image_get_name(mono_class_get_image(mono_method_get_class(method)));
    const bool covered = image && (std::strcmp(image, "Assembly-CSharp") == 0 ||
                                   std::strcmp(image, "Assembly-CSharp-firstpass") == 0 ||
                                   std::strcmp(image, "DralmLib") == 0 || std::strcmp(image, "ISocialnet") == 0 ||
                                   std::strcmp(image, "ManagedFuzzHarness") == 0);
    // Remembered so that ReportManagedFuzzCoverage can ask for the method's counters later; the
    // runtime gets the same answer, so the list holds just the methods chosen for coverage.
    if (covered)
    {
        std::lock_guard<std::mutex> lock(g_ManagedFuzzMethodsLock);
        g_ManagedFuzzMethods.push_back(method);
    }
    return covered;
}

// Called by the runtime for each coverage point of a method. Adds what the counter gained since
// the last report to a slot: a counter at 12 that stood at 9 adds 3. A counter without growth
// leaves the slot alone, so old hits are not credited to a new input.
void ManagedFuzzCountEntry(MonoProfiler*, const MonoProfilerCoverageData* data)
{
    const uint64_t key = (uint64_t(uintptr_t(data->method)) << 16) ^ data->il_offset;
    uint32_t& last = g_ManagedFuzzLastCounts[key];
    if (data->counter <= last)
        return;
    const uint32_t hits = data->counter - last;
    last = data->counter;
    // The multiplication spreads the key and the shift keeps its top 16 bits, an index from 0 to
    // 65535 that matches the array's size. Different points can share a slot; their hits add up
    // and stop at 255, as wrapping round could make a busy slot look unused.
    uint8_t& slot = g_ManagedFuzzCounters[(key * 0x9E3779B97F4A7C15ull) >> 48];
    slot = uint8_t(hits + slot > 255 ? 255 : hits + slot);
}

void ReportManagedFuzzCoverage()
{
    // The list is copied and the lock released before the runtime is asked, so this lock is not
    // held during its callbacks.
    std::vector<MonoMethod*> methods;
    {
        std::lock_guard<std::mutex> lock(g_ManagedFuzzMethodsLock);
        methods = g_ManagedFuzzMethods;
    }
    for (MonoMethod* method : methods)
        mono_profiler_get_coverage_data(g_ManagedFuzzProfilerHandle, method, &ManagedFuzzCountEntry);
}
#endif

MonoImage* OpenManagedFuzzAssembly(const char* name)
{
    const std::string path = std::string(KORVA_MANAGED_DIR) + "/" + name;
    MonoAssembly* assembly = mono_domain_assembly_open(g_ManagedFuzzDomain, path.c_str());
    if (!assembly)
    {
        std::fprintf(stderr, "fuzz: cannot open %s\n", path.c_str());
        std::exit(2);
    }
    return mono_assembly_get_image(assembly);
}

void StartManagedFuzzRuntime()
{
    // The harness image is set last, after the other steps have succeeded, so it doubles as the
    // mark that the runtime is up; a failed step exits the process.
    if (g_ManagedFuzzHarnesses)
        return;
    // Native faults inside the runtime reach the driver's handlers, which
    // record the input; managed null references stay the runtime's.
    mono_set_signal_chaining(1);
    mono_config_parse(nullptr);
#if KORVA_MANAGED_COVERAGE
    // Coverage has to be switched on and its filter set before the runtime is initialised, or
    // methods could be compiled without counters.
    g_ManagedFuzzProfilerHandle = mono_profiler_create(&g_ManagedFuzzProfiler);
    if (!mono_profiler_enable_coverage())
    {
        std::fprintf(stderr, "fuzz: the managed runtime has no coverage counters\n");
        std::exit(2);
    }
    mono_profiler_set_coverage_filter_callback(g_ManagedFuzzProfilerHandle, &ManagedFuzzCoversMethod);
#endif
    g_ManagedFuzzDomain = mono_jit_init_version("Korva Fuzz Domain", "v4.0.30319");
    if (!g_ManagedFuzzDomain)
    {
        std::fprintf(stderr, "fuzz: the managed runtime failed to start\n");
        std::exit(2);
    }
    OpenManagedFuzzAssembly("KorvaEngine.dll");
    OpenManagedFuzzAssembly("Assembly-CSharp-firstpass.dll");
    OpenManagedFuzzAssembly("DralmLib.dll");
    OpenManagedFuzzAssembly("ISocialnet.dll");
    OpenManagedFuzzAssembly("Assembly-CSharp.dll");
    g_ManagedFuzzHarnesses = OpenManagedFuzzAssembly("ManagedFuzzHarness.dll");
}

MonoMethod* ManagedFuzzRunMethod(const char* harnessClass)
{
    static std::map<std::string, MonoMethod*> methods;
    // The reference puts a null entry in the map for a new name, which the lookup below fills. A
    // missing Run exits, so null is never returned.
    MonoMethod*& method = methods[harnessClass];
    if (method)
        return method;
    MonoClass* harness = mono_class_from_name(g_ManagedFuzzHarnesses, "", harnessClass);
    method = harness ? mono_class_get_method_from_name(harness, "Run", 1) : nullptr;
    if (!method)
    {
        std::fprintf(stderr, "fuzz: %s.Run not found\n", harnessClass);
        std::exit(2);
    }
    return method;
}
} // namespace

int RunManagedFuzzHarness(const char* harnessClass, const uint8_t* data, size_t size)
{
    StartManagedFuzzRuntime();
    MonoMethod* run = ManagedFuzzRunMethod(harnessClass);
    // The input is copied into a managed byte array, since Run takes a managed object and not a
    // native pointer.
    MonoArray* input = mono_array_new(g_ManagedFuzzDomain, mono_get_byte_class(), size);
    for (size_t i = 0; i < size; ++i)
        mono_array_set(input, uint8_t, i, data[i]);
    // For an argument of a reference type the runtime expects the object pointer itself, not the
    // address of a variable holding it.
    void* args[1] = {input};
    MonoObject* exception = nullptr;
    MonoObject* finding = mono_runtime_invoke(run, nullptr, args, &exception);
#if KORVA_MANAGED_COVERAGE
    // Done before the result is looked at, so the counters are up to date whether or not the input
    // found a fault.
    ReportManagedFuzzCoverage();
#endif
    if (exception || finding)
    {
        char* utf8 = finding ? mono_string_to_utf8(reinterpret_cast<MonoString*>(finding)) : nullptr;
        std::fprintf(stderr, "fuzz: %s found a fault on a %zu-byte input: %s\n", harnessClass, size,
                     utf8 ? utf8 : "the harness raised");
        mono_free(utf8);
        std::abort();
    }
    return 0;
}

bool ManagedFuzzHarnessSeeds(const char* harnessClass, std::vector<std::vector<uint8_t>>& out)
{
    StartManagedFuzzRuntime();
    MonoClass* harness = mono_class_from_name(g_ManagedFuzzHarnesses, "", harnessClass);
    // Looked up on each call, without the cache Run has. A missing class or method returns false
    // here, whereas ManagedFuzzRunMethod exits.
    MonoMethod* make = harness ? mono_class_get_method_from_name(harness, "Seeds", 0) : nullptr;
    if (!make)
    {
        std::fprintf(stderr, "fuzz seeds: %s.Seeds not found\n", harnessClass);
        return false;
    }
    MonoObject* exception = nullptr;
    MonoArray* seeds = reinterpret_cast<MonoArray*>(mono_runtime_invoke(make, nullptr, nullptr, &exception));
    if (exception || !seeds)
    {
        std::fprintf(stderr, "fuzz seeds: %s.Seeds raised\n", harnessClass);
        return false;
    }
    for (uintptr_t i = 0; i < mono_array_length(seeds); ++i)
    {
        MonoArray* seed = mono_array_get(seeds, MonoArray*, i);
        // A null entry gives a null pointer and a length of 0, which makes an empty seed. The
        // bytes are copied into out, so the seeds do not depend on the managed arrays afterwards.
        const uint8_t* bytes = seed ? mono_array_addr(seed, uint8_t, 0) : nullptr;
        out.emplace_back(bytes, bytes + (seed ? mono_array_length(seed) : 0));
    }
    return true;
}
