/*
 * Turns closed contours into polygons or boundary loops with a sweep over a half-edge mesh.
 * AddContour builds the mesh; Tessellate projects it onto a plane, runs the sweep, extracts the
 * inside faces and writes them into arrays owned by the tessellator. The mesh is used up by each
 * Tessellate call, while the results live until the next call or Destroy. Memory comes from the
 * allocator record stored in the tessellator, and running out of it is reported through
 * outOfMemory or a TessAbort.
 */
#include "Runtime/Geometry/Tessellation/PolygonTessellator.h"
#include "Runtime/Geometry/Tessellation/TessSweepStructures.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
// Zero-byte requests get a real block, so an empty result still succeeds.
void* HeapAlloc(void*, size_t size) { return std::malloc(size ? size : 1); }
void* HeapRealloc(void*, void* p, size_t size) { return std::realloc(p, size ? size : 1); }
void HeapFree(void*, void* p) { std::free(p); }

// Also supplies the block sizes that Create fills in where a caller's record has 0.
const TessellatorAllocator kDefaultAllocator = {
    HeapAlloc, HeapRealloc, HeapFree, nullptr, 512, 512, 256, 512, 256, 0,
};

// Pointers and counts are cleared after freeing, so it can be called repeatedly, as the failure
// path of Tessellate does.
void FreeResults(PolygonTessellator* tess)
{
    TessellatorAllocator& a = tess->allocator;
    if (tess->vertices)
        a.free(a.userData, tess->vertices);
    if (tess->vertexIndices)
        a.free(a.userData, tess->vertexIndices);
    if (tess->elements)
        a.free(a.userData, tess->elements);
    tess->vertices = nullptr;
    tess->vertexIndices = nullptr;
    tess->elements = nullptr;
    tess->vertexCount = 0;
    tess->elementCount = 0;
}

void* AllocArray(PolygonTessellator* tess, size_t count, size_t itemSize)
{
    // Refuses a product that would wrap around to a small size. A count of 0 still asks for zero
    // bytes, so an allocator that answers that with null turns an empty result into a failure.
    if (itemSize && count > SIZE_MAX / itemSize)
        return nullptr;
    return tess->allocator.alloc(tess->allocator.userData, count * itemSize);
}

// Compares magnitudes, and a tie goes to the lower axis: (-3, 2, 3) gives 0.
int LongestAxis(const float v[3])
{
    int i = std::fabs(v[1]) > std::fabs(v[0]) ? 1 : 0;
    if (std::fabs(v[2]) > std::fabs(v[i]))
        i = 2;
    return i;
}

// Takes the two vertices farthest apart along the widest axis, then the third vertex that spans
// the largest triangle with them; the cross product is the normal, not normalised. For v1 (0,0,0),
// v2 (4,0,0) and a vertex at (4,3,0) it is (0,0,-12). Its sign is arbitrary, which
// CheckOrientation deals with.
void ComputeNormal(PolygonTessellator* tess, float norm[3])
{
    TessVertex* vHead = &tess->mesh->vHead;
    float minVal[3], maxVal[3];
    TessVertex* minVert[3];
    TessVertex* maxVert[3];
    TessVertex* first = vHead->next;
    for (int i = 0; i < 3; ++i)
    {
        // Reads x, y and z as an array, so they must remain adjacent floats in TessVertex.
        const float c = (&first->x)[i];
        minVal[i] = maxVal[i] = c;
        minVert[i] = maxVert[i] = first;
    }
    for (TessVertex* v = first; v != vHead; v = v->next)
        for (int i = 0; i < 3; ++i)
        {
            const float c = (&v->x)[i];
            if (c < minVal[i]) { minVal[i] = c; minVert[i] = v; }
            if (c > maxVal[i]) { maxVal[i] = c; maxVert[i] = v; }
        }

    int i = 0;
    if (maxVal[1] - minVal[1] > maxVal[0] - minVal[0])
        i = 1;
    if (maxVal[2] - minVal[2] > maxVal[i] - minVal[i])
        i = 2;
    // No extent on the widest axis means that all vertices coincide, so a fixed normal is used.
    if (minVal[i] >= maxVal[i])
    {
        norm[0] = 0;
        norm[1] = 0;
        norm[2] = 1;
        return;
    }

    TessVertex* v1 = minVert[i];
    TessVertex* v2 = maxVert[i];
    const float d1[3] = {v1->x - v2->x, v1->y - v2->y, v1->z - v2->z};
    float maxLen2 = 0;
    for (TessVertex* v = first; v != vHead; v = v->next)
    {
        const float d2[3] = {v->x - v2->x, v->y - v2->y, v->z - v2->z};
        const float tn[3] = {d1[1] * d2[2] - d1[2] * d2[1], d1[2] * d2[0] - d1[0] * d2[2], d1[0] * d2[1] - d1[1] * d2[0]};
        const float len2 = tn[0] * tn[0] + tn[1] * tn[1] + tn[2] * tn[2];
        if (len2 > maxLen2)
        {
            maxLen2 = len2;
            norm[0] = tn[0];
            norm[1] = tn[1];
            norm[2] = tn[2];
        }
    }
    // When all points lie on one line every cross product is zero, so a unit axis is chosen to
    // keep the normal from being zero.
    if (maxLen2 <= 0)
    {
        norm[0] = norm[1] = norm[2] = 0;
        norm[LongestAxis(d1)] = 1;
    }
}

