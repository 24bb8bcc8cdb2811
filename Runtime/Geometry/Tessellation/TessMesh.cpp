/*
 * Implements a planar mesh of paired half-edges, with the fixed-size pools that supply its
 * vertices, faces and edges and the predicates used to order and triangulate them. Each operation
 * takes its items from a pool, exchanges onext rings to change the topology, then relabels the
 * affected loops and rings by walking them. Vertices, faces and edges also sit in circular lists
 * headed by dummies inside the mesh, so linking and unlinking need no end cases. After the sweep
 * has marked faces inside, they can be cut into triangles and merged back into larger convex
 * polygons, or reduced to their boundary edges.
 */
#include "Runtime/Geometry/Tessellation/TessMesh.h"

#include <cstring>

// Sizes are counted in items, not bytes: 0 and negative values become 16, and 10000 becomes 4096.
int ClampTessBlockSize(int size)
{
    return size < 16 ? 16 : (size > 4096 ? 4096 : size);
}

// ---------------------------------------------------------------------------
// Pools. A block is one link word followed by its items.

static bool TessPoolAddBlock(TessPool* pool)
{
    // The link word is pointer-sized and item sizes are multiples of pointer alignment, so items
    // after it stay pointer-aligned.
    const size_t bytes = sizeof(void*) + pool->itemSize * size_t(pool->itemsPerBlock);
    char* block = static_cast<char*>(pool->allocator->alloc(pool->allocator->userData, bytes));
    if (!block)
        return false;
    *reinterpret_cast<void**>(block) = pool->blocks;
    pool->blocks = block;
    char* items = block + sizeof(void*);
    // Push from the last item to the first so that the first is handed out first.
    for (int i = pool->itemsPerBlock - 1; i >= 0; --i)
    {
        void* item = items + pool->itemSize * size_t(i);
        *static_cast<void**>(item) = pool->freeList;
        pool->freeList = item;
    }
    return true;
}

// Keeps the allocator and name pointers without copying what they point to, so both must outlive
// the pool. The first block is allocated here, so a returned pool can already supply an item.
TessPool* TessPoolCreate(TessellatorAllocator* allocator, size_t itemSize, int itemsPerBlock, const char* name)
{
    TessPool* pool = static_cast<TessPool*>(allocator->alloc(allocator->userData, sizeof(TessPool)));
    if (!pool)
        return nullptr;
    const size_t align = alignof(void*);
    if (itemSize < sizeof(void*))
        itemSize = sizeof(void*);
    // A free item stores the list link in its own first word, so it must hold an aligned pointer.
    // With 8-byte pointers, an item of 20 bytes takes (20 + 7) / 8 * 8 = 24.
    pool->itemSize = (itemSize + align - 1) / align * align;
    pool->itemsPerBlock = itemsPerBlock < 1 ? 1 : itemsPerBlock;
    pool->freeList = nullptr;
    pool->blocks = nullptr;
    pool->name = name;
    pool->allocator = allocator;
    if (!TessPoolAddBlock(pool))
    {
        allocator->free(allocator->userData, pool);
        return nullptr;
    }
    return pool;
}

// Releases whole blocks, so items still in use become invalid without being freed one by one. Null
// is accepted, which lets a partly built mesh be destroyed.
void TessPoolDestroy(TessPool* pool)
{
    if (!pool)
        return;
    void* block = pool->blocks;
    while (block)
    {
        // The link lives inside the block, so it must be read before the block is freed.
        void* next = *static_cast<void**>(block);
        pool->allocator->free(pool->allocator->userData, block);
        block = next;
    }
    pool->allocator->free(pool->allocator->userData, pool);
}

void* TessPoolAlloc(TessPool* pool)
{
    // Keep at least one item in reserve: a block is added when the free list
    // is empty or down to its last item.
    if (!pool->freeList || !*static_cast<void**>(pool->freeList))
    {
        // Failing to grow matters only when the list is empty; otherwise the last item is still
        // handed out.
        if (!TessPoolAddBlock(pool) && !pool->freeList)
            return nullptr;
    }
    void* item = pool->freeList;
    pool->freeList = *static_cast<void**>(item);
    return item;
}

