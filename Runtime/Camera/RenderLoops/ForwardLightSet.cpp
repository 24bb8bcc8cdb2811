#include "Runtime/Camera/RenderLoops/ForwardLightSet.h"

#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Camera/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <emmintrin.h>

#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/Light.h"

namespace
{
// The importance's terms that do not depend on the object, in the order
// Importance takes them.
float ImportanceBeforeAttenuation(const VisibleLight& record)
{
    const Light& light = *record.light;
    const ColorRGBAf& c = light.GetColor();
    float importance = light.GetIntensity() * (0.3f * c.r + 0.59f * c.g + 0.11f * c.b);
    if (record.type == kLightDirectional && light.GetShadows() != 0)
        importance *= 16.0f;
    return importance;
}

float RenderModeBonus(const VisibleLight& record)
{
    return record.renderMode == kLightRenderImportant      ? 1000.0f
           : record.renderMode == kLightRenderNotImportant ? -1000.0f
                                                           : 0.0f;
}

// A light's importance for an object at a point.
inline __attribute__((always_inline)) float Importance(const VisibleLight& record, const Vector3f& point)
{
    float importance = ImportanceBeforeAttenuation(record);
    if (record.type != kLightDirectional)
        importance *= record.light->AttenuationAt(SqrMagnitude(point - record.light->GetWorldPosition()));
    const float bonus = RenderModeBonus(record);
    if (bonus != 0.0f)
        importance += bonus;
    return importance;
}

// The importances of four lights at once, from their records' selection
// fields: the operations of Importance above, each with the same rounding
// (SSE's single-precision arithmetic), so the values are the very ones it
// gives; the two divisions of the attenuation are taken four lanes a step
// instead of one light after the other.
inline __attribute__((always_inline)) __m128 Importance4(const VisibleLight& r0, const VisibleLight& r1,
                                                         const VisibleLight& r2, const VisibleLight& r3,
                                                         const Vector3f& point)
{
    __m128 x = _mm_load_ps(r0.selectionPlace), y = _mm_load_ps(r1.selectionPlace),
           z = _mm_load_ps(r2.selectionPlace), range2 = _mm_load_ps(r3.selectionPlace);
    _MM_TRANSPOSE4_PS(x, y, z, range2);
    __m128 before = _mm_load_ps(r0.selectionImportance), attenuates = _mm_load_ps(r1.selectionImportance),
           bonus = _mm_load_ps(r2.selectionImportance), unused = _mm_load_ps(r3.selectionImportance);
    _MM_TRANSPOSE4_PS(before, attenuates, bonus, unused);
    // point - position, then its squared length as Dot adds it: (x² + y²) + z².
    const __m128 dx = _mm_sub_ps(_mm_set1_ps(point.x), x);
    const __m128 dy = _mm_sub_ps(_mm_set1_ps(point.y), y);
    const __m128 dz = _mm_sub_ps(_mm_set1_ps(point.z), z);
    const __m128 d2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 attenuation = _mm_div_ps(one, _mm_add_ps(one, _mm_div_ps(_mm_mul_ps(d2, _mm_set1_ps(25.0f)), range2)));
    const __m128 attenuated = _mm_cmpneq_ps(attenuates, _mm_setzero_ps());
    __m128 importance =
        _mm_or_ps(_mm_and_ps(attenuated, _mm_mul_ps(before, attenuation)), _mm_andnot_ps(attenuated, before));
    // ± 1000 where the render mode asks for it; the value as it is elsewhere
    // (an added 0 would turn -0 into +0).
    const __m128 plain = _mm_cmpeq_ps(bonus, _mm_setzero_ps());
    return _mm_or_ps(_mm_and_ps(plain, importance), _mm_andnot_ps(plain, _mm_add_ps(importance, bonus)));
}

// The importances of the lights, most important first. A light list is
// mostly a handful: up to 16 it is sorted by insertion in the very steps
// the library's sort takes for so few (a value before the first goes to
// the front, any other moves left past those it comes before), so the
// order, ties and all, is the one the library's sort gives; longer lists
// take the library's sort.
template <class Entry> void SortByImportance(Entry* begin, Entry* end)
{
    auto before = [](const Entry& a, const Entry& b) { return a.second > b.second; };
    if (end - begin > 16)
    {
        std::sort(begin, end, before);
        return;
    }
    if (begin == end)
        return;
    for (Entry* i = begin + 1; i < end; ++i)
    {
        const Entry value = *i;
        if (before(value, *begin))
        {
            std::move_backward(begin, i, i + 1);
            *begin = value;
            continue;
        }
        Entry* j = i;
        for (; before(value, *(j - 1)); --j)
            *j = *(j - 1);
        *j = value;
    }
}

// One lane of a vector in all four.
template <int Lane> inline __m128 Broadcast(__m128 v)
{
    return _mm_shuffle_ps(v, v, _MM_SHUFFLE(Lane, Lane, Lane, Lane));
}

// Adds to each lane's rank (as the mask's -1 lanes) whether key j is
// greater than the lane's key.
template <int Vectors, int Lane>
inline __attribute__((always_inline)) void CountGreater(const __m128* keys, __m128i* rank, int source)
{
    const __m128 kj = Broadcast<Lane>(keys[source]);
#pragma GCC unroll 4
    for (int v = 0; v < Vectors; ++v)
        rank[v] = _mm_sub_epi32(rank[v], _mm_castps_si128(_mm_cmpgt_ps(kj, keys[v])));
}

// Writes one lane's entry at its place (which is below the count: at most
// all the others are greater) and adds the place to the sum.
template <int Lane, class Entry>
inline __attribute__((always_inline)) void PlaceLane(__m128i rank, __m128 key, const int32_t* lightIndices,
                                                     Entry* out, int& sum)
{
    const int place = _mm_cvtsi128_si32(_mm_shuffle_epi32(rank, _MM_SHUFFLE(Lane, Lane, Lane, Lane)));
    Entry& entry = out[place];
    entry.first = lightIndices[Lane];
    entry.second = _mm_cvtss_f32(Broadcast<Lane>(key));
    sum += place;
}

// The importances of 4 × (Vectors - 1) + 1 to 4 × Vectors lights, four a
// step (a short last step repeats its last light), then a rank sort: an
// entry's place is the count of greater keys, found without a branch on
// the keys (the insertion sort of a handful mispredicts about once an
// entry). Those places are all different, the order the insertion sort
// gives, when no two keys are equal and none is NaN, which is when they
// add up to 0 + 1 + ... + (count - 1) (equal keys share the lowest place
// of their run, a NaN is greater than none and counts no other, so either
// lowers the sum); otherwise the list takes the insertion sort. The
// vector count is fixed so that the keys and ranks stay in registers.
template <int Vectors, class Entry>
void FillImportanceRanked(const int32_t* lightIndices, int count, const VisibleLightSet& lights,
                          const Vector3f& point, Entry* out, bool cached)
{
    __m128 keys[Vectors];
    alignas(16) float values[4 * Vectors];
    const VisibleLight* base = lights.lights.data();
    const int last = count - 1;
    if (!cached)
    {
        for (int i = 0; i < count; ++i)
        {
            out[i].first = lightIndices[i];
            out[i].second = Importance(base[lightIndices[i]], point);
        }
        SortByImportance(out, out + count);
        return;
    }
#pragma GCC unroll 4
    for (int v = 0; v < Vectors; ++v)
    {
        const int at = 4 * v;
        keys[v] = Importance4(base[lightIndices[std::min(at, last)]], base[lightIndices[std::min(at + 1, last)]],
                              base[lightIndices[std::min(at + 2, last)]], base[lightIndices[std::min(at + 3, last)]],
                              point);
        _mm_store_ps(values + at, keys[v]);
    }
    __m128i rank[Vectors];
#pragma GCC unroll 4
    for (int v = 0; v < Vectors; ++v)
        rank[v] = _mm_setzero_si128();
#pragma GCC unroll 4
    for (int source = 0; source < Vectors - 1; ++source)
    {
        CountGreater<Vectors, 0>(keys, rank, source);
        CountGreater<Vectors, 1>(keys, rank, source);
        CountGreater<Vectors, 2>(keys, rank, source);
        CountGreater<Vectors, 3>(keys, rank, source);
    }
    const int rest = count - 4 * (Vectors - 1);
    CountGreater<Vectors, 0>(keys, rank, Vectors - 1);
    if (rest >= 2)
        CountGreater<Vectors, 1>(keys, rank, Vectors - 1);
    if (rest >= 3)
        CountGreater<Vectors, 2>(keys, rank, Vectors - 1);
    if (rest >= 4)
        CountGreater<Vectors, 3>(keys, rank, Vectors - 1);
    // Each entry goes to its place straight from the registers (a scalar
    // load of a vector just stored waits on the store).
    int sum = 0;
#pragma GCC unroll 4
    for (int v = 0; v < Vectors; ++v)
    {
        const int lanes = v < Vectors - 1 ? 4 : rest;
        PlaceLane<0>(rank[v], keys[v], lightIndices + 4 * v, out, sum);
        if (lanes >= 2)
            PlaceLane<1>(rank[v], keys[v], lightIndices + 4 * v, out, sum);
        if (lanes >= 3)
            PlaceLane<2>(rank[v], keys[v], lightIndices + 4 * v, out, sum);
        if (lanes >= 4)
            PlaceLane<3>(rank[v], keys[v], lightIndices + 4 * v, out, sum);
    }
    if (sum != count * (count - 1) / 2)
    {
        // Places shared or left out: the list, as it came, by insertion.
        for (int i = 0; i < count; ++i)
        {
            out[i].first = lightIndices[i];
            out[i].second = values[i];
        }
        SortByImportance(out, out + count);
    }
}

// Whether every listed record holds its light's selection values
// (CacheLightSelection).
inline bool SelectionCached(const VisibleLight& record)
{
    return record.selectionLight == record.light;
}

bool AllSelectionsCached(const int32_t* lightIndices, int count, const VisibleLightSet& lights)
{
    if (lights.madeByCulling)
        return true;
    bool cached = true;
    for (int i = 0; i < count; ++i)
        cached &= SelectionCached(lights.lights[size_t(lightIndices[i])]);
    return cached;
}

// `cached`: AllSelectionsCached of the list, which the caller may have found
// on a walk of its own.
template <class Entry>
void FillImportance(const int32_t* lightIndices, int count, const VisibleLightSet& lights, const Vector3f& point,
                    Entry* out, bool cached)
{
    switch ((count + 3) >> 2)
    {
    case 1:
        if (count >= 2)
            return FillImportanceRanked<1>(lightIndices, count, lights, point, out, cached);
        break;
    case 2:
        return FillImportanceRanked<2>(lightIndices, count, lights, point, out, cached);
    case 3:
        return FillImportanceRanked<3>(lightIndices, count, lights, point, out, cached);
    case 4:
        return FillImportanceRanked<4>(lightIndices, count, lights, point, out, cached);
    default:
        break;
    }
    for (int i = 0; i < count; ++i)
    {
        out[i].first = lightIndices[i];
        out[i].second = Importance(lights.lights[size_t(lightIndices[i])], point);
    }
    SortByImportance(out, out + count);
}

// An importance list entry on the stack, left uninitialised until filled.
struct LocalImportance
{
    int first;
    float second;
};

// Room on the stack for the light lists of this many lights; longer lists
// take a thread's scratch vectors.
constexpr int kLocalLights = 32;
} // namespace

