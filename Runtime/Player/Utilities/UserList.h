#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class Object;
struct MessageRecord;
struct MessageArgument;
class UserList;

// A user of an object: belongs to at most one list and remembers where it
// sits in it, so that leaving the list is constant time.
class UserListNode
{
public:
    explicit UserListNode(Object* owner = nullptr) : m_Owner(owner) {}
    ~UserListNode() { Detach(); }
    UserListNode(const UserListNode&) = delete;
    UserListNode& operator=(const UserListNode&) = delete;

    void Detach();
    bool IsInList() const { return m_List != nullptr; }
    Object* GetOwner() const { return m_Owner; }

private:
    friend class UserList;
    Object* m_Owner;
    UserList* m_List = nullptr;
    int m_Index = -1;
};

// The users of an owner object. An entry points either at a node, or at the
// entry of another list that points back, so two lists can hold each other.
class UserList
{
public:
    explicit UserList(Object* owner = nullptr) : m_Owner(owner) {}
    ~UserList() { Clear(); }
    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;

    void Add(UserListNode& node);
    void LinkTo(UserList& other);
    void Clear();
    // Sends the message to every user's owner, last entry first; users may
    // leave the list while they are told.
    void NotifyAll(const MessageRecord& message, MessageArgument& data);

    size_t GetSize() const { return m_Entries.size(); }
    Object* GetOwner() const { return m_Owner; }

private:
    friend class UserListNode;
    struct Entry
    {
        void* target;      // UserListNode* when backIndex is -1, else UserList*
        int32_t backIndex; // index of the partner entry in the other list
    };

    // Removes the entry by moving the last one into its place and mending
    // the moved entry's back reference.
    void RemoveEntry(int index);

    Object* m_Owner;
    std::vector<Entry> m_Entries;
};
