/*
 * Keeps users in a ring closed by the head node, so linking, unlinking and walking need no null
 * checks.
 */
#include "Runtime/Camera/ObjectUserList.h"

void ObjectUserList::Add(ObjectUserNode& node)
{
    // Must come before m_Head.prev is read, since the node may be this list's tail.
    node.Unlink();
    node.prev = m_Head.prev;
    node.next = &m_Head;
    m_Head.prev->next = &node;
    m_Head.prev = &node;
}

void ObjectUserList::Clear()
{
    while (m_Head.IsLinked())
        m_Head.next->Unlink();
}

void ObjectUserList::Notify(ObjectUserList& list, int kind)
{
    if (kind != kObjectUserDeleted && kind != kObjectUserChanged)
        return;
    for (ObjectUserNode* node = list.m_Head.next; node != &list.m_Head; node = node->next)
    {
        if (kind == kObjectUserChanged)
            node->user->OnUsedObjectChanged();
        else
            node->user->OnUsedObjectDeleted();
    }
}
