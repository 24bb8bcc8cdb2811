// The scripts' multiplayer API: the internal calls of NetworkPlayer,
// NetworkViewID, Ping, NetworkView, Network, BitStream, MasterServer and
// NetworkMessageInfo over the network manager, the views, the master server
// interface and the serialiser; and the script side of the views (remote
// calls checked against and invoked on the scripts' marked methods, and a
// script's own state callback).
//
// The value records (NetworkPlayer 4 bytes, NetworkViewID 12, NetworkMessageInfo
// 24) are read and written in place; their managed sizes are checked against
// the native ones from the runtime before the first use.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/debug-helpers.h>
#include <mono/metadata/object.h>
#include <mono/metadata/threads.h>

#include "Platform/Network/NetBitStream.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptObjectServices.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Networking/BitStreamSerializer.h"
#include "Runtime/Networking/MasterServerInterface.h"
#include "Runtime/Networking/NetworkManager.h"
#include "Runtime/Networking/NetworkUtility.h"
#include "Runtime/Networking/NetworkView.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"

namespace
{
// Engine class IDs for the derived-type checks. Scripts are recognised by the first, an observed
// target is converted with the second, and the prefab given to Network_INTERNAL_CALL_Instantiate
// with the third.
const int kNetBindMonoBehaviourClassID = 114;
const int kNetBindComponentClassID = 2;
const int kNetBindObjectClassID = 0;

// The size matters inside this code too. NetBindUnpackAndInvoke copies the record into an argument
// slot of three 8-byte words, exactly 24 bytes, so a larger record would run into the next
// parameter's slot.
static_assert(sizeof(NetworkMessageInfo) == 24, "the message info crosses to scripts as 24 bytes");

// Looks the manager up on each use instead of keeping a reference, and turns a missing one into a
// script exception. The dereference after the check relies on the raise not returning.
NetworkManager& NetBindManager()
{
    NetworkManager* manager = GetNetworkManagerPtr();
    if (!manager)
        RaiseKorvaException("The network manager is not loaded");
    return *manager;
}

// Like NetBindManager, but the interface must also bind to its manager before it is handed out.
// The null test comes first, so the bind is never tried on a missing interface.
MasterServerInterface& NetBindMaster()
{
    MasterServerInterface* master = GetMasterServerInterfacePtr();
    if (!master || !master->BindEngineManager())
        RaiseKorvaException("The master server interface is not loaded");
    return *master;
}

ScriptingStringPtr NetBindString(const std::string& text)
{
    return CreateScriptingStringFromStd(text);
}

// A null script string becomes an empty one here, so the bindings that use this helper cannot tell
// null from "".
std::string NetBindText(ScriptingStringPtr text)
{
    return text ? ScriptingStringToStdString(text) : std::string();
}

// The unassigned address gets a fixed name instead of digits, so scripts can compare against that
// text.
std::string NetBindAddressText(const NetKit::SystemAddress& address)
{
    return address.IsUnassigned() ? "UNASSIGNED_SYSTEM_ADDRESS" : address.ToString(false);
}

// The kit's address parser: a dotted address with an optional ":port",
// "localhost", or a host name to resolve; a name that does not resolve
// leaves the address as it was.
void NetBindParseAddress(const std::string& text, NetKit::SystemAddress& address)
{
    // Without a colon the whole text is the host, and port stays -1 as the mark for "no port
    // given".
    std::string host = text;
    int port = -1;
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos)
    {
        host = text.substr(0, colon);
        port = std::atoi(text.c_str() + colon + 1) & 0xFFFF;
    }
    if (host == "localhost")
        host = "127.0.0.1";
    // A failed lookup returns before either field is written, so a port in the same text is
    // dropped along with the host.
    uint32_t ip = 0;
    if (!NetKit::LookupHostIPv4(host.c_str(), ip))
        return;
    address.binaryAddress = ip;
    // With no port in the text the address keeps the one it had, so a script can change the IP
    // alone.
    if (port >= 0)
        address.port = (uint16_t)port;
}

// The settings' address setters: the text through the parser, or the port
// cut to its low 16 bits, into a copy that the owner's setter stores.
template <class Owner>
void NetBindSetAddressText(Owner& owner, const NetKit::SystemAddress& (Owner::*get)() const,
                           void (Owner::*set)(const NetKit::SystemAddress&), ScriptingStringPtr text)
{
    // Starts from the current address so that whatever the text leaves out survives. The owner's
    // setter runs even when the lookup failed, and then it stores the same address again.
    NetKit::SystemAddress address = (owner.*get)();
    NetBindParseAddress(NetBindText(text), address);
    (owner.*set)(address);
}
template <class Owner>
void NetBindSetAddressPort(Owner& owner, const NetKit::SystemAddress& (Owner::*get)() const,
                           void (Owner::*set)(const NetKit::SystemAddress&), int port)
{
    NetKit::SystemAddress address = (owner.*get)();
    // Out-of-range ports wrap instead of being refused: 65616 becomes 80 and -1 becomes 65535. The
    // IP part is kept.
    address.port = (uint16_t)(port & 0xFFFF);
    (owner.*set)(address);
}

// Resolves a managed view to its native object, throwing into the script when that is not
// possible, so callers can use the reference without a null check.
NetworkView& NetBindView(ScriptingObjectPtr self)
{
    return *static_cast<NetworkView*>(ScriptingObjectToObjectOrThrow(self, NetworkView::GetClassIDStatic()));
}

// A script is represented by its own managed instance, so it must not be given a second, generic
// wrapper. Other objects get their wrapper through GetOrCreateManagedWrapper, and null stays null.
ScriptingObjectPtr NetBindWrapper(Object* object)
{
    if (!object)
        return nullptr;
    if (object->IsDerivedFrom(kNetBindMonoBehaviourClassID))
        return static_cast<MonoBehaviour*>(object)->GetInstance();
    return GetOrCreateManagedWrapper(object);
}

// The managed value records must have the native sizes.
void NetBindCheckLayouts()
{
    // The check is done once per run. The flag is set after the whole table has passed, so a
    // failed check raises again on the next call instead of being remembered as done.
    static bool s_Checked = false;
    if (s_Checked)
        return;
    const CommonScriptingClasses& common = GetMonoManager().GetCommonClasses();
    struct
    {
        ScriptingClassPtr klass;
        int size;
        const char* name;
    } records[] = {{common.networkPlayer, 4, "NetworkPlayer"},
                   {common.networkViewID, 12, "NetworkViewID"},
                   {common.networkMessageInfo, 24, "NetworkMessageInfo"}};
    // A class the runtime did not provide fails in the same way as one of the wrong size. Without
    // this check the native code would read and write past, or short of, the managed records it
    // handles in place.
    for (const auto& record : records)
    {
        uint32_t alignment = 0;
        if (!record.klass || mono_class_value_size(record.klass, &alignment) != record.size)
            RaiseKorvaException("The managed %s does not have the native layout of %d bytes", record.name, record.size);
    }
    s_Checked = true;
}

// ---- The script side of the views ------------------------------------------

enum NetBindArgumentKind
{
    kNetArgUnsupported,
    kNetArgBool,
    kNetArgInt,
    kNetArgFloat,
    kNetArgString,
    kNetArgPlayer,
    kNetArgViewID,
    kNetArgVector3,
    kNetArgQuaternion,
    kNetArgMessageInfo,
    kNetArgArray,
};

// The broad kind the declared and the supplied types must share.
int NetBindBroadKind(MonoType* type)
{
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_BOOLEAN:
        return 1;
    case MONO_TYPE_I4:
        return 2;
    case MONO_TYPE_R4:
        return 3;
    case MONO_TYPE_STRING:
        return 4;
    case MONO_TYPE_VALUETYPE:
        return 5;
    // Single- and multi-dimensional arrays share a kind here. A multi-dimensional one is turned
    // away later, because NetBindKindOf accepts MONO_TYPE_SZARRAY alone.
    case MONO_TYPE_SZARRAY:
    case MONO_TYPE_ARRAY:
        return 6;
    default:
        return 0;
    }
}

