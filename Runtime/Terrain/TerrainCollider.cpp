/*
 * Builds and removes the physics shapes of a terrain. Create always starts with ReleaseShape, then
 * makes the height-field shape, registers the collider with the heightmap and adds the tree
 * capsules. The link to the heightmap lets later changes of the map reach this collider, and it is
 * undone in ReleaseShape, so a collider is never registered from two builds at once.
 * TerrainRaycastTexCoord later uses the inverse size stored by Create.
 */
#include "Runtime/Terrain/TerrainCollider.h"

#include <algorithm>
#include <cmath>

#include "Platform/Physics/KitHeightField.h"
#include "Platform/Physics/PhysicsKit.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Terrain/TerrainManager.h"

IMPLEMENT_OBJECT_SERIALIZE(TerrainCollider)

namespace
{
void TerrainColliderDataChanged(Object* receiver, int, MessageArgument& argument)
{
    // Only the end of the data alone releases the shapes; anything else is
    // followed by a rebuild through the heightmap.
    if (int(argument.value) == kDataDestroyed)
        static_cast<TerrainCollider*>(receiver)->ReleaseShape();
}
} // namespace

void TerrainCollider::InitializeClass()
{
    RegisterMessageHandler(GetClassIDStatic(), kTerrainChanged, &TerrainColliderDataChanged,
                           kTerrainChanged.parameterClassID);
}

TerrainCollider::~TerrainCollider()
{
    ReleaseShape();
    Unlink();
}

void TerrainCollider::Unlink()
{
    if (m_LinkedHeightmap)
        m_LinkedHeightmap->RemoveCollider(this);
    m_LinkedHeightmap = nullptr;
}

void TerrainCollider::SetTerrainData(TerrainData* data)
{
    const int32_t id = data ? data->GetInstanceID() : 0;
    // Compared by id, so setting the same data again does not rebuild. With null data, Create only
    // releases the old shape and stops.
    if (id == m_TerrainData.GetInstanceID())
        return;
    m_TerrainData.SetInstanceID(id);
    Create(nullptr);
}

void TerrainCollider::GetShapeWorldPose(Vector3f& position, Quaternionf& rotation) const
{
    position = GetTransform().GetPosition();
    rotation = Quaternionf();
}

void TerrainCollider::OnTransformChanged(int flags)
{
    Collider::OnTransformChanged(flags);
    if (m_Shape)
        UpdateStaticPose();
}

void TerrainCollider::ReleaseShape()
{
    Collider::ReleaseShape();
    // Without a main scene there is nothing to release the actors from, and the pointers are just
    // dropped.
    if (KitScene* scene = GetPhysicsMainScene())
        for (KitActor* actor : m_TreeActors)
            scene->ReleaseActor(*actor);
    m_TreeActors.clear();
    Unlink();
}

void TerrainCollider::Create(Rigidbody* ignored)
{
    ReleaseShape();
    TerrainData* data = m_TerrainData.Dereference();
    TerrainManager* manager = GetTerrainManager();
    // Leaving here keeps the collider without a shape and unlinked, since ReleaseShape has already
    // run.
    if (!data || !manager || !GetPhysicsMainScene() || !ActiveAndEnabled())
        return;
    Heightmap& map = data->GetHeightmap();
    KitHeightField* field = manager->GetHeightField(map);
    if (!field)
        return;
    const Vector3f scale = map.GetScale();
    KitShapeDesc desc;
    desc.type = kKitShapeHeightField;
    desc.heightField = field;
    // Samples run up to 32766 for full height: with scale.y = 600 a sample of 16383 stands at 300.
    desc.heightScale = scale.y / 32766.0f;
    desc.rowScale = scale.x;
    desc.columnScale = scale.z;
    // Only the bits above the low seven go here: index 300 gives 300 >> 7 = 2.
    desc.heightFieldMaterialHighBits = uint32_t(manager->GetPhysicMaterialIndex(map)) >> 7;
    const Vector3f size = manager->GetTerrainSize(map);
    // Kept so that a raycast hit needs a multiplication and no access to the terrain data.
    m_InverseSize = Vector3f(1.0f / size.x, 1.0f / size.y, 1.0f / size.z);
    FinalizeCreate(desc, true, ignored);
    if (m_Shape)
        UpdateStaticPose();
    // Linked even when the shape was refused (a size of zero or not a
    // number): the heightmap's next change then builds it again.
    m_LinkedHeightmap = &map;
    map.AddCollider(this);
    if (m_CreateTreeColliders && IsPlayMode())
        CreateTreeColliders(*data);
}

