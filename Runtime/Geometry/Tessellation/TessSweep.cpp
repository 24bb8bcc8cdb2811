/*
 * Marks mesh faces as inside or outside by visiting the vertices in (s, t) order and repairing the
 * edges around each one. Run cleans the mesh, fills the queue, adds two sentinel edges and passes
 * each extracted vertex to HandleVertexEvent, which closes the regions that end there and opens
 * those that start there. Changed regions are flagged dirty, and CheckDirtyRegions mends their
 * order and crossings, which can put new vertices in the queue. The steps share tess->event, the
 * edge dictionary and the activeRegion links from half-edges to regions. A failed allocation or
 * mesh operation leaves the sweep as a TessAbort.
 */
#include "Runtime/Geometry/Tessellation/PolygonTessellator.h"
#include "Runtime/Geometry/Tessellation/TessSweepStructures.h"

#include <algorithm>
#include <cmath>

// The sweep: a vertical line moves from the smallest s to the largest and
// stops at every vertex. The regions between adjacent edges crossing the line
// are kept bottom to top in the edge dictionary; each region's upper edge is
// directed from right to left, with the region on its left.

namespace
{
// Turns a null result into a TessAbort, so callers can use the returned pointer at once without an
// error path of their own.
template <typename T>
T* Need(T* p)
{
    if (!p)
        throw TessAbort();
    return p;
}

void Need(bool ok)
{
    if (!ok)
        throw TessAbort();
}

// Null when r is the lowest region: the previous node is then the dictionary head, whose key is
// null.
inline TessActiveRegion* RegionBelow(TessActiveRegion* r) { return static_cast<TessActiveRegion*>(r->nodeUp->prev->key); }
inline TessActiveRegion* RegionAbove(TessActiveRegion* r) { return static_cast<TessActiveRegion*>(r->nodeUp->next->key); }

struct Sweep
{
    PolygonTessellator* tess;
    TessMesh* mesh;

    void Splice(TessHalfEdge* a, TessHalfEdge* b) { Need(TessMesh::Splice(mesh, a, b)); }
    void DeleteEdge(TessHalfEdge* e) { Need(TessMesh::DeleteEdge(mesh, e)); }
    TessHalfEdge* SplitEdge(TessHalfEdge* e) { return Need(TessMesh::SplitEdge(mesh, e)); }
    TessHalfEdge* Connect(TessHalfEdge* a, TessHalfEdge* b) { return Need(TessMesh::Connect(mesh, a, b)); }

    // Clears the edge's back link because HandleVertexEvent takes a non-null activeRegion as proof
    // that the edge is in the dictionary; a stale link would lead it to a freed region. The mesh
    // edge itself stays, so a caller that wants it gone calls DeleteEdge afterwards.
    void DeleteRegion(TessActiveRegion* reg)
    {
        reg->eUp->activeRegion = nullptr;
        TessEdgeDict::Remove(tess->dict, reg->nodeUp);
        TessPoolFree(tess->regionPool, reg);
    }

    // Swaps a placeholder upper edge for a real one. The region keeps its dictionary node and is
    // not sorted again, so newEdge has to lie at the same place in the order as the edge it
    // replaces.
    void ReplaceTemporaryEdge(TessActiveRegion* reg, TessHalfEdge* newEdge)
    {
        DeleteEdge(reg->eUp);
        reg->temporary = false;
        reg->eUp = newEdge;
        newEdge->activeRegion = reg;
    }

    // Climbs past the edges that share their right end with reg's upper edge and returns the
    // region just above the topmost of them.
    TessActiveRegion* FindUpperLeftRegion(TessActiveRegion* reg)
    {
        TessVertex* org = reg->eUp->org;
        do
            reg = RegionAbove(reg);
        while (reg->eUp->org == org);
        if (reg->temporary)
        {
            // The placeholder gives way to an edge from org to the same left end. That edge now
            // ends at org as well, so the answer is one region higher.
            TessHalfEdge* e = Connect(RegionBelow(reg)->eUp->sym, reg->eUp->lnext);
            ReplaceTemporaryEdge(reg, e);
            reg = RegionAbove(reg);
        }
        return reg;
    }

    // The counterpart for left ends: it climbs past the edges that start at the same vertex as
    // reg's upper edge.
    TessActiveRegion* FindUpperRightRegion(TessActiveRegion* reg)
    {
        TessVertex* dst = reg->eUp->dst();
        do
            reg = RegionAbove(reg);
        while (reg->eUp->dst() == dst);
        return reg;
    }

