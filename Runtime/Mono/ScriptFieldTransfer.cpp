#include "Runtime/Mono/ScriptFieldTransfer.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>
#include <mono/metadata/reflection.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/BaseClasses/PersistentManagerServices.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Gradient.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingInvocation.h"
#include "Runtime/Mono/ScriptingUtility.h"

namespace
{
// Nested classes below this depth still have their fields walked; a nested
// class field of a class at a greater depth ends that class's walk.
const int kMaxNestedDepth = 7;

// The field attributes that keep a field out of every pass: static,
// init-only (read-only), not serialised.
const uint32_t kFieldNeverSerialized = 0x10 | 0x20 | 0x80;
const uint32_t kFieldAccessMask = 0x7;
const uint32_t kFieldAccessFamily = 4;

const ScriptValueRecordAccess* s_RecordAccess = nullptr;
ScriptGradientLookup s_GradientLookup = nullptr;

// A managed object the walk keeps across calls that can run the collector
// (making strings, wrappers, arrays and nested instances, and the managed
// constructors they run). The handle keeps the object alive and follows it
// when the collector moves it, so the object is read through Get after every
// such call and never kept as a raw address.
class HeldObject
{
public:
    HeldObject() = default;
    explicit HeldObject(MonoObject* object) { Reset(object); }
    HeldObject(const HeldObject&) = delete;
    HeldObject& operator=(const HeldObject&) = delete;
    ~HeldObject() { Reset(nullptr); }

    MonoObject* Get() const { return m_Handle ? mono_gchandle_get_target(m_Handle) : nullptr; }
    void Reset(MonoObject* object)
    {
        if (m_Handle)
            mono_gchandle_free(m_Handle);
        m_Handle = object ? mono_gchandle_new(object, false) : 0;
    }

private:
    uint32_t m_Handle = 0;
};

struct ScriptFieldContext
{
    // The walked instance; null in the describe pass and below a missing
    // owner.
    const HeldObject* held;
    MonoClass* klass;
    bool serializePrivate;
    CommonScriptingClasses* common;
    int depth;

