/*
 * Runs the builder's engine around the whole test run and gives each test a temporary folder, with
 * inputs below "in" and the built result in "out". A test writes its inputs, calls Build, then
 * OpenBuiltFolder, and only then Loaded, because OpenBuiltFolder points the base folder at the
 * output. TearDown destroys the loaded objects before it replaces the persistent manager they were
 * loaded through. StoredFields works apart from the folder: it serializes one object and parses
 * the bytes by the type tree, so that fields can be looked up by name.
 */
#include "Tests/DataBuilder/DataBuilderTestSupport.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Core/Serialize/TransferUtility.h"

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"

namespace
{
class DataBuilderEngineEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { StartDataBuilderEngine(); }
    void TearDown() override { StopDataBuilderEngine(); }
};

// Initializing this constant registers the environment before main starts the tests. GoogleTest
// owns the object from then on, so nothing here deletes it.
const ::testing::Environment* const s_DataBuilderEngine =
    ::testing::AddGlobalTestEnvironment(new DataBuilderEngineEnvironment);

void DestroyLoadedObjects()
{
    // Whole hierarchies first, from their roots, then whatever is left.
    dynamic_array<int32_t> gameObjects;
    FindObjectIDsOfClass(Korva::GameObject::GetClassIDStatic(), &gameObjects, false);
    // The ids are a snapshot. Destroying one root can remove objects listed later, so each id is
    // looked up again and skipped when nothing answers.
    for (int32_t id : gameObjects)
        if (Korva::GameObject* go = dynamic_korva_cast<Korva::GameObject>(FindObjectLocked(id)))
        {
            Transform* transform = dynamic_korva_cast<Transform>(go->GetTransformPtr());
            if (!transform || !transform->GetFather())
                DestroyObjectChecked(go, false);
        }
    dynamic_array<int32_t> ids;
    FindObjectIDsOfClass(0, &ids, false);
    for (int32_t id : ids)
        if (Object* object = FindObjectLocked(id))
            DeleteObject(object);
}
} // namespace

bool StoredFields::Read(Object& object)
{
    root = TypeTreeValue();
    GenerateTypeTree(object, tree, 0);
    dynamic_array<uint8_t> bytes(kMemSerialization);
    WriteObjectToVector(object, bytes, 0);
    size_t position = 0;
    // The parse has to end exactly at the last byte. Bytes left over mean that the tree and the
    // written data disagree, and that counts as a failed read.
    return ReadTypeTreeValue(tree, bytes.data(), bytes.size(), position, root) && position == bytes.size();
}

int32_t StoredFields::Int(const char* field)
{
    TypeTreeValue* value = root.FindChild(field);
    // A leaf of another size, such as a one-byte flag, also gives -1, so a stored -1 looks the
    // same as a missing field.
    if (!value || !value->IsLeaf() || value->bytes.size() != 4)
        return -1;
    int32_t v = 0;
    std::memcpy(&v, value->bytes.data(), 4);
    return v;
}

std::vector<uint8_t> StoredFields::Bytes(const char* field)
{
    std::vector<uint8_t> out;
    TypeTreeValue* value = root.FindChild(field);
    // An array may sit inside a field node as its single child. That one level is unwrapped here,
    // and a missing field stays null.
    TypeTreeValue* array = value && !value->IsArray() && value->children.size() == 1 ? &value->children[0] : value;
    if (array && array->IsArray())
        for (const TypeTreeValue& item : array->children)
            if (item.bytes.size() == 1)
                out.push_back(item.bytes[0]);
    return out;
}

void BuiltFolderTest::SetUp()
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/korva-built-folder-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    m_Folder = pattern;
    CreateFolderChain(m_Folder + "/in");
    CleanupPersistentManager();
    CreatePathNamePersistentManager();
}

void BuiltFolderTest::TearDown()
{
    DestroyLoadedObjects();
    ClearBaseFolder();
    CleanupPersistentManager();
    CreatePathNamePersistentManager();
    RemovePathTree(m_Folder);
}

void BuiltFolderTest::WriteInput(const std::string& name, const std::string& text)
{
    const std::string path = m_Folder + "/in/" + name;
    CreateFolderChain(DeleteLastPathComponent(path));
    ASSERT_TRUE(StoreBytesAsFile(text.data(), text.size(), path));
}

bool BuiltFolderTest::Build(const std::string& text, std::string& error, const std::vector<std::string>& registry,
                            const std::vector<std::string>& locales)
{
    DataDescription description;
    if (!ParseDataDescription(text, "kit.txt", description, error))
        return false;
    description.sourceFolder = m_Folder + "/in";
    description.requiredTextKeys = registry;
    description.requiredTextKeysSource = "PROTOCOL.md";
    description.requiredLocales = locales;
    description.profileLocale = m_ProfileLocale;
    return BuildDataFolder(description, "kit.txt", m_Folder + "/out", error);
}

void BuiltFolderTest::OpenBuiltFolder()
{
    CleanupPersistentManager();
    CreatePathNamePersistentManager();
    SetBaseFolder(m_Folder + "/out");
}

Object* BuiltFolderTest::Loaded(const std::string& file, int pathID)
{
    return ObjectFromInstanceID(GetPersistentManagerInstance()->InstanceIDForPath(file, pathID));
}