    // regAbove only says where to start: InsertBefore walks down from its node until the order
    // function accepts the place, so several edges can be added against the same regAbove. Winding
    // and inside get neutral values here and are computed by the caller once the neighbours are in
    // place.
    TessActiveRegion* InsertRegionBelow(TessActiveRegion* regAbove, TessHalfEdge* eNewUp)
    {
        TessActiveRegion* reg = Need(static_cast<TessActiveRegion*>(TessPoolAlloc(tess->regionPool)));
        reg->eUp = eNewUp;
        reg->nodeUp = TessEdgeDict::InsertBefore(tess->dict, regAbove->nodeUp, reg);
        // Nothing else refers to the region yet, so giving it back to the pool undoes the call
        // before the abort.
        if (!reg->nodeUp)
        {
            TessPoolFree(tess->regionPool, reg);
            throw TessAbort();
        }
        reg->windingNumber = 0;
        reg->inside = false;
        reg->sentinel = false;
        reg->dirty = false;
        reg->temporary = false;
        eNewUp->activeRegion = reg;
        return reg;
    }

    // Crossing the upper edge downward adds its winding to that of the region above, which
    // therefore has to be correct first. With 0 above and an edge winding of 1 the result is 1,
    // which is inside under the odd, non-zero and positive rules.
    void ComputeWinding(TessActiveRegion* reg)
    {
        reg->windingNumber = RegionAbove(reg)->windingNumber + reg->eUp->winding;
        reg->inside = IsTessWindingInside(tess->windingRule, reg->windingNumber);
    }

    // Hands the region's result to the mesh face on the left of its upper edge, then frees the
    // region, so reg must not be read after this call.
    void CloseRegion(TessActiveRegion* reg)
    {
        TessHalfEdge* e = reg->eUp;
        TessFace* f = e->lface;
        f->inside = reg->inside;
        f->anEdge = e;
        DeleteRegion(reg);
    }

    // Walks down from regFirst, closing regions whose upper edges end at the same vertex and
    // putting the ring of edges around that vertex in order. With a null regLast it runs until a
    // lower edge has another right end; otherwise regLast itself stays open. Callers use the onext
    // of the returned edge as the first right-going edge.
    TessHalfEdge* CloseLeftRegions(TessActiveRegion* regFirst, TessActiveRegion* regLast)
    {
        TessActiveRegion* regPrev = regFirst;
        TessHalfEdge* ePrev = regFirst->eUp;
        while (regPrev != regLast)
        {
            regPrev->temporary = false;
            TessActiveRegion* reg = RegionBelow(regPrev);
            TessHalfEdge* e = reg->eUp;
            if (e->org != ePrev->org)
            {
                // A real edge that ends elsewhere finishes the group. A placeholder is instead
                // replaced by an edge that does end at this vertex, and the walk goes on.
                if (!reg->temporary)
                {
                    CloseRegion(regPrev);
                    break;
                }
                e = Connect(ePrev->lprev(), e->sym);
                ReplaceTemporaryEdge(reg, e);
            }
            // The dictionary order wins over the mesh ring: the first splice cuts e out of its
            // ring, the second puts it back directly after ePrev.
            if (ePrev->onext != e)
            {
                Splice(e->oprev(), e);
                Splice(ePrev, e);
            }
            CloseRegion(regPrev);
            ePrev = reg->eUp;
            regPrev = reg;
        }
        return ePrev;
    }

    // Used when two edges coincide and one is about to be deleted. The survivor takes over the
    // winding in both directions, so crossing it changes the winding as much as crossing the pair
    // did; windings of 1 and -1 leave 0.
    static void AddWinding(TessHalfEdge* eDst, TessHalfEdge* eSrc)
    {
        eDst->winding += eSrc->winding;
        eDst->sym->winding += eSrc->sym->winding;
    }

    // Opens a region for each edge from eFirst up to but not including eLast, in onext order, then
    // walks down from regUp to set windings and match the mesh ring to the dictionary. A null
    // eTopLeft means that the starting edge of that walk is looked up here. With cleanUp false the
    // caller has to run CheckDirtyRegions itself.
    void InsertRightGoingEdges(TessActiveRegion* regUp, TessHalfEdge* eFirst, TessHalfEdge* eLast,
        TessHalfEdge* eTopLeft, bool cleanUp)
    {
        TessHalfEdge* e = eFirst;
        do
        {
            // e leaves the event to the right, so its sym has the right-to-left direction that
            // upper edges need.
            InsertRegionBelow(regUp, e->sym);
            e = e->onext;
        }
        while (e != eLast);

        // This lookup works only after the loop above, when the region below regUp is the topmost
        // of the new ones.
        if (!eTopLeft)
            eTopLeft = RegionBelow(regUp)->eUp->rprev();
        TessActiveRegion* regPrev = regUp;
        TessHalfEdge* ePrev = eTopLeft;
        bool firstTime = true;
        for (;;)
        {
            TessActiveRegion* reg = RegionBelow(regPrev);
            e = reg->eUp->sym;
            if (e->org != ePrev->org)
                break;
            // This walk goes down, against the onext order, so e is put back just before ePrev and
            // not after it as in CloseLeftRegions.
            if (e->onext != ePrev)
            {
                Splice(e->oprev(), e);
                Splice(ePrev->oprev(), e);
            }
            // e runs opposite to the region's upper edge, so its winding is subtracted where
            // ComputeWinding adds. With 1 above and an e->winding of 1, the region below gets 0.
            reg->windingNumber = regPrev->windingNumber - e->winding;
            reg->inside = IsTessWindingInside(tess->windingRule, reg->windingNumber);
            regPrev->dirty = true;
            // Both edges start at the event, so once their right ends are joined too they coincide
            // and one is folded into the other. The first pass is skipped because regPrev is then
            // regUp, whose upper edge is not one of the new ones.
            if (!firstTime && ResolveRightEndpoints(regPrev))
            {
                AddWinding(e, ePrev);
                // The region goes first, since DeleteRegion still writes to the edge.
                DeleteRegion(regPrev);
                DeleteEdge(ePrev);
            }
            firstTime = false;
            regPrev = reg;
            ePrev = e;
        }
        regPrev->dirty = true;
        if (cleanUp)
            CheckDirtyRegions(regPrev);
    }

