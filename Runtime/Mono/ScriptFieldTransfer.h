#pragma once

#include <cstdint>

#include "Runtime/Mono/ScriptingTypes.h"

class TypeTreeBuilder;
class BinaryStreamReader;
class BinaryStreamWriter;
class ReferenceRemapper;
template <class T> class AnimationCurveTpl;
typedef AnimationCurveTpl<float> AnimationCurve;
class Gradient;

// Meta flags of the nodes of script fields.
enum ScriptFieldMetaFlags : uint32_t
{
    // Every node of a script field carries it.
    kMetaScriptField = 0x800,
    // Added to the node of a boolean field (with kMetaScriptField).
    kMetaScriptBoolField = 0x100,
    // The nodes of the vector, quaternion and float colour value types.
    kMetaVectorValue = 0x200000
};

// The serialised fields of a script's managed instance, one walk per pass.
// Every pass visits the same fields in the same order, so the nodes of the
// describe pass are the binary layout:
// - the script's own classes from the topmost one below MonoBehaviour or
//   ScriptableObject down to the script's class, each in declaration order;
// - public fields, and non-public ones marked SerializeField or declared by
//   a class marked SerializePrivateVariables; never static, read-only or
//   not-serialised fields;
// - bool, byte, int, float, double, string, enums over byte or int, the
//   engine value types, references to engine objects, the core library's
//   generic lists and one-dimensional arrays, and the scripts' own
//   serialisable classes inline (nested at most 8 levels deep).
// References stored into the managed object go through the collector's
// write barriers.
void TransferScriptInstance(TypeTreeBuilder& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass);
void TransferScriptInstance(BinaryStreamReader& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass);
void TransferScriptInstance(BinaryStreamWriter& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass);
void TransferScriptInstance(ReferenceRemapper& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass);

// Cloning copies a script instance's serialised fields straight into the
// copy's instance, leaving each field as a write, a read and a remap would
// (references to remapped objects point at their copies), when every field
// of the class is of a kind that allows it: numbers, bools, strings, enums,
// engine values, references to engine objects, arrays and lists of those,
// and animation curves (each copy's curve its own). Other classes keep the
// three walks.
bool CanCopyScriptInstanceDirectly(ScriptingClassPtr klass);
// False (and nothing copied) when the class cannot be copied directly.
bool CopyScriptInstanceDirectly(ReferenceRemapper& remapper, ScriptingObjectPtr from, ScriptingObjectPtr to,
                                ScriptingClassPtr klass);

// The class's custom attributes include SerializePrivateVariables.
bool HasSerializePrivateVariables(ScriptingClassPtr klass);
// A class whose instances are walked inline as a script field: marked
// serialisable, concrete, not from the core library and from one of the
// assemblies the managed runtime's manager loaded.
bool IsSerializableNestedClass(ScriptingClassPtr klass);
// The managed wrapper of an engine object for a reference read or remapped
// (null for 0 or an id that resolves to nothing). Threaded: looked up under
// the object table's lock, or read on the loading thread; never loaded
// synchronously.
ScriptingObjectPtr ManagedObjectForInstanceID(int32_t instanceID, bool threaded);

// The native records behind the class-backed values a script field can hold,
// owned by the bindings of those classes and found through them: null when
// the managed object holds none. Installed at start-up with the internal
// calls; without it such fields keep their layout and carry default values.
// The pass a record of a class the walk cannot see (a style, an offset) is
// carried through: the record's own bindings transfer it.
enum ScriptValueRecordPass
{
    kScriptRecordDescribe = 0, // TypeTreeBuilder
    kScriptRecordRead = 1,     // BinaryStreamReader
    kScriptRecordWrite = 2,    // BinaryStreamWriter
    kScriptRecordRemap = 3     // ReferenceRemapper
};
struct ScriptValueRecordKind
{
    // The record behind a managed object of the kind; null when there is none.
    void* (*recordOf)(ScriptingObjectPtr object);
    // Transfers the record (a default one when null) through the pass's
    // transfer function under the field's name and meta flags.
    void (*transfer)(int pass, void* transferFunction, void* record, const char* name, uint32_t metaFlags);
};
struct ScriptValueRecordAccess
{
    AnimationCurve* (*curveOf)(ScriptingObjectPtr curve);
    const ScriptValueRecordKind* guiStyle;
    const ScriptValueRecordKind* rectOffset;
};
void SetScriptValueRecordAccess(const ScriptValueRecordAccess* access);
// The native gradient behind a managed Gradient (null when it holds none),
// installed by the gradient's own bindings; without it gradient fields keep
// their layout and carry default values.
typedef Gradient* (*ScriptGradientLookup)(ScriptingObjectPtr gradient);
void SetScriptGradientLookup(ScriptGradientLookup lookup);
