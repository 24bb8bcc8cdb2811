/*
 * Finds the lights a camera sees and, for each visible node, the lights that can reach it.
 * CullLightsAndObjectLights drives the work: FindVisibleLights turns the light manager's list into
 * records, BuildObjectLightIndices tests those records against each node's bounds, and a last pass
 * picks the records that need shadows. The per-node lists and the shadow list both hold positions
 * in the record list, so that list must keep its order and size once it is built. The only state
 * kept between calls is the set of lightmap callbacks installed through SetLightmapQueries.
 */
#include "Runtime/Camera/LightCulling.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/RenderLoops/ForwardLightSet.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Player/Settings/QualitySettings.h"

namespace
{
// Both callbacks start null. The two helpers below check for that and answer mode 0 and no probes,
// so culling works before SetLightmapQueries has been called.
LightmapQueries s_Lightmaps = {};

int LightmapsMode()
{
    return s_Lightmaps.lightmapsMode ? s_Lightmaps.lightmapsMode() : 0;
}

bool HasLightProbes()
{
    return s_Lightmaps.hasLightProbes && s_Lightmaps.hasLightProbes();
}

// A light that was not actually lightmapped counts as 0, the realtime-only value, whatever its
// setting says. Auto is the default setting, so without this check an unbaked default light would
// fall under the Auto rules in FillSpotOrPointRecord and BuildObjectLightIndices.
int EffectiveLightmapping(const Light& light)
{
    if (light.GetType() == kLightBaked)
        return kLightmappingBakedOnly;
    return light.GetActuallyLightmapped() ? light.GetLightmappingMode() : 0;
}

// Score for choosing the main directional light: intensity times luminance, times 16 if the light
// casts shadows. A white light of intensity 1 scores 1 without shadows and 16 with them, so a
// shadowless white light needs an intensity above 16 to beat it. A score of 0 rules the light out,
// because FindVisibleLights accepts only scores above 0.
float MainLightImportance(const Light& light)
{
    if (light.GetRenderMode() == kLightRenderNotImportant || light.GetType() == kLightBaked ||
        (light.GetActuallyLightmapped() && light.GetLightmappingMode() == kLightmappingBakedOnly))
        return 0.0f;
    const ColorRGBAf& c = light.GetColor();
    float importance = light.GetIntensity() * (0.3f * c.r + 0.59f * c.g + 0.11f * c.b);
    if (light.GetShadows() != 0)
        importance *= 16.0f;
    return importance;
}

// A spot or point light that passed the settings checks, with the sphere used to cull it. For a
// spot the centre is the apex, not the middle of the cone.
struct Candidate
{
    Light* light;
    Vector3f center;
    float radius;
    // 1 while the sphere reaches into the culling planes, then falling towards 0 over one more
    // radius outside them.
    float fade;
};

// Fills the part of a record that depends on the light's settings alone. The callers add the
// view-dependent part: screen rectangle, bounds, fade and the on-screen and shadow-range flags.
VisibleLight MakeRecord(const Light& light)
{
    VisibleLight r;
    r.light = const_cast<Light*>(&light);
    r.lightmapping = EffectiveLightmapping(light);
    r.cullingMask = int(light.GetCullingMask());
    r.hasCookie = light.GetCookie() != nullptr;
    r.renderMode = light.GetRenderMode();
    r.type = light.GetType();
    CacheLightSelection(r);
    return r;
}

// The five points of a spot light's pyramid: apex, then the base corners.
void SpotPyramid(const Light& light, Vector3f points[5])
{
    const Matrix4x4f& m = light.GetLightToWorldMatrix();
    const Vector3f position = m.GetPosition();
    // The axes are normalized so that a scaled transform does not stretch the pyramid; range stays
    // in world units.
    const Vector3f forward = Normalize(m.GetAxis(2));
    const Vector3f right = Normalize(m.GetAxis(0));
    const Vector3f up = Normalize(m.GetAxis(1));
    const float range = light.GetRange();
    // Dividing by the cotangent multiplies by the tangent of the half angle. With range 10 and a
    // 30 degree spot the cotangent is 3.732, so the base reaches 2.68 to each side.
    const float half = range / light.GetCotanHalfSpotAngle();
    const Vector3f base = position + forward * range;
    points[0] = position;
    points[1] = base - right * half - up * half;
    points[2] = base + right * half - up * half;
    points[3] = base + right * half + up * half;
    points[4] = base - right * half + up * half;
}

// Fills the plane flags, bounds and shadow range of a spot or point record. It can clear onScreen
// but never sets it, so the caller must set the flag and the screen rectangle first.
void FillSpotOrPointRecord(VisibleLight& r, const Candidate& c, const ShadowCullData& shadow, bool shadowFlag,
                           float nearClip, float farClip)
{
    const Vector3f& view = shadow.viewDir;
    // With this offset depth(p) equals Dot(p - eyePos, viewDir): 0 at the eye and growing along
    // the view direction.
    const float viewDistance = -Dot(shadow.eyePos, view);
    auto depth = [&](const Vector3f& p) { return Dot(p, view) + viewDistance; };
    // The near limit is pushed out and the far limit pulled in by 0.1 percent, so a light that
    // just touches a plane counts as crossing it. A far clip of 1000 is tested as 999.
    const float nearPrime = nearClip * 1.001f;
    const float farPrime = farClip * 0.999f;
    const float centerDepth = depth(c.center);
    float nearest;
    if (r.type == kLightSpot)
    {
        Vector3f points[5];
        SpotPyramid(*c.light, points);
        float minD = std::numeric_limits<float>::infinity(), maxD = -minD;
        Vector3f lo = points[0], hi = points[0];
        for (const Vector3f& p : points)
        {
            const float d = depth(p);
            minD = std::min(minD, d);
            maxD = std::max(maxD, d);
            lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        // The pyramid and the sphere each give a lower bound for where the cone begins, so the
        // larger one is the tighter and still valid.
        nearest = std::max(minD, centerDepth - c.radius);
        r.intersectsNear = minD <= nearPrime;
        r.intersectsFar = maxD >= farPrime;
        r.boundsCenter = (lo + hi) * 0.5f;
        r.boundsExtents = (hi - lo) * 0.5f;
    }
    else
    {
        nearest = centerDepth - c.radius;
        // The radius is widened by 27 percent for these two flags only. A light of radius 10 at
        // depth 12.5 gives 12.5 - 12.7 = -0.2 and is flagged as crossing the near plane, although
        // nearest is 2.5.
        r.intersectsNear = centerDepth - 1.27f * c.radius <= nearPrime;
        r.intersectsFar = centerDepth + 1.27f * c.radius >= farPrime;
        r.boundsCenter = c.center;
        r.boundsExtents = Vector3f(c.radius, c.radius, c.radius);
    }
    // A light that begins beyond the far plane keeps its record and its place in the counts; it
    // only loses its on-screen state and rectangle.
    if (nearest > farClip)
    {
        r.onScreen = false;
        std::fill(r.screenRect, r.screenRect + 4, 0.0f);
    }
    r.withinShadowRange = nearest < shadow.shadowDistance && shadowFlag;
    if (r.withinShadowRange && shadow.useSphere)
    {
        // Sphere against sphere on squared distances, which saves a root. A shadow sphere of
        // radius 50 and a light of radius 10 overlap up to a squared distance of 3600.
        const float reach = shadow.sphereRadius + c.radius;
        r.withinShadowRange = SqrMagnitude(shadow.sphereCenter - c.center) <= reach * reach;
    }
    // A lightmapped Auto light counts as on screen only within shadow range, so this must follow
    // both shadow-range tests above.
    if (r.lightmapping == kLightmappingAuto && !r.withinShadowRange)
    {
        r.onScreen = false;
        std::fill(r.screenRect, r.screenRect + 4, 0.0f);
    }
}

// Clips a convex polygon against a plane (inside >= 0).
std::vector<Vector3f> ClipPolygon(const std::vector<Vector3f>& in, const Plane& plane)
{
    // Walks the edges a to b, keeping each inside corner and adding a point where an edge changes
    // side. Distances 3 and -1 put that point 3/4 of the way along. The divisor cannot be 0,
    // because the ends lie on different sides. A polygon wholly outside comes back empty.
    std::vector<Vector3f> out;
    for (size_t i = 0; i < in.size(); ++i)
    {
        const Vector3f& a = in[i];
        const Vector3f& b = in[(i + 1) % in.size()];
        const float da = plane.GetDistanceToPoint(a), db = plane.GetDistanceToPoint(b);
        if (da >= 0.0f)
            out.push_back(a);
        if ((da >= 0.0f) != (db >= 0.0f))
            out.push_back(a + (b - a) * (da / (da - db)));
    }
    return out;
}
} // namespace

void SetLightmapQueries(const LightmapQueries& queries)
{
    s_Lightmaps = queries;
}

// Bounds the light's outline on screen: a box for a point light, a pyramid for a spot. The faces
// are clipped to the near plane before the divide by w, since points behind the eye would
// otherwise project mirrored. Other light types produce no faces and so return false with a zero
// rectangle.
bool ComputeLightScreenRect(const Matrix4x4f& worldToClip, const Light& light, const Matrix4x4f& lightToWorld,
                            float outRect[4])
{
    std::vector<std::vector<Vector3f>> polygons;
    if (light.GetType() == kLightPoint)
    {
        const Vector3f c = lightToWorld.GetPosition();
        const float r = light.GetRange();
        for (int axis = 0; axis < 3; ++axis)
            for (int side = -1; side <= 1; side += 2)
            {
                std::vector<Vector3f> face;
                for (int corner = 0; corner < 4; ++corner)
                {
                    // The corners run (-r,-r), (r,-r), (r,r), (-r,r), around the edge of the face.
                    // ClipPolygon needs this order; a crossed order would not be a convex polygon.
                    const float u = (corner == 1 || corner == 2) ? r : -r;
                    const float v = corner >= 2 ? r : -r;
                    float p[3];
                    p[axis] = side * r;
                    p[(axis + 1) % 3] = u;
                    p[(axis + 2) % 3] = v;
                    face.push_back(c + Vector3f(p[0], p[1], p[2]));
                }
                polygons.push_back(face);
            }
    }
    else if (light.GetType() == kLightSpot)
    {
        Vector3f points[5];
        SpotPyramid(light, points);
        // The base, then four sides that each join the apex to two neighbouring base corners. The
        // modulo closes the ring: the last side uses corners 4 and 1.
        polygons.push_back({points[1], points[2], points[3], points[4]});
        for (int i = 0; i < 4; ++i)
            polygons.push_back({points[0], points[1 + i], points[1 + (i + 1) % 4]});
    }
    Plane nearPlane;
    // The near plane is where clip z equals -w, so the sum of the matrix's z and w rows gives its
    // normal and distance in world space.
    const Vector3f n(worldToClip.Get(3, 0) + worldToClip.Get(2, 0), worldToClip.Get(3, 1) + worldToClip.Get(2, 1),
                     worldToClip.Get(3, 2) + worldToClip.Get(2, 2));
    const float length = Magnitude(n);
    nearPlane.normal = n / (length > 0 ? length : 1.0f);
    nearPlane.distance = (worldToClip.Get(3, 3) + worldToClip.Get(2, 3)) / (length > 0 ? length : 1.0f);
    // Tightens the plane slightly: a distance of 10 becomes 9.999 and -10 becomes -10.001.
    nearPlane.distance -= 0.0001f * std::fabs(nearPlane.distance);
    // The limits start inverted, so if no point survives the clipping, both comparisons below fail
    // and the rectangle counts as empty.
    float minX = std::numeric_limits<float>::infinity(), minY = minX, maxX = -minX, maxY = -minX;
    for (const std::vector<Vector3f>& polygon : polygons)
        for (const Vector3f& p : ClipPolygon(polygon, nearPlane))
        {
            const float x = worldToClip[0] * p.x + worldToClip[4] * p.y + worldToClip[8] * p.z + worldToClip[12];
            const float y = worldToClip[1] * p.x + worldToClip[5] * p.y + worldToClip[9] * p.z + worldToClip[13];
            const float w = worldToClip[3] * p.x + worldToClip[7] * p.y + worldToClip[11] * p.z + worldToClip[15];
            if (std::fabs(w) < 1e-7f)
                continue;
            minX = std::min(minX, x / w);
            maxX = std::max(maxX, x / w);
            minY = std::min(minY, y / w);
            maxY = std::max(maxY, y / w);
        }
    // A span in one direction is enough here. FindVisibleLights later drops rectangles that are
    // too thin in either direction.
    const bool notEmpty = maxX > minX || maxY > minY;
    if (!notEmpty)
    {
        std::fill(outRect, outRect + 4, 0.0f);
        return false;
    }
    // Maps -1..1 to 0..1 and stores x, y, width and height: limits of -0.5 and 0.5 give x 0.25 and
    // width 0.5. Nothing is clamped, so a light that runs past the edge of the view yields values
    // outside 0..1.
    outRect[0] = (minX + 1.0f) * 0.5f;
    outRect[1] = (minY + 1.0f) * 0.5f;
    outRect[2] = (maxX - minX) * 0.5f;
    outRect[3] = (maxY - minY) * 0.5f;
    return true;
}

// Writes the records in a fixed order: the main light, other directional lights, on-screen spots,
// on-screen points, off-screen spots, off-screen points. The counts give the length of each block,
// so a new kind of record needs a place in this order and a count. Without a light manager the set
// stays empty.
void FindVisibleLights(const SceneCullingParameters& params, const ShadowCullData& shadow, VisibleLightSet& out)
{
    out.Clear();
    if (!HasLightManager())
        return;
    LightManager& manager = GetLightManager();
    const int total = manager.GetLightCount();
    std::vector<Light*> directional;
    std::vector<Candidate> spheres;
    directional.reserve(size_t(total));
    spheres.reserve(size_t(total));
    const bool shadowFlag = shadow.shadowDistance > shadow.nearClip;
    for (Light* light = manager.First(); light; light = manager.Next(light))
    {
        const int type = light->GetType();
        if (type == kLightBaked)
            continue;
        // A baked-only light is skipped only if it really was baked; otherwise it goes on as a
        // realtime light.
        if (light->GetActuallyLightmapped() && light->GetLightmappingMode() == kLightmappingBakedOnly)
            continue;
        if ((light->GetCullingMask() & params.cullingMask) == 0 || light->GetIntensity() < 0.01f ||
            !light->IsValidForRendering())
            continue;
        if (type == kLightDirectional)
            directional.push_back(light);
        else if (type == kLightSpot || type == kLightPoint)
        {
            // A spot's sphere around its apex must reach the rim of the cone, which lies at range
            // / cos(half angle): 10.35 for range 10 and a 30 degree angle.
            const float radius =
                type == kLightSpot ? light->GetRange() * light->GetInvCosHalfSpotAngle() : light->GetRange();
            spheres.push_back({light, light->GetWorldPosition(), radius, 1.0f});
        }
        else
            ErrorStringObject("Unsupported light type", light->GetInstanceID());
    }

    std::vector<Candidate> visible, offScreen;
    for (const Candidate& c : spheres)
    {
        // With radius 10, a distance of 4 is visible, 15 is off screen with fade 0.5, and 20 or
        // more is dropped.
        const float d = SmallestDistanceBehindPlanes(c.center, params.planes, params.planeCount);
        if (d < c.radius)
            visible.push_back(c);
        else if (d < 2.0f * c.radius)
        {
            Candidate off = c;
            off.fade = 1.0f - (d - c.radius) / c.radius;
            offScreen.push_back(off);
        }
    }

    CameraCullOutput* cull = params.cullOutput;
    if (params.occlusionForLights && cull && cull->occlusionVisibility)
    {
        // Each sphere is packed as four floats in the order of visible, so an index in the list
        // names the same light in both. The query narrows the list in place, and visible is
        // rebuilt from the indices that remain.
        std::vector<float> packed;
        for (const Candidate& c : visible)
            packed.insert(packed.end(), {c.center.x, c.center.y, c.center.z, c.radius});
        std::vector<int> indices(visible.size());
        for (size_t i = 0; i < visible.size(); ++i)
            indices[i] = int(i);
        OcclusionIndexList list;
        list.indices = indices.data();
        list.capacity = list.size = int(indices.size());
        OcclusionQueryLightVisibility(*cull->occlusionVisibility, packed.data(), list);
        std::vector<Candidate> kept;
        for (int i = 0; i < list.size; ++i)
            kept.push_back(visible[size_t(list.indices[i])]);
        visible.swap(kept);
    }

    // The main light: the largest score above 0, the earlier on ties.
    int main = -1;
    float best = 0.0f;
    for (size_t i = 0; i < directional.size(); ++i)
    {
        const float score = MainLightImportance(*directional[i]);
        if (score > best)
        {
            best = score;
            main = int(i);
        }
    }
    // A directional light reaches everywhere, so its record gets infinite extents, a full-size
    // rectangle and shadow range without any test.
    auto pushDirectional = [&](Light* light)
    {
        VisibleLight r = MakeRecord(*light);
        r.withinShadowRange = true;
        r.onScreen = true;
        const float inf = std::numeric_limits<float>::infinity();
        r.boundsExtents = Vector3f(inf, inf, inf);
        r.screenRect[2] = r.screenRect[3] = 1.0f;
        out.lights.push_back(r);
    };
    // The main light goes in first, so when hasMainLight is set it is the record at index 0.
    if (main >= 0)
    {
        pushDirectional(directional[size_t(main)]);
        out.hasMainLight = true;
    }
    for (size_t i = 0; i < directional.size(); ++i)
        if (int(i) != main)
            pushDirectional(directional[i]);
    out.directionalCount = int(directional.size());

    // Holds lights whose sphere passed but whose outline gave no screen rectangle, for instance
    // when it lies wholly behind the near plane. They join the off-screen lights, with fade 1,
    // after all on-screen records are written, which keeps the blocks in order.
    std::vector<Candidate> lateOffScreen;
    for (int type : {int(kLightSpot), int(kLightPoint)})
    {
        int count = 0;
        for (const Candidate& c : visible)
        {
            if (c.light->GetType() != type)
                continue;
            VisibleLight r = MakeRecord(*c.light);
            if (!ComputeLightScreenRect(shadow.shadowWorldToClip, *c.light, c.light->GetLightToWorldMatrix(),
                                        r.screenRect))
            {
                lateOffScreen.push_back(c);
                continue;
            }
            // Written as a negated test so that a NaN size is rejected too. These lights are
            // dropped entirely, not moved to the off-screen group.
            if (!(r.screenRect[2] > 1e-5f && r.screenRect[3] > 1e-5f))
                continue;
            r.onScreen = true;
            r.offScreen = false;
            r.fade = 1.0f;
            FillSpotOrPointRecord(r, c, shadow, shadowFlag, shadow.nearClip, shadow.farClip);
            out.lights.push_back(r);
            ++count;
        }
        (type == kLightSpot ? out.spotCount : out.pointCount) = count;
    }
    offScreen.insert(offScreen.end(), lateOffScreen.begin(), lateOffScreen.end());
    for (int type : {int(kLightSpot), int(kLightPoint)})
    {
        int count = 0;
        for (const Candidate& c : offScreen)
        {
            if (c.light->GetType() != type)
                continue;
            VisibleLight r = MakeRecord(*c.light);
            r.onScreen = false;
            r.offScreen = true;
            r.fade = c.fade;
            FillSpotOrPointRecord(r, c, shadow, shadowFlag, shadow.nearClip, shadow.farClip);
            r.onScreen = false;
            std::fill(r.screenRect, r.screenRect + 4, 0.0f);
            out.lights.push_back(r);
            ++count;
        }
        (type == kLightSpot ? out.offScreenSpotCount : out.offScreenPointCount) = count;
    }
    // Every record came from MakeRecord, the off-screen ones last.
    out.madeByCulling = true;
}

// Appends to out the positions of the lights that can affect one object, without clearing what is
// already there. Directional lights face only the lightmap and layer checks; spots and points must
// also pass a world box test and then a finer test in the object's local space.
void BuildObjectLightIndices(const VisibleLightSet& set, const AABB& worldBounds, const AABB& localBounds,
                             const Matrix4x4f& localToWorld, float inverseScale, uint32_t layerMask,
                             bool objectBaked, bool dualLightmaps, std::vector<int32_t>& out)
{
    for (size_t i = 0; i < set.lights.size(); ++i)
    {
        const VisibleLight& r = set.lights[i];
        // For a baked object, Auto lights are left out unless dual lightmaps are in use. A light
        // that was never lightmapped carries 0 here and passes.
        if (objectBaked && r.lightmapping == kLightmappingAuto && !dualLightmaps)
            continue;
        if ((uint32_t(r.cullingMask) & layerMask) == 0)
            continue;
        if (r.type == kLightSpot || r.type == kLightPoint)
        {
            // The cheap box test comes first, to spare most pairs the matrix work below.
            if (!IntersectAABBAABB(AABB(r.boundsCenter, r.boundsExtents), worldBounds))
                continue;
            const Light& light = *r.light;
            if (r.type == kLightSpot)
            {
                Matrix4x4f projection;
                const float range = light.GetRange();
                // The near plane is a tiny fraction of the range but at least 0.0001: range 100
                // gives 0.001, range 10 gives 0.0001.
                projection.SetPerspectiveFromCotangent(light.GetCotanHalfSpotAngle(),
                                                       std::max(0.0001f, 0.00001f * range), range);
                // The light shines along its +z axis while the projection looks down -z, so z is
                // flipped between the two. Including localToWorld yields the planes in the
                // object's space, where the local box fits more closely than its world box.
                Matrix4x4f flip;
                flip.SetScale(Vector3f(1, 1, -1));
                const Matrix4x4f m = MultiplyMatrices(
                    MultiplyMatrices(MultiplyMatrices(projection, flip), light.GetWorldToLightMatrix()), localToWorld);
                Plane planes[6];
                ExtractProjectionPlanes(m, planes);
                if (!IntersectAABBPlanes(planes, 6, localBounds))
                    continue;
            }
            else
            {
                // Dotting with unnormalized axes leaves one factor of the scale too many, and
                // going to local space divides by another, hence the squared inverse. At scale 2,
                // an offset of 6 along an axis gives 12 x 0.25 = 3, and a range of 10 becomes 5.
                // This holds for uniform scale only.
                const Vector3f offset = light.GetWorldPosition() - localToWorld.GetPosition();
                const Vector3f local(Dot(localToWorld.GetAxis(0), offset), Dot(localToWorld.GetAxis(1), offset),
                                     Dot(localToWorld.GetAxis(2), offset));
                Sphere sphere;
                sphere.center = local * (inverseScale * inverseScale);
                sphere.radius = light.GetRange() * inverseScale;
                if (!IntersectAABBSphere(sphere, localBounds))
                    continue;
            }
        }
        out.push_back(int32_t(i));
    }
}

// Entry point for a camera's lights. The visible lights must be found before the node loop, which
// stores indices into them.
void CullLightsAndObjectLights(SceneCullingParameters& params, CameraCullOutput& output)
{
    ShadowCullData fallback;
    const ShadowCullData& shadow = output.shadowCullData ? *output.shadowCullData : fallback;
    FindVisibleLights(params, shadow, output.visibleLights);
    CopyVisibleNodeTransforms(output);
    output.objectLightIndices.clear();
    output.objectLightOffsets.clear();
    if (params.needsPerObjectLights)
    {
        // Three lights per node is only a first guess at the capacity, not a limit.
        output.objectLightIndices.reserve(output.visibleNodes.size() * 3);
        output.objectLightOffsets.reserve(output.visibleNodes.size() + 1);
        const int mode = LightmapsMode();
        const bool dual = mode == 1;
        for (const VisibleNode& node : output.visibleNodes)
        {
            // Each node's start is recorded before its lights are added, and one closing entry
            // follows the loop. Node i therefore owns the indices from offsets[i] up to offsets[i
            // + 1]: nodes with 2, 0 and 3 lights give 0, 2, 2, 5.
            output.objectLightOffsets.push_back(int32_t(output.objectLightIndices.size()));
            const BaseRenderer& r = *node.renderer;
            const int layer = r.GetLayer();
            // Light probes make a node count as baked too, but only outside lightmap mode 1, on a
            // nonzero rendering path and for renderers that are not intermediate.
            const bool baked = r.IsLightmapped() || (mode != 1 && params.renderingPath != 0 && HasLightProbes() &&
                                                     !r.IsIntermediateRenderer() && r.UsesLightProbes());
            // A layer outside 0..31 gets an empty mask, which matches no light and avoids an
            // invalid shift.
            BuildObjectLightIndices(output.visibleLights, node.worldAABB, node.localAABB, node.worldMatrix,
                                    node.invScale, layer >= 0 && layer < 32 ? 1u << layer : 0u, baked, dual,
                                    output.objectLightIndices);
        }
        output.objectLightOffsets.push_back(int32_t(output.objectLightIndices.size()));
    }
    output.shadowedLights.clear();
    QualitySettings* quality = GetQualitySettingsPtr();
    // Without quality settings this is 0, and no light is listed for shadows.
    const int shadows = quality && quality->GetQualitySettingsCount() > 0 ? quality->GetCurrent().shadows : 0;
    for (size_t i = 0; i < output.visibleLights.lights.size(); ++i)
    {
        VisibleLight& r = output.visibleLights.lights[i];
        // Cleared before the off-screen skip, so those records end up with a null pointer as well.
        r.shadowedLight = nullptr;
        if (r.offScreen)
            continue;
        if (shadows != 0 && r.onScreen && r.withinShadowRange && r.light->GetShadows() != 0)
            output.shadowedLights.push_back(int32_t(i));
    }
    // The shadow entries point into the list once it has stopped growing.
    for (int32_t& index : output.shadowedLights)
        output.visibleLights.lights[size_t(index)].shadowedLight = &index;
}