// The item goes back to the free list, not to the allocator, and is the next one handed out. Its
// first word is overwritten at once, so read any links before calling this.
void TessPoolFree(TessPool* pool, void* item)
{
    *static_cast<void**>(item) = pool->freeList;
    pool->freeList = item;
}

// ---------------------------------------------------------------------------
// Predicates.

// The distance and sign along the sweep direction U of v from the line uw,
// measured in V; the transposed forms swap the two coordinates.
template <float TessVertex::*U, float TessVertex::*V>
static float ValueAtLine(const TessVertex* u, const TessVertex* v, const TessVertex* w)
{
    // Needs u, v and w in ascending U order, which makes both gaps non-negative. A line with no
    // extent in U gives 0.
    const float gapL = v->*U - u->*U;
    const float gapR = w->*U - v->*U;
    if (gapL + gapR <= 0)
        return 0;
    // Interpolates from the nearer end, so the result is exactly 0 when v coincides with either
    // end. For u (0,0), v (1,3), w (4,4), the gaps are 1 and 3, giving 3 + (0 - 4) * 0.25 = 2: v
    // lies 2 above the line.
    if (gapL < gapR)
        return (v->*V - u->*V) + (u->*V - w->*V) * (gapL / (gapL + gapR));
    return (v->*V - w->*V) + (w->*V - u->*V) * (gapR / (gapL + gapR));
}

// Same sign as ValueAtLine but without the division: the result is that value scaled by the total
// gap. The points (0,0), (1,3), (4,4) give (3 - 4) * 1 + (3 - 0) * 3 = 8, which is 2 * 4. Use it
// where only the side matters.
template <float TessVertex::*U, float TessVertex::*V>
static float SideOfLine(const TessVertex* u, const TessVertex* v, const TessVertex* w)
{
    const float gapL = v->*U - u->*U;
    const float gapR = w->*U - v->*U;
    if (gapL + gapR <= 0)
        return 0;
    return (v->*V - w->*V) * gapL + (v->*V - u->*V) * gapR;
}

float EdgeValueAt(const TessVertex* u, const TessVertex* v, const TessVertex* w)
{
    return ValueAtLine<&TessVertex::s, &TessVertex::t>(u, v, w);
}

float EdgeSideSign(const TessVertex* u, const TessVertex* v, const TessVertex* w)
{
    return SideOfLine<&TessVertex::s, &TessVertex::t>(u, v, w);
}

float TransposedEdgeValueAt(const TessVertex* u, const TessVertex* v, const TessVertex* w)
{
    return ValueAtLine<&TessVertex::t, &TessVertex::s>(u, v, w);
}

float TransposedEdgeSideSign(const TessVertex* u, const TessVertex* v, const TessVertex* w)
{
    return SideOfLine<&TessVertex::t, &TessVertex::s>(u, v, w);
}

// Tests twice the signed area of the triangle. Collinear points count as counter-clockwise, so
// merging polygons may leave straight corners.
bool IsCounterClockwise(const TessVertex* u, const TessVertex* v, const TessVertex* w)
{
    return u->s * (v->t - w->t) + v->s * (w->t - u->t) + w->s * (u->t - v->t) >= 0;
}

// ---------------------------------------------------------------------------
// Low-level linking.