// Sums twice the signed area over the contours and mirrors t if it is negative. Going round the
// unit square (0,0), (1,0), (1,1), (0,1) adds 0, 0, 2 and 0, so counter-clockwise is positive.
void CheckOrientation(PolygonTessellator* tess)
{
    TessMesh* mesh = tess->mesh;
    float area = 0;
    for (TessFace* f = mesh->fHead.next; f != &mesh->fHead; f = f->next)
    {
        TessHalfEdge* e = f->anEdge;
        // Each contour is bordered by two faces with opposite windings; counting both would cancel
        // the area.
        if (e->winding <= 0)
            continue;
        do
        {
            area += (e->org->s - e->dst()->s) * (e->org->t + e->dst()->t);
            e = e->lnext;
        }
        while (e != f->anEdge);
    }
    if (area < 0)
    {
        // The stored axis is flipped along with the coordinates, so the two still describe the
        // same projection.
        for (TessVertex* v = mesh->vHead.next; v != &mesh->vHead; v = v->next)
            v->t = -v->t;
        tess->tAxis[0] = -tess->tAxis[0];
        tess->tAxis[1] = -tess->tAxis[1];
        tess->tAxis[2] = -tess->tAxis[2];
    }
}

// Projects by dropping the normal's longest axis, so s and t are plain coordinates, with t negated
// when that normal component is not positive. For (0,0,1) the point (4,3,0) becomes s 4, t 3; for
// (0,0,-12) it becomes s 4, t -3.
void ProjectToSweepPlane(PolygonTessellator* tess)
{
    TessVertex* vHead = &tess->mesh->vHead;
    float norm[3] = {tess->normal[0], tess->normal[1], tess->normal[2]};
    bool computed = false;
    if (norm[0] == 0 && norm[1] == 0 && norm[2] == 0)
    {
        ComputeNormal(tess, norm);
        computed = true;
    }
    const int i = LongestAxis(norm);
    float* s = tess->sAxis;
    float* t = tess->tAxis;
    s[0] = s[1] = s[2] = 0;
    t[0] = t[1] = t[2] = 0;
    s[(i + 1) % 3] = 1;
    t[(i + 1) % 3] = norm[i] > 0 ? -0.0f : 0.0f;
    t[(i + 2) % 3] = norm[i] > 0 ? 1.0f : -1.0f;

    for (TessVertex* v = vHead->next; v != vHead; v = v->next)
    {
        v->s = v->x * s[0] + v->y * s[1] + v->z * s[2];
        v->t = v->x * t[0] + v->y * t[1] + v->z * t[2];
    }
    // Only a computed normal has an arbitrary sign; one given by the caller decides the
    // orientation itself.
    if (computed)
        CheckOrientation(tess);

    // The bounds are measured last because CheckOrientation may have negated every t.
    TessVertex* first = vHead->next;
    if (first == vHead)
    {
        tess->bmin[0] = tess->bmin[1] = tess->bmax[0] = tess->bmax[1] = 0;
        return;
    }
    tess->bmin[0] = tess->bmax[0] = first->s;
    tess->bmin[1] = tess->bmax[1] = first->t;
    for (TessVertex* v = first->next; v != vHead; v = v->next)
    {
        if (v->s < tess->bmin[0]) tess->bmin[0] = v->s;
        if (v->s > tess->bmax[0]) tess->bmax[0] = v->s;
        if (v->t < tess->bmin[1]) tess->bmin[1] = v->t;
        if (v->t > tess->bmax[1]) tess->bmax[1] = v->t;
    }
}