// An array element's size, or 0 when the element type is not allowed.
int NetBindArrayElementSize(MonoClass* element)
{
    const CommonScriptingClasses& common = GetMonoManager().GetCommonClasses();
    if (element == mono_get_boolean_class() || element == mono_get_byte_class())
        return 1;
    if (element == mono_get_int32_class() || element == mono_get_single_class() || element == common.networkPlayer)
        return 4;
    if (element == common.networkViewID || element == common.vector3)
        return 12;
    if (element == common.quaternion)
        return 16;
    return 0;
}

// Maps a declared or supplied type to its encoding. Value types are told apart by class identity,
// so an enum or a script's own struct ends as unsupported.
NetBindArgumentKind NetBindKindOf(MonoType* type)
{
    const CommonScriptingClasses& common = GetMonoManager().GetCommonClasses();
    switch (mono_type_get_type(type))
    {
    case MONO_TYPE_BOOLEAN:
        return kNetArgBool;
    case MONO_TYPE_I4:
        return kNetArgInt;
    case MONO_TYPE_R4:
        return kNetArgFloat;
    case MONO_TYPE_STRING:
        return kNetArgString;
    case MONO_TYPE_VALUETYPE:
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        if (klass == common.networkPlayer)
            return kNetArgPlayer;
        if (klass == common.networkViewID)
            return kNetArgViewID;
        if (klass == common.vector3)
            return kNetArgVector3;
        if (klass == common.quaternion)
            return kNetArgQuaternion;
        if (klass == common.networkMessageInfo)
            return kNetArgMessageInfo;
        return kNetArgUnsupported;
    }
    case MONO_TYPE_SZARRAY:
    {
        // The array is judged by its element alone: int[] is accepted, while string[] gets element
        // size 0 and is refused.
        MonoClass* element = mono_class_get_element_class(mono_class_from_mono_type(type));
        return NetBindArrayElementSize(element) ? kNetArgArray : kNetArgUnsupported;
    }
    default:
        return kNetArgUnsupported;
    }
}

// Mono allocates the name and the caller must release it with mono_free, so it is copied into a
// std::string first.
std::string NetBindTypeName(MonoType* type)
{
    char* name = mono_type_get_name(type);
    std::string text = name ? name : "";
    mono_free(name);
    return text;
}

// 1 found (with the method), 0 no method of that name, -1 an error (logged).
int FindRPCMethod(Korva::Component& component, const char* name, MonoMethod*& method)
{
    method = nullptr;
    if (!component.IsDerivedFrom(kNetBindMonoBehaviourClassID))
    {
        ErrorString("RPC call failed because the observed object is not a script.");
        return -1;
    }
    MonoBehaviour& script = static_cast<MonoBehaviour&>(component);
    // The lookup goes through the script's cache. A script without a cache is treated as having no
    // such method, and the instance test below then decides between 0 and -1.
    const MonoScriptCache* cache = script.GetScriptCache();
    ScriptingMethodHandle* handle = cache ? cache->FindMethodByName(name) : nullptr;
    if (handle)
    {
        const CommonScriptingClasses& common = GetMonoManager().GetCommonClasses();
        // The name alone is not enough: the method must carry the RPC marker, so a remote peer
        // cannot call an ordinary method by name. If the marker class itself is missing, every
        // found method is refused here.
        if (common.rpc && ScriptingMethodHasAttribute(handle->method, common.rpc))
        {
            method = handle->method;
            return 1;
        }
        ErrorString(NetworkFormat("RPC call failed because the function '%s' in '%s' does not have the RPC attribute. "
                                  "You need to add the RPC attribute in front of the function declaration",
                                  name, script.GetScriptClassName().c_str()));
        return -1;
    }
    // With no managed instance, a missing name may just mean that the script failed to load. That
    // is reported as an error instead of "not found".
    if (!script.GetInstance())
    {
        ErrorString(
            NetworkFormat("RPC call failed because the script couldn't be loaded. The function was '%s'.", name));
        return -1;
    }
    return 0;
}

// Checks the supplied arguments against the method and, when writing,
// appends their encoding.
bool NetBindCheckArguments(MonoMethod* method, MonoArray* arguments, NetKit::BitStream* out, NetworkView& view)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    const int m = (int)mono_signature_get_param_count(signature);
    // A null argument array counts as zero arguments.
    const int n = arguments ? (int)mono_array_length(arguments) : 0;
    const char* methodName = mono_method_get_name(method);
    const int context = view.GetInstanceID();
    // One argument fewer than declared is let through for now, since the last parameter may be a
    // message info that the receiver fills in. For 3 parameters, 3 or 2 arguments pass this test;
    // 1 or 4 fail.
    if (n != m && n != m - 1)
    {
        ErrorStringObject(NetworkFormat("Sending RPC '%s' failed because the number of supplied parameters doesn't "
                                        "match the rpc declaration. Expected %d but got %d parameters.",
                                        methodName, m, n)
                              .c_str(),
                          context);
        return false;
    }
    // The iterator starts at null and mono_signature_get_params advances it by one parameter per
    // call, so it must be called exactly once in each pass.
    void* iterator = nullptr;
    // The serialiser needs a stream to bind to. In a check-only run it gets this local one, which
    // stays untouched because the loop skips the encoding.
    NetKit::BitStream unused;
    BitStreamSerializer writer(out ? *out : unused, false);
    for (int i = 0; i < m; ++i)
    {
        MonoType* declared = mono_signature_get_params(signature, &iterator);
        const NetBindArgumentKind kind = NetBindKindOf(declared);
        // Reached when one argument is missing. With 3 parameters and 2 arguments, the passes for
        // 0 and 1 encode as usual and pass 2 lands here: a message info ends the check with
        // success and writes nothing, any other type is an error.
        if (i == n)
        {
            if (kind == kNetArgMessageInfo)
                return true;
            ErrorStringObject(NetworkFormat("Sending RPC '%s' failed because the number of supplied parameters "
                                            "doesn't match the RPC declaration. Expected %d but got %d parameters.",
                                            methodName, m, n)
                                  .c_str(),
                              context);
            return false;
        }
        MonoObject* argument = mono_array_get(arguments, MonoObject*, i);
        // Null is refused for strings and arrays too, as the encoding has no form for it and the
        // type test needs an object to read the class from.
        if (!argument)
        {
            ErrorStringObject(
                NetworkFormat("Sending RPC failed because '%s' parameter %d was null", methodName, i).c_str(), context);
            return false;
        }
        // The supplied type comes from the object itself, as the array elements are typed as plain
        // objects. A boxed int therefore gives MONO_TYPE_I4 and can be compared with the
        // declaration.
        MonoType* supplied = mono_class_get_type(mono_object_get_class(argument));
        // Built-in types need only the same broad kind. Value types must also be of the same
        // class, or a Vector3 could be passed where a Quaternion is declared.
        const int declaredBroad = NetBindBroadKind(declared);
        if (declaredBroad != NetBindBroadKind(supplied) ||
            (declaredBroad == 5 && mono_class_from_mono_type(declared) != mono_object_get_class(argument)))
        {
            ErrorStringObject(NetworkFormat("Sending RPC failed because '%s' parameter %d didn't match the RPC "
                                            "declaration. Expected '%s' but got '%s'",
                                            methodName, i, NetBindTypeName(declared).c_str(),
                                            NetBindTypeName(supplied).c_str())
                                  .c_str(),
                              context);
            return false;
        }
        // Catches what the broad comparison lets through: two types that both gave 0, an enum, a
        // multi-dimensional array given for a plain one, and a message info passed by the sender.
        // The last is always made on the receiving side.
        if (kind == kNetArgUnsupported || kind == kNetArgMessageInfo ||
            (kind == kNetArgArray && NetBindKindOf(supplied) != kNetArgArray))
        {
            ErrorStringObject(NetworkFormat("Sending RPC failed because '%s' parameter %d (%s) is not supported.",
                                            methodName, i, NetBindTypeName(supplied).c_str())
                                  .c_str(),
                              context);
            return false;
        }
        // A check-only run goes on to the next parameter here, so later scripts are validated
        // without adding a second copy of the arguments.
        if (!out)
            continue;
        // Strings and arrays are references and are used as they are. The other kinds arrive
        // boxed, and unboxing gives the address of the value inside the object.
        void* data = kind == kNetArgString || kind == kNetArgArray ? nullptr : mono_object_unbox(argument);
        switch (kind)
        {
        case kNetArgBool:
        {
            bool value = *(MonoBoolean*)data != 0;
            writer.Serialize(value);
            break;
        }
        case kNetArgInt:
        // A NetworkPlayer is a 4-byte record, so it shares the int path. The reading side pairs
        // the two cases in the same way.
        case kNetArgPlayer:
        {
            int value = *(int32_t*)data;
            writer.Serialize(value);
            break;
        }
        case kNetArgFloat:
            writer.Serialize(*(float*)data, 0.0f);
            break;
        case kNetArgString:
        {
            std::string text = ScriptingStringToStdString((MonoString*)argument);
            if (text.size() > 4095)
                ErrorString("Strings sent via RPC calls may not be larger than 4096 UTF8 characters");
            writer.Serialize(text);
            break;
        }
        case kNetArgViewID:
            writer.Serialize(*(NetworkViewID*)data);
            break;
        case kNetArgVector3:
            writer.Serialize(*(Vector3f*)data, 0.0f);
            break;
        case kNetArgQuaternion:
            writer.Serialize(*(Quaternionf*)data, 0.0f);
            break;
        // Arrays go out as a 32-bit count followed by the elements as they lie in memory. An
        // int[3] takes 4 + 3 * 4 = 16 bytes, and an empty array just its count.
        case kNetArgArray:
        {
            MonoArray* array = (MonoArray*)argument;
            const int size = NetBindArrayElementSize(mono_class_get_element_class(mono_object_get_class(argument)));
            const uint32_t count = (uint32_t)mono_array_length(array);
            out->WriteUInt32(count);
            out->WriteBytes(mono_array_addr_with_size(array, size, 0), (size_t)count * (size_t)size);
            break;
        }
        default:
            break;
        }
    }
    // Reached when every declared parameter had its own argument; the case with one missing
    // returns inside the loop.
    return true;
}