    // Splicing edges of different vertices makes one vertex of the two; splicing edges that
    // already share a vertex would part it. That is why ResolveRightEndpoints compares the org
    // pointers before it calls this.
    void MergeVertices(TessHalfEdge* e1, TessHalfEdge* e2) { Splice(e1, e2); }

    // Adds one edge's half of the crossing's 3D position, with the nearer end weighing more. For
    // distances of 3 to org and 1 to dst, w1 is 0.5 * 1 / 4 = 0.125 and w2 is 0.375. Two calls,
    // one for each edge, bring the weights to 1.
    static void AddIntersectionWeights(TessVertex* isect, const TessVertex* org, const TessVertex* dst)
    {
        const float d1 = std::fabs(org->s - isect->s) + std::fabs(org->t - isect->t);
        const float d2 = std::fabs(dst->s - isect->s) + std::fabs(dst->t - isect->t);
        const float sum = d1 + d2;
        // Both ends at the crossing cannot happen for a real crossing; share equally then.
        const float w1 = sum > 0 ? 0.5f * d2 / sum : 0.25f;
        const float w2 = sum > 0 ? 0.5f * d1 / sum : 0.25f;
        isect->x += w1 * org->x + w2 * dst->x;
        isect->y += w1 * org->y + w2 * dst->y;
        isect->z += w1 * org->z + w2 * dst->z;
    }

    // Takes whichever right end comes first and tests it against the other edge. If it lies on or
    // beyond that edge, the edge is split and joined to it there. The result is also true, with
    // nothing changed, when both edges already end in the same vertex.
    bool ResolveRightEndpoints(TessActiveRegion* regUp)
    {
        TessActiveRegion* regLo = RegionBelow(regUp);
        TessHalfEdge* eUp = regUp->eUp;
        TessHalfEdge* eLo = regLo->eUp;
        if (VertexLessEqual(eUp->org, eLo->org))
        {
            if (EdgeSideSign(eLo->dst(), eUp->org, eLo->org) > 0)
                return false;
            if (!VerticesEqual(eUp->org, eLo->org))
            {
                SplitEdge(eLo->sym);
                Splice(eUp, eLo->oprev());
                regUp->dirty = regLo->dirty = true;
            }
            else if (eUp->org != eLo->org)
            {
                // Two vertices at one position become one, so one entry has to leave the queue or
                // the place would be visited twice. The handle is read before the merge, while
                // both vertices still exist.
                TessVertexQueue::Remove(tess->queue, eUp->org->queueHandle);
                MergeVertices(eLo->oprev(), eUp);
            }
        }
        else
        {
            if (EdgeSideSign(eUp->dst(), eLo->org, eUp->org) < 0)
                return false;
            // Splitting eUp alters the boundary of the region above as well, so both regions are
            // checked again.
            RegionAbove(regUp)->dirty = regUp->dirty = true;
            SplitEdge(eUp->sym);
            Splice(eLo->oprev(), eUp);
        }
        return true;
    }

    // The same test for the left ends, which must be different vertices; CheckDirtyRegions
    // compares them before calling.
    bool ResolveLeftEndpoints(TessActiveRegion* regUp)
    {
        TessActiveRegion* regLo = RegionBelow(regUp);
        TessHalfEdge* eUp = regUp->eUp;
        TessHalfEdge* eLo = regLo->eUp;
        if (VertexLessEqual(eUp->dst(), eLo->dst()))
        {
            if (EdgeSideSign(eUp->dst(), eLo->dst(), eUp->org) < 0)
                return false;
            RegionAbove(regUp)->dirty = regUp->dirty = true;
            TessHalfEdge* e = SplitEdge(eUp);
            Splice(eLo->sym, e);
            // The splice can cut off a face that no open region refers to, so CloseRegion would
            // not set its flag; it is copied from regUp here.
            e->lface->inside = regUp->inside;
        }
        else
        {
            if (EdgeSideSign(eLo->dst(), eUp->dst(), eLo->org) > 0)
                return false;
            regUp->dirty = regLo->dirty = true;
            TessHalfEdge* e = SplitEdge(eLo);
            Splice(eUp->lnext, eLo->sym);
            e->rface()->inside = regUp->inside;
        }
        return true;
    }

