/*
 * Works out which objects can receive and which can cast shadows for one camera and its lights.
 * CalculateShadowCullData fills a ShadowCullData with the shadow distance, planes and sphere, and
 * the later steps read it. CullShadowCasters turns those planes into caster planes for one light
 * and filters the scene lists, CollectShadowCasters makes casters and drawable parts from such
 * lists, and AssignCasterCascades trims their cascade masks. The data must be filled first, and
 * the lists must index the same node sets as its scene parameters. Shadow projection and distance
 * are read from the current quality settings.
 */
#include "Runtime/Camera/Shadows/ShadowCulling.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Player/Settings/QualitySettings.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

using Korva::Material;

namespace
{
// The view direction of a camera whose matrix has no usable z axis.
const Vector3f kDefaultViewDirection(0, 0, 1);

// Without quality settings, or with an empty list of them, this gives 0, which
// CalculateShadowSphere takes as no sphere.
int QualityShadowProjection()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality && quality->GetQualitySettingsCount() > 0 ? quality->GetCurrent().shadowProjection : 0;
}

// Falls back to 0 without settings. The shadow range is the smaller of this and the camera's far
// plane, so CalculateShadowFade then takes its branch for an empty range.
float QualityShadowDistance()
{
    QualitySettings* quality = GetQualitySettingsPtr();
    return quality && quality->GetQualitySettingsCount() > 0 ? quality->GetShadowDistance() : 0.0f;
}

Vector3f ProjectClipPoint(const Matrix4x4f& clipToWorld, const Vector3f& p)
{
    const float x = clipToWorld.Get(0, 0) * p.x + clipToWorld.Get(0, 1) * p.y + clipToWorld.Get(0, 2) * p.z +
                    clipToWorld.Get(0, 3);
    const float y = clipToWorld.Get(1, 0) * p.x + clipToWorld.Get(1, 1) * p.y + clipToWorld.Get(1, 2) * p.z +
                    clipToWorld.Get(1, 3);
    const float z = clipToWorld.Get(2, 0) * p.x + clipToWorld.Get(2, 1) * p.y + clipToWorld.Get(2, 2) * p.z +
                    clipToWorld.Get(2, 3);
    const float w = clipToWorld.Get(3, 0) * p.x + clipToWorld.Get(3, 1) * p.y + clipToWorld.Get(3, 2) * p.z +
                    clipToWorld.Get(3, 3);
    // A w this close to zero would blow up the division, so the undivided point is returned.
    if (std::fabs(w) > 1e-7f)
        return Vector3f(x / w, y / w, z / w);
    return Vector3f(x, y, z);
}

// Clip-space axis of each of the six planes (left, right, bottom, top,
// near, far).
const Vector3f kPlaneAxes[6] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, -1, 0),
                                Vector3f(0, 1, 0),  Vector3f(0, 0, -1), Vector3f(0, 0, 1)};

// How one camera plane stands to the light. A silhouette edge lies between two neighbouring valid
// planes whose facesLight values differ.
struct PlaneFacing
{
    // False for a plane that passes within 0.01 of a light with a position: its side is undecided
    // there, so no edge plane is built from it.
    bool valid;
    // True when moving from the frustum towards the light does not cross this plane, so it can
    // bound the casters as it stands.
    bool facesLight;
};

