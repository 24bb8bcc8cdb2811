/*
 * Provides the sweep's two ordered containers, a vertex queue and a dictionary of regions. The
 * queue sorts the input vertices once, in Start, and sends later inserts to a heap; reading the
 * minimum compares the fronts of both. The sign of a handle tells which part holds a vertex, so
 * Remove can go straight to it. The dictionary is a circular list around a head with a null key,
 * kept in order by a comparison the owner supplies. Allocation failures are returned as null,
 * false or kTessInvalidHandle.
 */
#include "Runtime/Geometry/Tessellation/TessSweepStructures.h"

#include <cstdint>

// ---------------------------------------------------------------------------
// Heap of the vertices made during the sweep.

static bool HeapInit(TessVertexHeap* heap, TessellatorAllocator* a, int capacity)
{
    // Nodes and handles count from 1, so 0 can stand for the end of the free list and for the
    // parent of the root.
    heap->size = 0;
    heap->capacity = capacity;
    heap->freeList = 0;
    heap->started = false;
    heap->nodes = static_cast<TessVertexHeap::Node*>(a->alloc(a->userData, size_t(capacity + 1) * sizeof(TessVertexHeap::Node)));
    heap->handles = static_cast<TessVertexHeap::HandleEntry*>(a->alloc(a->userData, size_t(capacity + 1) * sizeof(TessVertexHeap::HandleEntry)));
    if (!heap->nodes || !heap->handles)
        return false;
    // An empty heap still has a readable root whose key is null, so HeapMinimum needs no size
    // test. Removing the last entry leaves it in the same state.
    heap->nodes[1].handle = 1;
    heap->handles[1].key = nullptr;
    heap->nodes[0].handle = 0;
    heap->handles[0].key = nullptr;
    return true;
}

// Moves the entry at curr down until neither child is smaller. The moving handle is written only
// at its final place; on the way each smaller child is shifted up and its back link updated, as
// HeapRemove finds entries through those links.
static void HeapFloatDown(TessVertexHeap* heap, int curr)
{
    TessVertexHeap::Node* n = heap->nodes;
    TessVertexHeap::HandleEntry* h = heap->handles;
    const int hCurr = n[curr].handle;
    for (;;)
    {
        int child = curr << 1;
        // The test for a second child comes first, so the slot past the end is not compared.
        if (child < heap->size && VertexLessEqual(h[n[child + 1].handle].key, h[n[child].handle].key))
            ++child;
        if (child > heap->size || VertexLessEqual(h[hCurr].key, h[n[child].handle].key))
        {
            n[curr].handle = hCurr;
            h[hCurr].node = curr;
            return;
        }
        const int hChild = n[child].handle;
        n[curr].handle = hChild;
        h[hChild].node = curr;
        curr = child;
    }
}

// Moves an entry up past larger parents. At the root curr >> 1 is 0, and the test for 0 comes
// before the key is read.
static void HeapFloatUp(TessVertexHeap* heap, int curr)
{
    TessVertexHeap::Node* n = heap->nodes;
    TessVertexHeap::HandleEntry* h = heap->handles;
    const int hCurr = n[curr].handle;
    for (;;)
    {
        const int parent = curr >> 1;
        const int hParent = n[parent].handle;
        if (parent == 0 || VertexLessEqual(h[hParent].key, h[hCurr].key))
        {
            n[curr].handle = hCurr;
            h[hCurr].node = curr;
            return;
        }
        n[curr].handle = hParent;
        h[hParent].node = curr;
        curr = parent;
    }
}

// Builds the heap bottom up, so both subtrees of a node are in order before the node is moved.
static void HeapStart(TessVertexHeap* heap)
{
    for (int i = heap->size; i >= 1; --i)
        HeapFloatDown(heap, i);
    heap->started = true;
}

