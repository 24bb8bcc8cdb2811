// Prefab blocks of a data description: expanded into game objects with
// their transforms and components, references resolved by path and by
// prefab name, and what cannot resolve or would not end refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Tests/DataBuilder/DataBuilderTestSupport.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"

namespace
{
// Used by the first parse test and by the build test at the end. Path ids are handed out in order
// from the prefab's number: a node's game object, its transform, its components, then its
// children. Board therefore takes 100 and 101, Frame 102 to 104, Start 105 and 106, and the copy
// of Star 107 to 109. A node or component added here shifts the numbers after it. Star is used
// before it is described, which has to work.
const char* const kPrefabBoard = R"(file sharedassets0.assets
prefab Board 100
  node Board
    m_Layer = 5
    m_LocalPosition = [1, 2, 3]
    node Frame
      add BoxCollider
        m_Size = [4, 2, 1]
      m_LocalScale = [2, 2, 2]
      node Start
        m_IsActive = false
    use Star
end
prefab Star 200
  node Star
    add BoxCollider
end
object 1 ResourceManager
  m_Container = [["board", prefab "Board"], ["star", prefab "Star" BoxCollider]]
)";

// Gives null for an unknown id. The pointer leads into the file's own list, so the description has
// to outlive it.
const DescriptionObject* ObjectWithID(const DescriptionFile& file, int id)
{
    for (const DescriptionObject& object : file.objects)
        if (object.pathID == id)
            return &object;
    return nullptr;
}

// The search does not stop at a match, so the last assignment to a path is returned when a field
// is set more than once. A null object is accepted and gives null, which lets the helpers below
// chain the two lookups.
const DescriptionAssignment* FieldOf(const DescriptionObject* object, const std::string& path)
{
    const DescriptionAssignment* found = nullptr;
    if (object)
        for (const DescriptionAssignment& assignment : object->assignments)
            if (assignment.fieldPath == path)
                found = &assignment;
    return found;
}

// A field's text, or "(none)" where the object or field is missing.
std::string TextOf(const DescriptionFile& file, int id, const std::string& path)
{
    const DescriptionAssignment* field = FieldOf(ObjectWithID(file, id), path);
    return field ? field->value.text : "(none)";
}

int ReferenceOf(const DescriptionFile& file, int id, const std::string& path)
{
    const DescriptionAssignment* field = FieldOf(ObjectWithID(file, id), path);
    // A field that is there but holds something other than a reference gives -1 too. Only the path
    // id is compared, so the tests read the file name from the value's text where it matters.
    return field && field->value.kind == DescriptionValue::kReference ? field->value.pathID : -1;
}

std::string ClassOf(const DescriptionFile& file, int id)
{
    const DescriptionObject* object = ObjectWithID(file, id);
    return object ? object->className : "(none)";
}

bool Parse(const std::string& text, DataDescription& out, std::string& error)
{
    return ParseDataDescription(text, "kit.txt", out, error);
}
} // namespace