// Numbers the vertices and faces first, then allocates and fills the arrays. An element has
// polygonSize vertex slots, followed in connected mode by as many neighbour slots; with size 4
// that makes 8 ints, and a triangle fills its first four as a, b, c, -1.
bool WritePolygons(PolygonTessellator* tess, int elementType, int polygonSize, int vertexSize)
{
    TessMesh* mesh = tess->mesh;
    if (polygonSize > 3 && !TessMesh::MergeIntoConvexPolygons(mesh, polygonSize))
        return false;

    // -1 means not numbered yet, and it remains on vertices that no inside face uses, which are
    // left out of the output.
    for (TessVertex* v = mesh->vHead.next; v != &mesh->vHead; v = v->next)
        v->outputNumber = -1;
    int maxFaces = 0, maxVertices = 0;
    for (TessFace* f = mesh->fHead.next; f != &mesh->fHead; f = f->next)
    {
        f->outputNumber = -1;
        if (!f->inside)
            continue;
        TessHalfEdge* e = f->anEdge;
        do
        {
            if (e->org->outputNumber == -1)
                e->org->outputNumber = maxVertices++;
            e = e->lnext;
        }
        while (e != f->anEdge);
        // All faces get their number in this pass, because the neighbour slots below can refer to
        // faces later in the list.
        f->outputNumber = maxFaces++;
    }

    const bool connected = elementType == kTessConnectedPolygons;
    const size_t perElement = size_t(polygonSize) * (connected ? 2 : 1);
    tess->elementCount = maxFaces;
    tess->vertexCount = maxVertices;
    tess->elements = static_cast<int*>(AllocArray(tess, size_t(maxFaces), perElement * sizeof(int)));
    tess->vertices = static_cast<float*>(AllocArray(tess, size_t(maxVertices), size_t(vertexSize) * sizeof(float)));
    tess->vertexIndices = static_cast<int*>(AllocArray(tess, size_t(maxVertices), sizeof(int)));
    // Arrays that were allocated stay in the tessellator; Tessellate frees them when this returns
    // false.
    if (!tess->elements || !tess->vertices || !tess->vertexIndices)
        return false;

    for (TessVertex* v = mesh->vHead.next; v != &mesh->vHead; v = v->next)
    {
        if (v->outputNumber == -1)
            continue;
        float* out = tess->vertices + size_t(v->outputNumber) * size_t(vertexSize);
        out[0] = v->x;
        out[1] = v->y;
        if (vertexSize > 2)
            out[2] = v->z;
        // Maps each output vertex back to its position in the input, since the output numbering
        // follows the face walk.
        tess->vertexIndices[v->outputNumber] = v->inputIndex;
    }

    int* out = tess->elements;
    for (TessFace* f = mesh->fHead.next; f != &mesh->fHead; f = f->next)
    {
        if (!f->inside)
            continue;
        // A face never has more corners than the polygon size after
        // triangulation and merging; the bound keeps writes inside the element.
        int n = 0;
        TessHalfEdge* e = f->anEdge;
        do
        {
            if (n < polygonSize)
                out[n++] = e->org->outputNumber;
            e = e->lnext;
        }
        while (e != f->anEdge);
        for (; n < polygonSize; ++n)
            out[n] = -1;
        out += polygonSize;
        if (!connected)
            continue;
        n = 0;
        e = f->anEdge;
        do
        {
            TessFace* right = e->rface();
            // Slot n belongs to the edge that starts at corner n; -1 marks an edge with no inside
            // face across it.
            if (n < polygonSize)
                out[n++] = right && right->inside ? right->outputNumber : -1;
            e = e->lnext;
        }
        while (e != f->anEdge);
        for (; n < polygonSize; ++n)
            out[n] = -1;
        out += polygonSize;
    }
    return true;
}

