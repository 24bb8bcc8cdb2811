/*
 * Keeps one texture with an image per tree prototype and redraws it when the viewer's pitch or yaw
 * has changed enough. The constructor lays out the strips and creates the texture and a disabled
 * camera, both held by instance ID and looked up on each use. UpdateImages turns that camera like
 * the viewer, renders once over the whole texture, then has RenderPrototypeImage draw each
 * prototype into its own strip. The angles cached there also feed GetPitchFactors, so an update
 * has to come before the factors are read.
 */
#include "Runtime/Terrain/TreeImposterAtlas.h"

#include <cmath>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/GameCode/GameObjectUtility.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Player/GameObjects/GameObjectDestruction.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainDatabases.h"
#include "Runtime/Terrain/TreeImposterLayout.h"
#include "Runtime/Textures/ImmediateDrawing.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
const float kAtlasTwoPi = 6.2831853f;
// A tenth of a degree in radians.
const float kAtlasTurnThreshold = 0.0017453292f;
// The pass option bit of shaders that ask for soft vegetation.
const uint32_t kAtlasSoftVegetationOption = 1;

// Brings an angle in radians to the range from -pi to pi, so that turns across the full circle
// compare as small: a difference of 6.28 becomes about -0.003.
float AtlasWrapAngle(float a)
{
    float w = a - std::floor(a / kAtlasTwoPi) * kAtlasTwoPi;
    if (w > 3.14159265f)
        w -= kAtlasTwoPi;
    return w;
}

int32_t AtlasPropertyID(const char* name)
{
    FastPropertyName property;
    property.SetFromString(name);
    return property.index;
}

Transform* AtlasTransformOf(Camera& camera)
{
    Korva::GameObject* go = camera.GetGameObjectPtr();
    return go ? static_cast<Transform*>(go->GetTransformPtr()) : nullptr;
}
} // namespace

// The infinite angles stand for "nothing drawn yet" and make the first UpdateImages draw.
TreeImposterAtlas::TreeImposterAtlas(TreeDatabase& database)
    : m_Database(database), m_CachedPitch(std::numeric_limits<float>::infinity()),
      m_CachedYaw(std::numeric_limits<float>::infinity())
{
    // Without render textures the atlas stays unusable: both IDs remain 0, there are no areas, and
    // UpdateImages returns false.
    if (!RenderTexture::IsEnabled())
        return;
    m_Usable = true;
    std::vector<float> aspects;
    for (const TreeDatabase::Prototype& p : m_Database.GetPrototypes())
        aspects.push_back(p.aspect);
    const TreeImposterLayout layout = ComputeTreeImposterLayout(aspects);
    m_Areas = layout.areas;

    RenderTexture* texture = static_cast<RenderTexture*>(
        CreateObjectFromClassID(RenderTexture::GetClassIDStatic(), 0, kMemTexture, kCreateObjectDefault));
    texture->Reset();
    texture->SetHideFlags(4);
    // With no prototypes the strips sum to 0 and the layout's width comes out as 0, so the texture
    // falls back to one pixel.
    texture->SetWidth(layout.width > 0 ? layout.width : 1);
    texture->SetHeight(m_ImageHeight);
    texture->SetColorFormat(0);
    texture->SetDepthFormat(1);
    texture->SetName("Tree Imposter Texture");
    texture->SetMipMap(true);
    texture->GetSettings().m_MipBias = -1;
    texture->PostLoad(4);
    m_Texture = texture->GetInstanceID();

    Korva::GameObject* go = CreateGameObjectWithComponents("Imposter Camera", "Transform", "Camera", nullptr);
    if (!go)
        return;
    go->SetHideFlags(13);
    Camera* camera = static_cast<Camera*>(go->FindComponentExact(Camera::GetClassIDStatic()));
    if (!camera)
        return;
    camera->SetTargetTexture(texture);
    camera->SetClearFlags(2);
    camera->SetBackgroundColor(ColorRGBAf(0.2f, 0.2f, 0.2f, 0));
    camera->SetOrthographic(true);
    // The camera supplies the target, viewport and matrices; the trees are drawn by hand in
    // RenderPrototypeImage, so it selects no layers itself.
    camera->SetCullingMask(0);
    camera->SetEnabled(false);
    m_Camera = camera->GetInstanceID();
}

