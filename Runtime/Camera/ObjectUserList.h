#pragma once

// The objects that use a shared resource (the one-frame renderers that draw
// a mesh, for example), so that a change to the resource or its
// destruction reaches every one of them.
class ObjectUser
{
public:
    virtual ~ObjectUser() {}
    virtual void OnUsedObjectDeleted() = 0;
    virtual void OnUsedObjectChanged() = 0;
};

// One user's link in a resource's list; a node not in a list links to
// itself.
struct ObjectUserNode
{
    ObjectUserNode* prev = this;
    ObjectUserNode* next = this;
    ObjectUser* user = nullptr;

    ObjectUserNode() = default;
    explicit ObjectUserNode(ObjectUser* owner) : user(owner) {}
    ObjectUserNode(const ObjectUserNode&) = delete;
    ObjectUserNode& operator=(const ObjectUserNode&) = delete;
    ~ObjectUserNode() { Unlink(); }

    bool IsLinked() const { return next != this; }
    void Unlink()
    {
        prev->next = next;
        next->prev = prev;
        prev = next = this;
    }
};

enum ObjectUserEvent
{
    kObjectUserDeleted = 0,
    kObjectUserChanged = 1
};

// The head of a circular doubly linked list of user nodes.
class ObjectUserList
{
public:
    ObjectUserList() = default;
    ObjectUserList(const ObjectUserList&) = delete;
    ObjectUserList& operator=(const ObjectUserList&) = delete;
    ~ObjectUserList() { Clear(); }

    // Appends the node, taking it out of any list it was in.
    void Add(ObjectUserNode& node);
    bool IsEmpty() const { return !m_Head.IsLinked(); }
    // Takes every node out of the list; the users are not told.
    void Clear();

    // Kind 1 tells every user that the resource changed, kind 0 that it was
    // deleted, in list order; any other kind tells nobody. A user must not
    // take its own node out of the list from the callback: the walk goes on
    // from that node's link.
    static void Notify(ObjectUserList& list, int kind);

private:
    ObjectUserNode m_Head;
};
