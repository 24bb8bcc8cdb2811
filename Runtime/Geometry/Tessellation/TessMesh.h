#pragma once

#include <cstddef>

// The planar subdivision the polygon tessellator works on: half-edge records
// held in block pools, the vertex predicates of the sweep, the primitive
// operations, and the stages that run after the sweep.

struct TessellatorAllocator
{
    void* (*alloc)(void* userData, size_t size);
    void* (*realloc)(void* userData, void* memory, size_t size); // may be null
    void (*free)(void* userData, void* memory);
    void* userData;
    int edgePoolBlockSize;
    int vertexPoolBlockSize;
    int facePoolBlockSize;
    int dictPoolBlockSize;
    int regionPoolBlockSize;
    int extraVertices;
};

// Clamp a pool block size into the range every pool accepts.
int ClampTessBlockSize(int size);

// A pool of fixed-size items allocated a whole block at a time; freed items
// are recycled through a free list.
struct TessPool
{
    void* freeList;
    void* blocks;
    size_t itemSize;
    int itemsPerBlock;
    const char* name;
    TessellatorAllocator* allocator;
};

TessPool* TessPoolCreate(TessellatorAllocator* allocator, size_t itemSize, int itemsPerBlock, const char* name);
void TessPoolDestroy(TessPool* pool);
void* TessPoolAlloc(TessPool* pool);
void TessPoolFree(TessPool* pool, void* item);

struct TessHalfEdge;
struct TessActiveRegion;

// A queue handle that names no queue entry (also the queue's failure value).
const int kTessInvalidHandle = 0x0FFFFFFF;

struct TessVertex
{
    TessVertex* next;
    TessVertex* prev;
    TessHalfEdge* anEdge;
    float x, y, z;
    float s, t;
    int queueHandle;
    int outputNumber;
    int inputIndex;
};

struct TessFace
{
    TessFace* next;
    TessFace* prev;
    TessHalfEdge* anEdge;
    int outputNumber;
    unsigned char inside;
};

struct TessHalfEdge
{
    TessHalfEdge* next;
    TessHalfEdge* sym;
    TessHalfEdge* onext;
    TessHalfEdge* lnext;
    TessVertex* org;
    TessFace* lface;
    TessActiveRegion* activeRegion;
    int winding;

    TessVertex* dst() const { return sym->org; }
    TessFace* rface() const { return sym->lface; }
    TessHalfEdge* oprev() const { return sym->lnext; }
    TessHalfEdge* lprev() const { return onext->sym; }
    TessHalfEdge* rprev() const { return sym->onext; }
    TessHalfEdge* dnext() const { return rprev()->sym; }
};

struct TessEdgePair
{
    TessHalfEdge e;
    TessHalfEdge eSym;
};

struct TessMesh
{
    TessVertex vHead;
    TessFace fHead;
    TessEdgePair eHead;
    TessPool* edgePool;
    TessPool* vertexPool;
    TessPool* facePool;
    TessellatorAllocator* allocator;

    static TessMesh* Create(TessellatorAllocator* allocator);
    static void Destroy(TessMesh* mesh);
    static TessHalfEdge* MakeEdge(TessMesh* mesh);
    static bool Splice(TessMesh* mesh, TessHalfEdge* a, TessHalfEdge* b);
    static bool DeleteEdge(TessMesh* mesh, TessHalfEdge* e);
    static TessHalfEdge* ExtendEdge(TessMesh* mesh, TessHalfEdge* a);
    static TessHalfEdge* SplitEdge(TessMesh* mesh, TessHalfEdge* a);
    static TessHalfEdge* Connect(TessMesh* mesh, TessHalfEdge* a, TessHalfEdge* b);

    static bool TriangulateMonotoneFace(TessMesh* mesh, TessFace* face);
    static bool TriangulateInsideFaces(TessMesh* mesh);
    static bool MergeIntoConvexPolygons(TessMesh* mesh, int limit);
    static bool KeepBoundaryEdges(TessMesh* mesh, int value, bool deleteOthers);
};

// Vertex predicates, all on (s, t).
inline bool VertexLessEqual(const TessVertex* u, const TessVertex* v)
{
    return u->s < v->s || (u->s == v->s && u->t <= v->t);
}
inline bool TransposedLessEqual(const TessVertex* u, const TessVertex* v)
{
    return u->t < v->t || (u->t == v->t && u->s <= v->s);
}
inline bool VerticesEqual(const TessVertex* u, const TessVertex* v)
{
    return u->s == v->s && u->t == v->t;
}
float EdgeValueAt(const TessVertex* u, const TessVertex* v, const TessVertex* w);
float EdgeSideSign(const TessVertex* u, const TessVertex* v, const TessVertex* w);
float TransposedEdgeValueAt(const TessVertex* u, const TessVertex* v, const TessVertex* w);
float TransposedEdgeSideSign(const TessVertex* u, const TessVertex* v, const TessVertex* w);
bool IsCounterClockwise(const TessVertex* u, const TessVertex* v, const TessVertex* w);
inline bool EdgeGoesLeft(const TessHalfEdge* e) { return VertexLessEqual(e->dst(), e->org); }
inline bool EdgeGoesRight(const TessHalfEdge* e) { return VertexLessEqual(e->org, e->dst()); }