    MonoObject* Instance() const { return held ? held->Get() : nullptr; }
};

// Engine value types whose stored form differs from the plain engine type's.
struct ScriptBounds
{
    Vector3f center;
    Vector3f extent;
    static const char* GetTypeString() { return "AABB"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(center, "m_Center", kMetaVectorValue);
        transfer.Transfer(extent, "m_Extent", kMetaVectorValue);
    }
};

struct ScriptLayerMask
{
    uint32_t bits;
    static const char* GetTypeString() { return "BitField"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { transfer.Transfer(bits, "m_Bits"); }
};

static_assert(sizeof(ScriptBounds) == 24 && sizeof(Matrix4x4f) == 64 && sizeof(ColorRGBA32) == 4,
              "managed value types are copied as raw memory");

enum ValueKind
{
    kValueNone,
    kValueVector3,
    kValueVector2,
    kValueVector4,
    kValueRect,
    kValueQuaternion,
    kValueMatrix,
    kValueBounds,
    kValueColor,
    kValueColor32,
    kValueLayerMask
};

// The stored size of each engine value type, which is also its managed size.
size_t ValueKindSize(ValueKind kind)
{
    switch (kind)
    {
    case kValueVector3:
        return 12;
    case kValueVector2:
        return 8;
    case kValueMatrix:
        return 64;
    case kValueBounds:
        return 24;
    case kValueColor32:
    case kValueLayerMask:
        return 4;
    case kValueNone:
        return 0;
    default:
        return 16;
    }
}

ValueKind MatchValueClass(MonoClass* klass, const CommonScriptingClasses& c);

// The engine value type of a managed value class, in the order the walk
// tests them. The bytes are copied between the managed value and the engine
// type, so a managed type whose size differs from the engine twin's is not
// serialised (and said so once).
ValueKind FieldValueKind(MonoClass* klass, const CommonScriptingClasses& c)
{
    ValueKind kind = MatchValueClass(klass, c);
    if (kind == kValueNone)
        return kind;
    uint32_t alignment = 0;
    size_t managedSize = size_t(mono_class_value_size(klass, &alignment));
    if (managedSize == ValueKindSize(kind))
        return kind;
    // The loading thread walks fields too.
    static std::atomic<bool> s_Reported[kValueLayerMask + 1] = {};
    if (!s_Reported[kind].exchange(true))
    {
        ErrorString(std::string("The managed value type '") + mono_class_get_name(klass) + "' holds " +
                    std::to_string(managedSize) + " bytes where the engine stores " +
                    std::to_string(ValueKindSize(kind)) + "; its fields are not serialised.");
    }
    return kValueNone;
}

ValueKind MatchValueClass(MonoClass* klass, const CommonScriptingClasses& c)
{
    if (!klass)
        return kValueNone;
    if (klass == c.vector3)
        return kValueVector3;
    if (klass == c.vector2)
        return kValueVector2;
    if (klass == c.vector4)
        return kValueVector4;
    if (klass == c.rect)
        return kValueRect;
    if (klass == c.quaternion)
        return kValueQuaternion;
    if (klass == c.matrix4x4)
        return kValueMatrix;
    if (klass == c.bounds)
        return kValueBounds;
    if (klass == c.color)
        return kValueColor;
    if (klass == c.color32)
        return kValueColor32;
    if (klass == c.layerMask)
        return kValueLayerMask;
    return kValueNone;
}

// The element value types of arrays and lists: the same less Bounds, tested
// in their own order.
ValueKind ElementValueKind(MonoClass* klass, const CommonScriptingClasses& c)
{
    ValueKind kind = FieldValueKind(klass, c);
    return kind == kValueBounds ? kValueNone : kind;
}

template <class T> constexpr bool IsDescribe = std::is_same<T, TypeTreeBuilder>::value;
template <class T> constexpr bool IsRead = std::is_same<T, BinaryStreamReader>::value;
template <class T> constexpr bool IsWrite = std::is_same<T, BinaryStreamWriter>::value;
template <class T> constexpr bool IsRemap = std::is_same<T, ReferenceRemapper>::value;

bool LoadingThreadOption(uint32_t options)
{
    return (options & kTransferLoadingThread) != 0;
}

// One value type at address (null in the describe pass without an
// instance, where only the layout matters).
template <class TransferFunction, class V>
void TransferValueAt(TransferFunction& transfer, void* address, const char* name, uint32_t metaFlags)
{
    V scratch{};
    V& value = address ? *static_cast<V*>(address) : scratch;
    transfer.Transfer(value, name, metaFlags);
}

template <class TransferFunction>
void TransferEngineValue(TransferFunction& transfer, ValueKind kind, void* address, const char* name,
                         uint32_t metaFlags)
{
    // Value types hold no references.
    if constexpr (IsRemap<TransferFunction>)
        return;
    switch (kind)
    {
    case kValueVector3:
        TransferValueAt<TransferFunction, Vector3f>(transfer, address, name, metaFlags | kMetaVectorValue);
        break;
    case kValueVector2:
        TransferValueAt<TransferFunction, Vector2f>(transfer, address, name, metaFlags | kMetaVectorValue);
        break;
    case kValueVector4:
        TransferValueAt<TransferFunction, Vector4f>(transfer, address, name, metaFlags | kMetaVectorValue);
        break;
    case kValueRect:
        TransferValueAt<TransferFunction, Rectf>(transfer, address, name, metaFlags);
        break;
    case kValueQuaternion:
        TransferValueAt<TransferFunction, Quaternionf>(transfer, address, name, metaFlags | kMetaVectorValue);
        break;
    case kValueMatrix:
    {
        // Only the layout's storage: the engine matrix's constructor would
        // write an identity over the managed value.
        alignas(Matrix4x4f) unsigned char scratch[sizeof(Matrix4x4f)] = {};
        Matrix4x4f& value = *reinterpret_cast<Matrix4x4f*>(address ? address : scratch);
        transfer.Transfer(value, name, metaFlags);
        break;
    }
    case kValueBounds:
        TransferValueAt<TransferFunction, ScriptBounds>(transfer, address, name, metaFlags);
        break;
    case kValueColor:
        TransferValueAt<TransferFunction, ColorRGBAf>(transfer, address, name, metaFlags | kMetaVectorValue);
        break;
    case kValueColor32:
        TransferValueAt<TransferFunction, ColorRGBA32>(transfer, address, name, metaFlags);
        break;
    case kValueLayerMask:
        TransferValueAt<TransferFunction, ScriptLayerMask>(transfer, address, name, metaFlags);
        break;
    case kValueNone:
        break;
    }
}

// ---- Scalars -----------------------------------------------------------------

// A one-byte value (byte, bool, enum over byte): the byte, then the stream
// is aligned to 4.
template <class TransferFunction>
void TransferByteValue(TransferFunction& transfer, void* address, const char* name, uint32_t metaFlags, bool isBool)
{
    if constexpr (IsRemap<TransferFunction>)
        return;
    uint8_t scratch = 0;
    uint8_t* byte = address ? static_cast<uint8_t*>(address) : &scratch;
    if constexpr (IsRead<TransferFunction>)
    {
        if (isBool)
        {
            // Only bit 0 of a stored bool counts; a managed bool holds 0 or 1.
            bool value = false;
            transfer.Transfer(value, name, metaFlags);
            *byte = value ? 1 : 0;
        }
        else
            transfer.Transfer(*byte, name, metaFlags);
    }
    else if constexpr (IsWrite<TransferFunction>)
    {
        uint8_t value = isBool ? uint8_t(*byte != 0) : *byte;
        transfer.Transfer(value, name, metaFlags);
    }
    else
        transfer.Transfer(*byte, name, metaFlags);
    transfer.Align();
}

template <class TransferFunction, class V>
void TransferScalar(TransferFunction& transfer, void* address, const char* name, uint32_t metaFlags)
{
    if constexpr (IsRemap<TransferFunction>)
        return;
    V scratch{};
    transfer.Transfer(address ? *static_cast<V*>(address) : scratch, name, metaFlags);
}

MonoObject* GetReferenceField(MonoObject* owner, MonoClassField* field)
{
    MonoObject* value = nullptr;
    if (owner)
        mono_field_get_value(owner, field, &value);
    return value;
}

// Stores a reference into a managed object through the collector's write
// barrier.
void SetReferenceField(MonoObject* owner, MonoClassField* field, void* value)
{
    if (owner)
        mono_field_set_value(owner, field, value);
}

template <class TransferFunction>
void TransferStringField(TransferFunction& transfer, const ScriptFieldContext& ctx, MonoClassField* field,
                         const char* name)
{
    if constexpr (IsRemap<TransferFunction>)
        return;
    std::string text;
    if constexpr (IsWrite<TransferFunction>)
        text = ScriptingStringToStdString((MonoString*)GetReferenceField(ctx.Instance(), field));
    transfer.Transfer(text, name, kMetaScriptField);
    if constexpr (IsRead<TransferFunction>)
    {
        if (ctx.held)
        {
            MonoString* value = CreateScriptingStringWithLength(text.data(), text.size());
            SetReferenceField(ctx.Instance(), field, value);
        }
    }
}

// ---- References ----------------------------------------------------------------

std::string ReferenceTypeName(MonoClass* klass)
{
    return std::string("PPtr<$") + mono_class_get_name(klass) + ">";
}

void DescribeReference(TypeTreeBuilder& builder, const char* name, const std::string& typeName, uint32_t metaFlags)
{
    builder.BeginNode(name, typeName.c_str(), nullptr, metaFlags);
    int32_t id = 0;
    builder.TransferPPtr(id);
    builder.EndNode();
}

int32_t InstanceIDOfWrapper(MonoObject* wrapper)
{
    return wrapper ? GetScriptingObjectInstanceID(wrapper) : 0;
}

// Making the wrapper can collect: the instance is read after it.
void StoreWrapperOfInstanceID(const ScriptFieldContext& ctx, MonoClassField* field, int32_t id, bool threaded)
{
    if (!ctx.held)
        return;
    MonoObject* wrapper = ManagedObjectForInstanceID(id, threaded);
    SetReferenceField(ctx.Instance(), field, wrapper);
}

template <class TransferFunction>
void TransferReferenceField(TransferFunction& transfer, const ScriptFieldContext& ctx, MonoClassField* field,
                            MonoClass* fieldClass, const char* name)
{
    if constexpr (IsDescribe<TransferFunction>)
        DescribeReference(transfer, name, ReferenceTypeName(fieldClass), kMetaScriptField);
    else if constexpr (IsWrite<TransferFunction>)
    {
        int32_t id = InstanceIDOfWrapper(GetReferenceField(ctx.Instance(), field));
        transfer.TransferPPtr(id);
    }
    else if constexpr (IsRead<TransferFunction>)
    {
        int32_t id = 0;
        transfer.TransferPPtr(id);
        StoreWrapperOfInstanceID(ctx, field, id, LoadingThreadOption(transfer.GetFlags()));
    }
    else
    {
        int32_t id = InstanceIDOfWrapper(GetReferenceField(ctx.Instance(), field));
        transfer.PushMetaFlags(kMetaScriptField);
        transfer.TransferPPtr(id);
        transfer.PopMetaFlags();
        StoreWrapperOfInstanceID(ctx, field, id, LoadingThreadOption(transfer.GetFlags()));
    }
}

// ---- Helpers of the runtime --------------------------------------------------------

bool ClassHasAttribute(MonoCustomAttrInfo* attributes, MonoClass* attributeClass)
{
    if (!attributes)
        return false;
    bool has = attributeClass && mono_custom_attrs_has_attr(attributes, attributeClass);
    mono_custom_attrs_free(attributes);
    return has;
}

bool FieldHasSerializeField(MonoClass* klass, MonoClassField* field, const CommonScriptingClasses& common)
{
    return common.serializeField &&
           ClassHasAttribute(mono_custom_attrs_from_field(klass, field), common.serializeField);
}

// What every walk of one class visits: its base class when that is walked
// first (a script class below MonoBehaviour or ScriptableObject), whether it
// is marked SerializePrivateVariables, and its own serialised fields in
// declaration order: not static, read-only or not-serialised, and public,
// marked SerializeField or declared by a class marked
// SerializePrivateVariables. Reading the attributes decodes the assembly's
// metadata, far dearer than the walk itself, and every clone of a prefab
// walks each of its scripts three times (written, read, remapped); so each
// class is read once and kept until the next assembly load, whose classes
// are new ones.
// A field's name, type and offset are the runtime's for good once its class
// is set up, and kept with it.
// Values worked out once per managed class and kept until the next assembly
// load, whose classes are new ones. An entry stays in place (the map holds
// it by pointer), so a walk on another thread keeps a valid reference while
// classes are added. A value is built outside the lock, since the runtime's
// metadata calls take locks of their own; of two threads building one
// class, the first entry is kept.
template <class T> class PerClassValues
{
public:
    template <class Build> static const T& Get(MonoClass* klass, Build build)
    {
        PerClassValues& values = Instance();
        {
            std::lock_guard<std::mutex> lock(values.m_Mutex);
            auto found = values.m_Values.find(klass);
            if (found != values.m_Values.end())
                return *found->second;
        }
        std::unique_ptr<T> built = build();
        std::lock_guard<std::mutex> lock(values.m_Mutex);
        return *values.m_Values.emplace(klass, std::move(built)).first->second;
    }

private:
    PerClassValues() { AddCommonClassesLoadedCallback(&Forget); }

    static PerClassValues& Instance()
    {
        static PerClassValues* values = new PerClassValues();
        return *values;
    }

    static void Forget(const CommonScriptingClasses&)
    {
        PerClassValues& values = Instance();
        std::lock_guard<std::mutex> lock(values.m_Mutex);
        values.m_Values.clear();
    }

    std::mutex m_Mutex;
    std::unordered_map<MonoClass*, std::unique_ptr<T>> m_Values;
};

struct SerializedField
{
    MonoClassField* field;
    const char* name;
    MonoType* type;
    int code;
    uint32_t offset;
};

struct SerializedClassFields
{
    MonoClass* walkedParent = nullptr;
    bool serializePrivate = false;
    std::vector<SerializedField> fields;
};

bool ClassHasSerializePrivateVariables(MonoClass* klass, const CommonScriptingClasses& common)
{
    return common.serializePrivateVariables &&
           ClassHasAttribute(mono_custom_attrs_from_class(klass), common.serializePrivateVariables);
}

std::unique_ptr<SerializedClassFields> ReadSerializedFields(MonoClass* klass, const CommonScriptingClasses& common)
{
    std::unique_ptr<SerializedClassFields> read(new SerializedClassFields);
    MonoClass* parent = mono_class_get_parent(klass);
    if (parent && parent != common.monoBehaviour && parent != common.scriptableObject)
        read->walkedParent = parent;
    read->serializePrivate = ClassHasSerializePrivateVariables(klass, common);
    // The field offsets are the class's layout, made when it is set up.
    mono_class_init(klass);
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        uint32_t flags = mono_field_get_flags(field);
        if (flags & kFieldNeverSerialized)
            continue;
        uint32_t access = flags & kFieldAccessMask;
        bool nonPublic = (access & 1) != 0 || access == kFieldAccessFamily;
        if (nonPublic && !read->serializePrivate && !FieldHasSerializeField(klass, field, common))
            continue;
        MonoType* type = mono_field_get_type(field);
        read->fields.push_back(
            SerializedField{field, mono_field_get_name(field), type, mono_type_get_type(type), mono_field_get_offset(field)});
    }
    return read;
}

const SerializedClassFields& SerializedFieldsOf(MonoClass* klass, const CommonScriptingClasses& common)
{
    return PerClassValues<SerializedClassFields>::Get(klass, [&] { return ReadSerializedFields(klass, common); });
}

// A new instance with its default constructor run.
MonoObject* NewConstructedInstance(MonoClass* klass)
{
    MonoObject* object = ScriptingObjectNew(klass);
    if (object)
        RunParameterlessConstructorLogged(object);
    return object;
}

// The object in a field of the walked instance; when the field holds none, a
// new instance of the class made with its default constructor and stored
// there. Null without an instance. The constructor is managed code that can
// collect, so the holder is read again after it.
MonoObject* GetOrCreateFieldObject(const ScriptFieldContext& ctx, MonoClassField* field, MonoClass* klass)
{
    if (!ctx.held)
        return nullptr;
    if (MonoObject* value = GetReferenceField(ctx.Instance(), field))
        return value;
    MonoObject* value = NewConstructedInstance(klass);
    if (value)
        SetReferenceField(ctx.Instance(), field, value);
    return value;
}

void LogUnsupportedEnum(MonoType* enumType, MonoClass* walked, MonoClassField* field)
{
    ErrorString(FormatUnsupportedEnumError(enumType, walked, mono_field_get_name(field)));
}

// The code of an enum's underlying type.
int EnumUnderlyingCode(MonoClass* enumClass)
{
    MonoType* base = mono_class_enum_basetype(enumClass);
    return base ? mono_type_get_type(base) : MONO_TYPE_END;
}

template <class TransferFunction> void TransferScriptFields(TransferFunction& transfer, const ScriptFieldContext& ctx);

// ---- Class-backed engine values ------------------------------------------------------

// A curve or gradient field: the field always holds an object after any pass
// of an existing instance; its native value crosses with the value's own
// layout. Without an instance (or a native value to act on) a default value
// gives the layout and takes what is read.
template <class Value, class TransferFunction>
void TransferNativeValueField(TransferFunction& transfer, const ScriptFieldContext& ctx, MonoClassField* field,
                              MonoClass* klass, const char* name, Value* (*lookup)(ScriptingObjectPtr))
{
    MonoObject* object = GetOrCreateFieldObject(ctx, field, klass);
    if constexpr (IsRemap<TransferFunction>)
        return;
    Value* value = object && lookup ? lookup(object) : nullptr;
    Value scratch;
    transfer.Transfer(value ? *value : scratch, name, kMetaScriptField);
}

template <class TransferFunction> constexpr int RecordPass()
{
    return IsDescribe<TransferFunction> ? kScriptRecordDescribe
           : IsRead<TransferFunction>   ? kScriptRecordRead
           : IsWrite<TransferFunction>  ? kScriptRecordWrite
                                        : kScriptRecordRemap;
}

// A style or offset field: like a curve field, it always holds an object
// after any pass of an existing instance; its record crosses with the
// record's own layout, through the bindings that own the record.
template <class TransferFunction>
void TransferRecordField(TransferFunction& transfer, const ScriptFieldContext& ctx, MonoClassField* field,
                         MonoClass* klass, const char* name, const ScriptValueRecordKind* kind)
{
    MonoObject* object = GetOrCreateFieldObject(ctx, field, klass);
    if (!kind)
        return;
    void* record = object ? kind->recordOf(object) : nullptr;
    kind->transfer(RecordPass<TransferFunction>(), &transfer, record, name, kMetaScriptField);
}

// ---- Nested classes --------------------------------------------------------------

// A nested class in a plain field. False when the walk of the holding class
// ends here.
template <class TransferFunction>
bool TransferNestedObject(TransferFunction& transfer, const ScriptFieldContext& ctx, MonoClassField* field,
                          MonoClass* klass, const char* name)
{
    if (ctx.depth > kMaxNestedDepth)
        return false;
    if (!IsSerializableNestedClass(klass))
        return true;
    HeldObject instance;
    if (ctx.held)
    {
        MonoObject* object = GetOrCreateFieldObject(ctx, field, klass);
        if (!object)
            return true;
        instance.Reset(object);
    }
    ScriptFieldContext nested{ctx.held ? &instance : nullptr, klass, HasSerializePrivateVariables(klass), ctx.common,
                              ctx.depth + 1};
    if constexpr (IsDescribe<TransferFunction>)
    {
        transfer.BeginNode(name, mono_class_get_name(klass), nullptr, kMetaScriptField);
        TransferScriptFields(transfer, nested);
        transfer.EndNode();
    }
    else if constexpr (IsRemap<TransferFunction>)
    {
        transfer.PushMetaFlags(kMetaScriptField);
        TransferScriptFields(transfer, nested);
        transfer.PopMetaFlags();
    }
    else
        TransferScriptFields(transfer, nested);
    return true;
}

// ---- Arrays and lists ---------------------------------------------------------------

enum ElementKind
{
    kElementSkipped,
    kElementByte,
    kElementInt,
    kElementFloat,
    kElementString,
    kElementValue,
    kElementBool,
    kElementRecord, // a style or offset: its native record's own layout
    kElementNested,
    kElementReference
};

struct ScriptArrayContext
{
    HeldObject array;
    MonoClass* elementClass = nullptr;
    int32_t elementSize = 0;
    MonoClassField* field = nullptr;     // the field holding the array (a list's items field)
    HeldObject owner;                    // the object holding that field (the list)
    MonoClassField* sizeField = nullptr; // a list's size field; null for an array
    int depth = 0;
    ValueKind valueKind = kValueNone;
    const ScriptValueRecordKind* record = nullptr;