bool PackRPCArguments(Korva::GameObject& gameObject, const char* name, NetKit::BitStream& stream, void* arguments,
                          NetworkView& view)
{
    // The checks below read value records in place, so their sizes must be confirmed first.
    NetBindCheckLayouts();
    // Goes through each script on the object, not just the first with the method. The first match
    // writes the arguments and later matches are only checked against them, so a declaration on a
    // second script that does not fit stops the send.
    bool found = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Korva::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (!component || !component->IsDerivedFrom(kNetBindMonoBehaviourClassID))
            continue;
        MonoMethod* method = nullptr;
        const int result = FindRPCMethod(*component, name, method);
        // A script without the method is passed over, while an error ends the call. FindRPCMethod
        // has already logged the reason by then.
        if (result == 0)
            continue;
        if (result < 0)
            return false;
        if (!NetBindCheckArguments(method, (MonoArray*)arguments, found ? nullptr : &stream, view))
            return false;
        found = true;
    }
    // Logged with the view's instance ID as context, which ties the message to that view.
    if (!found)
    {
        ErrorStringObject(NetworkFormat("RPC call failed because the function '%s' does not exist in the any script "
                                        "attached to'%s'",
                                        name, gameObject.GetName())
                              .c_str(),
                          view.GetInstanceID());
        return false;
    }
    return true;
}

// Reads the method's arguments and calls it; false when they do not match
// or the method raised.
bool NetBindUnpackAndInvoke(MonoBehaviour& script, MonoMethod* method, NetKit::BitStream& stream,
                            const NetworkMessageInfo& info)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    const int m = (int)mono_signature_get_param_count(signature);
    // One slot per parameter, each 4-byte aligned; references kept in a
    // managed array so the collector sees them.
    std::vector<uint64_t> scratch((size_t)m * 3 + 1);
    // Mono takes one pointer per parameter: the address of the data for a value type, the object
    // itself for a reference. Each entry starts out at its scratch slot and is replaced later for
    // strings and arrays.
    std::vector<void*> parameters((size_t)m);
    // Marks the parameters whose value lives in the keep array, so that the final pass knows which
    // pointers to replace.
    std::vector<char> held((size_t)m, 0);
    // Has at least one element, even for a method without parameters. Each string or array is
    // stored at its parameter's own index.
    MonoArray* keep = mono_array_new(mono_domain_get(), mono_get_object_class(), (uintptr_t)(m > 0 ? m : 1));
    // A strong handle that does not pin: it keeps the array alive but lets it move. That is why
    // the array is fetched again through the handle after each allocation.
    uint32_t keepHandle = mono_gchandle_new((MonoObject*)keep, false);
    BitStreamSerializer reader(stream, true);
    bool matches = true;
    void* iterator = nullptr;
    for (int i = 0; i < m && matches; ++i)
    {
        MonoType* declared = mono_signature_get_params(signature, &iterator);
        // Slots are three 8-byte words apart, so parameter 2 starts at word 6, byte 48. A slot has
        // room for the largest record, the 24-byte message info, and starts out zeroed.
        void* slot = &scratch[(size_t)i * 3];
        parameters[(size_t)i] = slot;
        // The local declaration decides how the bytes are read. The cases must mirror the encoding
        // in NetBindCheckArguments, value for value and in the same order.
        switch (NetBindKindOf(declared))
        {
        case kNetArgBool:
        {
            // Read into a real bool first, so that the managed boolean in the slot ends up as
            // exactly 0 or 1.
            bool value = false;
            reader.Serialize(value);
            *(MonoBoolean*)slot = value ? 1 : 0;
            break;
        }
        case kNetArgInt:
        case kNetArgPlayer:
            reader.Serialize(*(int*)slot);
            break;
        case kNetArgFloat:
            reader.Serialize(*(float*)slot, 0.0f);
            break;
        case kNetArgViewID:
            reader.Serialize(*(NetworkViewID*)slot);
            break;
        case kNetArgVector3:
            reader.Serialize(*(Vector3f*)slot, 0.0f);
            break;
        case kNetArgQuaternion:
            reader.Serialize(*(Quaternionf*)slot, 0.0f);
            break;
        case kNetArgMessageInfo:
            // Nothing is read from the stream for this one. The record comes from the caller,
            // which is why the sender leaves it out.
            std::memcpy(slot, &info, sizeof(info));
            break;
        case kNetArgString:
        {
            // The text is read through the compressor with the serialiser's length limit. A string
            // that cannot be decoded does not end the loop; its parameter becomes null.
            std::string text;
            if (NetKit::StringCompressor::Instance().DecodeString(text, BitStreamSerializer::kStringLimit, stream))
            {
                MonoString* value = CreateScriptingStringFromStd(text);
                // Creating the string may have run the collector, so the array is fetched again
                // before the store. The store uses setref so that the collector learns of the new
                // reference.
                keep = (MonoArray*)mono_gchandle_get_target(keepHandle);
                mono_array_setref(keep, i, (MonoObject*)value);
                held[(size_t)i] = 1;
            }
            else
                parameters[(size_t)i] = nullptr;
            break;
        }
        case kNetArgArray:
        {
            MonoClass* element = mono_class_get_element_class(mono_class_from_mono_type(declared));
            const int size = NetBindArrayElementSize(element);
            uint32_t count = 0;
            // A count whose bytes run past the stream is a failed read.
            if (!stream.ReadUInt32(count) || (int32_t)count < 0 ||
                (uint64_t)count * (uint64_t)size * 8u > stream.GetNumberOfUnreadBits())
            {
                matches = false;
                break;
            }
            MonoArray* array = mono_array_new(mono_domain_get(), element, count);
            // An empty array skips the read and is passed as a valid array of length 0, not as
            // null.
            if (count && !stream.ReadBytes(mono_array_addr_with_size(array, size, 0), (size_t)count * size))
                matches = false;
            keep = (MonoArray*)mono_gchandle_get_target(keepHandle);
            mono_array_setref(keep, i, (MonoObject*)array);
            held[(size_t)i] = 1;
            break;
        }
        // An unsupported parameter type ends the loop, and the call is reported as a mismatch
        // without running the method.
        default:
            matches = false;
        }
    }
    // Stays false for a mismatch and for a method that raised. InvokeRPC takes both as a reason to
    // try the next script.
    bool ok = false;
    // The serialiser's state is tested once, after the whole list, so a read that went wrong along
    // the way still prevents the call.
    if (matches && reader.IsOk())
    {
        // The collector may have moved the strings and arrays since they
        // were made: take them from the held array just before the call.
        keep = (MonoArray*)mono_gchandle_get_target(keepHandle);
        for (int i = 0; i < m; ++i)
            if (held[(size_t)i])
                parameters[(size_t)i] = mono_array_get(keep, MonoObject*, i);
        // Because the address of this variable is passed, Mono stores an exception from the script
        // here instead of letting it unwind through the native frames.
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, script.GetInstance(), parameters.data(), &exception);
        if (exception)
            LogScriptingException((MonoException*)exception, script.GetInstanceID(), "");
        else
        {
            ok = true;
            // A method that returns something is taken to be a coroutine, and its result is handed
            // on as the enumerator. Void methods are done at this point.
            MonoType* returns = mono_signature_get_return_type(signature);
            if (result && mono_type_get_type(returns) != MONO_TYPE_VOID)
                script.StartCoroutineFromEnumerator(result, nullptr);
        }
    }
    else
        ErrorString(NetworkFormat("Failed to invoke arriving RPC method because the parameters didn't match the "
                                  "function declaration. '%s' of '%s'.",
                                  mono_method_get_name(method), script.GetScriptClassName().c_str()));
    // Released on the failure paths as well; a strong handle that is not freed keeps its array
    // alive for good.
    mono_gchandle_free(keepHandle);
    return ok;
}