TreeImposterAtlas::~TreeImposterAtlas()
{
    // The IDs may no longer resolve when the objects were destroyed elsewhere, hence the checks.
    // The camera goes together with its game object.
    if (Camera* camera = GetCamera())
        if (Korva::GameObject* go = camera->GetGameObjectPtr())
            DestroyObjectChecked(go, false);
    if (RenderTexture* texture = GetTexture())
        DestroyObjectChecked(texture, false);
}

RenderTexture* TreeImposterAtlas::GetTexture() const
{
    return CastToClass<RenderTexture>(PPtr<Object>(m_Texture).Dereference());
}

Camera* TreeImposterAtlas::GetCamera() const
{
    return CastToClass<Camera>(PPtr<Object>(m_Camera).Dereference());
}

bool TreeImposterAtlas::IsWithinCachedAngles(float pitch, float yaw) const
{
    // Tested first because the wrapped difference to an infinite angle is not a usable number.
    if (std::isinf(m_CachedPitch) || std::isinf(m_CachedYaw))
        return false;
    return std::fabs(AtlasWrapAngle(pitch - m_CachedPitch)) < kAtlasTurnThreshold &&
           std::fabs(AtlasWrapAngle(yaw - m_CachedYaw)) < kAtlasTurnThreshold;
}

bool TreeImposterAtlas::UpdateImages(Camera& viewer)
{
    Camera* camera = GetCamera();
    RenderTexture* texture = GetTexture();
    Transform* viewerTransform = AtlasTransformOf(viewer);
    if (!m_Usable || !camera || !texture || !viewerTransform)
        return false;
    // Pitch and yaw are compared and copied, roll is not: the images are drawn with a roll of 0
    // whatever the viewer's is.
    const Vector3f euler = QuaternionToEuler(viewerTransform->GetRotation());
    if (texture->IsCreated() && IsWithinCachedAngles(euler.x, euler.y))
        return false;
    m_CachedPitch = euler.x;
    m_CachedYaw = euler.y;
    Transform* transform = AtlasTransformOf(*camera);
    if (!transform)
        return false;
    // The Euler angles are in radians and the transform takes degrees: a pitch of 0.5236 becomes
    // 30.
    transform->SetLocalEulerAngles(Vector3f(euler.x * 57.295776f, euler.y * 57.295776f, 0));
    // Read after the rotation is set. Drawing the prototypes moves the camera but does not turn
    // it, so the matrix's axes hold for each image, while its position has no such meaning.
    m_CameraMatrix = camera->GetCameraToWorldMatrix();

    // Rendering with the atlas camera happens in the middle of the viewer's frame, so the current
    // camera is remembered here and put back after the last image.
    Camera* remembered = HasRenderManager() ? GetRenderManager().GetCurrentCamera() : nullptr;
    camera->SetNormalizedViewportRect(Rectf(0, 0, 1, 1));
    camera->SetClearFlags(2);
    // This pass covers the whole texture and must precede the prototypes' passes, which are
    // confined to their own strips and use another clear flag.
    camera->Render(kRenderSetTarget | kRenderDontRestoreState, nullptr, std::string());
    for (size_t i = 0; i < m_Areas.size(); ++i)
        RenderPrototypeImage(int(i));
    if (HasRenderManager())
        GetRenderManager().RestoreCurrentCamera(remembered);
    return true;
}