    MonoArray* Array() const { return (MonoArray*)array.Get(); }
    MonoObject* Owner() const { return owner.Get(); }
};

MonoClassField* ListSizeField(MonoClass* listClass)
{
    // The list's element count: its instance field "_size" in this runtime's
    // core library.
    MonoClassField* size = mono_class_get_field_from_name(listClass, "_size");
    if (size && mono_type_get_type(mono_field_get_type(size)) == MONO_TYPE_I4 &&
        !(mono_field_get_flags(size) & MONO_FIELD_ATTR_STATIC))
        return size;
    return nullptr;
}

int32_t GetIntField(MonoObject* owner, MonoClassField* field)
{
    int32_t value = 0;
    if (owner && field)
        mono_field_get_value(owner, field, &value);
    return value;
}

void SetIntField(MonoObject* owner, MonoClassField* field, int32_t value)
{
    if (owner && field)
        mono_field_set_value(owner, field, &value);
}

int32_t ArrayCount(const ScriptArrayContext& a)
{
    MonoArray* array = a.Array();
    if (!array)
        return 0;
    int32_t length = int32_t(mono_array_length(array));
    if (!a.sizeField)
        return length;
    int32_t size = GetIntField(a.Owner(), a.sizeField);
    return size < 0 ? 0 : (size > length ? length : size);
}

void StoreArray(ScriptArrayContext& a, MonoArray* array)
{
    a.array.Reset((MonoObject*)array);
    SetReferenceField(a.Owner(), a.field, array);
}

// Valid until the next call that can collect.
void* ElementAddress(const ScriptArrayContext& a, int32_t index)
{
    return ScriptingArrayElementAddress(a.Array(), size_t(index), size_t(a.elementSize));
}

ElementKind ClassifyElement(MonoClass* elementClass, const ScriptFieldContext& ctx, MonoClassField* field,
                            ValueKind& valueKind, const ScriptValueRecordKind*& record, bool& enumError)
{
    valueKind = kValueNone;
    record = nullptr;
    enumError = false;
    const CommonScriptingClasses& c = *ctx.common;
    MonoType* elementType = mono_class_get_type(elementClass);
    int code = mono_type_get_type(elementType);
    switch (code)
    {
    case MONO_TYPE_U1:
        return kElementByte;
    case MONO_TYPE_I4:
        return kElementInt;
    case MONO_TYPE_R4:
        return kElementFloat;
    case MONO_TYPE_STRING:
        return kElementString;
    default:
        break;
    }
    valueKind = ElementValueKind(elementClass, c);
    if (valueKind != kValueNone)
        return kElementValue;
    if (code == MONO_TYPE_BOOLEAN)
        return kElementBool;
    if (elementClass == c.rectOffset || elementClass == c.guiStyle)
    {
        // Without the style bindings there is no record layout to carry.
        if (s_RecordAccess)
            record = elementClass == c.guiStyle ? s_RecordAccess->guiStyle : s_RecordAccess->rectOffset;
        return record ? kElementRecord : kElementSkipped;
    }
    if (code == MONO_TYPE_VALUETYPE && mono_class_is_enum(elementClass))
    {
        int underlying = EnumUnderlyingCode(elementClass);
        if (underlying == MONO_TYPE_U1)
            return kElementByte;
        if (underlying == MONO_TYPE_I4)
            return kElementInt;
        LogUnsupportedEnum(elementType, ctx.klass, field);
        enumError = true;
        return kElementSkipped;
    }
    if (GetClassIDForScriptingClass(elementClass) == -1)
    {
        if (code == MONO_TYPE_CLASS && ctx.depth <= kMaxNestedDepth && IsSerializableNestedClass(elementClass))
            return kElementNested;
        return kElementSkipped;
    }
    return code == MONO_TYPE_CLASS ? kElementReference : kElementSkipped;
}

// Finds the array a field stands for: the field's own array, or a list's
// items array (the list made first when the field holds none). False when
// the field is no array or list this walk serialises.
bool ResolveArrayField(int typeCode, MonoType* type, MonoClassField* field, const ScriptFieldContext& ctx,
                       ScriptArrayContext& a)
{
    a.depth = ctx.depth + 1;
    MonoClass* arrayClass;
    if (typeCode == MONO_TYPE_GENERICINST)
    {
        MonoClassField* items = GetListItemsField(typeCode, type);
        MonoClass* listClass = mono_class_from_mono_type(type);
        MonoClassField* size = listClass ? ListSizeField(listClass) : nullptr;
        if (!items || !size)
            return false;
        MonoObject* list = GetOrCreateFieldObject(ctx, field, listClass);
        if (ctx.held && !list)
            return false;
        a.field = items;
        a.owner.Reset(list);
        a.sizeField = size;
        arrayClass = mono_class_from_mono_type(mono_field_get_type(items));
    }
    else
    {
        a.field = field;
        a.owner.Reset(ctx.Instance());
        arrayClass = mono_class_from_mono_type(type);
    }
    if (!arrayClass || mono_class_get_rank(arrayClass) != 1)
        return false;
    a.elementClass = mono_class_get_element_class(arrayClass);
    if (!a.elementClass)
        return false;
    a.elementSize = mono_class_array_element_size(a.elementClass);
    a.array.Reset(GetReferenceField(a.Owner(), a.field));
    return true;
}

// Reads and checks an array count: it must fit the bytes left at the
// element's smallest stored size.
int32_t ReadArrayCount(BinaryStreamReader& reader, size_t minElementSize)
{
    CachedReader& cache = reader.GetCachedReader();
    int32_t count = cache.ReadInt32();
    if (cache.HasFailed())
        return -1;
    if (count >= 0 && size_t(count) * (minElementSize ? minElementSize : 1) <= cache.GetRemaining())
        return count;
    ErrorString("Corrupt script array length " + std::to_string(count) + " in '" + cache.GetPathName() +
                "' at position " + std::to_string(cache.GetPosition()) + " (" + std::to_string(cache.GetRemaining()) +
                " bytes left)");
    cache.MarkFailed();
    return -1;
}

size_t NestedElementMinimumSize(const ScriptFieldContext& ctx, MonoClass* elementClass, int depth)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    ScriptFieldContext element{nullptr, elementClass, HasSerializePrivateVariables(elementClass), ctx.common, depth};
    builder.BeginNode("data", "Generic Mono", nullptr, 0);
    TransferScriptFields(builder, element);
    builder.EndNode();
    return MinimumStreamSize(tree);
}