void InvokeRPC(Korva::GameObject& gameObject, const char* name, NetKit::BitStream& stream,
                   const NetworkMessageInfo& info, NetworkView&)
{
    // Managed code can run only on a thread attached to the runtime, so a call on another thread
    // is logged and dropped before the stream is touched.
    if (!mono_thread_current())
    {
        ErrorString("Thread is not attached to scripting runtime");
        return;
    }
    // Remembers where the arguments begin, because each attempt to read them moves the stream
    // forward.
    const size_t start = stream.GetReadOffset();
    bool found = false;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Korva::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (!component || !component->IsDerivedFrom(kNetBindMonoBehaviourClassID))
            continue;
        MonoMethod* method = nullptr;
        const int result = FindRPCMethod(*component, name, method);
        if (result == 0)
            continue;
        // Unlike a failed invocation, an error from the lookup ends the whole call, and the
        // remaining scripts are not tried.
        if (result < 0)
            return;
        found = true;
        // Back to the first argument. If one script's declaration did not fit after reading 8
        // bytes, the next script must still start from the beginning.
        stream.SetReadOffset(start);
        // The first script that takes the call ends the search, so one arriving message runs
        // successfully on at most one script of the object.
        if (NetBindUnpackAndInvoke(static_cast<MonoBehaviour&>(*component), method, stream, info))
            return;
    }
    if (!found)
        ErrorString(NetworkFormat("RPC call failed because the function '%s' does not exist in any script attached "
                                  "to'%s'",
                                  name, gameObject.GetName()));
}

bool NetBindIsScript(Korva::Component& component)
{
    return component.IsDerivedFrom(kNetBindMonoBehaviourClassID);
}

// Returns an address inside the managed object. The field offset already counts the object header,
// so it is added to the object pointer itself. Use the address at once and look it up again after
// managed code has run, as the callers here do.
BitStreamSerializer** NetBindStreamField(MonoObject* stream)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(stream), "m_NativeStream");
    if (!field)
        RaiseKorvaException("The managed BitStream lacks its native stream field");
    return reinterpret_cast<BitStreamSerializer**>(reinterpret_cast<char*>(stream) + mono_field_get_offset(field));
}

void NetBindSerializeScript(Korva::Component& component, BitStreamSerializer& serializer,
                            const NetworkMessageInfo& info)
{
    MonoBehaviour& script = static_cast<MonoBehaviour&>(component);
    // A script without the callback, or without a managed instance, is skipped silently, and
    // nothing is read or written for it here.
    ScriptingMethodHandle* handle = script.GetMethod(kScriptOnSerializeNetworkView);
    if (!script.GetInstance() || !handle)
        return;
    if (!mono_thread_current())
    {
        ErrorString("Thread is not attached to scripting runtime");
        return;
    }
    NetBindCheckLayouts();
    // mono_object_new only allocates and runs no constructor. The native field set below is what
    // makes the object usable.
    MonoObject* stream = mono_object_new(mono_domain_get(), GetMonoManager().GetCommonClasses().bitStream);
    if (!stream)
        return;
    // Keeps the stream object alive through the call, since the native side needs it once more
    // afterwards to clear the field.
    uint32_t streamHandle = mono_gchandle_new(stream, false);
    *NetBindStreamField(stream) = &serializer;
    // Mono wants a plain, non-const address for a value type, so the script is given a local copy.
    // The stream is a reference type and is passed as the object itself.
    NetworkMessageInfo copy = info;
    void* parameters[2] = {stream, &copy};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(handle->method, script.GetInstance(), parameters, &exception);
    // A kept reference then fails instead of touching a finished serialiser.
    *NetBindStreamField(stream) = nullptr;
    mono_gchandle_free(streamHandle);
    // Logged after the field is cleared and the handle freed, so a script that raises leaves
    // nothing behind.
    if (exception)
        LogScriptingException((MonoException*)exception, script.GetInstanceID(), "");
}

// False means that the script has no managed instance. A missing callback and one that raised both
// give true, as the exception is only logged.
bool NetBindNetworkInstantiated(Korva::Component& component, const NetworkMessageInfo& info)
{
    MonoBehaviour& script = static_cast<MonoBehaviour&>(component);
    if (!script.GetInstance())
        return false;
    ScriptingMethodHandle* handle = script.GetMethod(kScriptOnNetworkInstantiate);
    if (!handle)
        return true;
    NetBindCheckLayouts();
    NetworkMessageInfo copy = info;
    void* parameters[1] = {&copy};
    MonoObject* exception = nullptr;
    mono_runtime_invoke(handle->method, script.GetInstance(), parameters, &exception);
    if (exception)
        LogScriptingException((MonoException*)exception, script.GetInstanceID(), "");
    return true;
}

// Network destruction is the scripts' Object.Destroy without delay.
void NetBindDestroyObject(Object& object)
{
    ScriptDestroyObject(object.GetInstanceID(), -1.0f);
}

// A setting's getter and setter over the manager or the master server
// interface; the value is stored unchecked, a bool crosses as 0 or 1.
#define NET_VALUE(klass, name, type, owner, getter, setter)                                                            \
    type klass##_get_##name()                                                                                          \
    {                                                                                                                  \
        return (type)owner.getter();                                                                                   \
    }                                                                                                                  \
    void klass##_set_##name(type value)                                                                                \
    {                                                                                                                  \
        owner.setter(value);                                                                                           \
    }
// The owner argument is pasted in as an expression, so NetBindManager() or NetBindMaster() runs at
// every access and raises if its object is missing. The names built here must match the get_ and
// set_ names registered at the end.
#define NET_BOOL(klass, name, owner, getter, setter)                                                                   \
    MonoBoolean klass##_get_##name()                                                                                   \
    {                                                                                                                  \
        return owner.getter() ? 1 : 0;                                                                                 \
    }                                                                                                                  \
    void klass##_set_##name(MonoBoolean value)                                                                         \
    {                                                                                                                  \
        owner.setter(value != 0);                                                                                      \
    }

// A service address as text without the port, and its port; the setters
// go through the parser and the 16-bit cut into the owner's setter.
#define NET_ADDRESS(klass, ipName, portName, owner, ownerClass, getter, setter)                                        \
    ScriptingStringPtr klass##_get_##ipName()                                                                          \
    {                                                                                                                  \
        return NetBindString(NetBindAddressText(owner.getter()));                                                      \
    }                                                                                                                  \
    void klass##_set_##ipName(ScriptingStringPtr text)                                                                 \
    {                                                                                                                  \
        NetBindSetAddressText(owner, &ownerClass::getter, &ownerClass::setter, text);                                  \
    }                                                                                                                  \
    int klass##_get_##portName()                                                                                       \
    {                                                                                                                  \
        return owner.getter().port;                                                                                    \
    }                                                                                                                  \
    void klass##_set_##portName(int port)                                                                              \
    {                                                                                                                  \
        NetBindSetAddressPort(owner, &ownerClass::getter, &ownerClass::setter, port);                                  \
    }

