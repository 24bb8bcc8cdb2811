#include "Tools/DataBuilder/DataFolderBuilder.h"

#include "Runtime/Shaders/MaterialClasses.h"
#include "Runtime/Shaders/Shader.h"

#include <map>
#include <set>

#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Core/Serialize/TypeTreeValue.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Geometry/GeometryClassRegistration.h"
#include "Runtime/IMGUI/GUIElements.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"
#include "Runtime/Textures/TextureClasses.h"
#include "Tools/DataBuilder/BuiltinFont.h"
#include "Tools/DataBuilder/BuiltinMeshes.h"
#include "Tools/DataBuilder/BuiltinSkin.h"
#include "Tools/DataBuilder/OcclusionBake.h"
#include "Tools/DataBuilder/SampleTextContent.h"
#include "Tools/DataBuilder/SampleTextures.h"
#include "Tools/DataBuilder/WebStreamWriter.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace
{
struct Context
{
    const std::string& source;
    std::string& error;
    PersistentManager& manager;
    // The path ids described in each file, by lower-cased file name (files
    // are named in either letter case, as the persistent manager takes them).
    std::map<std::string, std::set<int>> described;

    bool Fail(int line, const std::string& message)
    {
        error = source + ":" + std::to_string(line) + ": " + message;
        return false;
    }
};

bool IsSafeFileName(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return false;
    for (const std::string& part : SplitString(name, '/'))
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

bool Apply(Context& c, const std::string& fileName, TypeTreeValue& target, const DescriptionValue& value, int line)
{
    const TypeTree& type = *target.type;
    const std::string field = type.m_Name.c_str();
    if (IsReferenceType(type))
    {
        if (value.kind == DescriptionValue::kNull)
        {
            SetReference(target, 0, 0);
            return true;
        }
        if (value.kind != DescriptionValue::kReference)
            return c.Fail(line, "field '" + field + "' (" + type.m_Type.c_str() + ") needs ref or null");
        const std::string& file = value.text.empty() ? fileName : value.text;
        // A reference to nothing the description makes would be written as
        // a dangling one that the player resolves to null.
        auto objects = c.described.find(ToLowerPath(file));
        if (objects == c.described.end())
            return c.Fail(line, "field '" + field + "' refers to the file '" + file + "', which is not described");
        if (!objects->second.count(value.pathID) && !IsBuiltinMeshObject(file, value.pathID) &&
            !IsSampleMeshObject(file, value.pathID) && !IsBuiltinFontObject(file, value.pathID) &&
            !IsBuiltinSkinObject(file, value.pathID) && !IsSampleTextureObject(file, value.pathID) &&
            !IsSampleTextContentObject(file, value.pathID))
            return c.Fail(line, "field '" + field + "' refers to object " + std::to_string(value.pathID) +
                                    ", which is not described in '" + file + "'");
        SetReference(target, c.manager.InstanceIDForPath(file, value.pathID), 0);
        return true;
    }
    if (std::string(type.m_Type.c_str()) == "string")
    {
        if (value.kind != DescriptionValue::kString)
            return c.Fail(line, "field '" + field + "' needs a \"text\"");
        SetString(target, value.text);
        return true;
    }
    TypeTreeValue* array = nullptr;
    if (target.IsArray())
        array = &target;
    else if (target.children.size() == 1 && target.children[0].IsArray())
        array = &target.children[0];
    if (array)
    {
        if (value.kind == DescriptionValue::kString && array->ElementType() &&
            std::string(array->ElementType()->m_Type.c_str()) == "char")
        {
            SetString(target, value.text);
            return true;
        }
        if (value.kind != DescriptionValue::kList)
            return c.Fail(line, "field '" + field + "' needs a [list]");
        ResizeArray(*array, value.items.size());
        for (size_t i = 0; i < value.items.size(); ++i)
            if (!Apply(c, fileName, array->children[i], value.items[i], line))
                return false;
        return true;
    }
    if (!target.IsLeaf() && value.kind == DescriptionValue::kList)
    {
        if (value.items.size() != target.children.size())
            return c.Fail(line, "field '" + field + "' (" + type.m_Type.c_str() + ") has " +
                                    std::to_string(target.children.size()) + " fields, the list gives " +
                                    std::to_string(value.items.size()));
        for (size_t i = 0; i < value.items.size(); ++i)
            if (!Apply(c, fileName, target.children[i], value.items[i], line))
                return false;
        return true;
    }
    if (!target.IsLeaf())
        return c.Fail(line, "field '" + field + "' (" + type.m_Type.c_str() + ") has fields of its own: set them as " +
                                field + ".<name>");
    if (value.kind != DescriptionValue::kNumber && value.kind != DescriptionValue::kBool)
        return c.Fail(line, "field '" + field + "' (" + type.m_Type.c_str() + ") needs a number or true/false");
    std::string leafError;
    if (!SetLeafFromText(target, value.text, leafError))
        return c.Fail(line, leafError);
    return true;
}

TypeTreeValue* FindField(TypeTreeValue& root, const std::string& path)
{
    TypeTreeValue* node = &root;
    for (const std::string& part : SplitString(path, '.'))
    {
        node = node->FindChild(part.c_str());
        if (!node)
            return nullptr;
    }
    return node;
}

// Where a file of the data folder lies on disk: the built-in resources are
// named inside data files as "library/..." but stored in the data folder.
std::string OutputNameOf(const std::string& fileName)
{
    if (ToLowerPath(fileName) == kDefaultResourcesPath)
        return "korva default resources";
    return fileName;
}

// Packs each bundle's files (written loose above) into its web stream and
// removes the loose files.
bool PackBundles(const DataDescription& description, Context& c, const std::string& outputFolder)
{
    std::map<std::string, int> packed; // lower-cased file name -> bundle line
    for (const DescriptionBundle& bundle : description.bundles)
    {
        if (!IsSafeFileName(bundle.name))
            return c.Fail(bundle.line, "the bundle name '" + bundle.name + "' must stay inside the data folder");
        std::vector<WebStreamEntry> entries;
        for (const std::string& file : bundle.files)
        {
            if (!c.described.count(ToLowerPath(file)))
                return c.Fail(bundle.line,
                              "the bundle '" + bundle.name + "' names the file '" + file + "', which is not described");
            if (!packed.emplace(ToLowerPath(file), bundle.line).second)
                return c.Fail(bundle.line, "the file '" + file + "' is packed into two bundles");
            WebStreamEntry entry;
            entry.name = file;
            std::string text;
            if (!ReadFileToString(JoinPath(outputFolder, OutputNameOf(file)), text))
                return c.Fail(bundle.line, "could not read back " + file);
            entry.bytes.assign(text.begin(), text.end());
            entries.push_back(entry);
        }
        WebStreamWriteOptions options;
        options.compressed = bundle.compressed;
        options.version = bundle.version;
        std::vector<uint8_t> stream;
        std::string error;
        if (!WriteWebStream(entries, options, stream, error))
            return c.Fail(bundle.line, error);
        std::string output = JoinPath(outputFolder, bundle.name);
        CreateFolderChain(DeleteLastPathComponent(output));
        if (!StoreBytesAsFile(stream.data(), stream.size(), output))
            return c.Fail(bundle.line, "could not write " + output);
    }
    for (const auto& file : packed)
        for (const DescriptionFile& described : description.files)
            if (ToLowerPath(described.name) == file.first)
                RemovePathTree(JoinPath(outputFolder, OutputNameOf(described.name)));
    return true;
}

struct Built
{
    const DescriptionObject* spec;
    Object* object;
    std::vector<DescriptionAssignment> extra;
};
} // namespace

bool BuildDataFolder(const DataDescription& description, const std::string& sourceName, const std::string& outputFolder,
                     std::string& error, const SerializedFileBuildOptions& options)
{
    PersistentManager* manager = GetPersistentManagerInstance();
    if (!manager)
    {
        error = "no persistent manager";
        return false;
    }
    Context c{sourceName, error, *manager, {}};
    for (const DescriptionFile& file : description.files)
        for (const DescriptionObject& spec : file.objects)
            c.described[ToLowerPath(file.name)].insert(spec.pathID);
    std::vector<int32_t> made;
    auto cleanup = [&]()
    {
        for (int32_t id : made)
            if (Object* object = FindObjectLocked(id))
                DeleteObject(object);
    };

    // Every object is made first, so references may name objects described later.
    std::map<std::string, std::vector<Built>> files;
    for (const DescriptionFile& file : description.files)
    {
        if (!IsSafeFileName(file.name))
        {
            cleanup();
            return c.Fail(file.line, "the file name '" + file.name + "' must stay inside the data folder");
        }
        std::vector<Built>& built = files[file.name];
        for (const DescriptionObject& spec : file.objects)
        {
            int classID = ClassIDFromCString(spec.className.c_str());
            const ClassRecord* record = classID >= 0 ? FindClassRecord(classID) : nullptr;
            if (!record || !record->factory)
            {
                cleanup();
                return c.Fail(spec.line, "no class named '" + spec.className + "' can be made");
            }
            Object* object = ProduceObjectForFile(classID, file.name, spec.pathID);
            if (!object)
            {
                cleanup();
                return c.Fail(spec.line, "could not make the " + spec.className + " " + std::to_string(spec.pathID));
            }
            made.push_back(object->GetInstanceID());
            built.push_back({&spec, object, {}});
        }
    }

    for (const DescriptionFile& file : description.files)
    {
        std::vector<Built>& built = files[file.name];
        // "component" lines also point the component back at its game object.
        for (Built& b : built)
            for (const auto& component : b.spec->components)
            {
                Built* target = nullptr;
                for (Built& other : built)
                    if (other.spec->pathID == component.first)
                        target = &other;
                if (!target)
                {
                    cleanup();
                    return c.Fail(component.second,
                                  "no object " + std::to_string(component.first) + " in '" + file.name + "' to attach");
                }
                if (!dynamic_korva_cast<Korva::GameObject>(b.object))
                {
                    cleanup();
                    return c.Fail(component.second, "the class " + b.spec->className + " has no component list");
                }
                if (!dynamic_korva_cast<Korva::Component>(target->object))
                {
                    cleanup();
                    return c.Fail(component.second, "the " + target->spec->className + " " +
                                                        std::to_string(component.first) + " is not a component");
                }
                DescriptionAssignment back;
                back.fieldPath = "m_GameObject";
                back.value.kind = DescriptionValue::kReference;
                back.value.pathID = b.spec->pathID;
                back.line = component.second;
                target->extra.push_back(back);
            }

        for (Built& b : built)
        {
            // A script component is bound to its script first: where the
            // managed runtime runs and knows the script's class, the fields
            // of the script's instance join the type tree and can be
            // described like the component's own. Without the runtime no
            // class can be looked up, and binding would only report every
            // script's class as missing; the script reference is written
            // from the description either way.
            MonoBehaviour* behaviour = dynamic_korva_cast<MonoBehaviour>(b.object);
            if (behaviour && IsScriptingRuntimeRunning())
                for (const DescriptionAssignment& assignment : b.spec->assignments)
                    if (assignment.fieldPath == "m_Script" && assignment.value.kind == DescriptionValue::kReference)
                    {
                        int32_t scriptID = manager->InstanceIDForPath(
                            assignment.value.text.empty() ? file.name : assignment.value.text, assignment.value.pathID);
                        MonoScript* script = dynamic_korva_cast<MonoScript>(FindObjectLocked(scriptID));
                        if (!script)
                            continue;
                        // The script was set from its description, never
                        // loaded: it looks its class up now.
                        script->Rebuild();
                        behaviour->SetScript(scriptID);
                    }
            TypeTree tree;
            GenerateTypeTree(*b.object, tree, 0);
            dynamic_array<uint8_t> bytes(kMemSerialization);
            WriteObjectToVector(*b.object, bytes, 0);
            TypeTreeValue root;
            size_t position = 0;
            if (!ReadTypeTreeValue(tree, bytes.data(), bytes.size(), position, root) || position != bytes.size())
            {
                cleanup();
                return c.Fail(b.spec->line,
                              "the class " + b.spec->className + " writes data that its type tree does not describe");
            }
            std::vector<DescriptionAssignment> all = b.extra;
            all.insert(all.end(), b.spec->assignments.begin(), b.spec->assignments.end());
            OcclusionBake bake;
            for (const DescriptionAssignment& assignment : all)
            {
                if (OcclusionBake::IsBakeLine(assignment.fieldPath))
                {
                    std::string bakeError;
                    if (!bake.Add(assignment, bakeError))
                    {
                        cleanup();
                        return c.Fail(assignment.line, bakeError);
                    }
                    continue;
                }
                TypeTreeValue* field = FindField(root, assignment.fieldPath);
                if (!field)
                {
                    cleanup();
                    return c.Fail(assignment.line,
                                  "the class " + b.spec->className + " has no field '" + assignment.fieldPath + "'");
                }
                if (!Apply(c, file.name, *field, assignment.value, assignment.line))
                {
                    cleanup();
                    return false;
                }
            }
            std::string bakeError;
            if (!bake.IsEmpty() && !bake.WriteInto(root, bakeError))
            {
                cleanup();
                return c.Fail(bake.GetFirstLine(), bakeError);
            }
            for (const auto& component : b.spec->components)
            {
                TypeTreeValue* list = FindField(root, "m_Component");
                TypeTreeValue* array = list && !list->children.empty() ? &list->children[0] : nullptr;
                if (!array || !array->IsArray())
                {
                    cleanup();
                    return c.Fail(component.second, "the class " + b.spec->className + " has no component list");
                }
                ResizeArray(*array, array->children.size() + 1);
                TypeTreeValue& pair = array->children.back();
                int32_t id = manager->InstanceIDForPath(file.name, component.first);
                Object* componentObject = FindObjectLocked(id);
                std::string err;
                TypeTreeValue* first = pair.FindChild("first");
                TypeTreeValue* second = pair.FindChild("second");
                if (!first || !second || !componentObject ||
                    !SetLeafFromText(*first, std::to_string(componentObject->GetClassID()), err))
                {
                    cleanup();
                    return c.Fail(component.second, "the component list of " + b.spec->className +
                                                        " cannot take object " + std::to_string(component.first));
                }
                SetReference(*second, id, 0);
            }
            std::vector<uint8_t> changed;
            WriteTypeTreeValue(root, changed);
            dynamic_array<uint8_t> input(kMemSerialization);
            input.assign(changed.begin(), changed.end());
            if (!ReadObjectFromVector(*b.object, input, 0))
            {
                cleanup();
                return c.Fail(b.spec->line, "the described fields of " + b.spec->className + " could not be read");
            }
        }
    }

    CreateFolderChain(outputFolder);
    for (const DescriptionFile& file : description.files)
    {
        std::vector<Object*> objects;
        for (Built& b : files[file.name])
            objects.push_back(b.object);
        for (Object* builtin : MakeBuiltinMeshesForFile(file.name))
        {
            made.push_back(builtin->GetInstanceID());
            objects.push_back(builtin);
        }
        for (Object* sample : MakeSampleMeshesForFile(file.name))
        {
            made.push_back(sample->GetInstanceID());
            objects.push_back(sample);
        }
        for (Object* sample : MakeSampleTexturesForFile(file.name))
        {
            made.push_back(sample->GetInstanceID());
            objects.push_back(sample);
        }
        for (Object* content : MakeSampleTextContentForFile(file.name))
        {
            made.push_back(content->GetInstanceID());
            objects.push_back(content);
        }
        for (Object* builtin : MakeBuiltinFontForFile(file.name))
        {
            made.push_back(builtin->GetInstanceID());
            objects.push_back(builtin);
        }
        std::vector<Object*> skinObjects;
        std::vector<RawSerializedObject> raw;
        std::string skinError;
        bool skinMade = MakeBuiltinSkinForFile(file.name, skinObjects, raw, skinError);
        for (Object* skinObject : skinObjects)
        {
            made.push_back(skinObject->GetInstanceID());
            objects.push_back(skinObject);
        }
        if (!skinMade)
        {
            cleanup();
            return c.Fail(file.line, skinError);
        }
        std::string output = JoinPath(outputFolder, OutputNameOf(file.name));
        CreateFolderChain(DeleteLastPathComponent(output));
        if (!WriteObjectsToSerializedFile(file.name, output, objects, options, raw))
        {
            cleanup();
            return c.Fail(file.line, "could not write " + output);
        }
    }
    cleanup();
    return PackBundles(description, c, outputFolder);
}

void StartDataBuilderEngine()
{
    RecordMainThread();
    // The player's classes, the scripting bridge's (the managed runtime's
    // manager, scripts and script components), the camera module's
    // (cameras, lights, render settings), the shader system's and the
    // geometry area's (meshes, mesh filters, mesh renderers, fonts), the
    // materials', the textures' and the screen-space GUI elements' are
    // described like the object model's; their bytes come from the same
    // write passes.
    RegisterAndInitializeScriptingEngineClasses({&RegisterCameraClasses, &RegisterShaderClasses,
                                                 &RegisterMaterialClasses, &RecordGeometryClasses,
                                                 &RegisterTextureClasses, &RegisterGUIElementClasses,
                                                 &RecordPhysicsClasses});
    CreatePathNamePersistentManager();
}

void StopDataBuilderEngine()
{
    CleanupPersistentManager();
    CleanupClasses();
    ObjectModelStaticCleanup();
}