void DescribeArray(TypeTreeBuilder& builder, const ScriptFieldContext& ctx, const ScriptArrayContext& a,
                   ElementKind kind, const char* name)
{
    if (kind == kElementNested)
    {
        builder.BeginNode(name, mono_class_get_name(a.elementClass), nullptr, kMetaScriptField);
        builder.BeginArray("Array", "Array", nullptr, 0);
        ScriptFieldContext element{nullptr, a.elementClass, HasSerializePrivateVariables(a.elementClass), ctx.common,
                                   a.depth};
        builder.BeginNode("data", "Generic Mono", nullptr, 0);
        TransferScriptFields(builder, element);
        builder.EndNode();
        builder.EndArray();
        builder.EndNode();
        return;
    }
    uint32_t meta = kMetaScriptField | (kind == kElementBool ? uint32_t(kMetaScriptBoolField) : 0u);
    builder.BeginNode(name, "vector", nullptr, meta);
    builder.BeginArray("Array", "Array", nullptr, 0);
    switch (kind)
    {
    case kElementByte:
    case kElementBool:
    {
        uint8_t element = 0;
        builder.Transfer(element, "data");
        break;
    }
    case kElementInt:
    {
        int32_t element = 0;
        builder.Transfer(element, "data");
        break;
    }
    case kElementFloat:
    {
        float element = 0;
        builder.Transfer(element, "data");
        break;
    }
    case kElementString:
    {
        std::string element;
        builder.Transfer(element, "data");
        break;
    }
    case kElementValue:
        TransferEngineValue(builder, a.valueKind, nullptr, "data", 0);
        break;
    case kElementReference:
        DescribeReference(builder, "data", ReferenceTypeName(a.elementClass), 0);
        break;
    case kElementRecord:
        a.record->transfer(kScriptRecordDescribe, &builder, nullptr, "data", 0);
        break;
    default:
        break;
    }
    builder.EndArray();
    if (kind == kElementByte || kind == kElementBool)
        builder.Align();
    builder.EndNode();
}

// The element at index, a new default instance stored there first when the
// array holds null. Null when none could be made.
MonoObject* GetOrCreateElementObject(MonoArray* array, MonoClass* elementClass, int32_t index)
{
    MonoObject* element = (MonoObject*)GetScriptingArrayElementObject(array, size_t(index));
    if (element)
        return element;
    HeldObject held((MonoObject*)array);
    element = NewConstructedInstance(elementClass);
    if (element)
        SetScriptingArrayElementObject((MonoArray*)held.Get(), size_t(index), element);
    return element;
}

template <class TransferFunction>
void TransferNestedElement(TransferFunction& transfer, const ScriptFieldContext& ctx, ScriptArrayContext& a,
                           int32_t index)
{
    MonoObject* element = GetOrCreateElementObject(a.Array(), a.elementClass, index);
    if (!element)
        return;
    HeldObject held(element);
    ScriptFieldContext nested{&held, a.elementClass, HasSerializePrivateVariables(a.elementClass), ctx.common,
                              a.depth};
    TransferScriptFields(transfer, nested);
}