// A new edge pair linked into the edge list just before eNext's pair.
static TessHalfEdge* MakeEdgePair(TessMesh* mesh, TessHalfEdge* eNext)
{
    TessEdgePair* pair = static_cast<TessEdgePair*>(TessPoolAlloc(mesh->edgePool));
    if (!pair)
        return nullptr;
    TessHalfEdge* e = &pair->e;
    TessHalfEdge* eSym = &pair->eSym;
    // The list runs through the lower-addressed half of each pair. The upper half's next holds the
    // backward link, so the previous pair is reached through sym->next.
    if (eNext->sym < eNext)
        eNext = eNext->sym;
    TessHalfEdge* ePrev = eNext->sym->next;
    eSym->next = ePrev;
    ePrev->sym->next = e;
    e->next = eNext;
    eNext->sym->next = eSym;

    // The pair starts as an isolated edge: each half is alone in its origin ring, and the two form
    // a single loop. Origins and faces are left null for the caller to set.
    e->sym = eSym;
    e->onext = e;
    e->lnext = eSym;
    e->org = nullptr;
    e->lface = nullptr;
    e->activeRegion = nullptr;
    e->winding = 0;

    eSym->sym = e;
    eSym->onext = eSym;
    eSym->lnext = e;
    eSym->org = nullptr;
    eSym->lface = nullptr;
    eSym->activeRegion = nullptr;
    eSym->winding = 0;
    return e;
}

// Exchange the onext rings of a and b.
static void SpliceRings(TessHalfEdge* a, TessHalfEdge* b)
{
    // Joins the rings when a and b are in different ones, and splits the ring when they share one;
    // a second call with the same arguments undoes the first. The lnext updates keep
    // e->onext->sym->lnext equal to e. Vertex and face labels are not touched, so callers must
    // repair them.
    TessHalfEdge* aOnext = a->onext;
    TessHalfEdge* bOnext = b->onext;
    aOnext->sym->lnext = b;
    bOnext->sym->lnext = a;
    a->onext = bOnext;
    b->onext = aOnext;
}

// Inserts vNew before vNext and makes it the origin of the whole ring of eOrig. The ring must
// therefore have its final shape already. Coordinates start at zero, so the caller has to fill in
// the position.
static void LinkVertex(TessVertex* vNew, TessHalfEdge* eOrig, TessVertex* vNext)
{
    TessVertex* vPrev = vNext->prev;
    vNew->prev = vPrev;
    vPrev->next = vNew;
    vNew->next = vNext;
    vNext->prev = vNew;
    vNew->anEdge = eOrig;
    vNew->x = vNew->y = vNew->z = 0;
    vNew->s = vNew->t = 0;
    vNew->queueHandle = kTessInvalidHandle;
    vNew->outputNumber = -1;
    vNew->inputIndex = -1;
    TessHalfEdge* e = eOrig;
    do
    {
        e->org = vNew;
        e = e->onext;
    }
    while (e != eOrig);
}

static void LinkFace(TessFace* fNew, TessHalfEdge* eOrig, TessFace* fNext)
{
    TessFace* fPrev = fNext->prev;
    fNew->prev = fPrev;
    fPrev->next = fNew;
    fNew->next = fNext;
    fNext->prev = fNew;
    fNew->anEdge = eOrig;
    fNew->outputNumber = -1;
    // When a face is split, fNext is the old face, so both parts keep the same inside flag. For a
    // new edge, fNext is the list head, whose flag is 0.
    fNew->inside = fNext->inside;
    TessHalfEdge* e = eOrig;
    do
    {
        e->lface = fNew;
        e = e->lnext;
    }
    while (e != eOrig);
}

static void KillEdgePair(TessMesh* mesh, TessHalfEdge* eDel)
{
    // The pool handed out the address of the pair, so the lower half, not whichever half was
    // passed in, must be returned to it.
    if (eDel->sym < eDel)
        eDel = eDel->sym;
    TessHalfEdge* eNext = eDel->next;
    TessHalfEdge* ePrev = eDel->sym->next;
    eNext->sym->next = ePrev;
    ePrev->sym->next = eNext;
    TessPoolFree(mesh->edgePool, eDel);
}

// Relabels the ring before releasing the vertex. newOrg may be null when the edges themselves are
// about to go.
static void KillVertex(TessMesh* mesh, TessVertex* vDel, TessVertex* newOrg)
{
    TessHalfEdge* eStart = vDel->anEdge;
    TessHalfEdge* e = eStart;
    do
    {
        e->org = newOrg;
        e = e->onext;
    }
    while (e != eStart);
    vDel->prev->next = vDel->next;
    vDel->next->prev = vDel->prev;
    TessPoolFree(mesh->vertexPool, vDel);
}