void TreeImposterAtlas::RenderPrototypeImage(int index)
{
    std::vector<TreeDatabase::Prototype>& prototypes = m_Database.GetPrototypes();
    // The areas date from construction while the prototype list is read live, so an index may lie
    // past its end.
    if (size_t(index) >= prototypes.size())
        return;
    const TreeDatabase::Prototype& prototype = prototypes[size_t(index)];
    Mesh* mesh = PPtr<Mesh>(prototype.mesh).Dereference();
    Camera* camera = GetCamera();
    Transform* transform = camera ? AtlasTransformOf(*camera) : nullptr;
    if (prototype.imageMaterials.empty() || !mesh || !transform)
        return;
    // The tree stands at the origin; the camera looks at the middle of its
    // height from far enough back.
    transform->SetPosition(Vector3f(0, prototype.treeTop - prototype.treeHeight / 2, 0));
    // Moves back along the view direction by twice the sum of height and width: a tree 10 high and
    // 6 wide is seen from 32 units away.
    transform->SetPosition(transform->GetPosition() +
                           transform->TransformDirection(Vector3f(0, 0, 1)) *
                               (-2 * (prototype.treeHeight + prototype.treeWidth)));
    camera->SetClearFlags(4);
    camera->SetNormalizedViewportRect(m_Areas[size_t(index)]);
    camera->SetAspect(std::min(prototype.aspect, 1.0f));
    // The orthographic size is half the visible height. A tree 10 high and 20 wide gets size 10
    // and aspect 1, a 20 by 20 view, which matches the longer side GenerateBillboardMesh uses for
    // its quads.
    camera->SetOrthographicSize(std::max(prototype.treeHeight, prototype.treeWidth) / 2);
    camera->Render(kRenderSetTarget | kRenderDontRestoreState, nullptr, std::string());

    QualitySettings* quality = GetQualitySettingsPtr();
    // Missing quality settings count as soft vegetation being off.
    const bool softVegetation =
        quality && quality->GetQualitySettingsCount() > 0 && quality->GetCurrent().softVegetation;
    Matrix4x4f identity;
    for (size_t k = 0; k < prototype.imageMaterials.size(); ++k)
    {
        Korva::Material* material = PPtr<Korva::Material>(prototype.imageMaterials[k]).Dereference();
        if (!material)
            continue;
        // Colours and cutoffs are indexed like the materials, so the prototype must hold an entry
        // of each for every image material.
        material->SetColor(AtlasPropertyID("_Color"), prototype.baseColors[k]);
        material->SetFloat(AtlasPropertyID("_HalfOverCutoff"), prototype.inverseCutoffs[k]);
        // An identity bend draws the tree upright, without wind.
        material->SetMatrix(AtlasPropertyID("_TerrainEngineBendTree"), identity.GetPtr());
        Shader* shader = material->GetShader();
        Glimweave::IntShader* intShader = shader ? shader->GetIntShader() : nullptr;
        const int passes = material->GetPassCount();
        for (int pass = 0; pass < passes; ++pass)
        {
            if (intShader && intShader->GetSubShaderCount() > 0)
            {
                const Glimweave::SubShader& sub = intShader->GetActiveSubShader();
                // A pass index beyond the active subshader has no options to test and is drawn
                // without the check.
                if (pass < sub.GetPassCount())
                {
                    const uint32_t options = uint32_t(sub.GetPass(pass)->m_LightModeBits) & 0xFFFFu;
                    if ((options & kAtlasSoftVegetationOption) && !softVegetation)
                        continue;
                }
            }
            // Material k draws submesh k; a pass that yields no channel map is skipped.
            if (const VertexChannelMap* channels = material->SetPass(pass))
                DrawMeshWithPositionRotation(*channels, *mesh, Vector3f(0, 0, 0), Quaternionf(), int(k));
        }
    }
}

void TreeImposterAtlas::GetPitchFactors(float& p, float& q) const
{
    TreeImposterPitchFactors(m_CachedPitch, p, q);
}