TEST(PrefabDescription, NodesExpandIntoGameObjectsWithTransformsComponentsAndPrefabReferences)
{
    DataDescription description;
    std::string error;
    ASSERT_TRUE(Parse(kPrefabBoard, description, error)) << error;
    ASSERT_EQ(2u, description.prefabs.size());
    const DescriptionFile& file = description.files[0];
    // Board from path id 100: its game object and transform, Frame (object,
    // transform, collider), Start, then the copy of Star.
    EXPECT_EQ("GameObject", ClassOf(file, 100));
    EXPECT_EQ("Board", TextOf(file, 100, "m_Name"));
    EXPECT_EQ("5", TextOf(file, 100, "m_Layer"));
    EXPECT_EQ("Transform", ClassOf(file, 101));
    EXPECT_NE(nullptr, FieldOf(ObjectWithID(file, 101), "m_LocalPosition"));
    // A root's transform carries no father field at all, instead of a reference to nothing.
    EXPECT_EQ(nullptr, FieldOf(ObjectWithID(file, 101), "m_Father"));
    const DescriptionAssignment* children = FieldOf(ObjectWithID(file, 101), "m_Children");
    ASSERT_NE(nullptr, children);
    // Children are listed in the order of their lines, whether these are "node" or "use" lines,
    // and the entries are the children's transforms, not their game objects.
    ASSERT_EQ(2u, children->value.items.size());
    EXPECT_EQ(103, children->value.items[0].pathID); // Frame's transform
    EXPECT_EQ(108, children->value.items[1].pathID); // the copy of Star's

    EXPECT_EQ("BoxCollider", ClassOf(file, 104));
    EXPECT_NE(nullptr, FieldOf(ObjectWithID(file, 104), "m_Size")) << "a field below an 'add' line is the component's";
    EXPECT_NE(nullptr, FieldOf(ObjectWithID(file, 103), "m_LocalScale")) << "a field beside it is the node's";
    EXPECT_EQ("Start", TextOf(file, 105, "m_Name"));
    EXPECT_EQ("false", TextOf(file, 105, "m_IsActive"));
    // Parents are linked between transforms: 106 is Start's and 103 is Frame's.
    EXPECT_EQ(103, ReferenceOf(file, 106, "m_Father"));
    const DescriptionObject* frame = ObjectWithID(file, 102);
    ASSERT_NE(nullptr, frame);
    ASSERT_EQ(2u, frame->components.size());
    EXPECT_EQ(103, frame->components[0].first) << "the transform comes first";
    EXPECT_EQ(104, frame->components[1].first);

    // The copy of Star under Board takes Board's ids and hangs below it;
    // Star itself starts at 200.
    EXPECT_EQ("Star", TextOf(file, 107, "m_Name"));
    EXPECT_EQ(101, ReferenceOf(file, 108, "m_Father"));
    EXPECT_EQ("BoxCollider", ClassOf(file, 109));
    EXPECT_EQ("Star", TextOf(file, 200, "m_Name"));

    const DescriptionAssignment* container = FieldOf(ObjectWithID(file, 1), "m_Container");
    ASSERT_NE(nullptr, container);
    // Each container entry is a pair of a name and a reference, so items[1] is the reference. A
    // prefab name alone gives the root's game object, here 100. With a class after it, the
    // reference goes to the root's component of that class: Star has its object at 200, its
    // transform at 201 and its collider at 202.
    const DescriptionValue& boardRef = container->value.items[0].items[1];
    EXPECT_EQ(DescriptionValue::kReference, boardRef.kind);
    EXPECT_EQ(100, boardRef.pathID);
    EXPECT_EQ("sharedassets0.assets", boardRef.text);
    EXPECT_EQ(202, container->value.items[1].items[1].pathID) << "the root's collider";
}

// A prefab whose root is a copy of another (two scenes sharing their roots)
// is that copy with its own path ids in its own file, and a reference to it
// names the copy's root.
TEST(PrefabDescription, ARootThatUsesAnotherPrefabIsItsCopyInItsOwnFile)
{
    // Roots takes ids 1 to 5 in level0: Root 1 and 2, its camera 3, Screen 4 and 5. The copy keeps
    // that order from 50 on, so the camera becomes 52 and Screen 53 and 54.
    const char* const text = R"(file level0
prefab Roots 1
  node Root
    add Camera
    node Screen
end
file mainData
prefab StartRoots 50
  use Roots
end
object 10 ResourceManager
  m_Container = [["start", prefab "StartRoots" Camera]]
)";
    DataDescription description;
    std::string error;
    ASSERT_TRUE(Parse(text, description, error)) << error;
    ASSERT_EQ(2u, description.files.size());
    const DescriptionFile& start = description.files[1];
    EXPECT_EQ("mainData", start.name);
    EXPECT_EQ("GameObject", ClassOf(start, 50));
    EXPECT_EQ("Root", TextOf(start, 50, "m_Name"));
    EXPECT_EQ(nullptr, FieldOf(ObjectWithID(start, 51), "m_Father")) << "the copy is a root";
    EXPECT_EQ("Camera", ClassOf(start, 52));
    EXPECT_EQ("Screen", TextOf(start, 53, "m_Name"));
    EXPECT_EQ(51, ReferenceOf(start, 54, "m_Father"));
    const DescriptionAssignment* container = FieldOf(ObjectWithID(start, 10), "m_Container");
    ASSERT_NE(nullptr, container);
    // The camera meant here is the copy's, 52 in mainData, and not the original, 3 in level0. The
    // file name is checked next, because a path id means nothing without its file.
    EXPECT_EQ(52, container->value.items[0].items[1].pathID);
    EXPECT_EQ("mainData", container->value.items[0].items[1].text);
    // The original stays in its own file.
    EXPECT_EQ("Root", TextOf(description.files[0], 1, "m_Name"));
}