static void KillFace(TessMesh* mesh, TessFace* fDel, TessFace* newLface)
{
    TessHalfEdge* eStart = fDel->anEdge;
    TessHalfEdge* e = eStart;
    do
    {
        e->lface = newLface;
        e = e->lnext;
    }
    while (e != eStart);
    fDel->prev->next = fDel->next;
    fDel->next->prev = fDel->prev;
    TessPoolFree(mesh->facePool, fDel);
}

// ---------------------------------------------------------------------------
// Mesh operations.

TessMesh* TessMesh::Create(TessellatorAllocator* allocator)
{
    // The clamped sizes are written back into the caller's allocator record.
    allocator->edgePoolBlockSize = ClampTessBlockSize(allocator->edgePoolBlockSize);
    allocator->vertexPoolBlockSize = ClampTessBlockSize(allocator->vertexPoolBlockSize);
    allocator->facePoolBlockSize = ClampTessBlockSize(allocator->facePoolBlockSize);

    TessMesh* mesh = static_cast<TessMesh*>(allocator->alloc(allocator->userData, sizeof(TessMesh)));
    if (!mesh)
        return nullptr;
    // Zeroing makes the pool pointers null, so Destroy can clean up after any of the three
    // creations fails.
    std::memset(mesh, 0, sizeof(TessMesh));
    mesh->allocator = allocator;
    mesh->edgePool = TessPoolCreate(allocator, sizeof(TessEdgePair), allocator->edgePoolBlockSize, "Mesh Edges");
    mesh->vertexPool = TessPoolCreate(allocator, sizeof(TessVertex), allocator->vertexPoolBlockSize, "Mesh Vertices");
    mesh->facePool = TessPoolCreate(allocator, sizeof(TessFace), allocator->facePoolBlockSize, "Mesh Faces");
    if (!mesh->edgePool || !mesh->vertexPool || !mesh->facePool)
    {
        Destroy(mesh);
        return nullptr;
    }

    // An empty list is a head linked to itself; inserting before the head appends at the end.
    TessVertex* v = &mesh->vHead;
    v->next = v->prev = v;
    v->anEdge = nullptr;
    v->queueHandle = kTessInvalidHandle;
    v->outputNumber = v->inputIndex = -1;

    TessFace* f = &mesh->fHead;
    f->next = f->prev = f;
    f->anEdge = nullptr;
    f->outputNumber = -1;
    f->inside = 0;

    TessHalfEdge* e = &mesh->eHead.e;
    TessHalfEdge* eSym = &mesh->eHead.eSym;
    e->next = e;
    e->sym = eSym;
    eSym->next = eSym;
    eSym->sym = e;
    return mesh;
}

// The mesh record goes last because it holds the pools and the allocator used to free them.
void TessMesh::Destroy(TessMesh* mesh)
{
    if (!mesh)
        return;
    TessPoolDestroy(mesh->edgePool);
    TessPoolDestroy(mesh->vertexPool);
    TessPoolDestroy(mesh->facePool);
    mesh->allocator->free(mesh->allocator->userData, mesh);
}

// Creates a separate edge with two vertices and one face, since both halves lie on the same loop.
// Each allocation is tried only if the one before succeeded, and a failure returns whatever was
// obtained.
TessHalfEdge* TessMesh::MakeEdge(TessMesh* mesh)
{
    TessVertex* v1 = static_cast<TessVertex*>(TessPoolAlloc(mesh->vertexPool));
    TessVertex* v2 = v1 ? static_cast<TessVertex*>(TessPoolAlloc(mesh->vertexPool)) : nullptr;
    TessFace* f = v2 ? static_cast<TessFace*>(TessPoolAlloc(mesh->facePool)) : nullptr;
    TessHalfEdge* e = f ? MakeEdgePair(mesh, &mesh->eHead.e) : nullptr;
    if (!e)
    {
        if (f)
            TessPoolFree(mesh->facePool, f);
        if (v2)
            TessPoolFree(mesh->vertexPool, v2);
        if (v1)
            TessPoolFree(mesh->vertexPool, v1);
        return nullptr;
    }
    LinkVertex(v1, e, &mesh->vHead);
    LinkVertex(v2, e->sym, &mesh->vHead);
    LinkFace(f, e, &mesh->fHead);
    return e;
}