void WriteArray(BinaryStreamWriter& writer, const ScriptFieldContext& ctx, ScriptArrayContext& a, ElementKind kind)
{
    int32_t count = ArrayCount(a);
    writer.WriteArraySize(count);
    for (int32_t i = 0; i < count; ++i)
    {
        switch (kind)
        {
        case kElementByte:
            writer.WriteRaw(ElementAddress(a, i), 1);
            break;
        case kElementBool:
        {
            uint8_t value = *static_cast<uint8_t*>(ElementAddress(a, i)) != 0;
            writer.WriteRaw(&value, 1);
            break;
        }
        case kElementInt:
        case kElementFloat:
            writer.WriteRaw(ElementAddress(a, i), 4);
            break;
        case kElementString:
        {
            std::string text =
                ScriptingStringToStdString((MonoString*)GetScriptingArrayElementObject(a.Array(), size_t(i)));
            writer.Transfer(text, "data");
            break;
        }
        case kElementValue:
            TransferEngineValue(writer, a.valueKind, ElementAddress(a, i), "data", 0);
            break;
        case kElementReference:
        {
            int32_t id = InstanceIDOfWrapper((MonoObject*)GetScriptingArrayElementObject(a.Array(), size_t(i)));
            writer.TransferPPtr(id);
            break;
        }
        case kElementRecord:
        {
            // A null element is written as the default record.
            MonoObject* element = (MonoObject*)GetScriptingArrayElementObject(a.Array(), size_t(i));
            a.record->transfer(kScriptRecordWrite, &writer, element ? a.record->recordOf(element) : nullptr, "data",
                               0);
            break;
        }
        case kElementNested:
            TransferNestedElement(writer, ctx, a, i);
            break;
        default:
            break;
        }
    }
    if (kind == kElementByte || kind == kElementBool)
        writer.Align();
}

size_t RecordMinimumSize(const ScriptValueRecordKind& record)
{
    TypeTree tree;
    TypeTreeBuilder builder(tree, 0);
    record.transfer(kScriptRecordDescribe, &builder, nullptr, "data", 0);
    return MinimumStreamSize(tree);
}

// Styles and offsets: every element a new instance whose native record takes
// the stored value. The field keeps its old array unless all elements read.
void ReadRecordArray(BinaryStreamReader& reader, ScriptArrayContext& a, int32_t count)
{
    HeldObject array((MonoObject*)CreateScriptingArray(a.elementClass, size_t(count)));
    if (!array.Get())
        return;
    for (int32_t i = 0; i < count && !reader.HasFailed(); ++i)
    {
        MonoObject* element = GetOrCreateElementObject((MonoArray*)array.Get(), a.elementClass, i);
        void* record = element ? a.record->recordOf(element) : nullptr;
        // Without a record the value is still read, so the stream stays in step.
        a.record->transfer(kScriptRecordRead, &reader, record, "data", 0);
    }
    if (reader.HasFailed())
        return;
    StoreArray(a, (MonoArray*)array.Get());
    SetIntField(a.Owner(), a.sizeField, count);
}

void ReadArray(BinaryStreamReader& reader, const ScriptFieldContext& ctx, ScriptArrayContext& a, ElementKind kind)
{
    size_t minimum = 1;
    switch (kind)
    {
    case kElementInt:
    case kElementFloat:
    case kElementString:
        minimum = 4;
        break;
    case kElementReference:
        minimum = 8;
        break;
    case kElementValue:
        minimum = ValueKindSize(a.valueKind);
        break;
    case kElementNested:
        minimum = NestedElementMinimumSize(ctx, a.elementClass, a.depth);
        break;
    case kElementRecord:
        minimum = RecordMinimumSize(*a.record);
        break;
    default:
        break;
    }
    int32_t count = ReadArrayCount(reader, minimum);
    if (count < 0)
        return;
    if (kind == kElementRecord)
    {
        ReadRecordArray(reader, a, count);
        return;
    }
    bool threaded = LoadingThreadOption(reader.GetFlags());
    if (kind == kElementNested)
    {
        MonoArray* existing = a.Array();
        bool fits;
        if (a.sizeField)
            fits = existing && int32_t(mono_array_length(existing)) >= count &&
                   GetIntField(a.Owner(), a.sizeField) <= count;
        else
            fits = existing && int32_t(mono_array_length(existing)) == count;
        if (!fits)
            StoreArray(a, CreateScriptingArray(a.elementClass, size_t(count)));
        SetIntField(a.Owner(), a.sizeField, count);
        if (!a.Array())
            return;
        for (int32_t i = 0; i < count && !reader.HasFailed(); ++i)
            TransferNestedElement(reader, ctx, a, i);
        return;
    }

    // The elements are read into native storage first: making strings and
    // wrappers can run the collector and load other objects.
    std::vector<uint8_t> raw;
    std::vector<std::string> texts;
    std::vector<int32_t> ids;
    switch (kind)
    {
    case kElementByte:
    case kElementBool:
        raw.resize(size_t(count));
        if (count)
            reader.ReadRaw(raw.data(), raw.size());
        if (kind == kElementBool)
            for (uint8_t& value : raw)
                value &= 1;
        reader.Align();
        break;
    case kElementInt:
    case kElementFloat:
        raw.resize(size_t(count) * 4);
        if (count)
            reader.ReadRaw(raw.data(), raw.size());
        break;
    case kElementValue:
        raw.resize(size_t(count) * size_t(a.elementSize));
        for (int32_t i = 0; i < count; ++i)
            TransferEngineValue(reader, a.valueKind, raw.data() + size_t(i) * a.elementSize, "data", 0);
        break;
    case kElementString:
        texts.resize(size_t(count));
        for (std::string& text : texts)
        {
            reader.Transfer(text, "data");
            if (reader.HasFailed())
                break;
        }
        break;
    case kElementReference:
        ids.resize(size_t(count));
        for (int32_t& id : ids)
            reader.TransferPPtr(id);
        break;
    default:
        return;
    }
    if (reader.HasFailed())
        return;

    MonoArray* made = CreateScriptingArray(a.elementClass, size_t(count));
    if (!made)
        return;
    if (!raw.empty())
    {
        size_t stored = size_t(a.elementSize) * size_t(count);
        std::memcpy(ScriptingArrayElementAddress(made, 0, size_t(a.elementSize)), raw.data(),
                    stored < raw.size() ? stored : raw.size());
    }
    // Each string and wrapper is made before the array is read again.
    HeldObject array((MonoObject*)made);
    for (size_t i = 0; i < texts.size(); ++i)
    {
        MonoObject* text = (MonoObject*)CreateScriptingStringWithLength(texts[i].data(), texts[i].size());
        SetScriptingArrayElementObject((MonoArray*)array.Get(), i, text);
    }
    for (size_t i = 0; i < ids.size(); ++i)
    {
        MonoObject* wrapper = ManagedObjectForInstanceID(ids[i], threaded);
        SetScriptingArrayElementObject((MonoArray*)array.Get(), i, wrapper);
    }
    StoreArray(a, (MonoArray*)array.Get());
    SetIntField(a.Owner(), a.sizeField, count);
}

