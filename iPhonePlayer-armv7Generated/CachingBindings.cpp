// The native halves of the managed Caching and its CacheIndex records, over
// the player's disk cache of downloaded bundles.

#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/Bundles/BundleDiskCache.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
// The managed CacheIndex, field for field.
struct ManagedCacheIndex
{
    // This slot lives in collector-managed memory, so a native write to it must use the write
    // barrier, as Caching_get_index does. The order and sizes of the three fields have to stay
    // those of the managed record, because elements are written in place through this struct.
    MonoString* name;
    int32_t bytesUsed;
    int32_t expires;
};

// The state is asked for on each call and never kept, so no binding holds a reference to it from
// one script call to the next.
NamedCache& CurrentCache()
{
    return GetBundleDiskCache().GetState();
}

MonoBoolean Caching_CleanCache()
{
    return CurrentCache().Clean() ? 1 : 0;
}

// The name picks the cache, so this goes to the by-name function and not through CurrentCache().
MonoBoolean Caching_CleanNamedCache(ScriptingStringPtr name)
{
    return CleanNamedCache(ScriptingStringToStdString(name)) ? 1 : 0;
}

// Answers false for any string, without reading it.
MonoBoolean Caching_DeleteFromCache(ScriptingStringPtr)
{
    return 0;
}

// Answers -1 for any string, without reading it.
int Caching_GetVersionFromCache(ScriptingStringPtr)
{
    return -1;
}

MonoBoolean Caching_IsVersionCached(ScriptingStringPtr url, int version)
{
    return IsVersionCached(ScriptingStringToStdString(url), version) ? 1 : 0;
}

MonoBoolean Caching_MarkAsUsed(ScriptingStringPtr url, int version)
{
    return MarkAsUsed(ScriptingStringToStdString(url), version) ? 1 : 0;
}

void Caching_SetNoBackupFlag(ScriptingStringPtr url, int version)
{
    SetNoBackupFlag(ScriptingStringToStdString(url), version);
}

void Caching_ResetNoBackupFlag(ScriptingStringPtr url, int version)
{
    ResetNoBackupFlag(ScriptingStringToStdString(url), version);
}

// Builds a fresh managed array on each call, so a script that changes the result changes nothing
// in the cache.
ScriptingArrayPtr Caching_get_index()
{
    // A copy: the cache rebuilds its list when a cache is cleaned.
    std::vector<CacheIndexRecord> records = GetBundleDiskCache().GetCacheIndex();
    // The array holds the records themselves, not references to them, which is why elements are
    // addressed with a stride of sizeof(ManagedCacheIndex).
    ScriptingArrayPtr array = CreateScriptingArray(GetMonoManager().GetCommonClasses().cacheIndex, records.size());
    for (size_t i = 0; i < records.size(); ++i)
    {
        // Making the string allocates on the managed heap and can start a collection, so it is
        // done before the element's raw address is taken.
        MonoString* name = CreateScriptingStringFromStd(records[i].name);
        ManagedCacheIndex* element =
            (ManagedCacheIndex*)ScriptingArrayElementAddress(array, i, sizeof(ManagedCacheIndex));
        // The element lives in a managed array: the reference goes through the barrier.
        mono_gc_wbarrier_generic_store(&element->name, (MonoObject*)name);
        // Only the low 32 bits fit the managed field: a cache of 3221225472 bytes (3 GiB) reads as
        // -1073741824.
        element->bytesUsed = (int32_t)(uint32_t)records[i].bytesUsed;
        element->expires = records[i].expirationTime;
    }
    return array;
}

int64_t Caching_get_spaceFree()
{
    return (int64_t)CurrentCache().GetBytesFree();
}

// The 32-bit form of Caching_get_spaceFree, keeping the low 32 bits: with 5368709120 bytes (5 GiB)
// free it returns 1073741824. Use the 64-bit call where sizes can pass 2 GiB.
int Caching_get_spaceAvailable()
{
    return (int)(uint32_t)CurrentCache().GetBytesFree();
}