// Exchanges the rings of a and b and keeps vertices and faces matching. Different origins merge
// into a's, while a shared origin splits and b gets a new vertex; left faces follow the same rule
// independently. A vertex split off here starts at zero coordinates.
bool TessMesh::Splice(TessMesh* mesh, TessHalfEdge* a, TessHalfEdge* b)
{
    if (a == b)
        return true;
    const bool joiningVertices = b->org != a->org;
    const bool joiningLoops = b->lface != a->lface;
    // Allocate before changing anything, so a failure leaves the mesh intact.
    TessVertex* vNew = nullptr;
    TessFace* fNew = nullptr;
    if (!joiningVertices && !(vNew = static_cast<TessVertex*>(TessPoolAlloc(mesh->vertexPool))))
        return false;
    if (!joiningLoops && !(fNew = static_cast<TessFace*>(TessPoolAlloc(mesh->facePool))))
    {
        if (vNew)
            TessPoolFree(mesh->vertexPool, vNew);
        return false;
    }
    // Merged labels are removed before the rings change, while b's ring and loop still hold just
    // the old vertex's and face's edges. Split labels are added afterwards, when b's part is
    // already separate.
    if (joiningVertices)
        KillVertex(mesh, b->org, a->org);
    if (joiningLoops)
        KillFace(mesh, b->lface, a->lface);
    SpliceRings(b, a);
    if (!joiningVertices)
    {
        LinkVertex(vNew, b, a->org);
        // The old vertex's anEdge may now lie in b's ring, so point it at an edge it surely still
        // owns.
        a->org->anEdge = a;
    }
    if (!joiningLoops)
    {
        LinkFace(fNew, b, a->lface);
        a->lface->anEdge = a;
    }
    return true;
}

// Removes an edge, merging the faces on its two sides or splitting their common loop. When the
// faces differ, the right face survives and the left one is freed, so the direction passed decides
// which face pointer stays valid.
bool TessMesh::DeleteEdge(TessMesh* mesh, TessHalfEdge* eDel)
{
    TessHalfEdge* eDelSym = eDel->sym;
    bool joiningLoops = false;
    if (eDel->lface != eDel->rface())
    {
        joiningLoops = true;
        KillFace(mesh, eDel->lface, eDel->rface());
    }
    // An origin with no other edge disappears together with the edge.
    if (eDel->onext == eDel)
        KillVertex(mesh, eDel->org, nullptr);
    else
    {
        // Moves anEdge off the edge that is about to be freed; later ring and loop walks start
        // from it.
        eDel->rface()->anEdge = eDel->oprev();
        eDel->org->anEdge = eDel->onext;
        SpliceRings(eDel, eDel->oprev());
        if (!joiningLoops)
        {
            // The same face on both sides means that detaching the origin cuts one loop in two,
            // and eDel's part needs its own face.
            TessFace* fNew = static_cast<TessFace*>(TessPoolAlloc(mesh->facePool));
            if (!fNew)
                return false;
            LinkFace(fNew, eDel, eDel->lface);
        }
    }
    // If the destination has no other edge, the remaining loop consists of just the two halves of
    // eDel, so its face goes too.
    if (eDelSym->onext == eDelSym)
    {
        KillVertex(mesh, eDelSym->org, nullptr);
        KillFace(mesh, eDelSym->lface, nullptr);
    }
    else
    {
        eDel->lface->anEdge = eDelSym->oprev();
        eDelSym->org->anEdge = eDelSym->onext;
        SpliceRings(eDelSym, eDelSym->oprev());
    }
    KillEdgePair(mesh, eDel);
    return true;
}