void RemapArray(ReferenceRemapper& remapper, const ScriptFieldContext& ctx, ScriptArrayContext& a, ElementKind kind)
{
    if (kind == kElementReference)
    {
        int32_t count = ArrayCount(a);
        std::vector<int32_t> ids(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            ids[size_t(i)] = InstanceIDOfWrapper((MonoObject*)GetScriptingArrayElementObject(a.Array(), size_t(i)));
        remapper.PushMetaFlags(kMetaScriptField);
        for (int32_t& id : ids)
            remapper.TransferPPtr(id);
        remapper.PopMetaFlags();
        if (!a.Array())
            StoreArray(a, CreateScriptingArray(a.elementClass, 0));
        else
            StoreArray(a, a.Array());
        bool threaded = LoadingThreadOption(remapper.GetFlags());
        for (int32_t i = 0; i < count && a.Array(); ++i)
        {
            MonoObject* wrapper = ManagedObjectForInstanceID(ids[size_t(i)], threaded);
            SetScriptingArrayElementObject(a.Array(), size_t(i), wrapper);
        }
        SetIntField(a.Owner(), a.sizeField, count);
    }
    else if (kind == kElementRecord)
    {
        // Null elements become default instances and a missing array an
        // empty one; a style's references are visited in place.
        int32_t count = ArrayCount(a);
        StoreArray(a, a.Array() ? a.Array() : CreateScriptingArray(a.elementClass, 0));
        remapper.PushMetaFlags(kMetaScriptField);
        for (int32_t i = 0; i < count && a.Array(); ++i)
        {
            MonoObject* element = GetOrCreateElementObject(a.Array(), a.elementClass, i);
            a.record->transfer(kScriptRecordRemap, &remapper, element ? a.record->recordOf(element) : nullptr,
                               "data", 0);
        }
        remapper.PopMetaFlags();
        SetIntField(a.Owner(), a.sizeField, count);
    }
    else if (kind == kElementNested)
    {
        int32_t count = ArrayCount(a);
        remapper.PushMetaFlags(kMetaScriptField);
        for (int32_t i = 0; i < count; ++i)
            TransferNestedElement(remapper, ctx, a, i);
        remapper.PopMetaFlags();
        SetIntField(a.Owner(), a.sizeField, count);
    }
    else if (a.sizeField)
        SetIntField(a.Owner(), a.sizeField, ArrayCount(a));
}

template <class TransferFunction>
void TransferScriptArray(TransferFunction& transfer, const ScriptFieldContext& ctx, int typeCode, MonoType* type,
                         MonoClassField* field, const char* name)
{
    ScriptArrayContext a;
    if (!ResolveArrayField(typeCode, type, field, ctx, a))
        return;
    bool enumError = false;
    ElementKind kind = ClassifyElement(a.elementClass, ctx, field, a.valueKind, a.record, enumError);
    if (kind == kElementSkipped)
        return;
    if constexpr (IsDescribe<TransferFunction>)
        DescribeArray(transfer, ctx, a, kind, name);
    else if constexpr (IsWrite<TransferFunction>)
        WriteArray(transfer, ctx, a, kind);
    else if constexpr (IsRead<TransferFunction>)
        ReadArray(transfer, ctx, a, kind);
    else
        RemapArray(transfer, ctx, a, kind);
    // A list made for a null field stays in it.
    MonoObject* list = a.Owner();
    if (a.sizeField && ctx.held && list)
        SetReferenceField(ctx.Instance(), field, list);
}

// ---- The walk ----------------------------------------------------------------------

// One serialised field of the walked class (see SerializedFieldsOf). False
// when the walk of the class ends here (the nesting depth is reached).
template <class TransferFunction>
bool TransferScriptField(TransferFunction& transfer, const ScriptFieldContext& ctx, const SerializedField& serialized)
{
    MonoClassField* field = serialized.field;
    const char* name = serialized.name;
    MonoType* type = serialized.type;
    int code = serialized.code;
    // Value-type fields live in place inside the managed object.
    // The address is used at once, by transfers that make no managed object.
    MonoObject* instance = ctx.Instance();
    char* address = instance ? (char*)instance + serialized.offset : nullptr;
    const CommonScriptingClasses& c = *ctx.common;
    switch (code)
    {
    case MONO_TYPE_BOOLEAN:
        TransferByteValue(transfer, address, name, kMetaScriptField | kMetaScriptBoolField, true);
        return true;
    case MONO_TYPE_U1:
        TransferByteValue(transfer, address, name, kMetaScriptField, false);
        return true;
    case MONO_TYPE_I4:
        TransferScalar<TransferFunction, int32_t>(transfer, address, name, kMetaScriptField);
        return true;
    case MONO_TYPE_R4:
        TransferScalar<TransferFunction, float>(transfer, address, name, kMetaScriptField);
        return true;
    case MONO_TYPE_R8:
        TransferScalar<TransferFunction, double>(transfer, address, name, kMetaScriptField);
        return true;
    case MONO_TYPE_STRING:
        TransferStringField(transfer, ctx, field, name);
        return true;
    case MONO_TYPE_VALUETYPE:
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        ValueKind kind = FieldValueKind(klass, c);
        if (kind != kValueNone)
        {
            TransferEngineValue(transfer, kind, address, name, kMetaScriptField);
            return true;
        }
        if (klass && mono_class_is_enum(klass))
        {
            int underlying = EnumUnderlyingCode(klass);
            if (underlying == MONO_TYPE_U1)
                TransferByteValue(transfer, address, name, kMetaScriptField, false);
            else if (underlying == MONO_TYPE_I4)
                TransferScalar<TransferFunction, int32_t>(transfer, address, name, kMetaScriptField);
            else
                LogUnsupportedEnum(type, ctx.klass, field);
        }
        return true;
    }
    case MONO_TYPE_CLASS:
    {
        MonoClass* klass = mono_class_from_mono_type(type);
        if (!klass || (c.multicastDelegate && mono_class_is_subclass_of(klass, c.multicastDelegate, false)))
            return true;
        if (klass == c.animationCurve)
        {
            TransferNativeValueField<AnimationCurve>(transfer, ctx, field, klass, name,
                                                     s_RecordAccess ? s_RecordAccess->curveOf : nullptr);
            return true;
        }
        if (klass == c.gradient)
        {
            TransferNativeValueField<Gradient>(transfer, ctx, field, klass, name, s_GradientLookup);
            return true;
        }
        if (klass == c.guiStyle || klass == c.rectOffset)
        {
            const ScriptValueRecordAccess* access = s_RecordAccess;
            TransferRecordField(transfer, ctx, field, klass, name,
                                access ? (klass == c.guiStyle ? access->guiStyle : access->rectOffset) : nullptr);
            return true;
        }
        if (GetClassIDForScriptingClass(klass) != -1)
        {
            TransferReferenceField(transfer, ctx, field, klass, name);
            return true;
        }
        if (klass == ctx.klass)
            return true;
        return TransferNestedObject(transfer, ctx, field, klass, name);
    }
    case MONO_TYPE_GENERICINST:
    case MONO_TYPE_SZARRAY:
        TransferScriptArray(transfer, ctx, code, type, field, name);
        return true;
    default:
        return true;
    }
}

template <class TransferFunction> void TransferScriptFields(TransferFunction& transfer, const ScriptFieldContext& ctx)
{
    const SerializedClassFields& fields = SerializedFieldsOf(ctx.klass, *ctx.common);
    if (fields.walkedParent)
    {
        ScriptFieldContext base = ctx;
        base.klass = fields.walkedParent;
        base.serializePrivate = SerializedFieldsOf(fields.walkedParent, *ctx.common).serializePrivate;
        TransferScriptFields(transfer, base);
    }
    for (const SerializedField& field : fields.fields)
    {
        if (!TransferScriptField(transfer, ctx, field))
            break;
    }
}

// ---- Copying between two live instances ------------------------------------------

// A clone's fields are copied straight from its source's instance when every
// serialised field of the class (and of its walked bases) is of a kind whose
// written, read and remapped result is plain to reproduce; each field then
// ends as those three walks would leave it. Any other kind (nested classes,
// gradients, styles, enums the walk rejects) keeps the walks.
enum CopyKind
{
    kCopyBytes,     // size bytes in place (numbers, engine values, enums)
    kCopyBool,      // 0 or 1
    kCopyString,    // a null string becomes an empty one
    kCopyReference, // an engine object's wrapper, remapped
    kCopyArray,     // a one-dimensional array of the element kind
    kCopyList,      // a core-library list of the element kind
    kCopyCurve      // a curve's keys and wrap modes into the copy's own curve
};

struct FieldCopy
{
    CopyKind kind;
    MonoClassField* field;
    uint32_t offset;
    uint32_t size;              // kCopyBytes; an array's element size
    ElementKind element;        // arrays and lists
    MonoClass* elementClass;    // arrays and lists
    MonoClass* objectClass;     // lists and curves: the class made for a null field
    MonoClassField* itemsField; // lists
    MonoClassField* sizeField;  // lists
};

struct ClassCopyPlan
{
    bool direct = false;
    std::vector<FieldCopy> fields; // the bases' fields first, as walked
};

// The engine value kind of a managed value class whose size matches the
// engine's; none otherwise (the walk reports a mismatch itself).
ValueKind QuietValueKind(MonoClass* klass, const CommonScriptingClasses& c)
{
    ValueKind kind = MatchValueClass(klass, c);
    if (kind == kValueNone)
        return kind;
    uint32_t alignment = 0;
    return size_t(mono_class_value_size(klass, &alignment)) == ValueKindSize(kind) ? kind : kValueNone;
}