int64_t Caching_get_maximumAvailableDiskSpace()
{
    return (int64_t)CurrentCache().GetMaximum();
}

// A negative limit becomes 0. Without that step the unsigned cast would turn -1 into
// 18446744073709551615, in effect no limit at all.
void Caching_set_maximumAvailableDiskSpace(int64_t bytes)
{
    CurrentCache().SetMaximum(bytes < 0 ? 0 : (uint64_t)bytes);
}

int64_t Caching_get_spaceOccupied()
{
    return (int64_t)CurrentCache().GetBytesUsed();
}

// Wraps in the same way as Caching_get_spaceAvailable; Caching_get_spaceOccupied gives the same
// count in 64 bits.
int Caching_get_spaceUsed()
{
    return (int)(uint32_t)CurrentCache().GetBytesUsed();
}

int Caching_get_expirationDelay()
{
    return CurrentCache().GetExpirationDelay();
}

void Caching_set_expirationDelay(int seconds)
{
    CurrentCache().SetExpirationDelay(seconds);
}

MonoBoolean Caching_get_enabled()
{
    return GetBundleDiskCache().IsEnabled() ? 1 : 0;
}

void Caching_set_enabled(MonoBoolean enabled)
{
    GetBundleDiskCache().SetEnabled(enabled != 0);
}

MonoBoolean Caching_get_ready()
{
    return GetBundleDiskCache().IsReady() ? 1 : 0;
}

// Each entry pairs a managed method's full name with an address whose type has been erased. The
// compiler therefore can't compare a signature here with its managed declaration: a changed
// parameter or return type must be changed on both sides by hand.
const InternalCallEntry kCachingCalls[] = {
    {"KorvaEngine.Caching::CleanCache", (const void*)&Caching_CleanCache},
    {"KorvaEngine.Caching::CleanNamedCache", (const void*)&Caching_CleanNamedCache},
    {"KorvaEngine.Caching::DeleteFromCache", (const void*)&Caching_DeleteFromCache},
    {"KorvaEngine.Caching::GetVersionFromCache", (const void*)&Caching_GetVersionFromCache},
    {"KorvaEngine.Caching::IsVersionCached", (const void*)&Caching_IsVersionCached},
    {"KorvaEngine.Caching::MarkAsUsed", (const void*)&Caching_MarkAsUsed},
    {"KorvaEngine.Caching::SetNoBackupFlag", (const void*)&Caching_SetNoBackupFlag},
    {"KorvaEngine.Caching::ResetNoBackupFlag", (const void*)&Caching_ResetNoBackupFlag},
    {"KorvaEngine.Caching::get_index", (const void*)&Caching_get_index},
    {"KorvaEngine.Caching::get_spaceFree", (const void*)&Caching_get_spaceFree},
    {"KorvaEngine.Caching::get_spaceAvailable", (const void*)&Caching_get_spaceAvailable},
    {"KorvaEngine.Caching::get_maximumAvailableDiskSpace", (const void*)&Caching_get_maximumAvailableDiskSpace},
    {"KorvaEngine.Caching::set_maximumAvailableDiskSpace", (const void*)&Caching_set_maximumAvailableDiskSpace},
    {"KorvaEngine.Caching::get_spaceOccupied", (const void*)&Caching_get_spaceOccupied},
    {"KorvaEngine.Caching::get_spaceUsed", (const void*)&Caching_get_spaceUsed},
    {"KorvaEngine.Caching::get_expirationDelay", (const void*)&Caching_get_expirationDelay},
    {"KorvaEngine.Caching::set_expirationDelay", (const void*)&Caching_set_expirationDelay},
    {"KorvaEngine.Caching::get_enabled", (const void*)&Caching_get_enabled},
    {"KorvaEngine.Caching::set_enabled", (const void*)&Caching_set_enabled},
    {"KorvaEngine.Caching::get_ready", (const void*)&Caching_get_ready},
};
} // namespace

// Mono looks up an internal call by name when managed code needs it, so this has to run before the
// first script use of Caching.
void RegisterCachingInternalCalls()
{
    RegisterInternalCallEntries(kCachingCalls);
}