// Adds an edge from a's destination to a new vertex, dangling inside a's left face. Both halves
// get that face, and the new edge becomes a->lnext.
TessHalfEdge* TessMesh::ExtendEdge(TessMesh* mesh, TessHalfEdge* a)
{
    TessVertex* vNew = static_cast<TessVertex*>(TessPoolAlloc(mesh->vertexPool));
    if (!vNew)
        return nullptr;
    TessHalfEdge* eNew = MakeEdgePair(mesh, a);
    if (!eNew)
    {
        TessPoolFree(mesh->vertexPool, vNew);
        return nullptr;
    }
    TessHalfEdge* eNewSym = eNew->sym;
    SpliceRings(eNew, a->lnext);
    eNew->org = a->dst();
    LinkVertex(vNew, eNewSym, eNew->org);
    eNew->lface = eNewSym->lface = a->lface;
    return eNew;
}

// Splits a into a followed by the returned edge, with the new vertex between them. The caller sets
// that vertex's position.
TessHalfEdge* TessMesh::SplitEdge(TessMesh* mesh, TessHalfEdge* a)
{
    TessHalfEdge* temp = ExtendEdge(mesh, a);
    if (!temp)
        return nullptr;
    TessHalfEdge* eNew = temp->sym;
    // Disconnect a from its destination and connect it to the new vertex.
    SpliceRings(a->sym, a->sym->oprev());
    SpliceRings(a->sym, eNew);
    a->sym->org = eNew->org;
    // The old destination may still refer to a->sym, which has just left its ring.
    eNew->dst()->anEdge = eNew->sym;
    eNew->sym->lface = a->rface();
    // Both pieces carry the winding of the whole edge, so crossing either one changes the winding
    // number equally.
    eNew->winding = a->winding;
    eNew->sym->winding = a->sym->winding;
    return eNew;
}

// Adds an edge from a's destination to b's origin. If a and b share a loop, it is cut: the new
// face lies left of the returned edge and takes a and b, while the old face keeps the other side.
// Otherwise the two loops become one.
TessHalfEdge* TessMesh::Connect(TessMesh* mesh, TessHalfEdge* a, TessHalfEdge* b)
{
    const bool joiningLoops = b->lface != a->lface;
    TessFace* fNew = nullptr;
    if (!joiningLoops && !(fNew = static_cast<TessFace*>(TessPoolAlloc(mesh->facePool))))
        return nullptr;
    TessHalfEdge* eNew = MakeEdgePair(mesh, a);
    if (!eNew)
    {
        if (fNew)
            TessPoolFree(mesh->facePool, fNew);
        return nullptr;
    }
    TessHalfEdge* eNewSym = eNew->sym;
    if (joiningLoops)
        KillFace(mesh, b->lface, a->lface);
    SpliceRings(eNew, a->lnext);
    SpliceRings(eNewSym, b);
    eNew->org = a->dst();
    eNewSym->org = b->org;
    eNew->lface = eNewSym->lface = a->lface;
    // The old face may refer to an edge that passes to the new face, so it is given the half that
    // stays with it.
    a->lface->anEdge = eNewSym;
    if (!joiningLoops)
        LinkFace(fNew, eNew, a->lface);
    return eNew;
}

// ---------------------------------------------------------------------------
// Stages after the sweep.