    void PlaceAtEvent(TessVertex* v)
    {
        v->s = tess->event->s;
        v->t = tess->event->t;
    }

    // Looks for a crossing of the two edges that bound regUp and splits both edges there. It
    // returns true only if it has closed and inserted regions itself; region pointers held by the
    // caller may then be dead, so CheckDirtyRegions stops at once. An ordinary crossing returns
    // false.
    bool ResolveIntersection(TessActiveRegion* regUp)
    {
        TessActiveRegion* regLo = RegionBelow(regUp);
        TessHalfEdge* eUp = regUp->eUp;
        TessHalfEdge* eLo = regLo->eUp;
        TessVertex* orgUp = eUp->org;
        TessVertex* orgLo = eLo->org;
        TessVertex* dstUp = eUp->dst();
        TessVertex* dstLo = eLo->dst();
        TessVertex* event = tess->event;

        if (orgUp == orgLo)
            return false;
        // A cheap rejection by height: if the upper edge spans t 5 to 8 and the lower 1 to 4, then
        // 5 > 4 and they cannot meet.
        const float tMinUp = std::min(orgUp->t, dstUp->t);
        const float tMaxLo = std::max(orgLo->t, dstLo->t);
        if (tMinUp > tMaxLo)
            return false;
        // The right end that the line reaches first decides. While it is still on its proper side
        // of the other edge, the two do not cross before it.
        if (VertexLessEqual(orgUp, orgLo))
        {
            if (EdgeSideSign(dstLo, orgUp, orgLo) > 0)
                return false;
        }
        else if (EdgeSideSign(dstUp, orgLo, orgUp) < 0)
            return false;

        TessVertex isect;
        IntersectEdges(dstUp, orgUp, dstLo, orgLo, &isect);
        // Rounding can put the computed point behind the sweep line or past the nearer right end.
        // The two clamps keep it between the event and orgMin, so the sweep is not handed a
        // position it has already passed.
        if (VertexLessEqual(&isect, event))
        {
            isect.s = event->s;
            isect.t = event->t;
        }
        TessVertex* orgMin = VertexLessEqual(orgUp, orgLo) ? orgUp : orgLo;
        if (VertexLessEqual(orgMin, &isect))
        {
            isect.s = orgMin->s;
            isect.t = orgMin->t;
        }
        if (VerticesEqual(&isect, orgUp) || VerticesEqual(&isect, orgLo))
        {
            ResolveRightEndpoints(regUp);
            return false;
        }

        // Bending the edges through the rounded point could leave the event on the wrong side of
        // one of them. In that case the edges are led through the event instead.
        if ((!VerticesEqual(dstUp, event) && EdgeSideSign(dstUp, event, &isect) >= 0)
            || (!VerticesEqual(dstLo, event) && EdgeSideSign(dstLo, event, &isect) <= 0))
        {
            // The lower edge starts at the event, so the upper one is split and joined to it
            // there. The event thereby gains a left-going piece, and its regions are closed and
            // its right-going edges inserted as for an ordinary vertex.
            if (dstLo == event)
            {
                SplitEdge(eUp->sym);
                Splice(eLo->sym, eUp);
                regUp = FindUpperLeftRegion(regUp);
                eUp = RegionBelow(regUp)->eUp;
                CloseLeftRegions(RegionBelow(regUp), regLo);
                InsertRightGoingEdges(regUp, eUp->oprev(), eUp, eUp, true);
                return true;
            }
            if (dstUp == event)
            {
                SplitEdge(eLo->sym);
                Splice(eUp->lnext, eLo->oprev());
                regLo = regUp;
                regUp = FindUpperRightRegion(regUp);
                TessHalfEdge* e = RegionBelow(regUp)->eUp->rprev();
                // CloseLeftRegions matches edges by origin. The region's old edge has the event at
                // its left end, so the region is given an edge that starts from the event instead.
                regLo->eUp = eLo->oprev();
                eLo = CloseLeftRegions(regLo, nullptr);
                InsertRightGoingEdges(regUp, eLo->onext, eUp->rprev(), e, true);
                return true;
            }
            // Neither edge starts at the event. Each one on the wrong side is split and its new
            // vertex moved onto the event's position, and the dirty flags bring the regions up for
            // another check.
            if (EdgeSideSign(dstUp, event, &isect) >= 0)
            {
                RegionAbove(regUp)->dirty = regUp->dirty = true;
                SplitEdge(eUp->sym);
                PlaceAtEvent(eUp->org);
            }
            if (EdgeSideSign(dstLo, event, &isect) <= 0)
            {
                regUp->dirty = regLo->dirty = true;
                SplitEdge(eLo->sym);
                PlaceAtEvent(eLo->org);
            }
            return false;
        }

        // The ordinary crossing: both edges are cut and the two cuts joined into one vertex, which
        // then gets its position.
        SplitEdge(eUp->sym);
        SplitEdge(eLo->sym);
        Splice(eLo->oprev(), eUp);
        TessVertex* v = eUp->org;
        v->s = isect.s;
        v->t = isect.t;
        // The position has to be set first, because the queue places the vertex by (s, t) on
        // insertion.
        v->queueHandle = TessVertexQueue::Insert(tess->queue, v);
        if (v->queueHandle == kTessInvalidHandle)
            throw TessAbort();
        // AddIntersectionWeights accumulates, so the sums have to start from zero. The ends saved
        // before the splits are used, so the weights refer to the whole edges.
        v->x = v->y = v->z = 0;
        v->inputIndex = -1;
        AddIntersectionWeights(v, orgUp, dstUp);
        AddIntersectionWeights(v, orgLo, dstLo);
        RegionAbove(regUp)->dirty = regUp->dirty = regLo->dirty = true;
        return false;
    }

