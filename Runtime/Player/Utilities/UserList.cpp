#include "Runtime/Player/Utilities/UserList.h"

#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Messages/MessageHandler.h"

void UserListNode::Detach()
{
    if (!m_List)
        return;
    UserList* list = m_List;
    const int index = m_Index;
    m_List = nullptr;
    m_Index = -1;
    list->RemoveEntry(index);
}

void UserList::RemoveEntry(int index)
{
    if (index < 0 || size_t(index) >= m_Entries.size())
        return;
    const int last = int(m_Entries.size()) - 1;
    if (index != last)
    {
        m_Entries[size_t(index)] = m_Entries[size_t(last)];
        Entry& moved = m_Entries[size_t(index)];
        if (moved.backIndex == -1)
            static_cast<UserListNode*>(moved.target)->m_Index = index;
        else
            static_cast<UserList*>(moved.target)->m_Entries[size_t(moved.backIndex)].backIndex = index;
    }
    m_Entries.pop_back();
}

void UserList::Add(UserListNode& node)
{
    node.Detach();
    m_Entries.push_back(Entry{&node, -1});
    node.m_List = this;
    node.m_Index = int(m_Entries.size()) - 1;
}

void UserList::LinkTo(UserList& other)
{
    // A list is not its own user.
    if (&other == this)
        return;
    const int mine = int(m_Entries.size());
    const int theirs = int(other.m_Entries.size());
    m_Entries.push_back(Entry{&other, theirs});
    other.m_Entries.push_back(Entry{this, mine});
}

void UserList::Clear()
{
    while (!m_Entries.empty())
    {
        const Entry entry = m_Entries.back();
        if (entry.backIndex == -1)
        {
            UserListNode* node = static_cast<UserListNode*>(entry.target);
            node->m_List = nullptr;
            node->m_Index = -1;
            m_Entries.pop_back();
        }
        else
        {
            m_Entries.pop_back();
            static_cast<UserList*>(entry.target)->RemoveEntry(entry.backIndex);
        }
    }
    m_Entries.shrink_to_fit();
}

void UserList::NotifyAll(const MessageRecord& message, MessageArgument& data)
{
    for (int i = int(m_Entries.size()) - 1; i >= 0; --i)
    {
        // Entries removed by an earlier notification shrink the list.
        if (i >= int(m_Entries.size()))
        {
            i = int(m_Entries.size());
            continue;
        }
        const Entry& entry = m_Entries[size_t(i)];
        Object* owner = entry.backIndex == -1 ? static_cast<UserListNode*>(entry.target)->GetOwner()
                                              : static_cast<UserList*>(entry.target)->GetOwner();
        if (owner && ObjectHasMessageSupport(*owner, message))
        {
            MessageArgument copy = data;
            SendMessageToObject(*owner, message, copy);
        }
    }
}