void TerrainCollider::CreateTreeColliders(TerrainData& data)
{
    KitScene* scene = GetPhysicsMainScene();
    TreeDatabase& trees = data.GetTreeDatabase();
    const std::vector<TreePrototype>& prototypes = trees.GetTreePrototypes();
    const Vector3f size = data.GetHeightmap().GetSize();
    const Vector3f p = GetTransform().GetPosition();
    KitShapeDesc capsule;
    capsule.type = kKitShapeCapsule;
    capsule.materialIndex = uint32_t(GetMaterialIndex());
    // Ties each capsule to this collider, as the trees have no collider components of their own in
    // the scene.
    capsule.userData = this;
    for (const TreeInstance& tree : trees.GetInstances())
    {
        if (tree.index < 0 || size_t(tree.index) >= prototypes.size())
        {
            ErrorString("Prototype for tree missing.");
            continue;
        }
        Korva::GameObject* prefab = prototypes[size_t(tree.index)].prefab.Dereference();
        CapsuleCollider* source =
            prefab ? static_cast<CapsuleCollider*>(prefab->FindComponentDerivedFrom(CapsuleCollider::GetClassIDStatic()))
                   : nullptr;
        // A prototype without a prefab or capsule collider simply has no collision, so no error is
        // logged.
        if (!source)
            continue;
        const float w = tree.widthScale, h = tree.heightScale;
        const float radius = std::fabs(w) * source->GetRadius();
        capsule.radius = std::max(0.00001f, radius);
        // The two round caps are taken off the full height. A height of 3 scaled by 2 with radius
        // 0.5 leaves 6 - 1 = 5. A capsule shorter than its caps is held at 0.00001, which is
        // nearly a sphere.
        capsule.height = std::max(0.00001f, std::max(0.00001f, std::fabs(h * source->GetHeight())) - 2 * radius);
        capsule.group = uint32_t(prefab->GetLayer());
        const Vector3f& c = source->GetCenter();
        KitPose pose;
        // Tree positions are fractions of the terrain size: 0.25 on a terrain 1000 wide at x = 100
        // gives 350, plus the capsule's centre offset. That offset is scaled by width in x and z
        // and by height in y.
        pose.position = Vector3f(p.x + size.x * tree.position.x + w * c.x, p.y + size.y * tree.position.y + h * c.y,
                                 p.z + size.z * tree.position.z + w * c.z);
        KitActor* actor = scene->CreateActor(pose, std::vector<KitShapeDesc>(1, capsule), nullptr);
        if (!actor)
        {
            ErrorString("Could not create tree colliders. Maybe there are more Trees then PhysX can handle?");
            // All or nothing: one failed actor removes the capsules already made, leaving the
            // height field as the only shape.
            for (KitActor* made : m_TreeActors)
                scene->ReleaseActor(*made);
            m_TreeActors.clear();
            return;
        }
        m_TreeActors.push_back(actor);
    }
}

bool TerrainRaycastTexCoord(Collider* collider, const Vector3f& point, Vector2f& out)
{
    TerrainCollider* terrain = CastToClass<TerrainCollider>(collider);
    if (!terrain)
        return false;
    const Vector3f p = terrain->GetTransform().GetPosition();
    // With the terrain at x = 100 and 1000 wide, a hit at x = 350 gives 250 * 0.001 = 0.25. The
    // result is not clamped.
    out = Vector2f((point.x - p.x) * terrain->GetInverseSize().x, (point.z - p.z) * terrain->GetInverseSize().z);
    return true;
}
