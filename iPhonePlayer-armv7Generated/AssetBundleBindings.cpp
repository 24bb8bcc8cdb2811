// The native halves of the managed AssetBundle, AssetBundleCreateRequest and
// AssetBundleRequest: bundles from memory and from files, their assets by
// name and managed type, and unloading.

#include <mono/metadata/object.h>

#include <string>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptObjectServices.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Player/Bundles/AssetBundle.h"
#include "Runtime/Player/Loading/AssetBundleLoadOperation.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
// SelfBundle casts without a check of its own, so this ID has to be the class ID of AssetBundle
// itself.
const int kAssetBundleClassID = 142;
const int kComponentClassID = 2;

// Callers get a reference and never test for null: a self that cannot be resolved leaves through
// the resolver's exception, before the caller touches the bundle.
AssetBundle& SelfBundle(ScriptingObjectPtr self)
{
    return *static_cast<AssetBundle*>(ScriptingObjectToObjectOrThrow(self, kAssetBundleClassID));
}

// The managed type as the bundle's lookups test it: an object fits when its
// wrapper's class is the type or derives from it; a game object offers its
// first component of the type.
bool WrapperFits(Object* object, void* klass)
{
    // The test needs a managed class, so a wrapper is made even for an object that then turns out
    // not to fit. An object that gets no wrapper counts as not fitting.
    ScriptingObjectPtr wrapper = GetOrCreateManagedWrapper(object);
    return wrapper && IsScriptingSubclassOf(GetManagedObjectClass(wrapper), (ScriptingClassPtr)klass);
}

// The cast is unchecked, so this may be called for game objects only. The component is found on
// the managed side and then mapped back to its native object; null means the game object has none
// of that type.
Object* ComponentOfType(Object* gameObject, void* klass)
{
    ScriptingObjectPtr component =
        GetComponentOfClass(*static_cast<Korva::GameObject*>(gameObject), (ScriptingClassPtr)klass);
    return component ? ScriptingObjectToObject(component, kComponentClassID) : nullptr;
}

// Pairs the two callbacks with the class they test for. The class travels as the untyped context
// pointer, and both callbacks cast it back to ScriptingClassPtr, so the three must change
// together.
AssetBundleTypeFilter ManagedTypeFilter(ScriptingObjectPtr type)
{
    AssetBundleTypeFilter filter;
    filter.matches = &WrapperFits;
    filter.findComponent = &ComponentOfType;
    // A null type is refused here, before a lookup in the bundle begins.
    filter.context = GetClassOfTypeObject((ScriptingTypeObjectPtr)RequireNonNull(type));
    return filter;
}

// The cast is unchecked: the operation behind self must be an AssetBundleCreateRequest, which is
// what CreateFromMemory wraps.
AssetBundleCreateRequest& SelfCreateRequest(ScriptingObjectPtr self)
{
    AsyncOperation* operation = GetWrappedAsyncOperation(self);
    // A wrapper without a native operation raises a managed null reference instead of being
    // dereferenced below.
    if (!operation)
        RaiseNullReferenceException("%s", "");
    return *static_cast<AssetBundleCreateRequest*>(operation);
}

ScriptingObjectPtr AssetBundleCreateRequest_get_assetBundle(ScriptingObjectPtr self)
{
    AssetBundle* bundle = SelfCreateRequest(self).GetAssetBundle();
    return bundle ? GetOrCreateManagedWrapper(bundle) : nullptr;
}

void AssetBundleCreateRequest_DisableCompatibilityChecks(ScriptingObjectPtr self)
{
    SelfCreateRequest(self).SetCheckCompatibility(false);
}

ScriptingObjectPtr AssetBundle_CreateFromMemory(ScriptingArrayPtr binary)
{
    if (!binary)
        return nullptr;
    // For an empty array the address of element 0 is never taken; the request gets a null pointer
    // together with length 0.
    const size_t length = size_t(GetScriptingArrayLengthNoNullCheck(binary));
    // The request copies the bytes into its stream before it returns.
    AssetBundleCreateRequest* request = CreateAssetBundleCreateRequest(
        length ? (const uint8_t*)ScriptingArrayElementAddress(binary, 0, 1) : nullptr, length);
    if (!request)
        return nullptr;
    return WrapAsyncOperationAs(GetMonoManager().GetCommonClasses().assetBundleCreateRequest, request);
}

ScriptingObjectPtr AssetBundle_CreateFromFile(ScriptingStringPtr path)
{
    AssetBundle* bundle = CreateAssetBundleFromFile(ScriptingStringToStdString(path));
    return bundle ? GetOrCreateManagedWrapper(bundle) : nullptr;
}

ScriptingObjectPtr AssetBundle_get_mainAsset(ScriptingObjectPtr self)
{
    Object* asset = LoadMainObjectFromAssetBundle(SelfBundle(self));
    return asset ? GetOrCreateManagedWrapper(asset) : nullptr;
}