void CacheLightSelection(VisibleLight& record)
{
    const Light& light = *record.light;
    const Vector3f& position = light.GetWorldPosition();
    record.selectionPlace[0] = position.x;
    record.selectionPlace[1] = position.y;
    record.selectionPlace[2] = position.z;
    record.selectionPlace[3] = light.GetRange() * light.GetRange();
    record.selectionImportance[0] = ImportanceBeforeAttenuation(record);
    record.selectionImportance[1] = record.type == kLightDirectional ? 0.0f : 1.0f;
    record.selectionImportance[2] = RenderModeBonus(record);
    record.selectionImportance[3] = 0.0f;
    const ColorRGBAf color = GammaToActiveColorSpace(light.GetColor());
    record.selectionColor[0] = color.r;
    record.selectionColor[1] = color.g;
    record.selectionColor[2] = color.b;
    record.selectionColor[3] = light.GetIntensity();
    record.selectionLight = &light;
}

void ComputeLightImportance(const int32_t* lightIndices, int count, const VisibleLightSet& lights,
                            const Vector3f& point, LightImportanceList& out)
{
    out.resize(size_t(std::max(count, 0)));
    FillImportance(lightIndices, count, lights, point, out.data(), AllSelectionsCached(lightIndices, count, lights));
}

namespace
{
// The squared radius of the object's local bounds at its scale: 1 /
// invScale, which is 1 for the common unscaled object.
inline float ObjectRadius2(const VisibleNode& node)
{
    const float scale = node.invScale != 0.0f && node.invScale != 1.0f ? 1.0f / node.invScale : 1.0f;
    return SqrMagnitude(node.localAABB.m_Extent * scale);
}

// One light's contribution to the 27 coefficients, from the light's
// direction as seen from the object (zero for none), its colour and its
// weight k (intensity, attenuation and the caller's weight not yet in).
inline __attribute__((always_inline)) void AddDirectionToSH(const Vector3f& direction, float k, const float rgb[3],
                                                            float weight, float sh[27])
{
    const float f = k * 2.0f * weight * 2.956793f;
    const float color[3] = {rgb[0] * f, rgb[1] * f, rgb[2] * f};
    const float x = direction.x, y = direction.y, z = direction.z;
    // A light without a direction (at the object's centre) is pure ambient:
    // it adds to the constant coefficient only.
    if (x == 0.0f && y == 0.0f && z == 0.0f)
    {
        for (int ch = 0; ch < 3; ++ch)
            sh[ch] += color[ch] * 0.2820948f;
        return;
    }
    // The nine basis values, each with the scalar expression's operations
    // in its order: 0.2820948, -0.4886025 y, 0.4886025 z, -0.4886025 x,
    // then (1.0925485 x) y, (-1.0925485 y) z, 0.9461747 (z² - 1/3),
    // (-1.0925485 x) z, and 0.5462742 (x² - y²).
    const __m128 low = _mm_mul_ps(_mm_setr_ps(0.2820948f, -0.4886025f, 0.4886025f, -0.4886025f),
                                  _mm_setr_ps(1.0f, y, z, x));
    const __m128 high = _mm_mul_ps(_mm_mul_ps(_mm_setr_ps(1.0925485f, -1.0925485f, 0.9461747f, -1.0925485f),
                                              _mm_setr_ps(x, y, 1.0f, x)),
                                   _mm_setr_ps(y, z, z * z - 1.0f / 3.0f, z));
    const float last = 0.5462742f * (x * x - y * y);
    // Coefficient i gains color[i % 3] × basis[i / 3]: the colours repeat
    // every three lanes and each basis value three times, four lanes a
    // step; the same products and sums as one coefficient at a time.
    const __m128 rgbr = _mm_setr_ps(color[0], color[1], color[2], color[0]);
    const __m128 c0 = rgbr;                                            // r g b r
    const __m128 c1 = _mm_shuffle_ps(rgbr, rgbr, _MM_SHUFFLE(1, 0, 2, 1)); // g b r g
    const __m128 c2 = _mm_shuffle_ps(rgbr, rgbr, _MM_SHUFFLE(2, 1, 0, 2)); // b r g b
    auto add = [sh](int at, __m128 colors, __m128 basis) {
        _mm_storeu_ps(sh + at, _mm_add_ps(_mm_loadu_ps(sh + at), _mm_mul_ps(colors, basis)));
    };
    add(0, c0, _mm_shuffle_ps(low, low, _MM_SHUFFLE(1, 0, 0, 0)));
    add(4, c1, _mm_shuffle_ps(low, low, _MM_SHUFFLE(2, 2, 1, 1)));
    add(8, c2, _mm_shuffle_ps(low, low, _MM_SHUFFLE(3, 3, 3, 2)));
    add(12, c0, _mm_shuffle_ps(high, high, _MM_SHUFFLE(1, 0, 0, 0)));
    add(16, c1, _mm_shuffle_ps(high, high, _MM_SHUFFLE(2, 2, 1, 1)));
    add(20, c2, _mm_shuffle_ps(high, high, _MM_SHUFFLE(3, 3, 3, 2)));
    sh[24] += color[0] * last;
    sh[25] += color[1] * last;
    sh[26] += color[2] * last;
}

// A point or spot light's direction from the object's centre (zero when
// the light sits at it) and its weight for the harmonics: the intensity,
// scaled down where the object is wider than the light's range, times the
// attenuation at the distance (at least the object's radius).
inline __attribute__((always_inline)) Vector3f LocalLightDirection(const Vector3f& offset, float r2, float range2,
                                                                   float& k)
{
    Vector3f direction(0, 0, 0);
    const float length = Magnitude(offset);
    if (length > 1e-5f)
    {
        // offset / length, the three divisions in one.
        alignas(16) float quotient[4];
        _mm_store_ps(quotient, _mm_div_ps(_mm_setr_ps(offset.x, offset.y, offset.z, 1.0f), _mm_set1_ps(length)));
        direction = Vector3f(quotient[0], quotient[1], quotient[2]);
    }
    if (r2 > range2)
        k *= range2 / r2;
    const float d2 = std::max(SqrMagnitude(offset), r2);
    // AttenuationAt's operations, on the range² at hand.
    k *= 1.0f / (1.0f + d2 * 25.0f / range2);
    return direction;
}

// AddLightToSH for a record that holds its light's selection values, with
// the object's radius² found once for all its lights.
inline __attribute__((always_inline)) void AddCachedLightToSH(const VisibleNode& node, float r2,
                                                              const VisibleLight& record, float sh[27], float weight)
{
    float k = record.selectionColor[3];
    Vector3f direction;
    if (record.type == kLightDirectional)
        direction = -record.light->GetWorldDirection();
    else
        direction = LocalLightDirection(Vector3f(record.selectionPlace[0], record.selectionPlace[1],
                                                 record.selectionPlace[2]) -
                                            node.worldAABB.m_Center,
                                        r2, record.selectionPlace[3], k);
    AddDirectionToSH(direction, k, record.selectionColor, weight, sh);
}
} // namespace