static int HeapInsert(TessVertexHeap* heap, TessellatorAllocator* a, TessVertex* key)
{
    const int curr = heap->size + 1;
    // Grows as soon as the heap would be more than half full: with a capacity of 8 the fifth
    // insert doubles it to 16. Without a realloc callback that insert fails instead. The size is
    // raised only after the growth has worked.
    if (curr * 2 > heap->capacity)
    {
        if (!a->realloc)
            return kTessInvalidHandle;
        const int newCapacity = heap->capacity * 2;
        void* nodes = a->realloc(a->userData, heap->nodes, size_t(newCapacity + 1) * sizeof(TessVertexHeap::Node));
        if (!nodes)
            return kTessInvalidHandle;
        heap->nodes = static_cast<TessVertexHeap::Node*>(nodes);
        void* handles = a->realloc(a->userData, heap->handles, size_t(newCapacity + 1) * sizeof(TessVertexHeap::HandleEntry));
        if (!handles)
            return kTessInvalidHandle;
        heap->handles = static_cast<TessVertexHeap::HandleEntry*>(handles);
        heap->capacity = newCapacity;
    }
    heap->size = curr;
    int handle;
    if (heap->freeList == 0)
        handle = curr;
    else
    {
        // A freed handle's node field holds the next free handle, so it is read before the field
        // gets its new position.
        handle = heap->freeList;
        heap->freeList = heap->handles[handle].node;
    }
    heap->nodes[curr].handle = handle;
    heap->handles[handle].node = curr;
    heap->handles[handle].key = key;
    if (heap->started)
        HeapFloatUp(heap, curr);
    return handle;
}

static TessVertex* HeapMinimum(const TessVertexHeap* heap)
{
    return heap->handles[heap->nodes[1].handle].key;
}

static TessVertex* HeapExtractMinimum(TessVertexHeap* heap)
{
    TessVertexHeap::Node* n = heap->nodes;
    TessVertexHeap::HandleEntry* h = heap->handles;
    const int hMin = n[1].handle;
    TessVertex* min = h[hMin].key;
    // On an empty heap nothing is changed and the null key of the root is returned.
    if (heap->size > 0)
    {
        n[1].handle = n[heap->size].handle;
        h[n[1].handle].node = 1;
        h[hMin].key = nullptr;
        h[hMin].node = heap->freeList;
        heap->freeList = hMin;
        if (--heap->size > 0)
            HeapFloatDown(heap, 1);
    }
    return min;
}

// The last entry fills the gap. It comes from another branch, so it may be smaller than its new
// parent or larger than its new children, and the parent comparison picks the direction. If the
// removed entry was itself the last, nothing has to move.
static void HeapRemove(TessVertexHeap* heap, int hCurr)
{
    TessVertexHeap::Node* n = heap->nodes;
    TessVertexHeap::HandleEntry* h = heap->handles;
    const int curr = h[hCurr].node;
    n[curr].handle = n[heap->size].handle;
    h[n[curr].handle].node = curr;
    if (curr <= --heap->size)
    {
        if (curr <= 1 || VertexLessEqual(h[n[curr >> 1].handle].key, h[n[curr].handle].key))
            HeapFloatDown(heap, curr);
        else
            HeapFloatUp(heap, curr);
    }
    h[hCurr].key = nullptr;
    h[hCurr].node = heap->freeList;
    heap->freeList = hCurr;
}

// ---------------------------------------------------------------------------
// The queue: sorted input vertices plus the heap.

TessVertexQueue* TessVertexQueue::Create(TessellatorAllocator* a, int capacity)
{
    if (capacity < 1)
        capacity = 1;
    TessVertexQueue* q = static_cast<TessVertexQueue*>(a->alloc(a->userData, sizeof(TessVertexQueue)));
    if (!q)
        return nullptr;
    q->allocator = a;
    q->keys = nullptr;
    q->order = nullptr;
    q->size = 0;
    q->capacity = capacity;
    q->started = false;
    // Cleared before the first call that can fail, so that Destroy can release a half-built queue.
    q->heap.nodes = nullptr;
    q->heap.handles = nullptr;
    q->keys = static_cast<TessVertex**>(a->alloc(a->userData, size_t(capacity) * sizeof(TessVertex*)));
    if (!q->keys || !HeapInit(&q->heap, a, capacity))
    {
        Destroy(q);
        return nullptr;
    }
    return q;
}

void TessVertexQueue::Destroy(TessVertexQueue* q)
{
    if (!q)
        return;
    TessellatorAllocator* a = q->allocator;
    if (q->heap.nodes)
        a->free(a->userData, q->heap.nodes);
    if (q->heap.handles)
        a->free(a->userData, q->heap.handles);
    if (q->order)
        a->free(a->userData, q->order);
    if (q->keys)
        a->free(a->userData, q->keys);
    a->free(a->userData, q);
}