bool TessMesh::TriangulateMonotoneFace(TessMesh* mesh, TessFace* face)
{
    // Requires a loop of at least three edges whose upper and lower chains are monotone in sweep
    // order. It works from right to left, cutting triangles off whichever chain is ahead. A face
    // of n vertices takes n - 3 new edges, so 5 vertices give 2 edges and 3 triangles.
    TessHalfEdge* up = face->anEdge;
    // Find the rightmost vertex: up's origin ends the upper chain.
    while (EdgeGoesLeft(up))
        up = up->lprev();
    while (EdgeGoesRight(up))
        up = up->lnext;
    TessHalfEdge* lo = up->lprev();

    while (up->lnext != lo)
    {
        if (VertexLessEqual(up->dst(), lo->org))
        {
            // up's destination is on the left: make triangles from lo's origin.
            while (lo->lnext != up && (EdgeGoesLeft(lo->lnext) || EdgeSideSign(lo->org, lo->dst(), lo->lnext->dst()) <= 0))
            {
                TessHalfEdge* e = Connect(mesh, lo->lnext, lo);
                if (!e)
                    return false;
                // The new face is the finished triangle, and the sym half borders what remains, so
                // it takes the place of lo.
                lo = e->sym;
            }
            lo = lo->lprev();
        }
        else
        {
            while (lo->lnext != up && (EdgeGoesRight(up->lprev()) || EdgeSideSign(up->dst(), up->org, up->lprev()->org) >= 0))
            {
                TessHalfEdge* e = Connect(mesh, up, up->lprev());
                if (!e)
                    return false;
                up = e->sym;
            }
            up = up->lnext;
        }
    }
    // lo's origin is now the leftmost vertex: fan the rest from it.
    while (lo->lnext->lnext != up)
    {
        TessHalfEdge* e = Connect(mesh, lo->lnext, lo);
        if (!e)
            return false;
        lo = e->sym;
    }
    return true;
}

bool TessMesh::TriangulateInsideFaces(TessMesh* mesh)
{
    TessFace* next;
    for (TessFace* f = mesh->fHead.next; f != &mesh->fHead; f = next)
    {
        // Connect links new triangles before f, so this forward walk does not visit them again.
        next = f->next;
        if (f->inside && !TriangulateMonotoneFace(mesh, f))
            return false;
    }
    return true;
}

static int CountLoopVertices(const TessFace* f)
{
    int n = 0;
    const TessHalfEdge* e = f->anEdge;
    do
    {
        ++n;
        e = e->lnext;
    }
    while (e != f->anEdge);
    return n;
}

// Greedily removes edges between inside faces while the result stays convex and has at most limit
// vertices. Faces must already be convex, as triangles are, because only the corners at the
// removed edge are tested.
bool TessMesh::MergeIntoConvexPolygons(TessMesh* mesh, int limit)
{
    for (TessFace* f = mesh->fHead.next; f != &mesh->fHead; f = f->next)
    {
        if (!f->inside)
            continue;
        TessHalfEdge* cur = f->anEdge;
        TessVertex* start = cur->org;
        for (;;)
        {
            TessHalfEdge* next = cur->lnext;
            TessHalfEdge* sym = cur->sym;
            if (sym->lface && sym->lface->inside && sym->lface != f)
            {
                // The shared edge's two ends are counted in both faces, hence the minus 2: two
                // triangles merge into 3 + 3 - 2 = 4 vertices.
                const int total = CountLoopVertices(f) + CountLoopVertices(sym->lface);
                if (total - 2 <= limit
                    && IsCounterClockwise(cur->lprev()->org, cur->org, sym->lnext->lnext->org)
                    && IsCounterClockwise(sym->lprev()->org, sym->org, cur->lnext->lnext->org))
                {
                    // This edge starts at cur's origin, so the walk resumes from the same vertex
                    // and tries the newly gained edges too. Deleting sym rather than cur keeps f
                    // alive, which the outer loop needs.
                    next = sym->lnext;
                    if (!DeleteEdge(mesh, sym))
                        return false;
                    cur = next;
                    continue;
                }
            }
            if (cur->lnext->org == start)
                break;
            cur = next;
        }
    }
    return true;
}

// Boundary edges have exactly one inside face; their winding becomes value if it is on the left,
// -value if on the right. Other edges are deleted or set to 0. Only the half in the forward list
// is written, not its sym.
bool TessMesh::KeepBoundaryEdges(TessMesh* mesh, int value, bool deleteOthers)
{
    TessHalfEdge* next;
    for (TessHalfEdge* e = mesh->eHead.e.next; e != &mesh->eHead.e; e = next)
    {
        // Read first, because DeleteEdge returns e to the pool.
        next = e->next;
        if (e->rface()->inside != e->lface->inside)
            e->winding = e->lface->inside ? value : -value;
        else if (deleteOthers)
        {
            if (!DeleteEdge(mesh, e))
                return false;
        }
        else
            e->winding = 0;
    }
    return true;
}