// ---- NetworkPlayer ---------------------------------------------------------

ScriptingStringPtr NetworkPlayer_Internal_GetIPAddress(int player)
{
    return NetBindString(NetBindManager().GetPlayerIP(player));
}
int NetworkPlayer_Internal_GetPort(int player)
{
    return NetBindManager().GetPlayerPort(player);
}
ScriptingStringPtr NetworkPlayer_Internal_GetExternalIP()
{
    return NetBindString(NetBindAddressText(NetBindManager().GetPeer().GetExternalID()));
}
int NetworkPlayer_Internal_GetExternalPort()
{
    return NetBindManager().GetPeer().GetExternalID().port;
}
ScriptingStringPtr NetworkPlayer_Internal_GetLocalIP()
{
    return NetBindString(GetLocalIP());
}
int NetworkPlayer_Internal_GetLocalPort()
{
    return NetBindManager().GetOwnLocalPort();
}
int NetworkPlayer_Internal_GetPlayerIndex()
{
    return NetBindManager().GetPlayerID();
}
ScriptingStringPtr NetworkPlayer_Internal_GetGUID(int player)
{
    return NetBindString(NetBindManager().GetPlayerGuid(player));
}
ScriptingStringPtr NetworkPlayer_Internal_GetLocalGUID()
{
    return NetBindString(NetBindManager().GetOwnGuid());
}

// ---- NetworkViewID ---------------------------------------------------------

// A 12-byte record comes back in registers on this machine, by value.
NetworkViewID NetworkViewID_get_unassigned()
{
    // The unassigned ID is simply a default-constructed one, so the manager is not needed to
    // produce it.
    return NetworkViewID();
}
MonoBoolean NetworkViewID_INTERNAL_CALL_Internal_IsMine(const NetworkViewID* id)
{
    return NetBindManager().IsMine(*RequireNonNull(id)) ? 1 : 0;
}
void NetworkViewID_INTERNAL_CALL_Internal_GetOwner(const NetworkViewID* id, int32_t* player)
{
    *RequireNonNull(player) = NetBindManager().GetOwner(*RequireNonNull(id));
}
ScriptingStringPtr NetworkViewID_INTERNAL_CALL_Internal_GetString(const NetworkViewID* id)
{
    return NetBindString(RequireNonNull(id)->ToString());
}
MonoBoolean NetworkViewID_INTERNAL_CALL_Internal_Compare(const NetworkViewID* a, const NetworkViewID* b)
{
    return *RequireNonNull(a) == *RequireNonNull(b) ? 1 : 0;
}

// ---- Ping ------------------------------------------------------------------

PingTime** NetBindPingField(ScriptingObjectPtr self)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(RequireNonNull(self)), "m_NativePing");
    if (!field)
        RaiseKorvaException("The managed Ping lacks its native record field");
    return reinterpret_cast<PingTime**>(reinterpret_cast<char*>(self) + mono_field_get_offset(field));
}
void Ping_ctor(ScriptingObjectPtr self, ScriptingStringPtr address)
{
    // The managed object's field holds the record from here until Ping_DestroyPing releases it. It
    // is stored before the ping is queued, so the script side already has its record when the
    // manager gets it.
    PingTime* ping = new PingTime(NetBindText(address));
    *NetBindPingField(self) = ping;
    NetBindManager().QueuePing(ping);
}
void Ping_DestroyPing(ScriptingObjectPtr self)
{
    PingTime** field = NetBindPingField(self);
    // Clearing the field makes a second destroy harmless and lets the getters below recognise a
    // ping whose record is gone.
    if (*field)
    {
        (*field)->Release();
        *field = nullptr;
    }
}
MonoBoolean Ping_get_isDone(ScriptingObjectPtr self)
{
    PingTime* ping = *NetBindPingField(self);
    // A destroyed ping reads as not done, so a script that waits on this value after destroying
    // the ping would wait forever.
    return ping && ping->IsDone() ? 1 : 0;
}
// After the record is gone the time reads as not measured and the address
// as empty.
int Ping_get_time(ScriptingObjectPtr self)
{
    PingTime* ping = *NetBindPingField(self);
    return ping ? ping->GetTime() : -1;
}
ScriptingStringPtr Ping_get_ip(ScriptingObjectPtr self)
{
    PingTime* ping = *NetBindPingField(self);
    return NetBindString(ping ? ping->GetIP() : std::string());
}

// ---- NetworkView -----------------------------------------------------------

void NetworkView_Internal_RPC(ScriptingObjectPtr view, ScriptingStringPtr name, int mode, MonoArray* args)
{
    NetworkView& native = NetBindView(view);
    // The name's characters belong to a temporary string that lives until the end of this
    // statement, so the pointer is valid only during the call.
    native.SendRPC(NetBindText(name).c_str(), mode, args);
}
void NetworkView_Internal_RPC_Target(ScriptingObjectPtr view, ScriptingStringPtr name, int target, MonoArray* args)
{
    NetworkView& native = NetBindView(view);
    native.SendRPCToPlayer(NetBindText(name).c_str(), target, args);
}
ScriptingObjectPtr NetworkView_get_observed(ScriptingObjectPtr self)
{
    return NetBindWrapper(NetBindView(self).GetObserved());
}
void NetworkView_set_observed(ScriptingObjectPtr self, ScriptingObjectPtr value)
{
    NetworkView& view = NetBindView(self);
    // Null clears the observed component, and so does a value that gives no native component; both
    // store instance ID 0. The target is recorded by instance ID, not by pointer.
    Object* component = value ? ScriptingObjectToObject(value, kNetBindComponentClassID) : nullptr;
    view.SetObservedInstanceID(component ? component->GetInstanceID() : 0);
}
int NetworkView_get_stateSynchronization(ScriptingObjectPtr self)
{
    return NetBindView(self).GetStateSynchronization();
}
void NetworkView_set_stateSynchronization(ScriptingObjectPtr self, int mode)
{
    NetBindView(self).SetStateSynchronization(mode);
}
void NetworkView_Internal_GetViewID(ScriptingObjectPtr self, NetworkViewID* result)
{
    *RequireNonNull(result) = NetBindView(self).GetViewID();
}
void NetworkView_INTERNAL_CALL_Internal_SetViewID(ScriptingObjectPtr self, const NetworkViewID* id)
{
    NetBindView(self).SetViewID(*RequireNonNull(id));
}
int NetworkView_get_group(ScriptingObjectPtr self)
{
    return NetBindView(self).GetGroup();
}
void NetworkView_set_group(ScriptingObjectPtr self, int group)
{
    NetBindView(self).SetGroup(group);
}
MonoBoolean NetworkView_SetScope(ScriptingObjectPtr self, int player, MonoBoolean relevancy)
{
    return NetBindView(self).SetScope(player, relevancy != 0) ? 1 : 0;
}
ScriptingObjectPtr NetworkView_INTERNAL_CALL_Find(const NetworkViewID* id)
{
    // The lookup result goes straight to the wrapper, so an ID without a view reaches the script
    // as null.
    return NetBindWrapper(NetBindManager().ViewIDToNetworkView(*RequireNonNull(id)));
}

// ---- Network ---------------------------------------------------------------