// The element kinds copied directly; false for any other.
bool PlanElement(MonoClass* elementClass, const CommonScriptingClasses& c, ElementKind& kind)
{
    int code = mono_type_get_type(mono_class_get_type(elementClass));
    switch (code)
    {
    case MONO_TYPE_U1:
        kind = kElementByte;
        return true;
    case MONO_TYPE_I4:
        kind = kElementInt;
        return true;
    case MONO_TYPE_R4:
        kind = kElementFloat;
        return true;
    case MONO_TYPE_STRING:
        kind = kElementString;
        return true;
    default:
        break;
    }
    if (MatchValueClass(elementClass, c) != kValueNone)
    {
        ValueKind value = QuietValueKind(elementClass, c);
        if (value == kValueNone || value == kValueBounds)
            return false;
        kind = kElementValue;
        return true;
    }
    if (code == MONO_TYPE_BOOLEAN)
    {
        kind = kElementBool;
        return true;
    }
    if (elementClass == c.rectOffset || elementClass == c.guiStyle)
        return false;
    if (code == MONO_TYPE_VALUETYPE && mono_class_is_enum(elementClass))
    {
        int underlying = EnumUnderlyingCode(elementClass);
        kind = underlying == MONO_TYPE_U1 ? kElementByte : kElementInt;
        return underlying == MONO_TYPE_U1 || underlying == MONO_TYPE_I4;
    }
    if (code == MONO_TYPE_CLASS && GetClassIDForScriptingClass(elementClass) != -1)
    {
        kind = kElementReference;
        return true;
    }
    return false;
}

// False when the field's kind keeps the walks. A field the walk skips adds
// nothing.
bool PlanField(const SerializedField& serialized, MonoClass* walked, const CommonScriptingClasses& c,
               std::vector<FieldCopy>& out)
{
    FieldCopy copy{kCopyBytes, serialized.field, serialized.offset, 0,      kElementSkipped,
                   nullptr,    nullptr,          nullptr,           nullptr};
    switch (serialized.code)
    {
    case MONO_TYPE_BOOLEAN:
        copy.kind = kCopyBool;
        copy.size = 1;
        break;
    case MONO_TYPE_U1:
        copy.size = 1;
        break;
    case MONO_TYPE_I4:
    case MONO_TYPE_R4:
        copy.size = 4;
        break;
    case MONO_TYPE_R8:
        copy.size = 8;
        break;
    case MONO_TYPE_STRING:
        copy.kind = kCopyString;
        break;
    case MONO_TYPE_VALUETYPE:
    {
        MonoClass* klass = mono_class_from_mono_type(serialized.type);
        if (MatchValueClass(klass, c) != kValueNone)
        {
            ValueKind kind = QuietValueKind(klass, c);
            if (kind == kValueNone)
                return false;
            copy.size = uint32_t(ValueKindSize(kind));
            break;
        }
        if (!klass || !mono_class_is_enum(klass))
            return true;
        int underlying = EnumUnderlyingCode(klass);
        if (underlying != MONO_TYPE_U1 && underlying != MONO_TYPE_I4)
            return false;
        copy.size = underlying == MONO_TYPE_U1 ? 1 : 4;
        break;
    }
    case MONO_TYPE_CLASS:
    {
        MonoClass* klass = mono_class_from_mono_type(serialized.type);
        if (!klass || (c.multicastDelegate && mono_class_is_subclass_of(klass, c.multicastDelegate, false)))
            return true;
        if (klass == c.animationCurve)
        {
            copy.kind = kCopyCurve;
            copy.objectClass = klass;
            break;
        }
        if (klass == c.gradient || klass == c.guiStyle || klass == c.rectOffset)
            return false;
        if (GetClassIDForScriptingClass(klass) != -1)
        {
            copy.kind = kCopyReference;
            break;
        }
        if (klass == walked)
            return true;
        return !IsSerializableNestedClass(klass);
    }
    case MONO_TYPE_GENERICINST:
    case MONO_TYPE_SZARRAY:
    {
        MonoClass* arrayClass;
        if (serialized.code == MONO_TYPE_GENERICINST)
        {
            copy.kind = kCopyList;
            copy.itemsField = GetListItemsField(serialized.code, serialized.type);
            copy.objectClass = mono_class_from_mono_type(serialized.type);
            copy.sizeField = copy.objectClass ? ListSizeField(copy.objectClass) : nullptr;
            if (!copy.itemsField || !copy.sizeField)
                return true;
            arrayClass = mono_class_from_mono_type(mono_field_get_type(copy.itemsField));
        }
        else
        {
            copy.kind = kCopyArray;
            arrayClass = mono_class_from_mono_type(serialized.type);
        }
        // The walk makes a list for a null field before it looks at the
        // elements: a list of elements it skips keeps the walks.
        if (!arrayClass || mono_class_get_rank(arrayClass) != 1)
            return copy.kind == kCopyArray;
        copy.elementClass = mono_class_get_element_class(arrayClass);
        if (!copy.elementClass)
            return copy.kind == kCopyArray;
        if (!PlanElement(copy.elementClass, c, copy.element))
            return false;
        copy.size = uint32_t(mono_class_array_element_size(copy.elementClass));
        break;
    }
    default:
        return true;
    }
    out.push_back(copy);
    return true;
}

bool PlanClass(MonoClass* klass, const CommonScriptingClasses& c, std::vector<FieldCopy>& out, int bases)
{
    const SerializedClassFields& fields = SerializedFieldsOf(klass, c);
    if (fields.walkedParent && (bases > 64 || !PlanClass(fields.walkedParent, c, out, bases + 1)))
        return false;
    for (const SerializedField& field : fields.fields)
        if (!PlanField(field, klass, c, out))
            return false;
    return true;
}

std::unique_ptr<ClassCopyPlan> BuildCopyPlan(MonoClass* klass, const CommonScriptingClasses& common)
{
    std::unique_ptr<ClassCopyPlan> plan(new ClassCopyPlan);
    plan->direct = PlanClass(klass, common, plan->fields, 0);
    if (!plan->direct)
        plan->fields.clear();
    return plan;
}

const ClassCopyPlan& CopyPlanOf(MonoClass* klass, const CommonScriptingClasses& common)
{
    return PerClassValues<ClassCopyPlan>::Get(klass, [&] { return BuildCopyPlan(klass, common); });
}

// The string a write and read of text leave: a null string reads back
// empty, and text with surrogate code units goes through the same UTF-8
// round trip; any other string reads back equal, so the immutable string
// itself is shared.
MonoString* CopiedString(MonoString* text)
{
    if (!text)
        return CreateScriptingStringWithLength("", 0);
    const mono_unichar2* units = mono_string_chars(text);
    int32_t length = mono_string_length(text);
    for (int32_t i = 0; i < length; ++i)
        if (units[i] >= 0xD800 && units[i] <= 0xDFFF)
        {
            std::string utf8 = ScriptingStringToStdString(text);
            return CreateScriptingStringWithLength(utf8.data(), utf8.size());
        }
    return text;
}

MonoObject* RemappedWrapper(ReferenceRemapper& remapper, MonoObject* source, bool threaded)
{
    int32_t id = InstanceIDOfWrapper(source);
    remapper.PushMetaFlags(kMetaScriptField);
    remapper.TransferPPtr(id);
    remapper.PopMetaFlags();
    return ManagedObjectForInstanceID(id, threaded);
}

// A new array of the source's first count elements, as read and remapped.
MonoArray* CopiedArray(ReferenceRemapper& remapper, const FieldCopy& copy, const HeldObject& from, int32_t count,
                       bool threaded)
{
    HeldObject made((MonoObject*)CreateScriptingArray(copy.elementClass, size_t(count)));
    if (!made.Get() || count == 0)
        return (MonoArray*)made.Get();
    switch (copy.element)
    {
    case kElementByte:
    case kElementInt:
    case kElementFloat:
    case kElementValue:
        std::memcpy(ScriptingArrayElementAddress((MonoArray*)made.Get(), 0, copy.size),
                    ScriptingArrayElementAddress((MonoArray*)from.Get(), 0, copy.size), size_t(count) * copy.size);
        break;
    case kElementBool:
    {
        const uint8_t* in = (const uint8_t*)ScriptingArrayElementAddress((MonoArray*)from.Get(), 0, 1);
        uint8_t* out = (uint8_t*)ScriptingArrayElementAddress((MonoArray*)made.Get(), 0, 1);
        for (int32_t i = 0; i < count; ++i)
            out[i] = in[i] != 0;
        break;
    }
    case kElementString:
        for (int32_t i = 0; i < count; ++i)
        {
            MonoString* text =
                CopiedString((MonoString*)GetScriptingArrayElementObject((MonoArray*)from.Get(), size_t(i)));
            SetScriptingArrayElementObject((MonoArray*)made.Get(), size_t(i), (MonoObject*)text);
        }
        break;
    case kElementReference:
        for (int32_t i = 0; i < count; ++i)
        {
            MonoObject* wrapper = RemappedWrapper(
                remapper, (MonoObject*)GetScriptingArrayElementObject((MonoArray*)from.Get(), size_t(i)), threaded);
            SetScriptingArrayElementObject((MonoArray*)made.Get(), size_t(i), wrapper);
        }
        break;
    default:
        break;
    }
    return (MonoArray*)made.Get();
}