TEST(PrefabDescription, PathReferencesResolveToNodesAndTheirComponentsInTheirOwnPrefab)
{
    DataDescription description;
    std::string error;
    // Paths start below the prefab's root, and "." is the root itself. The script's fields name
    // nodes that come later in the text, and one that exists only through "use Star", so paths can
    // resolve only once the whole prefab is expanded.
    ASSERT_TRUE(Parse(R"(file level1
prefab Panel 10
  node Panel
    script PanelProbe
      target = path "Row/Cell" BoxCollider
      root = path "."
      list = [path "Row", path "Row" Transform, path "Star" BoxCollider]
    node Row
      node Cell
        add BoxCollider
    use Star
end
prefab Star 50
  node Star
    add BoxCollider
    script PanelProbe
      self = path "." BoxCollider
end
)",
                      description, error))
        << error;
    const DescriptionFile& file = description.files[0];
    // Panel 10, its transform 11, its script component 12, whose MonoScript
    // is made on first use (13); Row 14/15; Cell 16/17 with collider 18;
    // the copy of Star 19/20 with collider 21 and script component 22 (on
    // the same MonoScript).
    EXPECT_EQ("MonoBehaviour", ClassOf(file, 12));
    // The MonoScript takes the next free id right after the component that first needs it, which
    // is why Row starts at 14 and not at 13.
    EXPECT_EQ(13, ReferenceOf(file, 12, "m_Script"));
    EXPECT_EQ("MonoScript", ClassOf(file, 13));
    EXPECT_EQ("PanelProbe", TextOf(file, 13, "m_ClassName"));
    EXPECT_EQ("Assembly-CSharp.dll", TextOf(file, 13, "m_AssemblyName"));
    EXPECT_EQ(18, ReferenceOf(file, 12, "target"));
    EXPECT_EQ(10, ReferenceOf(file, 12, "root"));
    const DescriptionAssignment* list = FieldOf(ObjectWithID(file, 12), "list");
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(3u, list->value.items.size());
    // The same path gives the game object when no class follows it, and the component when one
    // does: Row is 14 and its transform 15.
    EXPECT_EQ(14, list->value.items[0].pathID);
    EXPECT_EQ(15, list->value.items[1].pathID);
    EXPECT_EQ(21, list->value.items[2].pathID);
    // The copy's own path resolves within the copy.
    EXPECT_EQ(13, ReferenceOf(file, 22, "m_Script"));
    // Had "." been taken from the prefab that holds the copy, this would lead to Panel, which has
    // no BoxCollider.
    EXPECT_EQ(21, ReferenceOf(file, 22, "self"));
}