    // Goes down to the lowest dirty region of the run first and works upward. A repair can flag
    // neighbours on either side, so the search restarts after each one, and it ends when neither
    // the current region nor the one above is dirty.
    void CheckDirtyRegions(TessActiveRegion* regUp)
    {
        TessActiveRegion* regLo = RegionBelow(regUp);
        for (;;)
        {
            while (regLo->dirty)
            {
                regUp = regLo;
                regLo = RegionBelow(regLo);
            }
            if (!regUp->dirty)
            {
                regLo = regUp;
                regUp = RegionAbove(regUp);
                if (!regUp || !regUp->dirty)
                    return;
            }
            regUp->dirty = false;
            TessHalfEdge* eUp = regUp->eUp;
            TessHalfEdge* eLo = regLo->eUp;
            if (eUp->dst() != eLo->dst() && ResolveLeftEndpoints(regUp))
            {
                // A placeholder only serves a vertex without right-going edges. The split has just
                // joined another edge to its left end, so it is dropped, region first.
                if (regLo->temporary)
                {
                    DeleteRegion(regLo);
                    DeleteEdge(eLo);
                    regLo = RegionBelow(regUp);
                    eLo = regLo->eUp;
                }
                else if (regUp->temporary)
                {
                    DeleteRegion(regUp);
                    DeleteEdge(eUp);
                    regUp = RegionAbove(regLo);
                    eUp = regUp->eUp;
                }
            }
            if (eUp->org != eLo->org)
            {
                // ResolveIntersection may have to lead an edge through the event, which works only
                // if one of the pair starts there. Other pairs, and pairs with a placeholder, get
                // just the check of their right ends.
                if (eUp->dst() != eLo->dst() && !regUp->temporary && !regLo->temporary
                    && (eUp->dst() == tess->event || eLo->dst() == tess->event))
                {
                    if (ResolveIntersection(regUp))
                        return;
                }
                else
                    ResolveRightEndpoints(regUp);
            }
            // Edges that share both ends enclose nothing, so the lower edge takes over the winding
            // and the region between them goes.
            if (eUp->org == eLo->org && eUp->dst() == eLo->dst())
            {
                AddWinding(eLo, eUp);
                DeleteRegion(regUp);
                DeleteEdge(eUp);
                regUp = RegionAbove(regLo);
            }
        }
    }

    // Handles an event with left-going edges only. It is tied to the nearer right end of the two
    // bounding edges by a temporary edge, which is replaced if another vertex turns up in the
    // region first.
    void ConnectRightEndVertex(TessActiveRegion* regUp, TessHalfEdge* eBottomLeft)
    {
        TessHalfEdge* eTopLeft = eBottomLeft->onext;
        TessActiveRegion* regLo = RegionBelow(regUp);
        TessHalfEdge* eUp = regUp->eUp;
        TessHalfEdge* eLo = regLo->eUp;
        bool degenerate = false;

        if (eUp->dst() != eLo->dst())
            ResolveIntersection(regUp);

        // ResolveIntersection may have moved a right end of either edge onto the event. Such an
        // edge is spliced in as a left-going one, and the event then has real edges to the right
        // and needs no placeholder.
        if (VerticesEqual(eUp->org, tess->event))
        {
            Splice(eTopLeft->oprev(), eUp);
            regUp = FindUpperLeftRegion(regUp);
            eTopLeft = RegionBelow(regUp)->eUp;
            CloseLeftRegions(RegionBelow(regUp), regLo);
            degenerate = true;
        }
        if (VerticesEqual(eLo->org, tess->event))
        {
            Splice(eBottomLeft, eLo->oprev());
            eBottomLeft = CloseLeftRegions(regLo, nullptr);
            degenerate = true;
        }
        if (degenerate)
        {
            InsertRightGoingEdges(regUp, eBottomLeft->onext, eTopLeft, eTopLeft, true);
            return;
        }

        // The nearer of the two right ends is taken, so that the new edge stays between the
        // bounding edges.
        TessHalfEdge* eNew = VertexLessEqual(eLo->org, eUp->org) ? eLo->oprev() : eUp;
        eNew = Connect(eBottomLeft->lprev(), eNew);
        // The dirty check is held back until the new region is flagged temporary; otherwise the
        // placeholder would be tested for crossings like a real edge.
        InsertRightGoingEdges(regUp, eNew, eNew->onext, eNew->onext, false);
        eNew->sym->activeRegion->temporary = true;
        CheckDirtyRegions(regUp);
    }