void CopyArrayField(ReferenceRemapper& remapper, const FieldCopy& copy, const HeldObject& from, const HeldObject& to,
                    bool threaded)
{
    if (copy.kind == kCopyArray)
    {
        HeldObject array(GetReferenceField(from.Get(), copy.field));
        int32_t count = array.Get() ? int32_t(mono_array_length((MonoArray*)array.Get())) : 0;
        MonoArray* made = CopiedArray(remapper, copy, array, count, threaded);
        if (made)
            SetReferenceField(to.Get(), copy.field, made);
        return;
    }
    // A list field holds a list on both sides afterwards, as after the walks.
    ScriptFieldContext fromContext{&from, nullptr, false, nullptr, 0};
    ScriptFieldContext toContext{&to, nullptr, false, nullptr, 0};
    HeldObject fromList(GetOrCreateFieldObject(fromContext, copy.field, copy.objectClass));
    if (!fromList.Get())
        return;
    HeldObject toList(GetOrCreateFieldObject(toContext, copy.field, copy.objectClass));
    if (!toList.Get())
        return;
    HeldObject array(GetReferenceField(fromList.Get(), copy.itemsField));
    int32_t count = 0;
    if (array.Get())
    {
        int32_t length = int32_t(mono_array_length((MonoArray*)array.Get()));
        int32_t size = GetIntField(fromList.Get(), copy.sizeField);
        count = size < 0 ? 0 : (size > length ? length : size);
    }
    MonoArray* made = CopiedArray(remapper, copy, array, count, threaded);
    if (!made)
        return;
    SetReferenceField(toList.Get(), copy.itemsField, made);
    SetIntField(toList.Get(), copy.sizeField, count);
    SetReferenceField(to.Get(), copy.field, toList.Get());
}

// Both fields hold a curve afterwards (one made for a null field, the source's
// first, as the write and read passes make them), each its own. The copy's
// curve takes the source's keys and wrap modes with its evaluation caches
// reset, as reading what was written leaves it; a source curve without a
// native curve gives a default one, and a copy's curve without one takes
// nothing.
void CopyCurveField(const FieldCopy& copy, const HeldObject& from, const HeldObject& to)
{
    ScriptFieldContext fromContext{&from, nullptr, false, nullptr, 0};
    ScriptFieldContext toContext{&to, nullptr, false, nullptr, 0};
    HeldObject fromCurve(GetOrCreateFieldObject(fromContext, copy.field, copy.objectClass));
    MonoObject* toCurve = GetOrCreateFieldObject(toContext, copy.field, copy.objectClass);
    AnimationCurve* (*curveOf)(ScriptingObjectPtr) = s_RecordAccess ? s_RecordAccess->curveOf : nullptr;
    AnimationCurve* target = toCurve && curveOf ? curveOf(toCurve) : nullptr;
    if (!target)
        return;
    const AnimationCurve* source = fromCurve.Get() ? curveOf(fromCurve.Get()) : nullptr;
    *target = source ? *source : AnimationCurve();
    target->ResetCaches();
}

void CopyFields(ReferenceRemapper& remapper, const ClassCopyPlan& plan, const HeldObject& from, const HeldObject& to)
{
    bool threaded = LoadingThreadOption(remapper.GetFlags());
    for (const FieldCopy& copy : plan.fields)
    {
        switch (copy.kind)
        {
        case kCopyBytes:
            std::memcpy((char*)to.Get() + copy.offset, (const char*)from.Get() + copy.offset, copy.size);
            break;
        case kCopyBool:
            *((uint8_t*)to.Get() + copy.offset) = *((const uint8_t*)from.Get() + copy.offset) != 0;
            break;
        case kCopyString:
        {
            MonoString* text = CopiedString((MonoString*)GetReferenceField(from.Get(), copy.field));
            SetReferenceField(to.Get(), copy.field, text);
            break;
        }
        case kCopyReference:
        {
            MonoObject* wrapper = RemappedWrapper(remapper, GetReferenceField(from.Get(), copy.field), threaded);
            SetReferenceField(to.Get(), copy.field, wrapper);
            break;
        }
        case kCopyArray:
        case kCopyList:
            CopyArrayField(remapper, copy, from, to, threaded);
            break;
        case kCopyCurve:
            CopyCurveField(copy, from, to);
            break;
        }
    }
}

template <class TransferFunction>
void TransferScriptInstanceImpl(TransferFunction& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    if (!klass || !HasMonoManager())
        return;
    HeldObject held(instance);
    ScriptFieldContext ctx{instance ? &held : nullptr, klass, HasSerializePrivateVariables(klass),
                           &GetMonoManager().GetCommonClasses(), 0};
    TransferScriptFields(transfer, ctx);
}
} // namespace

void SetScriptValueRecordAccess(const ScriptValueRecordAccess* access)
{
    s_RecordAccess = access;
}

void SetScriptGradientLookup(ScriptGradientLookup lookup)
{
    s_GradientLookup = lookup;
}

bool HasSerializePrivateVariables(ScriptingClassPtr klass)
{
    if (!klass || !HasMonoManager())
        return false;
    return SerializedFieldsOf(klass, GetMonoManager().GetCommonClasses()).serializePrivate;
}

bool IsSerializableNestedClass(ScriptingClassPtr klass)
{
    if (!klass)
        return false;
    uint32_t flags = mono_class_get_flags(klass);
    if (!(flags & MONO_TYPE_ATTR_SERIALIZABLE) || (flags & MONO_TYPE_ATTR_ABSTRACT) ||
        (flags & MONO_TYPE_ATTR_INTERFACE))
        return false;
    int code = mono_type_get_type(mono_class_get_type(klass));
    if (code == MONO_TYPE_VAR || code == MONO_TYPE_MVAR)
        return false;
    MonoImage* image = mono_class_get_image(klass);
    if (image == mono_get_corlib())
        return false;
    return HasMonoManager() && GetMonoManager().GetImageIndex(image) != -1;
}

ScriptingObjectPtr ManagedObjectForInstanceID(int32_t instanceID, bool threaded)
{
    if (instanceID == 0)
        return nullptr;
    if (!threaded)
        return InstanceIDToScriptingObject(instanceID);
    Object* object = FindObjectLocked(instanceID);
    if (!object)
    {
        PersistentManagerServices* persistent = GetPersistentManager();
        object = persistent ? persistent->ReadObjectOnLoadingThread(instanceID) : nullptr;
    }
    return object ? GetOrCreateManagedWrapper(object) : nullptr;
}

void TransferScriptInstance(TypeTreeBuilder& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    TransferScriptInstanceImpl(transfer, instance, klass);
}
void TransferScriptInstance(BinaryStreamReader& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    TransferScriptInstanceImpl(transfer, instance, klass);
}
void TransferScriptInstance(BinaryStreamWriter& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    TransferScriptInstanceImpl(transfer, instance, klass);
}
void TransferScriptInstance(ReferenceRemapper& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass)
{
    TransferScriptInstanceImpl(transfer, instance, klass);
}

bool CanCopyScriptInstanceDirectly(ScriptingClassPtr klass)
{
    return klass && HasMonoManager() && CopyPlanOf(klass, GetMonoManager().GetCommonClasses()).direct;
}

bool CopyScriptInstanceDirectly(ReferenceRemapper& remapper, ScriptingObjectPtr from, ScriptingObjectPtr to,
                                ScriptingClassPtr klass)
{
    if (!from || !to || !CanCopyScriptInstanceDirectly(klass))
        return false;
    const ClassCopyPlan& plan = CopyPlanOf(klass, GetMonoManager().GetCommonClasses());
    HeldObject heldFrom(from);
    HeldObject heldTo(to);
    CopyFields(remapper, plan, heldFrom, heldTo);
    return true;
}
