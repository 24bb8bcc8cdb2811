#include "Tools/DataBuilder/DataFolderBuilder.h"

#include "Runtime/Shaders/MaterialClasses.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <map>
#include <set>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Audio/AudioModule.h"
#include <mono/jit/jit.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/mono-config.h>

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
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Particles/Legacy/LegacyParticlesModule.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"
#include "Runtime/Textures/ImageCodecs.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureClasses.h"
#include "Tools/DataBuilder/BuiltinFont.h"
#include "Tools/DataBuilder/BuiltinMeshes.h"
#include "Tools/DataBuilder/BuiltinSkin.h"
#include "Tools/DataBuilder/NavMeshBake.h"
#include "Tools/DataBuilder/OcclusionBake.h"
#include "Tools/DataBuilder/SampleTextContent.h"
#include "Tools/DataBuilder/SampleTextures.h"
#include "Tools/DataBuilder/WebStreamWriter.h"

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
    // The object (and field) being built, named after the message.
    std::string where;

    bool Fail(int line, const std::string& message)
    {
        error = source + ":" + std::to_string(line) + ": " + message + where;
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

// A script component's name in messages: its class and its script's class.
std::string ObjectName(const DescriptionObject& spec, Object& object)
{
    std::string name = "object " + std::to_string(spec.pathID) + " " + spec.className;
    if (MonoBehaviour* behaviour = dynamic_korva_cast<MonoBehaviour>(&object))
        if (MonoScript* script = behaviour->GetScript())
            name += " (script " + script->GetScriptClassName() + ")";
    return name;
}

// The first name of a field path ("m_Regions" of "m_Regions.Array").
std::string FirstFieldName(const std::string& path)
{
    return path.substr(0, path.find('.'));
}

// The names of a MonoBehaviour's own fields, which every script component
// has whether or not its script's class is known.
const std::set<std::string>& NativeScriptComponentFields()
{
    static std::set<std::string> names;
    if (names.empty())
    {
        Object* probe =
            CreateObjectFromClassID(MonoBehaviour::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
        if (probe)
        {
            TypeTree tree;
            GenerateTypeTree(*probe, tree, 0);
            for (const TypeTree& child : tree.m_Children)
                names.insert(child.m_Name.c_str());
            DeleteObject(probe);
        }
    }
    return names;
}

// Decodes the object's PNG file into it (textures only).
bool LoadImageInto(Context& c, const std::string& folder, const DescriptionObject& spec, Object& object)
{
    Texture2D* texture = dynamic_korva_cast<Texture2D>(&object);
    if (!texture)
        return c.Fail(spec.imageLine, "the class " + spec.className + " takes no image");
    // The images are the description's own: a path below its folder.
    if (!IsSafeFileName(spec.imagePath))
        return c.Fail(spec.imageLine, "the image '" + spec.imagePath + "' must lie below the description's folder");
    const std::string path = JoinPath(folder, spec.imagePath);
    std::string bytes;
    if (!ReadFileToString(path, bytes))
        return c.Fail(spec.imageLine, "the image " + path + " cannot be read");
    if (!LoadPNGIntoTexture(*texture, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false))
        return c.Fail(spec.imageLine, "the image " + path + " is not a PNG image a texture can hold");
    texture->SetName(PathWithoutExtension(LastPathComponent(spec.imagePath)).c_str());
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
    // A 32-bit colour is stored as one number: [r, g, b, a] of bytes packs
    // into it, red lowest.
    if (std::string(type.m_Type.c_str()) == "ColorRGBA" && target.children.size() == 1 && target.children[0].IsLeaf() &&
        value.kind == DescriptionValue::kList)
    {
        if (value.items.size() > 4)
            return c.Fail(line, "field '" + field + "' (ColorRGBA) has 4 channels, the list gives " +
                                    std::to_string(value.items.size()));
        uint32_t packed = 0;
        for (size_t i = 0; i < value.items.size(); ++i)
        {
            char* end = nullptr;
            const long channel = std::strtol(value.items[i].text.c_str(), &end, 10);
            if (value.items[i].kind != DescriptionValue::kNumber || *end || channel < 0 || channel > 255)
                return c.Fail(line, "field '" + field + "' (ColorRGBA) needs channels from 0 to 255");
            packed |= uint32_t(channel) << (8 * i);
        }
        std::string leafError;
        if (!SetLeafFromText(target.children[0], std::to_string(packed), leafError))
            return c.Fail(line, leafError);
        return true;
    }
    if (!target.IsLeaf() && value.kind == DescriptionValue::kList)
    {
        // The fields after a shorter list keep what they hold.
        if (value.items.size() > target.children.size())
            return c.Fail(line, "field '" + field + "' (" + type.m_Type.c_str() + ") has " +
                                    std::to_string(target.children.size()) + " fields, the list gives " +
                                    std::to_string(value.items.size()));
        for (size_t i = 0; i < value.items.size(); ++i)
            if (!Apply(c, fileName, target.children[i], value.items[i], line))
                return false;
        return true;
    }
    if (!target.IsLeaf())
        return c.Fail(line, "field '" + field + "' (" + type.m_Type.c_str() + ") needs a [list] of its fields or " +
                                field + ".<name> = <value>");
    if (value.kind != DescriptionValue::kNumber && value.kind != DescriptionValue::kBool)
        return c.Fail(line, "field '" + field + "' (" + type.m_Type.c_str() + ") needs a number or true/false");
    // A script's bool fields are stored as bytes: true and false are 1 and 0.
    std::string text = value.text;
    if (value.kind == DescriptionValue::kBool && std::string(type.m_Type.c_str()) != "bool")
        text = value.text == "true" ? "1" : "0";
    std::string leafError;
    if (!SetLeafFromText(target, text, leafError))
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

// A MonoManager the description makes enters the game-manager table as it
// is made and clears the class maps when it goes: the manager that runs the
// scripts is put back in both cases.
class ScriptingManagerKeeper
{
public:
    ScriptingManagerKeeper() : m_Manager(HasMonoManager() ? &GetMonoManager() : nullptr) {}
    ~ScriptingManagerKeeper() { Restore(); }
    void Restore()
    {
        if (!m_Manager)
            return;
        if (GetGameManagerOrNull(kMonoManagerIndex) != m_Manager || !g_ClassIDToScriptingClass)
        {
            SetMonoManager(m_Manager);
            m_Manager->RebuildClassIDMap();
        }
    }

private:
    MonoManager* m_Manager;
};

// The builder's own managed runtime and manager (StartDataBuilderScripting).
MonoManager* s_BuilderScripting = nullptr;

struct Built
{
    const DescriptionObject* spec;
    Object* object;
    std::vector<DescriptionAssignment> extra;
};

// The first assignment of a script component that names a field of its
// script's class rather than one of the component's own.
const DescriptionAssignment* FirstScriptField(const MonoBehaviour* behaviour, const DescriptionObject& spec)
{
    if (behaviour)
        for (const DescriptionAssignment& assignment : spec.assignments)
            if (!NativeScriptComponentFields().count(FirstFieldName(assignment.fieldPath)))
                return &assignment;
    return nullptr;
}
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
    Context c{sourceName, error, *manager, {}, {}};
    ScriptingManagerKeeper keeper;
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
            if (!spec.imagePath.empty())
            {
                c.where = " (" + ObjectName(spec, *object) + ")";
                if (!LoadImageInto(c, description.sourceFolder, spec, *object))
                {
                    cleanup();
                    return false;
                }
                c.where.clear();
            }
        }
    }

    keeper.Restore();

    // The objects the builder makes itself (built-in meshes, fonts and skin,
    // the sample's textures and text content) are made before any field is
    // set, so that script fields, which hold the objects themselves, can
    // refer to them like to described ones.
    struct Generated
    {
        std::vector<Object*> objects;
        std::vector<RawSerializedObject> raw;
    };
    std::map<std::string, Generated> generated;
    for (const DescriptionFile& file : description.files)
    {
        Generated& g = generated[file.name];
        auto keep = [&](const std::vector<Object*>& objects)
        {
            for (Object* object : objects)
            {
                made.push_back(object->GetInstanceID());
                g.objects.push_back(object);
            }
        };
        keep(MakeBuiltinMeshesForFile(file.name));
        keep(MakeSampleMeshesForFile(file.name));
        keep(MakeSampleTexturesForFile(file.name));
        keep(MakeSampleTextContentForFile(file.name));
        keep(MakeBuiltinFontForFile(file.name));
        std::vector<Object*> skinObjects;
        std::string skinError;
        bool skinMade = MakeBuiltinSkinForFile(file.name, skinObjects, g.raw, skinError);
        keep(skinObjects);
        if (!skinMade)
        {
            cleanup();
            return c.Fail(file.line, skinError);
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
    }

    // Script components are bound to their scripts once every other object
    // holds its described fields (the scripts' class names among them), and
    // all of them before any script field is set, so that a field may hold a
    // script component described after it or in a later file: its instance
    // exists by then.
    auto bindScripts = [&]() -> bool
    {
        for (const DescriptionFile& file : description.files)
        {
            std::vector<Built>& built = files[file.name];
            for (Built& b : built)
            {
                // Where the managed runtime runs and knows the script's class,
                // the fields of the script's instance join the type tree and can
                // be described like the component's own. Without the runtime no
                // class can be looked up, and binding would only report every
                // script's class as missing; the script reference is written
                // from the description either way.
                MonoBehaviour* behaviour = dynamic_korva_cast<MonoBehaviour>(b.object);
                const DescriptionAssignment* scriptField = FirstScriptField(behaviour, *b.spec);
                c.where = " (" + ObjectName(*b.spec, *b.object) + ")";
                if (scriptField && !IsScriptingRuntimeRunning())
                {
                    cleanup();
                    return c.Fail(scriptField->line, "the script field '" + scriptField->fieldPath +
                                                         "' needs the managed runtime, which the build did not start");
                }
                if (behaviour && IsScriptingRuntimeRunning())
                    for (const DescriptionAssignment& assignment : b.spec->assignments)
                        if (assignment.fieldPath == "m_Script" && assignment.value.kind == DescriptionValue::kReference)
                        {
                            int32_t scriptID = manager->InstanceIDForPath(
                                assignment.value.text.empty() ? file.name : assignment.value.text,
                                assignment.value.pathID);
                            MonoScript* script = dynamic_korva_cast<MonoScript>(FindObjectLocked(scriptID));
                            if (!script)
                                continue;
                            // The script was set from its description, never
                            // loaded: it looks its class up now.
                            script->Rebuild();
                            behaviour->SetScript(scriptID);
                            c.where = " (" + ObjectName(*b.spec, *b.object) + ")";
                            if (scriptField && !behaviour->GetScriptClass())
                            {
                                const std::string scriptName = script->GetScriptClassName();
                                cleanup();
                                return c.Fail(assignment.line,
                                              "the script " + scriptName + " names no class of the loaded assemblies");
                            }
                        }
            }
        }
        return true;
    };

    for (int pass = 0; pass < 2; ++pass)
    {
        if (pass == 1 && !bindScripts())
            return false;
        for (const DescriptionFile& file : description.files)
        {
            std::vector<Built>& built = files[file.name];
            for (Built& b : built)
            {
                MonoBehaviour* behaviour = dynamic_korva_cast<MonoBehaviour>(b.object);
                if ((behaviour != nullptr) != (pass == 1))
                    continue;
                const DescriptionAssignment* scriptField = FirstScriptField(behaviour, *b.spec);
                c.where = " (" + ObjectName(*b.spec, *b.object) + ")";
                if (scriptField && !behaviour->IsInstanceLinked())
                {
                    cleanup();
                    return c.Fail(scriptField->line, "the script field '" + scriptField->fieldPath +
                                                         "' belongs to no script: the component needs m_Script = ref "
                                                         "<MonoScript>");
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
                    return c.Fail(b.spec->line, "the class " + b.spec->className +
                                                    " writes data that its type tree does not describe");
                }
                std::vector<DescriptionAssignment> all = b.extra;
                all.insert(all.end(), b.spec->assignments.begin(), b.spec->assignments.end());
                OcclusionBake bake;
                NavMeshBake navBake;
                for (const DescriptionAssignment& assignment : all)
                {
                    if (NavMeshBake::IsBakeLine(assignment.fieldPath))
                    {
                        std::string bakeError;
                        if (!navBake.Add(assignment, bakeError))
                        {
                            cleanup();
                            return c.Fail(assignment.line, bakeError);
                        }
                        continue;
                    }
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
                    const std::string objectName = ObjectName(*b.spec, *b.object);
                    if (!field)
                    {
                        // A script component's fields are its script class's.
                        const std::string owner = behaviour && behaviour->GetScript() && behaviour->GetScriptClass()
                                                      ? behaviour->GetScript()->GetScriptClassName()
                                                      : b.spec->className;
                        cleanup();
                        return c.Fail(assignment.line,
                                      "the class " + owner + " has no field '" + assignment.fieldPath + "'");
                    }
                    c.where = " (" + objectName + ", field " + assignment.fieldPath + ")";
                    if (!Apply(c, file.name, *field, assignment.value, assignment.line))
                    {
                        cleanup();
                        return false;
                    }
                    c.where = " (" + objectName + ")";
                }
                std::string bakeError;
                if (!bake.IsEmpty() && !bake.WriteInto(root, bakeError))
                {
                    cleanup();
                    return c.Fail(bake.GetFirstLine(), bakeError);
                }
                if (!navBake.IsEmpty() && !navBake.WriteInto(root, bakeError))
                {
                    cleanup();
                    return c.Fail(navBake.GetFirstLine(), bakeError);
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
                c.where.clear();
            }
        }
    }

    CreateFolderChain(outputFolder);
    for (const DescriptionFile& file : description.files)
    {
        std::vector<Object*> objects;
        for (Built& b : files[file.name])
            objects.push_back(b.object);
        const Generated& generatedForFile = generated[file.name];
        objects.insert(objects.end(), generatedForFile.objects.begin(), generatedForFile.objects.end());
        const std::vector<RawSerializedObject>& raw = generatedForFile.raw;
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
    // materials', the textures', the screen-space GUI elements' and the
    // particle systems' are described like the object model's; their bytes
    // come from the same write passes.
    RegisterAndInitializeScriptingEngineClasses(
        {&RegisterCameraClasses, &RegisterShaderClasses, &RegisterMaterialClasses, &RecordGeometryClasses,
         &RegisterTextureClasses, &RegisterGUIElementClasses, &RecordPhysicsClasses, &RecordAudioClasses,
         &RecordLegacyParticleClasses, &RecordPhysics2DClasses, &RecordParticleClasses, &RegisterAnimationModuleClasses,
         &RecordNavigationClasses});
    CreatePathNamePersistentManager();
}

bool DescriptionHasScriptFields(const DataDescription& description)
{
    const std::string behaviourClass = MonoBehaviour::GetClassStringStatic();
    for (const DescriptionFile& file : description.files)
        for (const DescriptionObject& object : file.objects)
            if (object.className == behaviourClass)
                for (const DescriptionAssignment& assignment : object.assignments)
                    if (!NativeScriptComponentFields().count(FirstFieldName(assignment.fieldPath)))
                        return true;
    return false;
}

bool StartDataBuilderScripting(const DataDescription& description, const std::string& dataFolder, std::string& error)
{
    if (s_BuilderScripting)
        return true;
    // The player's assembly list where the description has one (the
    // manager's first two entries are the engine's), else the engine's and
    // every script's own.
    std::vector<std::string> assemblies;
    for (const DescriptionFile& file : description.files)
        for (const DescriptionObject& object : file.objects)
            if (object.className == "MonoManager")
                for (const DescriptionAssignment& assignment : object.assignments)
                    if (assignment.fieldPath == "m_AssemblyNames")
                        for (const DescriptionValue& item : assignment.value.items)
                            if (item.kind == DescriptionValue::kString)
                                assemblies.push_back(item.text);
    if (assemblies.empty())
    {
        assemblies = {"KorvaEngine.dll", "KorvaEditor.dll"};
        for (const DescriptionFile& file : description.files)
            for (const DescriptionObject& object : file.objects)
                if (object.className == "MonoScript")
                    for (const DescriptionAssignment& assignment : object.assignments)
                        if (assignment.fieldPath == "m_AssemblyName" &&
                            assignment.value.kind == DescriptionValue::kString &&
                            std::find(assemblies.begin(), assemblies.end(), assignment.value.text) == assemblies.end())
                            assemblies.push_back(assignment.value.text);
    }
    const std::string managed = JoinPath(dataFolder, "Managed");
    if (!IsDirectory(managed))
    {
        error = "the assembly folder " + managed + " does not exist";
        return false;
    }
    if (!mono_assembly_getrootdir())
        mono_set_dirs(nullptr, nullptr); // the runtime's installed root
    const std::string root = mono_assembly_getrootdir();
    if (!InitializeScriptingRuntime({managed, root + "/mono/4.5", root + "/mono/4.5/Facades"}, mono_get_config_dir()))
    {
        error = "the managed runtime did not start";
        return false;
    }
    // The manager reads its assemblies from the data folder's Managed/.
    SetScriptingDataFolder(dataFolder);
    s_BuilderScripting = static_cast<MonoManager*>(
        CreateObjectFromClassID(MonoManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    s_BuilderScripting->SetAssemblyNames(assemblies);
    s_BuilderScripting->PostLoad(0);
    for (size_t i = 2; i < assemblies.size(); ++i)
        if (!s_BuilderScripting->GetImage(i))
        {
            error = "the assembly " + JoinPath(managed, assemblies[i]) + " could not be loaded";
            StopDataBuilderScripting();
            return false;
        }
    return true;
}

void StopDataBuilderScripting()
{
    if (!s_BuilderScripting)
        return;
    DeleteObject(s_BuilderScripting);
    s_BuilderScripting = nullptr;
    // The embedded runtime is shut down once per process, as the tool ends.
    CleanupScriptingRuntime();
}

void StopDataBuilderEngine()
{
    StopDataBuilderScripting();
    CleanupPersistentManager();
    CleanupClasses();
    ObjectModelStaticCleanup();
}