int Network_InitializeServer(int connections, int listenPort, MonoBoolean useNat)
{
    return NetBindManager().InitializeServer(connections, listenPort, useNat != 0);
}
int Network_Internal_InitializeServerDeprecated(int connections, int listenPort)
{
    // The older form has no NAT argument and always starts the server with NAT off.
    return NetBindManager().InitializeServer(connections, listenPort, false);
}
ScriptingStringPtr Network_get_incomingPassword()
{
    return NetBindString(NetBindManager().GetIncomingPassword());
}
void Network_set_incomingPassword(ScriptingStringPtr password)
{
    NetBindManager().SetIncomingPassword(NetBindText(password));
}
NET_VALUE(Network, logLevel, int, NetBindManager(), GetDebugLevel, SetDebugLevel)
void Network_InitializeSecurity()
{
    NetBindManager().InitializeSecurity();
}
int Network_Internal_ConnectToSingleIP(ScriptingStringPtr ip, int remotePort, int listenPort,
                                       ScriptingStringPtr password)
{
    return NetBindManager().Connect(NetBindText(ip), remotePort, listenPort, NetBindText(password));
}
int Network_Internal_ConnectToGuid(ScriptingStringPtr guid, ScriptingStringPtr password)
{
    // The GUID arrives as decimal text and is built up digit by digit: "407" goes 4, 40, 407.
    // Reading stops at the first other character, so "12a4" gives 12, and null or empty text gives
    // 0. A number beyond 64 bits wraps around.
    const std::string text = NetBindText(guid);
    uint64_t value = 0;
    for (char c : text)
    {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (uint64_t)(c - '0');
    }
    return NetBindManager().ConnectToGuid(value, 0, NetBindText(password));
}
int Network_Internal_ConnectToIPs(MonoArray* ips, int remotePort, int listenPort, ScriptingStringPtr password)
{
    // A null array gives an empty list, and a null entry becomes an empty string that keeps its
    // place in the order.
    std::vector<std::string> list;
    const int count = ips ? (int)mono_array_length(ips) : 0;
    for (int i = 0; i < count; ++i)
        list.push_back(NetBindText(mono_array_get(ips, MonoString*, i)));
    return NetBindManager().ConnectToAddressList(list, remotePort, listenPort, NetBindText(password));
}
void Network_Disconnect(int timeout)
{
    NetBindManager().Disconnect(timeout, true);
}
void Network_CloseConnection(int target, MonoBoolean notify)
{
    NetBindManager().CloseConnection(target, notify != 0);
}
MonoArray* Network_get_connections()
{
    // The IDs are written straight into the array as 4-byte ints, which is right only while the
    // managed NetworkPlayer is exactly 4 bytes. The check has to come first.
    NetBindCheckLayouts();
    const std::vector<PlayerEntry>& players = NetBindManager().GetPlayers();
    MonoArray* array =
        mono_array_new(mono_domain_get(), GetMonoManager().GetCommonClasses().networkPlayer, players.size());
    for (size_t i = 0; i < players.size(); ++i)
        mono_array_set(array, int32_t, i, (int32_t)players[i].playerID);
    return array;
}
int Network_Internal_GetPlayer()
{
    return NetBindManager().GetPlayerID();
}
void Network_Internal_AllocateViewID(NetworkViewID* result)
{
    *RequireNonNull(result) = NetBindManager().AllocateViewID();
}
ScriptingObjectPtr Network_INTERNAL_CALL_Instantiate(ScriptingObjectPtr prefab, const Vector3f* position,
                                                     const Quaternionf* rotation, int group)
{
    // Throws into the script if the prefab has no native object. The new object goes back through
    // NetBindWrapper, so a null result from the manager becomes a null reference.
    Object* native = ScriptingObjectToObjectOrThrow(prefab, kNetBindObjectClassID);
    return NetBindWrapper(
        NetBindManager().Instantiate(*native, *RequireNonNull(position), *RequireNonNull(rotation), group));
}
void Network_INTERNAL_CALL_Destroy(const NetworkViewID* id)
{
    NetBindManager().Destroy(*RequireNonNull(id));
}
void Network_DestroyPlayerObjects(int player)
{
    NetBindManager().DestroyPlayerObjects(player);
}
void Network_INTERNAL_CALL_Internal_RemoveRPCs(int player, const NetworkViewID* id, uint32_t mask)
{
    NetBindManager().RemoveRPCs(player, *RequireNonNull(id), mask);
}
MonoBoolean Network_get_isClient()
{
    // A peer type other than client or server makes both this and get_isServer false, so one being
    // false does not mean that the other is true.
    return NetBindManager().GetPeerType() == kClient ? 1 : 0;
}
MonoBoolean Network_get_isServer()
{
    return NetBindManager().GetPeerType() == kServer ? 1 : 0;
}
int Network_get_peerType()
{
    return NetBindManager().GetPeerType();
}
void Network_SetLevelPrefix(int prefix)
{
    NetBindManager().SetLevelPrefix(prefix);
}
int Network_GetLastPing(int player)
{
    return NetBindManager().GetLastPing(player);
}
int Network_GetAveragePing(int player)
{
    return NetBindManager().GetLastPing(player);
}
NET_VALUE(Network, sendRate, float, NetBindManager(), GetSendRate, SetSendRate)
NET_BOOL(Network, isMessageQueueRunning, NetBindManager(), GetMessageQueueRunning, SetMessageQueueRunning)
void Network_SetReceivingEnabled(int player, int group, MonoBoolean enabled)
{
    NetBindManager().SetReceivingEnabled(player, group, enabled != 0);
}
void Network_Internal_SetSendingGlobal(int group, MonoBoolean enabled)
{
    NetBindManager().SetSendingEnabled(group, enabled != 0);
}
void Network_Internal_SetSendingSpecific(int player, int group, MonoBoolean enabled)
{
    NetBindManager().SetSendingEnabled(player, group, enabled != 0);
}
void Network_Internal_GetTime(double* result)
{
    *RequireNonNull(result) = NetBindManager().GetTime();
}
NET_VALUE(Network, minimumAllocatableViewIDs, int, NetBindManager(), GetMinimumAllocatableViewIDs,
          SetMinimumAllocatableViewIDs)
NET_BOOL(Network, useNat, NetBindManager(), GetUseNat, SetUseNat)
ScriptingStringPtr Network_get_natFacilitatorIP()
{
    // The address is resolved before it is read, which the NET_ADDRESS macro does not do, so this
    // pair is written by hand. The port is part of the text here, and the setter's parser accepts
    // that "address:port" form back.
    NetworkManager& manager = NetBindManager();
    manager.ResolveFacilitatorAddress();
    const NetKit::SystemAddress& address = manager.GetFacilitatorAddress();
    return NetBindString(NetBindAddressText(address) + ":" + std::to_string(address.port));
}
void Network_set_natFacilitatorIP(ScriptingStringPtr text)
{
    NetBindSetAddressText(NetBindManager(), &NetworkManager::GetFacilitatorAddress,
                          &NetworkManager::SetFacilitatorAddress, text);
}
int Network_get_natFacilitatorPort()
{
    NetworkManager& manager = NetBindManager();
    // Resolves first, like the IP getter, so the port does not depend on which of the two is read
    // first.
    manager.ResolveFacilitatorAddress();
    return manager.GetFacilitatorAddress().port;
}
void Network_set_natFacilitatorPort(int port)
{
    NetBindSetAddressPort(NetBindManager(), &NetworkManager::GetFacilitatorAddress,
                          &NetworkManager::SetFacilitatorAddress, port);
}
int Network_TestConnection(MonoBoolean force)
{
    // The first argument selects the kind of test: false here, true in the NAT variant below.
    return NetBindManager().TestConnection(false, force != 0);
}
int Network_TestConnectionNAT(MonoBoolean force)
{
    return NetBindManager().TestConnection(true, force != 0);
}
NET_ADDRESS(Network, connectionTesterIP, connectionTesterPort, NetBindManager(), NetworkManager,
            GetConnectionTesterAddress, SetConnectionTesterAddress)
MonoBoolean Network_HavePublicAddress()
{
    return HavePublicAddress() ? 1 : 0;
}
NET_VALUE(Network, maxConnections, int, NetBindManager(), GetMaxConnections, SetMaxConnections)
ScriptingStringPtr Network_get_proxyIP()
{
    const NetKit::SystemAddress& address = NetBindManager().GetProxyAddress();
    // An address whose IP was never set reads as the zero address.
    return NetBindString(address.binaryAddress == 0 ? "0.0.0.0" : NetBindAddressText(address));
}
void Network_set_proxyIP(ScriptingStringPtr text)
{
    NetBindSetAddressText(NetBindManager(), &NetworkManager::GetProxyAddress, &NetworkManager::SetProxyAddress, text);
}
int Network_get_proxyPort()
{
    return NetBindManager().GetProxyAddress().port;
}
void Network_set_proxyPort(int port)
{
    NetBindSetAddressPort(NetBindManager(), &NetworkManager::GetProxyAddress, &NetworkManager::SetProxyAddress, port);
}
NET_BOOL(Network, useProxy, NetBindManager(), GetUseProxy, SetUseProxy)
ScriptingStringPtr Network_get_proxyPassword()
{
    return NetBindString(NetBindManager().GetProxyPassword());
}
void Network_set_proxyPassword(ScriptingStringPtr password)
{
    NetBindManager().SetProxyPassword(NetBindText(password));
}

