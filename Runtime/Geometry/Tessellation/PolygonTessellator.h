#pragma once

#include "Runtime/Geometry/Tessellation/TessMesh.h"

// Turns closed contours into a filled region, by a winding rule, and writes
// it out as polygons of at most a given size, the same polygons with their
// neighbours, or the region's boundary contours. Single-precision floats;
// every allocation goes through the allocator record given at creation.

enum TessWindingRule
{
    kTessWindingOdd = 0,
    kTessWindingNonZero = 1,
    kTessWindingPositive = 2,
    kTessWindingNegative = 3,
    kTessWindingAbsGeqTwo = 4,
};

enum TessElementType
{
    kTessPolygons = 0,
    kTessConnectedPolygons = 1,
    kTessBoundaryContours = 2,
};

// Largest coordinate magnitude a contour may use. The sweep multiplies
// coordinate differences; beyond this their products overflow to infinity,
// the edge order becomes inconsistent and the sweep would walk off its
// dictionary.
const float kTessMaxCoordinate = 1e18f;

struct TessEdgeDict;
struct TessVertexQueue;

struct TessActiveRegion
{
    TessHalfEdge* eUp;
    struct TessDictNode* nodeUp;
    int windingNumber;
    bool inside;
    bool sentinel;
    bool dirty;
    bool temporary;
};

struct PolygonTessellator
{
    TessMesh* mesh;
    int outOfMemory;
    float normal[3];
    float sAxis[3];
    float tAxis[3];
    float bmin[2];
    float bmax[2];
    int windingRule;

    TessEdgeDict* dict;
    TessVertexQueue* queue;
    TessVertex* event;

    TessPool* regionPool;
    int vertexIndexCounter;

    float* vertices;
    int* vertexIndices;
    int vertexCount;
    int* elements;
    int elementCount;

    TessellatorAllocator allocator;

    static PolygonTessellator* Create(const TessellatorAllocator* allocator);
    static void Destroy(PolygonTessellator* tess);
    // Adds one closed contour. Returns false, adding nothing, when size is
    // below 2, the points are missing or any coordinate is NaN, infinite or
    // larger in magnitude than kTessMaxCoordinate.
    static bool AddContour(PolygonTessellator* tess, int size, const void* points, int stride, int count);
    static int Tessellate(PolygonTessellator* tess, int windingRule, int elementType, int polygonSize,
        int vertexSize, const float* normal);

    static const float* GetVertices(const PolygonTessellator* tess) { return tess->vertices; }
    static const int* GetVertexIndices(const PolygonTessellator* tess) { return tess->vertexIndices; }
    static int GetVertexCount(const PolygonTessellator* tess) { return tess->vertexCount; }
    static const int* GetElements(const PolygonTessellator* tess) { return tess->elements; }
    static int GetElementCount(const PolygonTessellator* tess) { return tess->elementCount; }
};

bool IsTessWindingInside(int rule, int winding);

// Builds the arrangement of the projected contours and marks every face
// inside or outside. Throws TessAbort on a failed allocation.
void RunTessSweep(PolygonTessellator* tess);

// Thrown inside a tessellation when an allocation fails; caught by Tessellate.
struct TessAbort
{
};