TEST(PrefabDescription, WhatDoesNotResolveOrWouldNotEndFailsWithItsName)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"file a\nobject 1 ResourceManager\n  m_Container = [[\"x\", prefab \"Missing\"]]\n",
         "kit.txt:3: the prefab 'Missing' is not described"},
        {"file a\nprefab P 5\n  node P\nend\nobject 1 ResourceManager\n  m_Container = [[\"x\", prefab \"P\" Camera]]\n",
         "kit.txt:6: the root of the prefab 'P' has no Camera"},
        {"file a\nprefab P 1\n  node P\n    add BoxCollider\n      m_Center = path \"Nowhere\"\nend\n",
         "kit.txt:5: the path \"Nowhere\" names no node of the prefab 'P'"},
        {"file a\nprefab P 1\n  node P\n    node Q\n    add BoxCollider\n      m_Center = path \"Q\" BoxCollider\nend\n",
         "kit.txt:6: the node \"Q\" of the prefab 'P' has no BoxCollider"},
        {"file a\nprefab P 1\n  node P\n    node Q\n    node Q\n    add BoxCollider\n      m_Center = path \"Q\"\nend\n",
         "kit.txt:7: the path \"Q\" names two nodes of the prefab 'P'"},
        {"file a\nprefab P 1\n  node P\n    use Gone\nend\n",
         "kit.txt:4: the prefab 'P' uses the prefab 'Gone', which is not described"},
        {"file a\nprefab P 1\n  node P\n    use Q\nend\nprefab Q 100\n  node Q\n    use P\nend\n",
         "kit.txt:8: the prefab 'P' uses itself (through 'Q')"},
        {"file a\nprefab P 1\n  node P\n    use P\nend\n", "kit.txt:4: the prefab 'P' uses itself (through 'P')"},
        {"file a\nobject 3 GameObject\nprefab P 2\n  node P\nend\n",
         "kit.txt:4: the prefab 'P' takes path id 3, which 'a' uses already"},
        {"file a\nprefab P 1073741823\n  node P\nend\n",
         "kit.txt:3: the path ids of the prefab 'P' run past 1073741823"},
        {"file a\nobject 1 GameObject\n  m_Name = path \"P\"\n", "kit.txt:3: the path \"P\" is used outside a prefab"},
        {"file a\nprefab P 1\n  node P\n", "kit.txt:3: the prefab 'P' is not closed with 'end'"},
        {"file a\nprefab P 1\nend\n", "kit.txt:3: the prefab 'P' has no node"},
        {"file a\nprefab P 1\n  node P\n  node Q\nend\n", "kit.txt:4: the prefab 'P' has one root node"},
        {"file a\nprefab P 1\n  node P\n    node A/B\nend\n", "kit.txt:4: a node's name holds no '/' and is not '.'"},
        {"file a\nprefab P 1\n  node P\n    use Q\n      node R\nend\nprefab Q 9\n  node Q\nend\n",
         "kit.txt:5: a 'use' line takes nothing below it"},
        {"file a\nprefab P 1\n  use Q\n    node R\nend\nprefab Q 9\n  node Q\nend\n",
         "kit.txt:4: a 'use' line takes nothing below it"},
        {"file a\nprefab P 1\n  use Q\n  node R\nend\nprefab Q 9\n  node Q\nend\n",
         "kit.txt:4: the prefab 'P' has one root node"},
        {"file a\nprefab P 1\n  node P\nend\nprefab P 5\n  node P\nend\n", "kit.txt:5: the prefab 'P' is described twice"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Parsed into a new description each time, so that prefabs of an earlier case cannot count
        // as described here.
        DataDescription description;
        std::string error;
        EXPECT_FALSE(Parse(c.text, description, error));
        EXPECT_EQ(c.message, error);
    }
}