    // v lies on regUp's upper edge, which leaves three cases: at its right end, between the ends,
    // or at its left end.
    void ConnectOnEdgeVertex(TessActiveRegion* regUp, TessVertex* v)
    {
        TessHalfEdge* e = regUp->eUp;
        if (VerticesEqual(e->org, v))
        {
            MergeVertices(e, v->anEdge);
            return;
        }
        if (!VerticesEqual(e->dst(), v))
        {
            SplitEdge(e->sym);
            // Only the left part of a placeholder is still of use once v is reached, so the right
            // part is deleted.
            if (regUp->temporary)
            {
                DeleteEdge(e->onext);
                regUp->temporary = false;
            }
            Splice(v->anEdge, e);
            // v now has an edge with an active region, so this nested call takes the ordinary path
            // and does not come back here.
            HandleVertexEvent(v);
            return;
        }
        // The left end already has its right-going edges in the dictionary, so v's edges are
        // spliced into that group and added there.
        regUp = FindUpperRightRegion(regUp);
        TessActiveRegion* reg = RegionBelow(regUp);
        TessHalfEdge* eTopRight = reg->eUp->sym;
        TessHalfEdge* eTopLeft = eTopRight->onext;
        TessHalfEdge* eLast = eTopLeft;
        if (reg->temporary)
        {
            DeleteRegion(reg);
            DeleteEdge(eTopRight);
            eTopRight = eTopLeft->oprev();
        }
        Splice(v->anEdge, eTopRight);
        if (!EdgeGoesLeft(eTopLeft))
            eTopLeft = nullptr;
        InsertRightGoingEdges(regUp, eTopRight->onext, eLast, eTopLeft, true);
    }

    // None of v's edges is in the dictionary, so v starts inside an open region. If that region
    // counts as inside, v is first joined to a vertex on its left, which keeps the region
    // monotone; otherwise its edges are simply added.
    void ConnectFreshVertex(TessVertex* v)
    {
        TessActiveRegion probe;
        // The search uses nothing of the probe but eUp, so the other fields stay unset. The edge
        // ends at v, which must already be tess->event for the order function.
        probe.eUp = v->anEdge->sym;
        TessActiveRegion* regUp = static_cast<TessActiveRegion*>(TessEdgeDict::Search(tess->dict, &probe)->key);
        if (!regUp)
            return;
        TessActiveRegion* regLo = RegionBelow(regUp);
        if (!regLo)
            return;
        TessHalfEdge* eUp = regUp->eUp;
        TessHalfEdge* eLo = regLo->eUp;
        if (EdgeSideSign(eUp->dst(), v, eUp->org) == 0)
        {
            ConnectOnEdgeVertex(regUp, v);
            return;
        }
        // Of the two left ends the later one is nearer to v, so a connection to it stays between
        // the bounding edges.
        TessActiveRegion* reg = VertexLessEqual(eLo->dst(), eUp->dst()) ? regUp : regLo;
        if (regUp->inside || reg->temporary)
        {
            TessHalfEdge* eNew;
            if (reg == regUp)
                eNew = Connect(v->anEdge->sym, eUp->lnext);
            else
                eNew = Connect(eLo->dnext(), v->anEdge)->sym;
            if (reg->temporary)
                ReplaceTemporaryEdge(reg, eNew);
            else
                ComputeWinding(InsertRegionBelow(regUp, eNew));
            HandleVertexEvent(v);
        }
        else
            InsertRightGoingEdges(regUp, v->anEdge, v->anEdge, nullptr, true);
    }

    // tess->event is set before anything else, because the dictionary order is measured there. The
    // ring around v is then searched for an edge that is already in the dictionary; if there is
    // none, v has nothing on its left.
    void HandleVertexEvent(TessVertex* v)
    {
        tess->event = v;
        TessHalfEdge* e = v->anEdge;
        while (!e->activeRegion)
        {
            e = e->onext;
            if (e == v->anEdge)
            {
                ConnectFreshVertex(v);
                return;
            }
        }
        TessActiveRegion* regUp = FindUpperLeftRegion(e->activeRegion);
        TessActiveRegion* reg = RegionBelow(regUp);
        TessHalfEdge* eTopLeft = reg->eUp;
        TessHalfEdge* eBottomLeft = CloseLeftRegions(reg, nullptr);
        // When the ring leads from the lowest left-going edge straight back to the topmost, v has
        // no right-going edges.
        if (eBottomLeft->onext == eTopLeft)
            ConnectRightEndVertex(regUp, eBottomLeft);
        else
            InsertRightGoingEdges(regUp, eBottomLeft->onext, eTopLeft, eTopLeft, true);
    }