// Writes each inside face as one loop. Vertices are not shared between loops, and an element is a
// pair of start and count: loops of 4 and 3 corners give (0,4) and (4,3), with 7 vertices in all.
bool WriteContours(PolygonTessellator* tess, int vertexSize)
{
    TessMesh* mesh = tess->mesh;
    int contours = 0, total = 0;
    for (TessFace* f = mesh->fHead.next; f != &mesh->fHead; f = f->next)
    {
        if (!f->inside)
            continue;
        ++contours;
        TessHalfEdge* e = f->anEdge;
        do
        {
            ++total;
            e = e->lnext;
        }
        while (e != f->anEdge);
    }
    tess->elementCount = contours;
    tess->vertexCount = total;
    tess->elements = static_cast<int*>(AllocArray(tess, size_t(contours), 2 * sizeof(int)));
    tess->vertices = static_cast<float*>(AllocArray(tess, size_t(total), size_t(vertexSize) * sizeof(float)));
    tess->vertexIndices = static_cast<int*>(AllocArray(tess, size_t(total), sizeof(int)));
    if (!tess->elements || !tess->vertices || !tess->vertexIndices)
        return false;

    float* verts = tess->vertices;
    int* indices = tess->vertexIndices;
    int* elements = tess->elements;
    int start = 0;
    for (TessFace* f = mesh->fHead.next; f != &mesh->fHead; f = f->next)
    {
        if (!f->inside)
            continue;
        int count = 0;
        TessHalfEdge* e = f->anEdge;
        do
        {
            verts[0] = e->org->x;
            verts[1] = e->org->y;
            if (vertexSize > 2)
                verts[2] = e->org->z;
            verts += vertexSize;
            *indices++ = e->org->inputIndex;
            ++count;
            e = e->lnext;
        }
        while (e != f->anEdge);
        elements[0] = start;
        elements[1] = count;
        elements += 2;
        start += count;
    }
    return true;
}
} // namespace

PolygonTessellator* PolygonTessellator::Create(const TessellatorAllocator* allocator)
{
    // The record is copied, so the caller's need not outlive this call. Only alloc and free are
    // required here.
    TessellatorAllocator record = allocator ? *allocator : kDefaultAllocator;
    if (!record.alloc || !record.free)
        return nullptr;
    if (record.edgePoolBlockSize == 0) record.edgePoolBlockSize = kDefaultAllocator.edgePoolBlockSize;
    if (record.vertexPoolBlockSize == 0) record.vertexPoolBlockSize = kDefaultAllocator.vertexPoolBlockSize;
    if (record.facePoolBlockSize == 0) record.facePoolBlockSize = kDefaultAllocator.facePoolBlockSize;
    if (record.dictPoolBlockSize == 0) record.dictPoolBlockSize = kDefaultAllocator.dictPoolBlockSize;
    if (record.regionPoolBlockSize == 0) record.regionPoolBlockSize = kDefaultAllocator.regionPoolBlockSize;
    record.regionPoolBlockSize = ClampTessBlockSize(record.regionPoolBlockSize);

    PolygonTessellator* tess = static_cast<PolygonTessellator*>(record.alloc(record.userData, sizeof(PolygonTessellator)));
    if (!tess)
        return nullptr;
    std::memset(tess, 0, sizeof(PolygonTessellator));
    // The pool below is given the address of this copy, so the copy must be in place first and the
    // tessellator must not be moved in memory.
    tess->allocator = record;
    tess->windingRule = kTessWindingOdd;
    tess->regionPool = TessPoolCreate(&tess->allocator, sizeof(TessActiveRegion), record.regionPoolBlockSize, "Regions");
    if (!tess->regionPool)
    {
        record.free(record.userData, tess);
        return nullptr;
    }
    return tess;
}

void PolygonTessellator::Destroy(PolygonTessellator* tess)
{
    if (!tess)
        return;
    // The pool and the mesh were created with the allocator record inside tess, so they have to go
    // before its memory does.
    TessPoolDestroy(tess->regionPool);
    TessMesh::Destroy(tess->mesh);
    FreeResults(tess);
    // The record lies in the block being freed, so the call is made through a local copy.
    TessellatorAllocator a = tess->allocator;
    a.free(a.userData, tess);
}