// The plane through the edge shared by planes a and b, bounded by plane c.
bool AddEdgePlane(int a, int b, int c, const Plane planes[6], const Matrix4x4f& clipToWorld, const Vector3f& eye,
                  float nearRatio, float farRatio, int lightType, const Vector3f& lightVector,
                  ShadowCasterCullPlanes& out)
{
    Vector3f ends[2];
    // The axes of a and b fix two clip coordinates, and c runs from one end of the edge to the
    // other. For left, bottom and far (0, 2, 5) the ends are (-1, -1, -1) and (-1, -1, 1).
    const Vector3f base = kPlaneAxes[a] + kPlaneAxes[b];
    const Vector3f clipEnds[2] = {base - kPlaneAxes[c], base + kPlaneAxes[c]};
    for (int e = 0; e < 2; ++e)
    {
        const Vector3f world = ProjectClipPoint(clipToWorld, clipEnds[e]);
        // Sliding a corner along its ray from the eye changes its depth without leaving the side
        // planes. With a far ratio of 0.1, a corner at depth 1000 lands at depth 100.
        const float ratio = clipEnds[e].z < 0 ? nearRatio : farRatio;
        ends[e] = eye + (world - eye) * ratio;
    }
    // Plane normals point into the frustum, so their sum tells which side of the new plane is the
    // inside.
    const Vector3f planeSum = planes[a].normal + planes[b].normal;
    Plane p;
    if (lightType == kLightDirectional)
    {
        Vector3f n = Cross(ends[1] - ends[0], lightVector);
        const float length = Magnitude(n);
        // The edge runs nearly along the light direction, so the two span no usable plane and none
        // is added.
        if (length < 0.001f)
            return false;
        n = n / length;
        if (Dot(n, planeSum) < 0)
            n = -n;
        p.normal = n;
        p.distance = -Dot(n, ends[0]);
    }
    else
    {
        // For the other light types lightVector is a position, so the plane goes through the edge
        // and the light itself.
        Vector3f n = Normalize(Cross(ends[1] - ends[0], lightVector - ends[0]));
        p.normal = n;
        p.distance = -Dot(n, ends[0]);
        if (Dot(n, planeSum) < 0)
        {
            // Normal and distance are negated together, which turns the plane round without moving
            // it.
            p.normal = -n;
            p.distance = -p.distance;
        }
    }
    // There is room on entry, because the caller starts at count 0 and returns as soon as it
    // reaches kMaxPlanes.
    out.planes[out.count++] = p;
    return true;
}

// Side planes in silhouette order; each is paired with the next one.
const int kSideCycle[4] = {0, 2, 1, 3};

} // namespace

// A narrow field of view pushes the sphere further ahead. At 60 degrees f is 0.667 and the result
// 0.267; at 180 degrees it is 0 and the sphere is centred on the camera.
float CalculateShadowSphereOffset(const Camera& camera)
{
    const float f = 1.0f - camera.GetFov() / 180.0f;
    return std::min(1.0f, std::max(0.0f, f)) * 0.4f;
}

bool CalculateShadowSphere(const Camera& camera, Vector3f& center, float& radius)
{
    // Returning before any write lets callers preset the outputs with the values they want when
    // there is no sphere.
    if (QualityShadowProjection() == 0)
        return false;
    const float r = std::min(camera.GetFar(), QualityShadowDistance());
    const float f = CalculateShadowSphereOffset(camera);
    // The camera looks down its negative z axis, hence the sign. A near-zero axis has no direction
    // to normalize, so the default one stands in.
    Vector3f view = -camera.GetCameraToWorldMatrix().GetAxis(2);
    view = Magnitude(view) < 1e-5f ? kDefaultViewDirection : Normalize(view);
    // The sphere ends exactly r ahead of the camera, since f * r + (1 - f) * r = r. With r = 100
    // and f = 0.267 the centre is 26.7 ahead and the radius is 73.3.
    center = camera.GetPosition() + view * (f * r);
    radius = (1.0f - f) * r;
    return true;
}

bool CalculateShadowFade(const Camera& camera, float shadowStrength, Vector4f& fade, Vector4f& fadeCenterAndType)
{
    const float c = std::min(camera.GetFar(), QualityShadowDistance());
    // Preset for the case without a sphere, where the fade is measured from the camera position
    // and ends at c. With a sphere both d and center are replaced.
    float d = c;
    Vector3f center = camera.GetPosition();
    const bool sphere = CalculateShadowSphere(camera, center, d);
    fade.x = 1.0f - shadowStrength;
    if (d > 0.0f && c > 0.0f)
    {
        fade.y = camera.GetFar() / c;
        // Read as a ramp, distance * z + w climbs from 0 to 1 over a stretch of 0.2 * c that ends
        // at d. With c = d = 100, z is 0.05 and w is -4, which gives 0 at 80 and 1 at 100.
        fade.z = 1.0f / (0.2f * c);
        fade.w = -(d - 0.2f * c) / (0.2f * c);
    }
    else
    {
        // With an empty range the divisions are avoided and the ramp is a constant 1.
        fade.y = std::numeric_limits<float>::infinity();
        fade.z = 0.0f;
        fade.w = 1.0f;
    }
    fadeCenterAndType = Vector4f(center.x, center.y, center.z, sphere ? 1.0f : 0.0f);
    return sphere;
}