    // The two sentinels bound the dictionary from below and above, which lets the code use a real
    // region's neighbours without a null test.
    void AddSentinelEdge(float smin, float smax, float t)
    {
        TessHalfEdge* e = Need(TessMesh::MakeEdge(mesh));
        e->org->s = smax;
        e->org->t = t;
        e->dst()->s = smin;
        e->dst()->t = t;
        tess->event = e->dst();
        TessActiveRegion* reg = Need(static_cast<TessActiveRegion*>(TessPoolAlloc(tess->regionPool)));
        reg->eUp = e;
        reg->windingNumber = 0;
        reg->inside = false;
        reg->sentinel = true;
        reg->dirty = false;
        reg->temporary = false;
        reg->nodeUp = TessEdgeDict::Insert(tess->dict, reg);
        if (!reg->nodeUp)
        {
            TessPoolFree(tess->regionPool, reg);
            throw TessAbort();
        }
        e->activeRegion = reg;
    }

    // Drops edges of zero length and loops of one or two edges, which enclose no area and would
    // give the sweep edges without a direction.
    void RemoveDegenerateEdges()
    {
        TessHalfEdge* eHead = &mesh->eHead.e;
        TessHalfEdge* eNext;
        for (TessHalfEdge* e = eHead->next; e != eHead; e = eNext)
        {
            eNext = e->next;
            TessHalfEdge* eLnext = e->lnext;
            if (VerticesEqual(e->org, e->dst()) && e->lnext->lnext != e)
            {
                MergeVertices(eLnext, e);
                DeleteEdge(e);
                e = eLnext;
                eLnext = e->lnext;
            }
            if (eLnext->lnext == e)
            {
                if (eLnext != e)
                {
                    // DeleteEdge removes both halves, so the saved successor is moved on if it
                    // belongs to the edge about to go.
                    if (eLnext == eNext || eLnext == eNext->sym)
                        eNext = eNext->next;
                    DeleteEdge(eLnext);
                }
                if (e == eNext || e == eNext->sym)
                    eNext = eNext->next;
                DeleteEdge(e);
            }
        }
    }

    // At least 8 spare places are kept for crossings: 100 vertices with extraVertices at 0 give a
    // capacity of 108. Start has to come after the last of these inserts, since later ones go to
    // the heap.
    void BuildQueue()
    {
        int vertexCount = 0;
        for (TessVertex* v = mesh->vHead.next; v != &mesh->vHead; v = v->next)
            ++vertexCount;
        const int extra = std::max(8, tess->allocator.extraVertices);
        tess->queue = Need(TessVertexQueue::Create(&tess->allocator, vertexCount + extra));
        for (TessVertex* v = mesh->vHead.next; v != &mesh->vHead; v = v->next)
        {
            v->queueHandle = TessVertexQueue::Insert(tess->queue, v);
            if (v->queueHandle == kTessInvalidHandle)
                throw TessAbort();
        }
        Need(TessVertexQueue::Start(tess->queue));
    }

    // For a face of two edges, e->onext is the other edge in the same direction as e, so it can
    // take over e's winding.
    void RemoveDegenerateFaces()
    {
        TessFace* fNext;
        for (TessFace* f = mesh->fHead.next; f != &mesh->fHead; f = fNext)
        {
            fNext = f->next;
            TessHalfEdge* e = f->anEdge;
            if (e->lnext->lnext == e)
            {
                AddWinding(e->onext, e);
                DeleteEdge(e);
            }
        }
    }

    // The order matters: the queue is filled before the sentinels are made, so their end vertices
    // do not become events. An abort skips the Destroy calls and leaves tess->dict and tess->queue
    // as they were.
    void Run()
    {
        RemoveDegenerateEdges();
        BuildQueue();

        tess->dict = Need(TessEdgeDict::Create(&tess->allocator, tess, &EdgeOrderAtSweep));
        // The sentinels lie one box size outside the input: an s range of 0 to 10 gives edges from
        // -10 to 20.
        const float w = tess->bmax[0] - tess->bmin[0];
        const float h = tess->bmax[1] - tess->bmin[1];
        const float smin = tess->bmin[0] - w, smax = tess->bmax[0] + w;
        AddSentinelEdge(smin, smax, tess->bmin[1] - h);
        AddSentinelEdge(smin, smax, tess->bmax[1] + h);

        while (TessVertex* v = TessVertexQueue::ExtractMinimum(tess->queue))
        {
            // Vertices at one position are merged before the event is handled, so that a single
            // event sees all the edges that meet there.
            for (;;)
            {
                TessVertex* next = TessVertexQueue::Minimum(tess->queue);
                if (!next || !VerticesEqual(next, v))
                    break;
                next = TessVertexQueue::ExtractMinimum(tess->queue);
                MergeVertices(v->anEdge, next->anEdge);
            }
            HandleVertexEvent(v);
        }

        while (TessActiveRegion* reg = static_cast<TessActiveRegion*>(TessEdgeDict::Min(tess->dict)->key))
            DeleteRegion(reg);
        TessEdgeDict::Destroy(tess->dict);
        tess->dict = nullptr;
        TessVertexQueue::Destroy(tess->queue);
        tess->queue = nullptr;

        RemoveDegenerateFaces();
    }

