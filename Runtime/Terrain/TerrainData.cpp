/*
 * Holds a terrain's heightmap, splat, tree and detail data together and brings them into use after
 * loading. PostLoad checks that the parts agree, replaces them with an empty terrain if they do
 * not, and only then refreshes textures, users and physics. Users are game objects kept by
 * instance id, and NotifyUsers sends them the change flags, including the last one from the
 * destructor.
 */
#include "Runtime/Terrain/TerrainData.h"

#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Messages/MessageIdentifiers.h"
#include "Runtime/Core/Serialize/BinaryStreamReader.h"
#include "Runtime/Core/Serialize/BinaryStreamWriter.h"
#include "Runtime/Core/Serialize/ReferenceRemapper.h"
#include "Runtime/Core/Serialize/TypeTreeBuilder.h"
#include "Runtime/Terrain/TerrainManager.h"
#include "Runtime/Terrain/TerrainPatchRenderer.h"

IMPLEMENT_OBJECT_SERIALIZE(TerrainData)

TerrainData::TerrainData(MemLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_SplatDatabase(this), m_TreeDatabase(this), m_DetailDatabase(this, &m_TreeDatabase),
      m_Heightmap(this)
{
}

TerrainData::~TerrainData()
{
    // Users hear of the end while every member is still intact.
    NotifyUsers(kDataDestroyed);
    m_Users.clear();
}

void TerrainData::InitializeClass()
{
    CreateTerrainManager();
}

void TerrainData::CleanupClass()
{
    DestroyTerrainManager();
    CleanupQuadTreeNodeRendererPool();
}

bool TerrainData::HasUser(Korva::GameObject* user) const
{
    // Null counts as id 0 here and in AddUser and RemoveUser, so the three agree.
    return m_Users.count(user ? user->GetInstanceID() : 0) != 0;
}

void TerrainData::AddUser(Korva::GameObject* user)
{
    // A set, so adding a user twice stores it once and a single RemoveUser takes it out.
    m_Users.insert(user ? user->GetInstanceID() : 0);
}

int TerrainData::RemoveUser(Korva::GameObject* user)
{
    return int(m_Users.erase(user ? user->GetInstanceID() : 0));
}

void TerrainData::NotifyUsers(int flags)
{
    // A copy: a receiver may add or remove users.
    const std::set<int32_t> users = m_Users;
    for (int32_t id : users)
    {
        Korva::GameObject* go = CastToClass<Korva::GameObject>(FindObjectLocked(id));
        // Ids are not removed when their object dies, so one that no longer finds a game object is
        // skipped.
        if (!go)
            continue;
        MessageArgument argument = MessageArgument::FromInt(flags);
        go->SendMessageToComponents(kTerrainChanged, argument);
    }
}

bool TerrainData::CheckConsistency(std::string& reason) const
{
    // The first mismatch found is the one reported; an empty reason means the data is consistent.
    reason.clear();
    if (!m_Heightmap.IsConsistent())
        reason = "its heightmap's sizes do not match its samples";
    else if (!m_SplatDatabase.IsConsistent())
        reason = "its alphamaps do not match its splat layers";
    else if (!const_cast<DetailDatabase&>(m_DetailDatabase).IsConsistent())
        reason = "its detail patches do not match its detail layers";
    else
    {
        const int prototypes = int(const_cast<TreeDatabase&>(m_TreeDatabase).GetTreePrototypes().size());
        // Checked one by one because an index picks a prototype directly: with 3 prototypes, only
        // 0 to 2 pass.
        for (const TreeInstance& tree : const_cast<TreeDatabase&>(m_TreeDatabase).GetInstances())
            if (tree.index < 0 || tree.index >= prototypes)
            {
                reason = "a tree names a prototype it does not have";
                break;
            }
    }
    return reason.empty();
}

void TerrainData::RefuseDamagedData(const std::string& reason)
{
    ErrorStringObject(std::string("Terrain data '") + GetName() + "' is damaged (" + reason +
                          "); it is replaced by an empty terrain.",
                      GetInstanceID());
    m_SplatDatabase.~SplatDatabase();
    // Rebuilt in place, so the address stays the same for anything that points to the member.
    new (&m_SplatDatabase) SplatDatabase(this);
    m_TreeDatabase.FreeArrays();
    m_DetailDatabase.~DetailDatabase();
    new (&m_DetailDatabase) DetailDatabase(this, &m_TreeDatabase);
    // Read before the resolution is reset, to keep the old sample spacing.
    const Vector3f scale = m_Heightmap.GetScale();
    m_Heightmap.SetResolution(0);
    // The scale comes from the damaged data, so it may be zero or not a number; it is then not
    // used. Otherwise a spacing of 2 gives a side of 2 * 32 = 64.
    if (std::isfinite(scale.x) && std::isfinite(scale.y) && std::isfinite(scale.z) && scale.x > 0 && scale.z > 0)
        m_Heightmap.SetSize(Vector3f(scale.x * 32, scale.y, scale.z * 32));
}

void TerrainData::PostLoad(int mode)
{
    NamedObject::PostLoad(mode);
    std::string reason;
    // Comes before the steps below, which index into the arrays checked here.
    if (!CheckConsistency(reason))
        RefuseDamagedData(reason);
    m_SplatDatabase.PostLoad(mode);
    m_DetailDatabase.SetDirty();
    // After a load on the loading thread the atlas packed there is
    // registered and uploaded now.
    if (mode & 2)
        m_DetailDatabase.RefreshPrototypesIfDirty();
    m_TreeDatabase.RefreshPrototypes();
    NotifyUsers(kReloadAll);
    m_Heightmap.UpdatePhysics();
    // PostLoadOnLoadingThread marks the base map dirty, so the upload alone is enough only if that
    // mark has been cleared since.
    if ((mode & 2) && !m_SplatDatabase.IsBasemapDirty())
        m_SplatDatabase.UploadBasemap();
    else
        m_SplatDatabase.RecalculateBasemapIfDirty();
}

void TerrainData::PostLoadOnLoadingThread(int mode)
{
    NamedObject::PostLoadOnLoadingThread(mode);
    // The base map is blended on the main thread in PostLoad: on the loading
    // thread the layer textures may not be loaded and uploaded yet, and
    // reading them there left their device copies unusable.
    m_SplatDatabase.SetBasemapDirty(true);
    m_DetailDatabase.SetDirty();
    m_DetailDatabase.GenerateTextureAtlasThreaded();
}