void CalculateShadowCullData(Camera& camera, const Vector3f& cameraPosition, Shader* replacementShader,
                             int replacementTag, bool hasReplacementTag, const SceneCullingParameters& params,
                             ShadowCullData& out)
{
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    const Vector3f axis = -cameraToWorld.GetAxis(2);
    out.viewDir = Magnitude(axis) < 1e-5f ? kDefaultViewDirection : Normalize(axis);
    out.shadowDistance = std::min(QualityShadowDistance(), camera.GetFar());
    out.camera = &camera;
    out.eyePos = cameraPosition;
    out.projectionNear = camera.GetProjectionNear();
    out.projectionFar = camera.GetProjectionFar();
    // Scale that brings a far-plane corner back to the shadow distance, used as farRatio by
    // CullShadowCasters. A distance of 50 with a projection far of 500 gives 0.1.
    out.shadowDistanceRatio = out.projectionFar != 0.0f ? out.shadowDistance / out.projectionFar : 0.0f;
    out.nearClip = camera.GetNear();
    out.farClip = camera.GetFar();
    const Rectf pixels = camera.GetPixelRect();
    out.viewWidth = pixels.width;
    out.viewHeight = pixels.height;
    out.cameraWorldToClip = camera.GetWorldToClipMatrix();

    // A hand-made projection whose frustum is not a regular one bounds the
    // receivers by a regular projection with the camera's planes instead.
    Matrix4x4f clipToWorld;
    InvertMatrix4x4Full(out.cameraWorldToClip, clipToWorld);
    Vector3f corners[8];
    GetFrustumCorners(clipToWorld, corners);
    const float nearPlane = camera.GetNear(), farPlane = camera.GetFar();
    // A near plane at or behind the eye counts as irregular, which also keeps the division by
    // nearPlane below from running.
    bool regular = nearPlane > 0.0f;
    for (int i = 0; i < 4 && regular; ++i)
    {
        const Vector3f& n = corners[i];
        const Vector3f& f = corners[i + 4];
        // In a regular frustum a far corner is its near corner scaled from the eye by far / near;
        // near 0.5 and far 100 give 200. The squared tolerance of 0.01 allows a miss of a tenth of
        // the edge's length.
        const Vector3f expected = out.eyePos + (n - out.eyePos) * (farPlane / nearPlane);
        regular = SqrMagnitude(expected - f) <= 0.01f * SqrMagnitude(f - n);
    }
    if (regular)
        out.shadowWorldToClip = out.cameraWorldToClip;
    else
        out.shadowWorldToClip = MultiplyMatrices(camera.CalculateProjectionMatrixWithNearFar(nearPlane, farPlane),
                                                 camera.GetWorldToCameraMatrix());
    InvertMatrix4x4Full(out.shadowWorldToClip, out.shadowClipToWorld);

    // The far plane's distance is farPlaneBase plus a view distance, so one addition moves the
    // plane to another depth. The cameraFarPlanes copy below and the layer limits in
    // IsShadowCaster both use this.
    out.farPlaneBase = camera.CalculateFrustumPlanes(out.shadowWorldToClip, out.shadowDistance, true, out.shadowPlanes);
    std::copy(out.shadowPlanes, out.shadowPlanes + 6, out.cameraFarPlanes);
    out.cameraFarPlanes[5].distance = out.farPlaneBase + farPlane;

    // Presets that stay in place when there is no sphere. The radius is huge, yet its square of
    // 1e30 still fits a float.
    out.sphereCenter = Vector3f(0, 0, 0);
    out.sphereRadius = 1e15f;
    out.useSphere = CalculateShadowSphere(camera, out.sphereCenter, out.sphereRadius);
    out.sphereRadiusSq = out.sphereRadius * out.sphereRadius;

    std::copy(camera.GetLayerCullDistances(), camera.GetLayerCullDistances() + 32, out.layerCullDistances);
    out.layerCullSpherical = camera.GetLayerCullSpherical();
    out.replacementShader = replacementShader;
    out.replacementTag = replacementTag;
    out.hasReplacementTag = hasReplacementTag;
    // Held by pointer, like the camera, so both must outlive the use of out.
    out.sceneCullParameters = &params;
    out.cullOutput = nullptr;
}