    // Orders two upper edges at the current event, true if the first is not above the second. An
    // edge that starts at the event has no height difference to compare there, so the side on
    // which a right end lies decides instead.
    static bool EdgeOrderAtSweep(void* owner, void* key1, void* key2)
    {
        PolygonTessellator* t = static_cast<PolygonTessellator*>(owner);
        TessVertex* event = t->event;
        TessHalfEdge* e1 = static_cast<TessActiveRegion*>(key1)->eUp;
        TessHalfEdge* e2 = static_cast<TessActiveRegion*>(key2)->eUp;
        if (e1->dst() == event)
        {
            if (e2->dst() == event)
            {
                if (VertexLessEqual(e1->org, e2->org))
                    return EdgeSideSign(e2->dst(), e1->org, e2->org) <= 0;
                return EdgeSideSign(e1->dst(), e2->org, e1->org) >= 0;
            }
            return EdgeSideSign(e2->dst(), event, e2->org) <= 0;
        }
        if (e2->dst() == event)
            return EdgeSideSign(e1->dst(), event, e1->org) >= 0;
        // The value grows as the edge lies further below the event: with the event at t 5 and
        // edges at 1 and 3, 4 >= 2 puts the first one lower.
        return EdgeValueAt(e1->dst(), event, e1->org) >= EdgeValueAt(e2->dst(), event, e2->org);
    }

    // Weighted mean of x and y, nearer to x when a is small: a = 1, x = 0, b = 3, y = 8 gives 8 *
    // 1 / 4 = 2. Negative weights count as 0, two zero weights give the midpoint, and dividing by
    // the smaller weight's share keeps the result between x and y.
    static float Interpolate(float a, float x, float b, float y)
    {
        a = a < 0 ? 0 : a;
        b = b < 0 ? 0 : b;
        if (a <= b)
            return b == 0 ? (x + y) / 2 : x + (y - x) * (a / (a + b));
        return y + (x - y) * (b / (a + b));
    }

    typedef bool (*OrderFn)(const TessVertex*, const TessVertex*);
    typedef float (*LineFn)(const TessVertex*, const TessVertex*, const TessVertex*);

    // One coordinate of the crossing, interpolated between the two middle
    // ends in that coordinate's own order.
    static float CrossingCoordinate(const TessVertex* a, const TessVertex* b, const TessVertex* c, const TessVertex* d,
        OrderFn leq, LineFn valueAt, LineFn side, float TessVertex::*coord)
    {
        // After the swaps a is the smallest end and c the start of the other edge. For (0,0)-(4,4)
        // and (0,4)-(4,0) the middle ends are c = (0,4) and d = (4,0), equally far from the other
        // line, so s becomes 2.
        if (!leq(a, b)) std::swap(a, b);
        if (!leq(c, d)) std::swap(c, d);
        if (!leq(a, c)) { std::swap(a, c); std::swap(b, d); }
        if (!leq(c, b))
            return (c->*coord + b->*coord) / 2;
        float z1, z2;
        const TessVertex* far;
        if (leq(b, d))
        {
            z1 = valueAt(a, c, b);
            z2 = valueAt(c, b, d);
            far = b;
        }
        else
        {
            z1 = side(a, c, b);
            z2 = -side(a, d, b);
            far = d;
        }
        // Only the ratio of the two counts, so a negative sum just means that both have the
        // opposite sign.
        if (z1 + z2 < 0)
        {
            z1 = -z1;
            z2 = -z2;
        }
        return Interpolate(z1, c->*coord, z2, far->*coord);
    }

    static void IntersectEdges(const TessVertex* o1, const TessVertex* d1, const TessVertex* o2, const TessVertex* d2,
        TessVertex* v)
    {
        v->s = CrossingCoordinate(o1, d1, o2, d2, &VertexLessEqual, &EdgeValueAt, &EdgeSideSign, &TessVertex::s);
        v->t = CrossingCoordinate(o1, d1, o2, d2, &TransposedLessEqual, &TransposedEdgeValueAt, &TransposedEdgeSideSign,
            &TessVertex::t);
    }
};
} // namespace

// The odd rule also works below zero, since -1 & 1 is 1. An unknown rule makes everything outside.
bool IsTessWindingInside(int rule, int n)
{
    switch (rule)
    {
        case kTessWindingOdd: return (n & 1) != 0;
        case kTessWindingNonZero: return n != 0;
        case kTessWindingPositive: return n > 0;
        case kTessWindingNegative: return n < 0;
        case kTessWindingAbsGeqTwo: return n >= 2 || n <= -2;
        default: return false;
    }
}

// The mesh and the bounds bmin and bmax must be set before this call. A TessAbort is not caught
// here and passes on to the caller.
void RunTessSweep(PolygonTessellator* tess)
{
    Sweep sweep{tess, tess->mesh};
    sweep.Run();
}