// ---- BitStream -------------------------------------------------------------

BitStreamSerializer& NetBindSerializer(ScriptingObjectPtr self)
{
    // The field is null once NetBindSerializeScript has finished, so a BitStream that a script
    // kept beyond its callback raises a null reference here.
    BitStreamSerializer* serializer = *NetBindStreamField(RequireNonNull(self));
    if (!serializer)
        RaiseNullReferenceException("%s", "");
    return *serializer;
}
void BitStream_Serializeb(ScriptingObjectPtr self, int32_t* value)
{
    BitStreamSerializer& s = NetBindSerializer(self);
    // The value is an int on the script side and is brought to exactly 0 or 1 in both directions.
    // Writing a 7 sends true and leaves 1 in the script's variable.
    bool flag = *RequireNonNull(value) != 0;
    s.Serialize(flag);
    *value = flag ? 1 : 0;
}
void BitStream_Serializec(ScriptingObjectPtr self, uint16_t* value)
{
    BitStreamSerializer& s = NetBindSerializer(self);
    // Only the low byte of the 16-bit character travels. When reading, the high byte of the
    // script's variable is kept: 0x0141 with 0x42 received becomes 0x0142.
    char low = (char)(*RequireNonNull(value) & 0xFF);
    s.Serialize(low);
    *value = (uint16_t)((*value & 0xFF00u) | (uint8_t)low);
}
void BitStream_Serializes(ScriptingObjectPtr self, short* value)
{
    NetBindSerializer(self).Serialize(*RequireNonNull(value));
}
void BitStream_Serializei(ScriptingObjectPtr self, int* value)
{
    NetBindSerializer(self).Serialize(*RequireNonNull(value));
}
void BitStream_Serializef(ScriptingObjectPtr self, float* value, float maxDelta)
{
    NetBindSerializer(self).Serialize(*RequireNonNull(value), maxDelta);
}
void BitStream_INTERNAL_CALL_Serializeq(ScriptingObjectPtr self, Quaternionf* value, float maxDelta)
{
    NetBindSerializer(self).Serialize(*RequireNonNull(value), maxDelta);
}
void BitStream_INTERNAL_CALL_Serializev(ScriptingObjectPtr self, Vector3f* value, float maxDelta)
{
    NetBindSerializer(self).Serialize(*RequireNonNull(value), maxDelta);
}
void BitStream_INTERNAL_CALL_Serializen(ScriptingObjectPtr self, NetworkViewID* value)
{
    NetBindSerializer(self).Serialize(*RequireNonNull(value));
}
MonoBoolean BitStream_get_isReading(ScriptingObjectPtr self)
{
    return NetBindSerializer(self).IsReading() ? 1 : 0;
}
MonoBoolean BitStream_get_isWriting(ScriptingObjectPtr self)
{
    return NetBindSerializer(self).IsWriting() ? 1 : 0;
}
void BitStream_Serialize(ScriptingObjectPtr self, MonoString** value)
{
    BitStreamSerializer& s = NetBindSerializer(self);
    // Checks the address of the variable, not the string in it. A null string is allowed and is
    // written as an empty one.
    RequireNonNull(value);
    if (s.IsWriting())
    {
        std::string text = NetBindText(*value);
        s.Serialize(text);
        return;
    }
    // Reading replaces the script's string with a new one. The variable may lie inside a managed
    // object, so it is stored through the write barrier, which tells the collector about the
    // reference.
    std::string text;
    s.Serialize(text);
    mono_gc_wbarrier_generic_store(value, (MonoObject*)CreateScriptingStringFromStd(text));
}

// ---- MasterServer ----------------------------------------------------------

NET_ADDRESS(MasterServer, ipAddress, port, NetBindMaster(), MasterServerInterface, GetMasterServerAddress,
            SetMasterServerAddress)
void MasterServer_RequestHostList(ScriptingStringPtr gameType)
{
    NetBindMaster().QueryHostList(NetBindText(gameType));
}
// For value fields pass the address of the value, for strings and arrays the object itself; that
// is the convention of mono_field_set_value. A field name that the managed class lacks raises
// instead of being skipped.
void NetBindSetField(MonoObject* object, const char* name, void* value)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(object), name);
    if (!field)
        RaiseKorvaException("The managed HostData lacks its field %s", name);
    mono_field_set_value(object, field, value);
}
MonoArray* MasterServer_PollHostList()
{
    // Works on its own copy of the list, so a change to the interface's list during the loop
    // cannot affect the records or the array length.
    const std::vector<HostData> hosts = NetBindMaster().GetHostList();
    MonoClass* hostClass = GetMonoManager().GetCommonClasses().hostData;
    if (!hostClass)
        RaiseKorvaException("The managed HostData class is missing");
    MonoArray* array = mono_array_new(mono_domain_get(), hostClass, hosts.size());
    // The handle keeps the array alive during the allocations below, and the array in turn keeps
    // the records stored in it.
    uint32_t arrayHandle = mono_gchandle_new((MonoObject*)array, false);
    for (size_t i = 0; i < hosts.size(); ++i)
    {
        const HostData& host = hosts[i];
        MonoObject* record = mono_object_new(mono_domain_get(), hostClass);
        // Runs the managed constructor before any field is set, so it cannot overwrite the values
        // that follow.
        mono_runtime_object_init(record);
        // The record goes into the array before its strings are created. From then on it can be
        // reached through the array's handle, and a collection during a later allocation will not
        // free it.
        mono_array_setref(array, i, record);
        // Copied into 32-bit locals because the field setter needs the address of a value.
        int32_t nat = host.useNat, players = host.connectedPlayers, limit = host.playerLimit, port = host.port,
                password = host.passwordProtected ? 1 : 0;
        NetBindSetField(record, "m_Nat", &nat);
        NetBindSetField(record, "m_GameType", CreateScriptingStringFromStd(host.gameType));
        NetBindSetField(record, "m_GameName", CreateScriptingStringFromStd(host.gameName));
        NetBindSetField(record, "m_ConnectedPlayers", &players);
        NetBindSetField(record, "m_PlayerLimit", &limit);
        // Attached to its record before it is filled, so the array is already reachable while its
        // strings are being allocated. A host with no IPs gets an empty array, not null.
        MonoArray* ips = mono_array_new(mono_domain_get(), mono_get_string_class(), host.IP.size());
        NetBindSetField(record, "m_IP", ips);
        for (size_t j = 0; j < host.IP.size(); ++j)
            mono_array_setref(ips, j, (MonoObject*)CreateScriptingStringFromStd(host.IP[j]));
        NetBindSetField(record, "m_Port", &port);
        NetBindSetField(record, "m_PasswordProtected", &password);
        NetBindSetField(record, "m_Comment", CreateScriptingStringFromStd(host.comment));
        NetBindSetField(record, "m_GUID", CreateScriptingStringFromStd(host.guid));
    }
    mono_gchandle_free(arrayHandle);
    return array;
}
void MasterServer_RegisterHost(ScriptingStringPtr gameType, ScriptingStringPtr gameName, ScriptingStringPtr comment)
{
    NetBindMaster().RegisterHost(NetBindText(gameType), NetBindText(gameName), NetBindText(comment));
}
void MasterServer_UnregisterHost()
{
    NetBindMaster().UnregisterHost();
}
void MasterServer_ClearHostList()
{
    NetBindMaster().ClearHostList();
}
NET_VALUE(MasterServer, updateRate, int, NetBindMaster(), GetUpdateRate, SetUpdateRate)
NET_BOOL(MasterServer, dedicatedServer, NetBindMaster(), GetDedicatedServer, SetDedicatedServer)

// ---- NetworkMessageInfo ----------------------------------------------------