bool IsInShadowRange(const ShadowCullData& data, const AABB& bounds)
{
    if (data.useSphere)
    {
        // A centre inside the sphere settles the matter cheaply; the box test is for boxes that
        // reach in from outside.
        if (SqrMagnitude(bounds.m_Center - data.sphereCenter) < data.sphereRadiusSq)
            return true;
        Sphere sphere;
        sphere.center = data.sphereCenter;
        sphere.radius = data.sphereRadius;
        return IntersectAABBSphere(sphere, bounds);
    }
    // Without a sphere the far shadow plane alone decides, so a box beside the view still passes.
    return IntersectAABBPlaneBounds(bounds, &data.shadowPlanes[5], 1);
}

// Builds a convex volume around the receivers, stretched towards the light. Camera planes that
// would cut off that stretch are dropped, and planes through the silhouette edges close the gaps.
// The output order is camera planes, edges between sides, then edges of the near and far planes,
// ending early once kMaxPlanes is reached.
void CalculateShadowCasterCullPlanes(const Plane cameraPlanes[6], const Matrix4x4f& clipToWorld,
                                     const Vector3f& eyePos, float nearRatio, float farRatio, int lightType,
                                     const Vector3f& lightVector, const bool skip[6], ShadowCasterCullPlanes& out)
{
    out.count = 0;
    PlaneFacing facing[6];
    for (int i = 0; i < 6; ++i)
    {
        Plane p = cameraPlanes[i];
        bool add;
        if (lightType == kLightDirectional)
        {
            facing[i].valid = true;
            // Under light travelling along (0, -1, 0), a lower plane with normal (0, 1, 0) gives
            // -1 and is kept. An upper plane with normal (0, -1, 0) gives 1 and is dropped, as it
            // would reject casters above the view.
            facing[i].facesLight = Dot(p.normal, lightVector) < 0;
            add = facing[i].facesLight;
        }
        else
        {
            // Signed distance from the plane to the light; a positive value puts the light on the
            // inner side.
            const float s = Dot(p.normal, lightVector) + p.distance;
            facing[i].valid = true;
            facing[i].facesLight = false;
            add = false;
            if (s > -0.01f)
            {
                facing[i].facesLight = true;
                add = true;
                if (s < 0.01f)
                    facing[i].valid = false;
                // Moves a plane that just misses the light until it passes through it: s = -0.005
                // adds 0.005 to the distance.
                if (s < 0)
                    p.distance -= s;
            }
        }
        if (add && !skip[i])
        {
            out.planes[out.count++] = p;
            if (out.count == ShadowCasterCullPlanes::kMaxPlanes)
                return;
        }
    }
    for (int k = 0; k < 4; ++k)
    {
        // The modulo closes the ring, so the last pair is top (3) with left (0).
        const int a = kSideCycle[k], b = kSideCycle[(k + 1) % 4];
        if (skip[a] || facing[a].facesLight == facing[b].facesLight || !facing[a].valid || !facing[b].valid)
            continue;
        if (AddEdgePlane(a, b, 5, cameraPlanes, clipToWorld, eyePos, nearRatio, farRatio, lightType, lightVector,
                         out) &&
            out.count == ShadowCasterCullPlanes::kMaxPlanes)
            return;
    }
    for (int a = 4; a <= 5; ++a)
    {
        if (skip[a])
            continue;
        for (int k = 0; k < 4; ++k)
        {
            // An edge of the near or far plane along side b ends at the two sides next to b.
            // Taking the next side as c gives one end, and the negated axis gives the other.
            const int b = kSideCycle[k], c = kSideCycle[(k + 1) % 4];
            if (facing[a].facesLight == facing[b].facesLight || !facing[a].valid || !facing[b].valid)
                continue;
            if (AddEdgePlane(a, b, c, cameraPlanes, clipToWorld, eyePos, nearRatio, farRatio, lightType,
                             lightVector, out) &&
                out.count == ShadowCasterCullPlanes::kMaxPlanes)
                return;
        }
    }
}

