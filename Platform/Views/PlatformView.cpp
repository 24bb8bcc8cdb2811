/*
 * Keeps a tree of views linked by raw pointers in both directions, and converts rectangles between
 * their coordinates. Adding, removing and destroying a view update both the parent's list and the
 * child's back pointer, so neither is left dangling. Size changes made through SetFrame pass
 * through SetBounds, which triggers layout.
 */
#include "Platform/Views/PlatformView.h"

#include <algorithm>

PlatformView::PlatformView(const PlatformRect& frame)
{
    bounds.width = frame.width;
    bounds.height = frame.height;
}

PlatformView::~PlatformView()
{
    RemoveFromSuperview();
    // Children are not owned and may outlive this view.
    for (PlatformView* child : m_Subviews)
        child->m_Superview = nullptr;
}

void PlatformView::AddSubview(PlatformView* view)
{
    if (!view || view == this)
        return;
    // Detaching first keeps a view in one list only; re-adding a child moves it to the end.
    view->RemoveFromSuperview();
    view->m_Superview = this;
    m_Subviews.push_back(view);
}

void PlatformView::RemoveFromSuperview()
{
    if (!m_Superview)
        return;
    auto& list = m_Superview->m_Subviews;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    m_Superview = nullptr;
}

void PlatformView::BringSubviewToFront(PlatformView* view)
{
    auto it = std::find(m_Subviews.begin(), m_Subviews.end(), view);
    if (it == m_Subviews.end())
        return;
    m_Subviews.erase(it);
    m_Subviews.push_back(view);
}

void PlatformView::SetBounds(const PlatformRect& rect)
{
    bounds = rect;
    LayoutSubviews();
}

void PlatformView::SetFrame(const PlatformRect& frame)
{
    frameOrigin[0] = frame.x;
    frameOrigin[1] = frame.y;
    // Copying keeps the bounds' own x and y.
    PlatformRect b = bounds;
    b.width = frame.width;
    b.height = frame.height;
    SetBounds(b);
}

PlatformRect PlatformView::ConvertRectToView(const PlatformRect& rect, const PlatformView* view) const
{
    PlatformRect r = rect;
    for (const PlatformView* v = this; v; v = v->Superview())
    {
        r.x += v->frameOrigin[0];
        r.y += v->frameOrigin[1];
    }
    // With origins summing to 30 here and 10 for the target, x = 5 becomes 25; a null view stops
    // at root coordinates.
    for (const PlatformView* v = view; v; v = v->Superview())
    {
        r.x -= v->frameOrigin[0];
        r.y -= v->frameOrigin[1];
    }
    return r;
}

GLView::GLView(const PlatformRect& frame) : PlatformView(frame)
{
    SyncLayerBounds();
}

GLESLayer* GLView::Layer()
{
    // The public size and scale fields can change without notice, so they are copied on each
    // access.
    SyncLayerBounds();
    return &m_Layer;
}

void GLView::SyncLayerBounds()
{
    m_Layer.boundsWidth = bounds.width;
    m_Layer.boundsHeight = bounds.height;
    m_Layer.contentScale = contentScale;
}