void AddLightToSH(const VisibleNode& node, const VisibleLight& record, float sh[27], float weight)
{
    const Light& light = *record.light;
    // The record's cached values when they are its light's (see
    // CacheLightSelection), else the light's own.
    if (record.selectionLight == &light)
        return AddCachedLightToSH(node, ObjectRadius2(node), record, sh, weight);
    float k = light.GetIntensity();
    const Vector3f direction =
        record.type == kLightDirectional
            ? -light.GetWorldDirection()
            : LocalLightDirection(light.GetWorldPosition() - node.worldAABB.m_Center, ObjectRadius2(node),
                                  light.GetRange() * light.GetRange(), k);
    const ColorRGBAf c = GammaToActiveColorSpace(light.GetColor());
    const float rgb[3] = {c.r, c.g, c.b};
    AddDirectionToSH(direction, k, rgb, weight, sh);
}

size_t BuildForwardLightSet(LightSetBuffer& buffer, const int32_t* lightIndices, int count,
                            const VisibleLightSet& lights, const VisibleNode& node, bool objectLightmapped,
                            bool dualLightmaps, bool vertexLitOnly, int pixelLightLimit, bool noAddPass,
                            const ColorRGBAf& ambient, int deviceMaxLights)
{
    LightProbes* probes = node.renderer && !node.renderer->IsIntermediateRenderer() && node.renderer->UsesLightProbes()
                              ? GetLightProbes()
                              : nullptr;
    const bool usesProbes = probes && probes->GetProbeCount() > 0;
    // The lights up to the first off-screen one, and whether their records
    // hold their selection values, in one walk.
    int used = count;
    bool cached = true;
    if (lights.madeByCulling)
    {
        // Every record is cached and the off-screen ones are the last: the
        // indices alone tell where the list's first off-screen light is.
        const int32_t firstOffScreen =
            int32_t(lights.lights.size()) - lights.offScreenSpotCount - lights.offScreenPointCount;
        // (Without off-screen lights every index is below it.)
        if (!vertexLitOnly && firstOffScreen < int32_t(lights.lights.size()))
            for (int i = 0; i < count; ++i)
                if (lightIndices[i] >= firstOffScreen)
                {
                    used = i;
                    break;
                }
    }
    else
        for (int i = 0; i < count; ++i)
        {
            const VisibleLight& record = lights.lights[size_t(lightIndices[i])];
            if (record.offScreen && !vertexLitOnly)
            {
                used = i;
                break;
            }
            cached &= SelectionCached(record);
        }
    used = std::max(used, 0);

    // The importances are kept on the stack (or, for long lists, in the
    // thread's scratch vector, grown once to the light count). The set is
    // built where the buffer will hold it: room for the header and every
    // light it can list (each listed light once, the faded pixel light
    // twice, or up to eight vertex-lit ones) is added first, and the size
    // cut to the set at the end. Vertex lights are at most four, plus the
    // faded pixel light before the list is cut: they are kept apart and go
    // after the pixel lights once those are known.
    LocalImportance localSorted[kLocalLights];
    LocalImportance* sorted = localSorted;
    if (used > kLocalLights)
    {
        static thread_local std::vector<LocalImportance> longSorted;
        longSorted.resize(size_t(used));
        sorted = longSorted.data();
    }
    FillImportance(lightIndices, used, lights, node.worldAABB.m_Center, sorted, cached);
    // Zeroed, so the faded pixel light's shift below moves a fixed four.
    const VisibleLight* vertex[8] = {};

    const size_t offset = buffer.size();
    uint8_t* const at = buffer.Extend(sizeof(ForwardLightSet) + sizeof(void*) * size_t(used + 8));
    ForwardLightSet& s = *reinterpret_cast<ForwardLightSet*>(at);
    const VisibleLight** const pixel = reinterpret_cast<const VisibleLight**>(at + sizeof(ForwardLightSet));
    // The records' base, read once: the light pointers written below could
    // otherwise be the vector's own and have it read again at every light.
    const VisibleLight* const records = lights.lights.data();

    // Every field is set, and the padding after the coefficients is zeroed,
    // so equal sets are equal bytes in the buffer.
    std::memset(reinterpret_cast<uint8_t*>(&s) + sizeof(s.sh), 0, offsetof(ForwardLightSet, mainLight) - sizeof(s.sh));
    // 27 zeros by vector stores: a string store's start-up costs more, and
    // the compiler, seeing zeros, would merge the stores into one (hence
    // the zero it cannot see through). The lit sets' first three hold the
    // ambient term, stored with the first vector: the harmonics' vector
    // reads of the coefficients then each match one earlier store, which
    // the processor forwards (three scalar stores under one vector read
    // would make the read wait for them to reach the cache).
    __m128 zero = _mm_setzero_ps();
    asm("" : "+x"(zero));
    const __m128 ambientTerm = _mm_mul_ps(_mm_setr_ps(ambient.r, ambient.g, ambient.b, 0.0f), _mm_set1_ps(3.5449078f));
    _mm_storeu_ps(s.sh, vertexLitOnly ? zero : ambientTerm);
    for (int i = 4; i < 24; i += 4)
        _mm_storeu_ps(s.sh + i, zero);
    s.sh[24] = s.sh[25] = s.sh[26] = _mm_cvtss_f32(zero);
    s.lastPixelLightFade = s.lastVertexLightFade = 1.0f;

    // The header's light fields and counts, the vertex lights after the
    // pixel lights, and the buffer cut to the set.
    auto finish = [&](const VisibleLight* mainLight, int pixelCount, int vertexCount) __attribute__((always_inline))
    {
        s.mainLight = mainLight;
        s.pixelLightCount = pixelCount;
        s.vertexLightCount = vertexCount;
        // All eight, zeros past the count included, in place of a loop the
        // compiler makes a call of: the room holds them, and past the set's
        // size the bytes are not the set's.
        std::memcpy(pixel + pixelCount, vertex, sizeof(vertex));
        buffer.resize(offset + s.GetByteSize());
        return offset;
    };

    if (vertexLitOnly)
    {
        const int n = std::min(std::min(deviceMaxLights, 8), used);
        for (int i = 0; i < n; ++i)
            vertex[i] = records + sorted[i].first;
        return finish(nullptr, 0, std::max(n, 0));
    }
    const uint32_t layerBit = node.renderer && node.renderer->GetLayer() >= 0 && node.renderer->GetLayer() < 32
                                  ? 1u << node.renderer->GetLayer()
                                  : 0u;
    const VisibleLight* first = lights.lights.empty() ? nullptr : records;
    // The walk keeps the main light and the counts in locals: the set's
    // header shares its memory with the pixel lights written in between,
    // so its fields would be stored and read back at every light.
    const VisibleLight* mainLight = nullptr;
    if (lights.hasMainLight && first && (uint32_t(first->cullingMask) & layerBit) && !first->hasCookie &&
        !(usesProbes && !dualLightmaps && first->lightmapping == kLightmappingAuto))
        mainLight = first;
    int pixelCount = 0, vertexCount = 0;
    int fadeIndex = -1;
    const float radius2 = ObjectRadius2(node);
    auto addToSH = [&](const VisibleLight& rec) __attribute__((always_inline))
    {
        if (cached)
            AddCachedLightToSH(node, radius2, rec, s.sh, 1.0f);
        else
            AddLightToSH(node, rec, s.sh, 1.0f);
    };
    int i = 0;
    // The common lights first: on an object that is not lightmapped and
    // with an additive pass, a light of the automatic render mode without a
    // cookie takes the steps of the walk below that such a light can take,
    // with fewer tests. The first other light goes on in that walk.
    if (!objectLightmapped && !noAddPass)
        for (; i < used; ++i)
        {
            const VisibleLight* rec = records + sorted[i].first;
            if (rec->renderMode != kLightRenderAuto || rec->hasCookie)
                break;
            if (rec == first && mainLight)
                continue;
            if (!mainLight && rec->type == kLightDirectional)
            {
                mainLight = rec;
                continue;
            }
            if (pixelCount < pixelLightLimit)
            {
                pixel[pixelCount++] = rec;
                if (pixelCount == pixelLightLimit)
                    fadeIndex = i;
                continue;
            }
            if (rec->type == kLightDirectional || vertexCount >= 4)
                addToSH(*rec);
            else
                vertex[vertexCount++] = rec;
        }
    for (; i < used; ++i)
    {
        const VisibleLight* rec = records + sorted[i].first;
        const bool rtOnBaked = objectLightmapped && rec->lightmapping == kLightmappingRealtimeOnly;
        if (rec == first && mainLight && !rtOnBaked)
            continue;
        if (!mainLight && rec->type == kLightDirectional && rec->renderMode != kLightRenderNotImportant &&
            !rec->hasCookie && !rtOnBaked)
        {
            mainLight = rec;
            continue;
        }
        const bool pixelCandidate = rec->renderMode == kLightRenderImportant ||
                                    (rec->renderMode == kLightRenderAuto && pixelCount < pixelLightLimit);
        if (pixelCandidate && !noAddPass)
        {
            pixel[pixelCount++] = rec;
            if (pixelCount == pixelLightLimit && rec->renderMode != kLightRenderImportant)
                fadeIndex = i;
            continue;
        }
        if (objectLightmapped)
            continue;
        if (rec->type == kLightDirectional || vertexCount >= 4)
            addToSH(*rec);
        else
            vertex[vertexCount++] = rec;
    }

    const int total = used;
    auto imp = [&](int i) { return sorted[i].second; };
    int lastVertex = pixelCount + vertexCount - 1;
    if (fadeIndex >= 1 && fadeIndex < total - 1 && imp(fadeIndex - 1) - imp(fadeIndex + 1) < 1000.0f)
    {
        const float fade = std::min(1.0f, std::max(0.0f, (imp(fadeIndex) - imp(fadeIndex + 1)) /
                                                             (imp(fadeIndex - 1) - imp(fadeIndex + 1) + 0.001f)));
        s.lastPixelLightFade = fade;
        if (!objectLightmapped)
        {
            const VisibleLight* rec = records + sorted[fadeIndex].first;
            if (rec->type == kLightDirectional)
                AddLightToSH(node, *rec, s.sh, 1.0f - fade);
            else
            {
                // The faded pixel light also becomes the first vertex light;
                // the list keeps its first four. The list holds at most
                // four, and zeros past them: four move up, in registers
                // (the library's move would be a call).
                const VisibleLight* const moved[4] = {vertex[0], vertex[1], vertex[2], vertex[3]};
                vertex[0] = rec;
                for (int j = 0; j < 4; ++j)
                    vertex[j + 1] = moved[j];
                ++vertexCount;
                if (vertexCount > 4)
                {
                    vertexCount = 4;
                    lastVertex -= 1;
                }
            }
        }
    }
    if (usesProbes)
        if (Renderer* renderer = dynamic_cast<Renderer*>(node.renderer))
        {
            float probeSH[27];
            int cell = -1;
            probes->GetInterpolatedLightProbe(renderer->GetLightProbeSamplePosition(node.worldAABB.m_Center), renderer,
                                              probeSH, cell);
            for (int i = 0; i < 27; ++i)
                s.sh[i] += probeSH[i];
        }
    if (vertexCount >= 1)
    {
        s.lastVertexLightFade = 1.0f;
        const int L = lastVertex;
        if (L >= 1 && L < total - 1 && imp(L - 1) - imp(L + 1) < 1000.0f)
            s.lastVertexLightFade =
                std::min(1.0f, std::max(0.0f, (imp(L) - imp(L + 1)) / (imp(L - 1) - imp(L + 1) + 0.001f)));
    }
    return finish(mainLight, pixelCount, vertexCount);
}

size_t SelectVertexLitLights(LightSetBuffer& buffer, const int32_t* lightIndices, int count,
                             const VisibleLightSet& lights, const VisibleNode& node, int deviceMaxLights)
{
    LightImportanceList sorted;
    ComputeLightImportance(lightIndices, count, lights, node.worldAABB.m_Center, sorted);
    const int n = std::min(std::min(deviceMaxLights, 8), int(sorted.size()));
    const size_t offset = buffer.size();
    buffer.resize(offset + sizeof(int) + sizeof(void*) * size_t(n));
    std::memcpy(buffer.data() + offset, &n, sizeof(int));
    for (int i = 0; i < n; ++i)
    {
        const VisibleLight* light = &lights.lights[size_t(sorted[size_t(i)].first)];
        std::memcpy(buffer.data() + offset + sizeof(int) + sizeof(void*) * size_t(i), &light, sizeof(light));
    }
    return offset;
}