bool IsShadowCaster(const ShadowCullData& data, bool skipLightmapped, uint32_t layerMask, const RendererNode& node,
                    const AABB& bounds)
{
    const BaseRenderer* renderer = node.renderer;
    if (!renderer || !renderer->GetCastShadows())
        return false;
    if (skipLightmapped && renderer->GetLightmapIndex() != kNoLightmapIndex)
        return false;
    // The range test comes before the shift, because shifting a 32-bit value by a negative count
    // or by more than 31 is undefined.
    if (node.layer < 0 || node.layer > 31 || (layerMask & (1u << node.layer)) == 0)
        return false;
    const float a = data.layerCullDistances[node.layer];
    // Zero means the layer has no distance limit of its own.
    if (a == 0.0f)
        return true;
    // The spherical limit looks at the box centre alone, whereas the plane test below takes the
    // whole box into account.
    if (data.layerCullSpherical)
        return SqrMagnitude(bounds.m_Center - data.eyePos) <= a * a;
    Plane limit = data.shadowPlanes[5];
    limit.distance = a + data.farPlaneBase;
    return IntersectAABBPlaneBounds(bounds, &limit, 1);
}

void CullShadowCasters(const Light& light, const ShadowCullData& data, bool skipLightmapped, CameraCullOutput& out)
{
    const int type = light.GetType();
    const Vector3f lightVector = type == kLightDirectional ? light.GetWorldDirection() : light.GetWorldPosition();
    const bool noSkip[6] = {};
    ShadowCasterCullPlanes planes;
    // Near corners stay where they are (ratio 1), while far corners are pulled in to the shadow
    // distance.
    CalculateShadowCasterCullPlanes(data.shadowPlanes, data.shadowClipToWorld, data.eyePos, 1.0f,
                                    data.shadowDistanceRatio, type, lightVector, noSkip, planes);

    // A local copy, so the light's planes do not overwrite the camera's own culling parameters.
    SceneCullingParameters params;
    if (data.sceneCullParameters)
        params = *data.sceneCullParameters;
    if (data.camera)
        data.camera->SetupCullingParameters(planes.planes, planes.count, params);
    else
    {
        std::copy(planes.planes, planes.planes + planes.count, params.planes);
        params.planeCount = planes.count;
    }
    if (type == kLightDirectional)
        params.lightDirection = light.GetLightToWorldMatrix().MultiplyVector3(Vector3f(0, 0, -1));
    // The scene has no occlusion query of its own for casters: every light
    // culls them against its planes.
    CullSceneFrustum(params, out);

    const uint32_t cameraMask = data.camera ? data.camera->GetCullingMask() : 0xFFFFFFFFu;
    const uint32_t layerMask = light.GetCullingMask() & cameraMask;
    Plane spotPlanes[6];
    if (type == kLightSpot)
    {
        Matrix4x4f projection;
        projection.SetPerspectiveFromCotangent(light.GetCotanHalfSpotAngle(), 0.0001f, light.GetRange());
        Matrix4x4f view = light.GetWorldToLightMatrix();
        // Negating the third row turns the light's forward z axis into the negative z that the
        // projection looks along.
        for (int c = 0; c < 4; ++c)
            view.Get(2, c) = -view.Get(2, c);
        ExtractProjectionPlanes(MultiplyMatrices(projection, view), spotPlanes);
    }
    Sphere pointSphere;
    pointSphere.center = light.GetWorldPosition();
    pointSphere.radius = light.GetRange();
    for (int s = 0; s < kNodeSetCount; ++s)
    {
        const RendererNodeSet& set = params.nodeSets[s];
        CullIndexList& list = out.indexLists[s];
        int kept = 0;
        // Compacts the list in place. As kept cannot pass k, no unread entry is overwritten: 4, 7,
        // 9 with 7 rejected becomes 4, 9 and size 2.
        for (int k = 0; k < list.size; ++k)
        {
            const int index = list.indices[k];
            const AABB& bounds = set.bounds[index];
            // This also removes nodes without a renderer, which CollectShadowCasters relies on
            // when it uses the pointer unchecked.
            if (!IsShadowCaster(data, skipLightmapped, layerMask, set.nodes[index], bounds))
                continue;
            if (type == kLightPoint && !IntersectAABBSphere(pointSphere, bounds))
                continue;
            if (type == kLightSpot && !IntersectAABBFrustum(bounds, spotPlanes))
                continue;
            list.indices[kept++] = index;
        }
        list.size = kept;
    }
}