// Before Start the handle is the negated slot number plus one: the first vertex gets -1, the third
// -3. Afterwards it is a heap handle, which is positive.
int TessVertexQueue::Insert(TessVertexQueue* q, TessVertex* v)
{
    if (q->started)
        return HeapInsert(&q->heap, q->allocator, v);
    const int curr = q->size;
    // The key array moves only while the queue is being filled; after Start the order entries
    // point into it, and inserts go to the heap.
    if (++q->size >= q->capacity)
    {
        TessellatorAllocator* a = q->allocator;
        if (!a->realloc)
            return kTessInvalidHandle;
        void* keys = a->realloc(a->userData, q->keys, size_t(q->capacity) * 2 * sizeof(TessVertex*));
        if (!keys)
            return kTessInvalidHandle;
        q->keys = static_cast<TessVertex**>(keys);
        q->capacity *= 2;
    }
    q->keys[curr] = v;
    return -(curr + 1);
}

// Comparisons over order entries (pointers to key slots).
static inline bool SortedGreater(TessVertex** x, TessVertex** y) { return !VertexLessEqual(*x, *y); }
static inline bool SortedLess(TessVertex** x, TessVertex** y) { return !VertexLessEqual(*y, *x); }

// Sorts pointers to the key slots, not the keys themselves, so that a handle keeps naming its slot
// and Remove can blank a key without searching the order. The order is descending, which lets the
// minimum be taken from the end by lowering size.
bool TessVertexQueue::Start(TessVertexQueue* q)
{
    TessellatorAllocator* a = q->allocator;
    q->order = static_cast<TessVertex***>(a->alloc(a->userData, size_t(q->size + 1) * sizeof(TessVertex**)));
    if (!q->order)
        return false;
    for (int i = 0; i < q->size; ++i)
        q->order[i] = &q->keys[i];

    // Quicksort, descending, with an explicit stack; small ranges by insertion.
    struct Range { TessVertex*** p; TessVertex*** r; };
    // The larger part is pushed and the smaller one handled at once, so the number of waiting
    // ranges grows only with the logarithm of the size and 64 entries are enough.
    Range stack[64];
    Range* top = stack;
    uint32_t seed = 2016473283u;
    if (q->size > 1)
    {
        top->p = q->order;
        top->r = q->order + q->size - 1;
        ++top;
    }
    while (top-- > stack)
    {
        TessVertex*** p = top->p;
        TessVertex*** r = top->r;
        while (r > p + 10)
        {
            seed = seed * 1539415821u + 1u;
            TessVertex*** i = p + seed % uint32_t(r - p + 1);
            TessVertex** piv = *i;
            *i = *p;
            *p = piv;
            // The pivot now sits at p and both scans stop on equal keys, so neither runs out of
            // the range.
            i = p - 1;
            TessVertex*** j = r + 1;
            do
            {
                do { ++i; } while (SortedGreater(*i, piv));
                do { --j; } while (SortedLess(*j, piv));
                TessVertex** tmp = *i; *i = *j; *j = tmp;
            }
            while (i < j);
            TessVertex** tmp = *i; *i = *j; *j = tmp; // undo the last swap
            if (i - p < r - j)
            {
                top->p = j + 1;
                top->r = r;
                ++top;
                r = i - 1;
            }
            else
            {
                top->p = p;
                top->r = i - 1;
                ++top;
                p = j + 1;
            }
        }
        // Ranges of up to 11 entries end here.
        for (TessVertex*** i = p + 1; i <= r; ++i)
        {
            TessVertex** piv = *i;
            TessVertex*** j = i;
            for (; j > p && SortedLess(*(j - 1), piv); --j)
                *j = *(j - 1);
            *j = piv;
        }
    }
    q->capacity = q->size;
    q->started = true;
    HeapStart(&q->heap);
    return true;
}

bool TessVertexQueue::IsEmpty(const TessVertexQueue* q)
{
    return q->size == 0 && q->heap.size == 0;
}

// Returns null when both parts are empty. The last order entry is not blank, because Remove and
// ExtractMinimum trim blanks from that end.
TessVertex* TessVertexQueue::Minimum(TessVertexQueue* q)
{
    if (q->size == 0)
        return HeapMinimum(&q->heap);
    TessVertex* sortMin = *q->order[q->size - 1];
    if (q->heap.size > 0)
    {
        TessVertex* heapMin = HeapMinimum(&q->heap);
        if (VertexLessEqual(heapMin, sortMin))
            return heapMin;
    }
    return sortMin;
}

