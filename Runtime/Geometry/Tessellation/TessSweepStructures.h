#pragma once

#include "Runtime/Geometry/Tessellation/TessMesh.h"

// The two ordered containers of the sweep: the vertex queue, which hands out
// vertices in sweep order, and the edge dictionary, the bottom-to-top list of
// the regions the sweep line crosses.

// Binary min-heap (1-based slots) of the vertices made during the sweep.
struct TessVertexHeap
{
    struct Node { int handle; };
    struct HandleEntry { TessVertex* key; int node; };
    Node* nodes;
    HandleEntry* handles;
    int size;
    int capacity;
    int freeList;
    bool started;
};

struct TessVertexQueue
{
    TessVertexHeap heap;
    TessVertex** keys;   // input vertices, in insertion order
    TessVertex*** order; // pointers into keys, sorted descending: the minimum is last
    int size;
    int capacity;
    bool started;
    TessellatorAllocator* allocator;

    static TessVertexQueue* Create(TessellatorAllocator* allocator, int capacity);
    static void Destroy(TessVertexQueue* queue);
    // Returns the vertex's handle, or kTessInvalidHandle when growing fails.
    static int Insert(TessVertexQueue* queue, TessVertex* v);
    static bool Start(TessVertexQueue* queue);
    static TessVertex* Minimum(TessVertexQueue* queue);
    static TessVertex* ExtractMinimum(TessVertexQueue* queue);
    static void Remove(TessVertexQueue* queue, int handle);
    static bool IsEmpty(const TessVertexQueue* queue);
};

struct TessDictNode
{
    void* key;
    TessDictNode* next;
    TessDictNode* prev;
};

struct TessEdgeDict
{
    typedef bool (*OrderFunction)(void* owner, void* key1, void* key2);
    TessDictNode head;
    void* owner;
    TessPool* nodePool;
    OrderFunction leq;

    static TessEdgeDict* Create(TessellatorAllocator* allocator, void* owner, OrderFunction leq);
    static void Destroy(TessEdgeDict* dict);
    static TessDictNode* InsertBefore(TessEdgeDict* dict, TessDictNode* node, void* key);
    static TessDictNode* Insert(TessEdgeDict* dict, void* key) { return InsertBefore(dict, &dict->head, key); }
    static void Remove(TessEdgeDict* dict, TessDictNode* node);
    static TessDictNode* Search(TessEdgeDict* dict, void* key);
    static TessDictNode* Min(TessEdgeDict* dict) { return dict->head.next; }
};