void CollectShadowCasters(const Light& light, const ShadowCullData& data, const CameraCullOutput& visible,
                          MinMaxAABB& casterBounds, ShadowCasters& casters, ShadowCasterParts& parts)
{
    const bool directional = light.GetType() == kLightDirectional;
    const SceneCullingParameters* params = data.sceneCullParameters;
    // The lists hold indices into these node sets and mean nothing without them, so the outputs
    // are left as they were.
    if (!params)
        return;
    for (int s = 0; s < kNodeSetCount; ++s)
    {
        const RendererNodeSet& set = params->nodeSets[s];
        const CullIndexList& list = visible.indexLists[s];
        for (int k = 0; k < list.size; ++k)
        {
            const int index = list.indices[k];
            const RendererNode& node = set.nodes[index];
            const AABB& bounds = set.bounds[index];
            // Uses planes that reach the camera's far plane rather than the shadow distance. Other
            // light types leave casterBounds alone and skip the test.
            const bool insideCamera = directional && IntersectAABBFrustum(bounds, data.cameraFarPlanes);
            BaseRenderer* renderer = node.renderer;
            // One renderer's parts are appended in a row, so a start and an end index are enough
            // to find them.
            const int first = int(parts.size());
            for (int m = 0; m < renderer->GetMaterialCount(); ++m)
            {
                Material* material = renderer->GetMaterial(m).Dereference();
                if (!material)
                    material = Material::GetDefault();
                if (!material)
                    continue;
                Shader* shader = material->GetShader();
                if (!shader)
                    continue;
                Shader* drawWith = shader;
                int sub = shader->GetActiveSubShaderIndex();
                if (data.replacementShader)
                {
                    drawWith = data.replacementShader;
                    if (data.hasReplacementTag)
                    {
                        const int32_t value = shader->GetActiveSubShaderTagValue(data.replacementTag);
                        // A material is passed over when its shader gives no value for the tag, or
                        // when the replacement has no sub-shader with that value.
                        if (value < 0)
                            continue;
                        sub = drawWith->FindSubShaderWithTag(data.replacementTag, value);
                        if (sub < 0)
                            continue;
                    }
                    else
                        sub = 0;
                }
                if (!drawWith->GetShadowCasterPass(sub))
                    continue;
                ShadowCasterPartData part;
                part.subMeshIndex = renderer->GetSubsetIndex(m);
                part.subShaderIndex = sub;
                part.shader = drawWith;
                part.material = material;
                if (parts.capacity() == parts.size())
                    parts.reserve(std::max<size_t>(64, parts.size() * 2));
                parts.push_back(part);
            }
            // No slot had a shadow-caster pass, so no caster with an empty part range is added.
            if (int(parts.size()) == first)
                continue;
            ShadowCasterData caster;
            // Points into the scene's node array, so the caster list must not outlive that array.
            caster.node = &node;
            caster.worldAABB = bounds;
            caster.partsStart = first;
            caster.partsEnd = int(parts.size());
            // Bit 0 alone suits a single cascade; AssignCasterCascades widens the mask when there
            // are more.
            caster.visibleCascades = 1;
            if (casters.capacity() == casters.size())
                casters.reserve(std::max<size_t>(64, casters.size() * 2));
            casters.push_back(caster);
            if (insideCamera)
            {
                casterBounds.Encapsulate(bounds.GetMin());
                casterBounds.Encapsulate(bounds.GetMax());
            }
        }
    }
}