TessVertex* TessVertexQueue::ExtractMinimum(TessVertexQueue* q)
{
    TessVertex* v;
    if (q->size == 0)
        v = HeapExtractMinimum(&q->heap);
    else
    {
        TessVertex* sortMin = *q->order[q->size - 1];
        // On a tie the heap's vertex comes first.
        if (q->heap.size > 0 && VertexLessEqual(HeapMinimum(&q->heap), sortMin))
            v = HeapExtractMinimum(&q->heap);
        else
        {
            do
                --q->size;
            while (q->size > 0 && *q->order[q->size - 1] == nullptr);
            v = sortMin;
        }
    }
    // An extracted vertex is no longer in the queue; its handle may be reused.
    if (v)
        v->queueHandle = kTessInvalidHandle;
    return v;
}

// Works for sorted vertices only after Start, since it reads the order array. The invalid handle
// is a positive number, so it has to be ruled out before the sign test; extracted vertices carry
// it, which makes removing them again harmless.
void TessVertexQueue::Remove(TessVertexQueue* q, int handle)
{
    if (handle == kTessInvalidHandle)
        return;
    if (handle >= 0)
    {
        HeapRemove(&q->heap, handle);
        return;
    }
    // Reverses the coding of Insert: -3 becomes slot 2. Blanks in the middle stay until they reach
    // the end.
    const int pos = -(handle + 1);
    q->keys[pos] = nullptr;
    while (q->size > 0 && *q->order[q->size - 1] == nullptr)
        --q->size;
}

// ---------------------------------------------------------------------------
// Edge dictionary.

TessEdgeDict* TessEdgeDict::Create(TessellatorAllocator* a, void* owner, OrderFunction leq)
{
    a->dictPoolBlockSize = ClampTessBlockSize(a->dictPoolBlockSize);
    TessEdgeDict* dict = static_cast<TessEdgeDict*>(a->alloc(a->userData, sizeof(TessEdgeDict)));
    if (!dict)
        return nullptr;
    dict->head.key = nullptr;
    dict->head.next = dict->head.prev = &dict->head;
    dict->owner = owner;
    dict->leq = leq;
    dict->nodePool = TessPoolCreate(a, sizeof(TessDictNode), a->dictPoolBlockSize, "Dict");
    if (!dict->nodePool)
    {
        a->free(a->userData, dict);
        return nullptr;
    }
    return dict;
}

void TessEdgeDict::Destroy(TessEdgeDict* dict)
{
    if (!dict)
        return;
    // Fetched first, because the pool that holds it is destroyed before the dictionary is freed.
    TessellatorAllocator* a = dict->nodePool->allocator;
    TessPoolDestroy(dict->nodePool);
    a->free(a->userData, dict);
}

// Walks towards the head from the node before the given one and inserts after the first key that
// is not above the new one. The head's null key ends the walk, so the new key may also become the
// lowest. The list is unchanged if the pool has no node.
TessDictNode* TessEdgeDict::InsertBefore(TessEdgeDict* dict, TessDictNode* node, void* key)
{
    do
        node = node->prev;
    while (node->key != nullptr && !dict->leq(dict->owner, node->key, key));
    TessDictNode* newNode = static_cast<TessDictNode*>(TessPoolAlloc(dict->nodePool));
    if (!newNode)
        return nullptr;
    newNode->next = node->next;
    node->next->prev = newNode;
    newNode->prev = node;
    node->next = newNode;
    newNode->key = key;
    return newNode;
}

void TessEdgeDict::Remove(TessEdgeDict* dict, TessDictNode* node)
{
    node->next->prev = node->prev;
    node->prev->next = node->next;
    TessPoolFree(dict->nodePool, node);
}

// Returns the first node whose key is not below the one sought, or the head with its null key if
// there is none, so callers test the key and not the node.
TessDictNode* TessEdgeDict::Search(TessEdgeDict* dict, void* key)
{
    TessDictNode* node = &dict->head;
    do
        node = node->next;
    while (node->key != nullptr && !dict->leq(dict->owner, key, node->key));
    return node;
}