MonoBoolean AssetBundle_Contains(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    return SelfBundle(self).Contains(ScriptingStringToStdString(name)) ? 1 : 0;
}

ScriptingObjectPtr AssetBundle_Load(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr type)
{
    // The bundle is resolved in its own statement, so a self that cannot be resolved is reported
    // ahead of a null type.
    AssetBundle& bundle = SelfBundle(self);
    Object* asset = LoadNamedObjectFromAssetBundle(bundle, ScriptingStringToStdString(name), ManagedTypeFilter(type));
    return asset ? GetOrCreateManagedWrapper(asset) : nullptr;
}

// The entry's preload range is read on the loading thread; the request's
// asset is then read from the bundle when the script asks for it
// (AssetBundleRequest.asset), loading whatever is still missing.
ScriptingObjectPtr AssetBundle_LoadAsync(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr type)
{
    AsyncOperation* operation = CreateAssetBundleLoadOperation(SelfBundle(self), ScriptingStringToStdString(name));
    ScriptingClassPtr klass = GetMonoManager().GetCommonClasses().assetBundleRequest;
    // The handle keeps the new wrapper reachable for the collector while its fields are filled in.
    // It is released on both paths, with or without a wrapper.
    ScriptingGCHandle request = ScriptingGCHandleNew(WrapAsyncOperationAs(klass, operation));
    ScriptingObjectPtr wrapper = ScriptingGCHandleGetTarget(request);
    if (wrapper)
    {
        // Names and values pair up by index, so name lands in m_Path and type in m_Type. Both
        // arrays and the loop bound of 3 must stay in step, and the names must match the managed
        // class, because a field that is not found is skipped silently.
        const char* fields[] = {"bundleHandle", "m_Path", "m_Type"};
        ScriptingObjectPtr values[] = {self, (ScriptingObjectPtr)name, type};
        // The write barrier tells the collector about a reference stored into a managed object,
        // which a plain assignment would not. Mono's field offset already counts the object
        // header, so it is added to the wrapper's own address.
        for (int i = 0; i < 3; ++i)
            if (MonoClassField* field = mono_class_get_field_from_name(klass, fields[i]))
                mono_gc_wbarrier_set_field(wrapper, (char*)wrapper + mono_field_get_offset(field), values[i]);
    }
    ScriptingGCHandleRelease(request);
    return wrapper;
}

ScriptingArrayPtr AssetBundle_LoadAll(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    AssetBundle& bundle = SelfBundle(self);
    std::vector<Object*> assets;
    LoadAllObjectsFromAssetBundle(bundle, ManagedTypeFilter(type), assets);
    // There is one slot for each asset found, in the order of the vector, so a bundle without a
    // match gives an empty array and not null.
    ScriptingArrayPtr array = CreateScriptingArray(GetMonoManager().GetClassForClassID(0), assets.size());
    ScriptingGCHandle held = ScriptingGCHandleNew((ScriptingObjectPtr)array);
    // Making a wrapper can allocate managed memory and so start a collection. The handle keeps the
    // array alive meanwhile, and the array is fetched from it anew for each store.
    for (size_t i = 0; i < assets.size(); ++i)
        SetScriptingArrayElementObject((ScriptingArrayPtr)ScriptingGCHandleGetTarget(held), i,
                                       GetOrCreateManagedWrapper(assets[i]));
    array = (ScriptingArrayPtr)ScriptingGCHandleGetTarget(held);
    ScriptingGCHandleRelease(held);
    return array;
}

void AssetBundle_Unload(ScriptingObjectPtr self, MonoBoolean unloadAllLoadedObjects)
{
    UnloadAssetBundle(SelfBundle(self), unloadAllLoadedObjects != 0);
}
} // namespace

// Each string must match the full managed name of its method. The runtime calls through the bare
// pointer, so parameter and return types must also agree with the managed declaration; neither
// side's compiler checks this.
void RegisterAssetBundleInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AssetBundleCreateRequest::get_assetBundle",
                                     AssetBundleCreateRequest_get_assetBundle);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AssetBundleCreateRequest::DisableCompatibilityChecks",
                                     AssetBundleCreateRequest_DisableCompatibilityChecks);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AssetBundle::CreateFromMemory", AssetBundle_CreateFromMemory);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AssetBundle::CreateFromFile", AssetBundle_CreateFromFile);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AssetBundle::get_mainAsset", AssetBundle_get_mainAsset);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AssetBundle::Contains", AssetBundle_Contains);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AssetBundle::Load", AssetBundle_Load);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AssetBundle::LoadAsync", AssetBundle_LoadAsync);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AssetBundle::LoadAll", AssetBundle_LoadAll);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.AssetBundle::Unload", AssetBundle_Unload);
}