void AssignCasterCascades(ShadowCasters& casters, const ShadowCascadeInfo* cascades, int cascadeCount,
                          const Matrix4x4f& lightToWorld, const ShadowCullData& data)
{
    const int projection = QualityShadowProjection();
    if (projection != 1 && cascadeCount <= 1)
        return;
    // Sets the lowest cascadeCount bits, so 4 cascades give 15. The tests below just clear bits,
    // and a caster stays in a cascade unless one of them rules it out.
    const uint32_t all = (1u << cascadeCount) - 1u;
    for (ShadowCasterData& c : casters)
        c.visibleCascades = all;
    if (projection == 1)
    {
        const Vector3f ax = lightToWorld.GetAxis(0), ay = lightToWorld.GetAxis(1);
        for (int i = 0; i < cascadeCount; ++i)
        {
            if (!cascades[i].enabled)
                continue;
            const Vector3f& sc = cascades[i].outerSphereCenter;
            const float sx = Dot(sc, ax), sy = Dot(sc, ay);
            for (ShadowCasterData& c : casters)
            {
                const Vector3f centre = c.worldAABB.m_Center;
                // Depth along the light is ignored, since a caster can stand far up the light's
                // path and still throw its shadow into the cascade. The test is in effect against
                // an endless cylinder around the sphere.
                const float dx = Dot(centre, ax) - sx, dy = Dot(centre, ay) - sy;
                const float reach = cascades[i].outerSphereRadius + Magnitude(c.worldAABB.m_Extent);
                // With a sphere radius of 10 and an extent of (3, 4, 0), whose length is 5, reach
                // is 15; a caster 16 away loses this bit.
                if (dx * dx + dy * dy > reach * reach)
                    c.visibleCascades &= ~(1u << i);
            }
        }
    }
    if (cascadeCount > 1)
    {
        for (int i = 0; i < cascadeCount; ++i)
        {
            Plane planes[6];
            std::copy(data.shadowPlanes, data.shadowPlanes + 6, planes);
            const float splitNear = cascades[i].minViewDistance, splitFar = cascades[i].maxViewDistance;
            planes[4].distance += splitNear - data.nearClip;
            // Moves the far plane from the shadow distance to the end of this cascade: from 100 to
            // 30 adds -70.
            planes[5].distance += splitFar - data.shadowDistance;
            // The sides and the two ends of the whole range match planes that CullShadowCasters
            // has already used, so what remains to test is the splits between cascades.
            bool skip[6] = {true, true, true, true, i == 0, i == cascadeCount - 1};
            ShadowCasterCullPlanes cull;
            const Vector3f lightVector = lightToWorld.GetAxis(2);
            CalculateShadowCasterCullPlanes(planes, data.shadowClipToWorld, data.eyePos,
                                            data.projectionNear != 0 ? splitNear / data.projectionNear : 1.0f,
                                            data.projectionFar != 0 ? splitFar / data.projectionFar : 1.0f,
                                            kLightDirectional, lightVector, skip, cull);
            for (ShadowCasterData& c : casters)
                if (!IntersectAABBPlanes(cull.planes, cull.count, c.worldAABB))
                    c.visibleCascades &= ~(1u << i);
        }
    }
}