ScriptingObjectPtr NetworkMessageInfo_NullNetworkView(void*)
{
    return nullptr;
}
} // namespace

// The one function here with external linkage. It connects both directions: the hooks let the
// views call into the scripts, and the registrations let the scripts call the functions above.
void RegisterNetworkInternalCalls()
{
    // The hook targets have internal linkage and are reached from outside through this table
    // alone, so their signatures must stay in step with the hook types.
    NetworkViewScriptHooks& hooks = GetNetworkViewScriptHooks();
    hooks.isScript = &NetBindIsScript;
    hooks.packArguments = &PackRPCArguments;
    hooks.invoke = &InvokeRPC;
    hooks.serializeScript = &NetBindSerializeScript;
    hooks.networkInstantiated = &NetBindNetworkInstantiated;
    hooks.destroyObject = &NetBindDestroyObject;

// Builds the script-visible name and the function name from the same two words: NET_CALL(Ping,
// get_time) binds "KorvaEngine.Ping::get_time" to Ping_get_time. Renaming a function therefore
// also changes the name that the managed side must declare.
#define NET_CALL(klass, method) REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine." #klass "::" #method, klass##_##method)
    NET_CALL(NetworkPlayer, Internal_GetIPAddress);
    NET_CALL(NetworkPlayer, Internal_GetPort);
    NET_CALL(NetworkPlayer, Internal_GetExternalIP);
    NET_CALL(NetworkPlayer, Internal_GetExternalPort);
    NET_CALL(NetworkPlayer, Internal_GetLocalIP);
    NET_CALL(NetworkPlayer, Internal_GetLocalPort);
    NET_CALL(NetworkPlayer, Internal_GetPlayerIndex);
    NET_CALL(NetworkPlayer, Internal_GetGUID);
    NET_CALL(NetworkPlayer, Internal_GetLocalGUID);

    NET_CALL(NetworkViewID, get_unassigned);
    NET_CALL(NetworkViewID, INTERNAL_CALL_Internal_IsMine);
    NET_CALL(NetworkViewID, INTERNAL_CALL_Internal_GetOwner);
    NET_CALL(NetworkViewID, INTERNAL_CALL_Internal_GetString);
    NET_CALL(NetworkViewID, INTERNAL_CALL_Internal_Compare);

    // Written out in full because ".ctor" is not a C++ identifier and cannot be pasted into a
    // function name.
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Ping::.ctor", Ping_ctor);
    NET_CALL(Ping, DestroyPing);
    NET_CALL(Ping, get_isDone);
    NET_CALL(Ping, get_time);
    NET_CALL(Ping, get_ip);

    NET_CALL(NetworkView, Internal_RPC);
    NET_CALL(NetworkView, Internal_RPC_Target);
    NET_CALL(NetworkView, get_observed);
    NET_CALL(NetworkView, set_observed);
    NET_CALL(NetworkView, get_stateSynchronization);
    NET_CALL(NetworkView, set_stateSynchronization);
    NET_CALL(NetworkView, Internal_GetViewID);
    NET_CALL(NetworkView, INTERNAL_CALL_Internal_SetViewID);
    NET_CALL(NetworkView, get_group);
    NET_CALL(NetworkView, set_group);
    NET_CALL(NetworkView, SetScope);
    NET_CALL(NetworkView, INTERNAL_CALL_Find);

    NET_CALL(Network, InitializeServer);
    NET_CALL(Network, Internal_InitializeServerDeprecated);
    NET_CALL(Network, get_incomingPassword);
    NET_CALL(Network, set_incomingPassword);
    // This pair has no written-out definition; NET_VALUE generates it. The same goes for the other
    // entries made by NET_VALUE, NET_BOOL and NET_ADDRESS, so a search for their full names finds
    // only these registrations.
    NET_CALL(Network, get_logLevel);
    NET_CALL(Network, set_logLevel);
    NET_CALL(Network, InitializeSecurity);
    NET_CALL(Network, Internal_ConnectToSingleIP);
    NET_CALL(Network, Internal_ConnectToGuid);
    NET_CALL(Network, Internal_ConnectToIPs);
    NET_CALL(Network, Disconnect);
    NET_CALL(Network, CloseConnection);
    NET_CALL(Network, get_connections);
    NET_CALL(Network, Internal_GetPlayer);
    NET_CALL(Network, Internal_AllocateViewID);
    NET_CALL(Network, INTERNAL_CALL_Instantiate);
    NET_CALL(Network, INTERNAL_CALL_Destroy);
    NET_CALL(Network, DestroyPlayerObjects);
    NET_CALL(Network, INTERNAL_CALL_Internal_RemoveRPCs);
    NET_CALL(Network, get_isClient);
    NET_CALL(Network, get_isServer);
    NET_CALL(Network, get_peerType);
    NET_CALL(Network, SetLevelPrefix);
    NET_CALL(Network, GetLastPing);
    NET_CALL(Network, GetAveragePing);
    NET_CALL(Network, get_sendRate);
    NET_CALL(Network, set_sendRate);
    NET_CALL(Network, get_isMessageQueueRunning);
    NET_CALL(Network, set_isMessageQueueRunning);
    NET_CALL(Network, SetReceivingEnabled);
    NET_CALL(Network, Internal_SetSendingGlobal);
    NET_CALL(Network, Internal_SetSendingSpecific);
    NET_CALL(Network, Internal_GetTime);
    NET_CALL(Network, get_minimumAllocatableViewIDs);
    NET_CALL(Network, set_minimumAllocatableViewIDs);
    NET_CALL(Network, get_useNat);
    NET_CALL(Network, set_useNat);
    NET_CALL(Network, get_natFacilitatorIP);
    NET_CALL(Network, set_natFacilitatorIP);
    NET_CALL(Network, get_natFacilitatorPort);
    NET_CALL(Network, set_natFacilitatorPort);
    NET_CALL(Network, TestConnection);
    NET_CALL(Network, TestConnectionNAT);
    NET_CALL(Network, get_connectionTesterIP);
    NET_CALL(Network, set_connectionTesterIP);
    NET_CALL(Network, get_connectionTesterPort);
    NET_CALL(Network, set_connectionTesterPort);
    NET_CALL(Network, HavePublicAddress);
    NET_CALL(Network, get_maxConnections);
    NET_CALL(Network, set_maxConnections);
    NET_CALL(Network, get_proxyIP);
    NET_CALL(Network, set_proxyIP);
    NET_CALL(Network, get_proxyPort);
    NET_CALL(Network, set_proxyPort);
    NET_CALL(Network, get_useProxy);
    NET_CALL(Network, set_useProxy);
    NET_CALL(Network, get_proxyPassword);
    NET_CALL(Network, set_proxyPassword);

    NET_CALL(BitStream, Serializeb);
    NET_CALL(BitStream, Serializec);
    NET_CALL(BitStream, Serializes);
    NET_CALL(BitStream, Serializei);
    NET_CALL(BitStream, Serializef);
    NET_CALL(BitStream, INTERNAL_CALL_Serializeq);
    NET_CALL(BitStream, INTERNAL_CALL_Serializev);
    NET_CALL(BitStream, INTERNAL_CALL_Serializen);
    NET_CALL(BitStream, get_isReading);
    NET_CALL(BitStream, get_isWriting);
    NET_CALL(BitStream, Serialize);

    // These four come from a single NET_ADDRESS line. The getter for the address leaves the port
    // out, so scripts read the port through get_port.
    NET_CALL(MasterServer, get_ipAddress);
    NET_CALL(MasterServer, set_ipAddress);
    NET_CALL(MasterServer, get_port);
    NET_CALL(MasterServer, set_port);
    NET_CALL(MasterServer, RequestHostList);
    NET_CALL(MasterServer, PollHostList);
    NET_CALL(MasterServer, RegisterHost);
    NET_CALL(MasterServer, UnregisterHost);
    NET_CALL(MasterServer, ClearHostList);
    NET_CALL(MasterServer, get_updateRate);
    NET_CALL(MasterServer, set_updateRate);
    NET_CALL(MasterServer, get_dedicatedServer);
    NET_CALL(MasterServer, set_dedicatedServer);

    NET_CALL(NetworkMessageInfo, NullNetworkView);
#undef NET_CALL
}