// Adds one closed loop. The stride is in bytes, and components beyond the third are ignored. If
// memory runs out part way, outOfMemory is set and Tessellate will return 0.
bool PolygonTessellator::AddContour(PolygonTessellator* tess, int size, const void* points, int stride, int count)
{
    if (size < 2 || count <= 0 || !points)
        return false;
    const int used = size > 3 ? 3 : size;
    // Check every point before changing the mesh, so a rejected contour
    // leaves what was added before untouched.
    for (int i = 0; i < count; ++i)
    {
        const float* c = reinterpret_cast<const float*>(static_cast<const char*>(points) + ptrdiff_t(i) * stride);
        // Written as a negated <= so that NaN, which fails every comparison, is rejected along
        // with values that are too large.
        for (int k = 0; k < used; ++k)
            if (!(std::fabs(c[k]) <= kTessMaxCoordinate))
                return false;
    }

    if (!tess->mesh)
    {
        tess->mesh = TessMesh::Create(&tess->allocator);
        if (!tess->mesh)
        {
            tess->outOfMemory = 1;
            return false;
        }
    }
    TessMesh* mesh = tess->mesh;
    TessHalfEdge* e = nullptr;
    for (int i = 0; i < count; ++i)
    {
        const float* c = reinterpret_cast<const float*>(static_cast<const char*>(points) + ptrdiff_t(i) * stride);
        if (!e)
        {
            // The first point becomes an edge joined to itself, a loop with one vertex; each later
            // point splits the current edge, so the loop stays closed throughout.
            e = TessMesh::MakeEdge(mesh);
            if (!e || !TessMesh::Splice(mesh, e, e->sym))
            {
                tess->outOfMemory = 1;
                return false;
            }
        }
        else
        {
            if (!TessMesh::SplitEdge(mesh, e))
            {
                tess->outOfMemory = 1;
                return false;
            }
            e = e->lnext;
        }
        TessVertex* v = e->org;
        v->x = c[0];
        v->y = c[1];
        v->z = used > 2 ? c[2] : 0;
        // Numbering runs on across contours: after a first one with 4 points, the second starts at
        // 4. Tessellate sets the counter back to 0.
        v->inputIndex = tess->vertexIndexCounter++;
        // The two halves carry opposite windings, so crossing the edge one way undoes crossing it
        // the other way.
        e->winding = 1;
        e->sym->winding = -1;
    }
    return true;
}

// Returns 1 on success and 0 on failure or when no contour was added. Arrays from an earlier call
// are freed at once, so pointers to them must not be kept.
int PolygonTessellator::Tessellate(PolygonTessellator* tess, int windingRule, int elementType, int polygonSize,
    int vertexSize, const float* normal)
{
    FreeResults(tess);
    tess->vertexIndexCounter = 0;
    // Without a normal the one from an earlier call stays in use; after Create it is all zero,
    // which makes ProjectToSweepPlane compute one.
    if (normal)
    {
        tess->normal[0] = normal[0];
        tess->normal[1] = normal[1];
        tess->normal[2] = normal[2];
    }
    tess->windingRule = windingRule;
    vertexSize = vertexSize < 2 ? 2 : (vertexSize > 3 ? 3 : vertexSize);
    // Triangles need three slots: smaller polygon sizes give triangles too.
    if (polygonSize < 3)
        polygonSize = 3;
    if (elementType < kTessPolygons || elementType > kTessBoundaryContours)
        elementType = kTessPolygons;

    if (!tess->mesh)
        return 0;
    bool ok = true;
    try
    {
        ProjectToSweepPlane(tess);
        RunTessSweep(tess);
        if (elementType == kTessBoundaryContours)
        {
            if (!TessMesh::KeepBoundaryEdges(tess->mesh, 1, true))
                throw TessAbort();
            if (!WriteContours(tess, vertexSize))
                tess->outOfMemory = 1;
        }
        else
        {
            // Must come before WritePolygons, whose merging and fixed number of slots per element
            // count on triangles.
            if (!TessMesh::TriangulateInsideFaces(tess->mesh))
                throw TessAbort();
            if (!WritePolygons(tess, elementType, polygonSize, vertexSize))
                tess->outOfMemory = 1;
        }
    }
    catch (const TessAbort&)
    {
        ok = false;
        // An abort can leave the sweep's dictionary and queue behind, so they are released here
        // and cleared for the next call.
        if (tess->dict)
        {
            TessEdgeDict::Destroy(tess->dict);
            tess->dict = nullptr;
        }
        if (tess->queue)
        {
            TessVertexQueue::Destroy(tess->queue);
            tess->queue = nullptr;
        }
        FreeResults(tess);
    }
    // Done on success and failure alike, so the next call starts from newly added contours.
    TessMesh::Destroy(tess->mesh);
    tess->mesh = nullptr;
    // Covers failures that did not throw, such as a result array that could not be allocated;
    // partial results are discarded.
    if (!ok || tess->outOfMemory)
    {
        FreeResults(tess);
        return 0;
    }
    return 1;
}