TEST(PrefabDescription, NestingIsBoundedInDepthAndInObjects)
{
    // A chain of nodes one deeper than the bound.
    std::string deep = "file a\nprefab Deep 1\n";
    // The loop includes the bound itself and so makes kMaxPrefabDepth + 1 nodes. Each level is
    // indented two spaces more than its parent, which is what nests it: level 0 by 2, level 3 by
    // 8.
    for (int level = 0; level <= kMaxPrefabDepth; ++level)
        deep += std::string(2 + 2 * level, ' ') + "node N" + std::to_string(level) + "\n";
    deep += "end\n";
    DataDescription description;
    std::string error;
    EXPECT_FALSE(Parse(deep, description, error));
    // The number is spelled out in the expected text, so a change of kMaxPrefabDepth has to be
    // made here too. Only a part of the message is searched for, which leaves the line number
    // open.
    EXPECT_NE(std::string::npos, error.find("the prefab 'Deep' nests deeper than 64 nodes")) << error;

    // Each level uses the next twice: 2^20 copies of the last one, far more
    // objects than a prefab may make, refused as the bound is passed.
    std::string wide = "file a\n";
    // The prefabs start a million ids apart: L0 at 1, L1 at 1000001. The bound of 100000 objects
    // is passed long before L0 could reach the ids of L1, so the refusal is about the count and
    // not about an id in use.
    for (int level = 0; level < 20; ++level)
        wide += "prefab L" + std::to_string(level) + " " + std::to_string(1 + level * 1000000) + "\n  node L" +
                std::to_string(level) + "\n    use L" + std::to_string(level + 1) + "\n    use L" +
                std::to_string(level + 1) + "\nend\n";
    // The last prefab uses nothing. Without it L19 would name a prefab that is not described, and
    // that could be reported instead.
    wide += "prefab L20 30000000\n  node L20\nend\n";
    DataDescription wideDescription;
    EXPECT_FALSE(Parse(wide, wideDescription, error));
    EXPECT_NE(std::string::npos, error.find("the prefab 'L0' would make more than 100000 objects")) << error;
}

using PrefabBuild = BuiltFolderTest;

TEST_F(PrefabBuild, ABuiltPrefabLoadsAsItsHierarchy)
{
    std::string error;
    // Takes the same text as the first parse test through writing and loading, so the checks below
    // read live objects by the path ids worked out there.
    ASSERT_TRUE(Build(kPrefabBoard, error)) << error;
    OpenBuiltFolder();
    auto* board = CastToClass<Korva::GameObject>(Loaded("sharedassets0.assets", 100));
    ASSERT_NE(nullptr, board);
    EXPECT_STREQ("Board", board->GetName());
    EXPECT_EQ(5u, board->GetLayer());
    auto* root = CastToClass<Transform>(board->GetTransformPtr());
    ASSERT_NE(nullptr, root);
    EXPECT_FLOAT_EQ(2, root->GetLocalPosition().y);
    // Frame and the copy of Star are Board's children. Start hangs below Frame and is not counted
    // here.
    ASSERT_EQ(2, root->GetChildCount());
    Transform* frame = root->GetChild(0);
    ASSERT_NE(nullptr, frame);
    EXPECT_STREQ("Frame", frame->GetGameObject().GetName());
    // Father and children are stored as separate fields, so the link is checked from both ends.
    EXPECT_EQ(root, frame->GetFather());
    auto* collider =
        CastToClass<BoxCollider>(frame->GetGameObject().FindComponentExact(BoxCollider::GetClassIDStatic()));
    ASSERT_NE(nullptr, collider);
    EXPECT_FLOAT_EQ(4, collider->GetSize().x);
    ASSERT_EQ(1, frame->GetChildCount());
    // Start is the one node described with m_IsActive = false. The check reads its own flag, not a
    // state taken over from its parents.
    EXPECT_FALSE(frame->GetChild(0)->GetGameObject().IsSelfActive());
    Transform* badge = root->GetChild(1);
    ASSERT_NE(nullptr, badge);
    EXPECT_STREQ("Star", badge->GetGameObject().GetName());
    // Shows that a copy made by "use" brings its components along and not just its node.
    EXPECT_NE(nullptr, badge->GetGameObject().FindComponentExact(BoxCollider::GetClassIDStatic()));
}
