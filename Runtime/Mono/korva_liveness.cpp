#include "Runtime/Mono/korva_liveness.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/attrdefs.h>
#include <mono/metadata/image.h>
#include <mono/metadata/metadata.h>
#include <mono/metadata/row-indexes.h>
#include <mono/metadata/tokentype.h>

#include "Runtime/Mono/MonoManager.h"

namespace
{
const size_t kReportBatch = 64;
const uint32_t kMinimumCapacity = 1000;

[[noreturn]] void AssertionFailed(const char* file, int line, const char* condition)
{
    std::fprintf(stderr, "* Assertion at %s:%d, condition `%s' not met\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

[[noreturn]] void NotReached(const char* file, int line)
{
    std::fprintf(stderr, "* Assertion: should not be reached at %s:%d\n", file, line);
    std::fflush(stderr);
    std::abort();
}

#define LIVENESS_ASSERT(condition)                                                                                     \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(condition))                                                                                              \
            AssertionFailed(__FILE__, __LINE__, #condition);                                                           \
    } while (0)

bool IsValueTypeNotEnum(MonoClass* klass)
{
    return klass && mono_class_is_valuetype(klass) && !mono_class_is_enum(klass);
}

// Whether a field's declared type can hold a managed reference: inline
// structs that are not enums (walked in place), and references to anything
// but strings, which never refer to other objects.
bool FieldCanContainReferences(MonoClassField* field)
{
    MonoType* type = mono_field_get_type(field);
    const int code = mono_type_get_type(type);
    if (!mono_type_is_byref(type))
    {
        if (code == MONO_TYPE_TYPEDBYREF)
            return true;
        if ((code == MONO_TYPE_VALUETYPE || code == MONO_TYPE_GENERICINST) &&
            IsValueTypeNotEnum(mono_class_from_mono_type(type)))
            return true;
    }
    if (mono_field_get_flags(field) & MONO_FIELD_ATTR_LITERAL)
        return false;
    switch (code)
    {
    case MONO_TYPE_STRING:
        return false;
    case MONO_TYPE_CLASS:
    case MONO_TYPE_ARRAY:
    case MONO_TYPE_SZARRAY:
    case MONO_TYPE_OBJECT:
        return true;
    case MONO_TYPE_GENERICINST:
        return !mono_class_is_valuetype(mono_class_from_mono_type(type));
    default:
        return false;
    }
}

bool IsStaticField(MonoClassField* field)
{
    return (mono_field_get_flags(field) & MONO_FIELD_ATTR_STATIC) != 0;
}

// A generic type definition, or a class nested in one: it has no statics of
// its own (its instantiations do).
bool IsOpenGeneric(MonoClass* klass)
{
    for (MonoClass* k = klass; k; k = mono_class_get_nesting_type(k))
        if (std::strchr(mono_class_get_name(k), '`'))
            return true;
    return false;
}
// The set of listed objects: open addressing over a power-of-two table,
// grown at half load, so a walk allocates only when the set doubles.
class ObjectSet
{
public:
    explicit ObjectSet(size_t expected) { Reset(expected); }

    // Empties the set and sizes it for the expected count, in the room it
    // has where that is enough.
    void Reset(size_t expected)
    {
        size_t capacity = 64;
        while (capacity < expected * 2)
            capacity *= 2;
        m_Slots.assign(std::max(capacity, m_Slots.size()), nullptr);
        m_Count = 0;
    }

    void Swap(ObjectSet& other)
    {
        m_Slots.swap(other.m_Slots);
        std::swap(m_Count, other.m_Count);
    }

    // Asks the processor for the slot the object's look-up starts at, ahead
    // of its insertion (the set's slots are met in no order: each look-up
    // would otherwise wait for memory).
    void Prefetch(MonoObject* object) const { __builtin_prefetch(&m_Slots[Hash(object) & (m_Slots.size() - 1)]); }

    // False when the object was in the set already.
    bool Insert(MonoObject* object)
    {
        if ((m_Count + 1) * 2 > m_Slots.size())
            Grow();
        if (!Place(m_Slots, object))
            return false;
        ++m_Count;
        return true;
    }

private:
    static size_t Hash(MonoObject* object)
    {
        uint64_t key = uint64_t(uintptr_t(object)) >> 3;
        key ^= key >> 33;
        key *= 0xff51afd7ed558ccdULL;
        key ^= key >> 33;
        return size_t(key);
    }

    static bool Place(std::vector<MonoObject*>& slots, MonoObject* object)
    {
        const size_t mask = slots.size() - 1;
        for (size_t i = Hash(object) & mask;; i = (i + 1) & mask)
        {
            if (slots[i] == object)
                return false;
            if (!slots[i])
            {
                slots[i] = object;
                return true;
            }
        }
    }

    void Grow()
    {
        std::vector<MonoObject*> larger(m_Slots.size() * 2, nullptr);
        for (MonoObject* object : m_Slots)
            if (object)
                Place(larger, object);
        m_Slots.swap(larger);
    }

    std::vector<MonoObject*> m_Slots;
    size_t m_Count = 0;
};
// Whether a field's signature (in the image's blob heap) can hold a
// reference: anything but a number, a character, a boolean, a string or a
// pointer. Custom modifiers and anything unknown count as references.
bool SignatureCanHoldReferences(MonoImage* image, uint32_t blobIndex)
{
    const char* blob = mono_metadata_blob_heap(image, blobIndex);
    const char* end = nullptr;
    const uint32_t size = mono_metadata_decode_blob_size(blob, &end);
    if (size < 2 || uint8_t(end[0]) != 0x06)
        return true;
    switch (uint8_t(end[1]))
    {
    case MONO_TYPE_BOOLEAN:
    case MONO_TYPE_CHAR:
    case MONO_TYPE_I1:
    case MONO_TYPE_U1:
    case MONO_TYPE_I2:
    case MONO_TYPE_U2:
    case MONO_TYPE_I4:
    case MONO_TYPE_U4:
    case MONO_TYPE_I8:
    case MONO_TYPE_U8:
    case MONO_TYPE_R4:
    case MONO_TYPE_R8:
    case MONO_TYPE_STRING:
    case MONO_TYPE_PTR:
    case MONO_TYPE_I:
    case MONO_TYPE_U:
    case MONO_TYPE_FNPTR:
        return false;
    default:
        return true;
    }
}

// Which type definitions of the image (by row, from 0) declare a static
// field that can hold a reference, read from the metadata tables alone, so
// the search for static roots makes and lays out only those classes rather
// than every class of the script assemblies. Empty when the tables are not
// in the plain layout (a field pointer table): every class is then looked at.
std::vector<bool> ClassesWithReferenceStatics(MonoImage* image)
{
    std::vector<bool> candidates;
    const MonoTableInfo* typedefs = mono_image_get_table_info(image, MONO_TABLE_TYPEDEF);
    const MonoTableInfo* fields = mono_image_get_table_info(image, MONO_TABLE_FIELD);
    const MonoTableInfo* fieldPointers = mono_image_get_table_info(image, MONO_TABLE_FIELD_POINTER);
    if (!typedefs || !fields || (fieldPointers && mono_table_info_get_rows(fieldPointers) > 0))
        return candidates;
    const int rows = mono_table_info_get_rows(typedefs);
    const uint32_t fieldRows = uint32_t(mono_table_info_get_rows(fields));
    candidates.assign(size_t(rows), false);
    for (int row = 0; row < rows; ++row)
    {
        const uint32_t first = mono_metadata_decode_row_col(typedefs, row, MONO_TYPEDEF_FIELD_LIST);
        const uint32_t last = row + 1 < rows ? mono_metadata_decode_row_col(typedefs, row + 1, MONO_TYPEDEF_FIELD_LIST)
                                             : fieldRows + 1;
        for (uint32_t field = first; field < last && field <= fieldRows; ++field)
        {
            const uint32_t flags = mono_metadata_decode_row_col(fields, int(field - 1), MONO_FIELD_FLAGS);
            if (!(flags & MONO_FIELD_ATTR_STATIC) || (flags & (MONO_FIELD_ATTR_LITERAL | MONO_FIELD_ATTR_HAS_RVA)))
                continue;
            if (SignatureCanHoldReferences(image,
                                           mono_metadata_decode_row_col(fields, int(field - 1), MONO_FIELD_SIGNATURE)))
            {
                candidates[size_t(row)] = true;
                break;
            }
        }
    }
    return candidates;
}
} // namespace

// What the walk needs of a class, worked out once per state: whether its
// instances hold references worth following, whether they match the filter,
// and where those references lie (inline structs flattened into their
// holder), or for an array how its elements are laid out. A reference is
// worth following unless its declared type fixes the class of what it can
// hold (a sealed class, an array of structs or of such a class) and that
// class can lead to nothing the walk reports (LivenessState::LeadsToReport):
// a list of numbers or an array of strings is neither listed nor read.
struct ClassLayout
{
    bool hasReferences = false;
    bool matches = false;
    bool isArray = false;
    bool referenceElements = false;
    int elementSize = 0;
    MonoClass* elementClass = nullptr;
    // The element class's layout, for arrays of inline structs.
    const ClassLayout* elementLayout = nullptr;
    // Offsets of the reference slots from the object's start (from the
    // data's start for a value type).
    std::vector<int> referenceOffsets;
};

// A listed object and its class's layout, looked up once when it is listed
// (the layouts' map keeps its entries where they are as it grows).
struct ListedObject
{
    MonoObject* object;
    const ClassLayout* layout;
};

// What the walks learn of the classes, kept from one state to the next
// while the domain, the filter and the script images stay the same (the
// player loads its scripts once, so every asset unload after the first
// reuses it): each class's layout, the layout of each vtable met (an
// object's vtable is read from its header, so the class is asked of the
// runtime once per vtable rather than once per object), and the static
// fields that can hold references, found by one pass over the images'
// type tables.
struct LivenessClassCache
{
    struct StaticSlot
    {
        MonoVTable* vtable;
        MonoClassField* field;
        // The field's struct class when it is an inline struct, else null.
        MonoClass* structClass;
        int structSize;
    };

    MonoDomain* domain = nullptr;
    MonoClass* filter = nullptr;
    std::vector<MonoImage*> images;
    std::unordered_map<MonoClass*, ClassLayout> layouts;
    std::unordered_map<MonoVTable*, const ClassLayout*> byVTable;
    // Whether a class whose references hold only its own kind can lead to
    // an object the walk reports (LivenessState::LeadsToReport).
    std::unordered_map<MonoClass*, uint8_t> leads;
    bool staticsFound = false;
    std::vector<StaticSlot> statics;
    // The room of the last state's set of listed objects, of its list of
    // them, of its work stack and of its pins, kept for the next state: an
    // asset unload lists thousands of objects and sizes its lists for the
    // object table, and room taken fresh for every one would have each of
    // its pages faulted in and cleared again, and given back, in the
    // unload's frame.
    ObjectSet marked{0};
    std::vector<ListedObject> listed;
    std::vector<ListedObject> work;
    std::vector<uint32_t> pins;
    // Held by an open state, and by a preparation (which may run on another
    // thread) while it fills the cache.
    std::mutex mutex;

    // Forgets everything when the state's domain, filter or images differ
    // from those the cache was filled for.
    void Open(MonoDomain* openDomain, MonoClass* openFilter, std::vector<MonoImage*> openImages)
    {
        if (openDomain == domain && openFilter == filter && openImages == images)
            return;
        domain = openDomain;
        filter = openFilter;
        images.swap(openImages);
        layouts.clear();
        byVTable.clear();
        leads.clear();
        staticsFound = false;
        statics.clear();
    }
};

LivenessClassCache& KeptClasses()
{
    static LivenessClassCache* cache = new LivenessClassCache;
    return *cache;
}

std::vector<MonoImage*> ScriptImages()
{
    std::vector<MonoImage*> images;
    if (!HasMonoManager())
        return images;
    MonoManager& manager = GetMonoManager();
    for (size_t i = 0; i < manager.GetImageCount(); ++i)
        images.push_back(manager.GetImage(i));
    return images;
}

struct LivenessState
{
    using Listed = ListedObject;

    uint32_t firstNewIndex = 0;
    std::vector<Listed> allObjects;
    MonoClass* filter = nullptr;
    std::vector<Listed> workStack;
    std::vector<uint32_t> pins;
    ObjectSet marked{0};
    std::unordered_map<MonoClass*, ClassLayout>& layouts = KeptClasses().layouts;
    std::unordered_map<MonoVTable*, const ClassLayout*>& byVTable = KeptClasses().byVTable;
    std::unordered_map<MonoClass*, uint8_t>& leads = KeptClasses().leads;
    void* userData = nullptr;
    LivenessReportCallback callback = nullptr;
    // The class cache is this state's until it closes.
    std::unique_lock<std::mutex> cacheLock;

    const ClassLayout& Layout(MonoClass* klass);
    // The layout of an object's class, found through its vtable.
    const ClassLayout& LayoutOf(MonoObject* object);
    bool HasReferences(MonoClass* klass) { return Layout(klass).hasReferences; }
    // Whether a reference declared as the class can lead to an object the
    // walk reports (ClassLayout).
    bool WorthFollowing(MonoClass* declared);
    // Whether an object of exactly this class (or, for a struct, a value of
    // it) can lead to an object the walk reports.
    bool LeadsToReport(MonoClass* klass);
    bool Matches(MonoClass* klass) const;
    // Meets a reference: the object is looked at (AddNow) a few references
    // later, once its header and its slot in the marked set have been
    // fetched from memory; Process looks at every object met before it
    // returns.
    void Add(MonoObject* object);
    void AddNow(MonoObject* object);
    // Looks at the objects met and not yet looked at; false when there were
    // none.
    bool AddMet();
    void TraverseFields(char* address, bool isStruct, MonoClass* klass);
    void TraverseFields(char* address, bool isStruct, const ClassLayout& layout);
    void FindStaticFields(MonoDomain* domain, MonoClass* klass);
    // The static fields of the script classes that can hold references,
    // found once for the kept classes.
    void FindStaticsOnce(MonoDomain* domain);
    void TraverseStaticFields();
    // Scans the listed objects' references until nothing met is left.
    void Process();
    // Scans the listed objects' references until the work stack is empty;
    // what they meet may still wait to be looked at.
    void ProcessStack();
    void Report();

private:
    void CollectReferenceOffsets(MonoClass* klass, int base, std::vector<int>& offsets);

    static const size_t kRecentVTables = 64;
    struct RecentVTable
    {
        MonoVTable* vtable = nullptr;
        const ClassLayout* layout = nullptr;
    };
    MonoVTable* m_LastVTable = nullptr;
    const ClassLayout* m_LastLayout = nullptr;
    RecentVTable m_Recent[kRecentVTables];

public:
    // The objects met and not yet looked at, in the order met: a ring whose
    // oldest entry is looked at as a new one comes. The heap's objects lie
    // far apart and a walk reads each header once, so nearly every look
    // would wait for memory; fetched this many references ahead, the
    // headers arrive while the walk scans on. The ring lies on the walking
    // thread's stack (MetRing), which the managed collector scans: an object
    // met is held where it is, as a reference in a register would be, until
    // it is listed and pinned.
    static const size_t kMetAhead = 16;
    struct MetRing
    {
        LivenessState& state;
        MonoObject* slots[kMetAhead] = {};
        explicit MetRing(LivenessState& walked) : state(walked)
        {
            state.m_Met = slots;
            state.m_NextMet = 0;
        }
        ~MetRing() { state.m_Met = nullptr; }
        MetRing(const MetRing&) = delete;
        MetRing& operator=(const MetRing&) = delete;
    };

private:
    MonoObject** m_Met = nullptr;
    size_t m_NextMet = 0;
};

// Calls visit(field, its class) on each instance field of the class and its
// ancestors that can hold a reference, until visit returns false.
template <typename Visit>
static void ForEachReferenceField(MonoClass* klass, Visit visit)
{
    for (MonoClass* k = klass; k; k = mono_class_get_parent(k))
    {
        void* iterator = nullptr;
        while (MonoClassField* field = mono_class_get_fields(k, &iterator))
        {
            if (IsStaticField(field) || !FieldCanContainReferences(field))
                continue;
            if (!visit(field, mono_class_from_mono_type(mono_field_get_type(field))))
                return;
        }
    }
}

// The reference slots of the instance fields of the class and its
// ancestors, `base` added to each field's offset; inline structs that can
// hold references are walked in place.
void LivenessState::CollectReferenceOffsets(MonoClass* klass, int base, std::vector<int>& offsets)
{
    ForEachReferenceField(klass, [&](MonoClassField* field, MonoClass* fieldClass) {
        const int offset = int(mono_field_get_offset(field));
        if (IsValueTypeNotEnum(fieldClass))
        {
            if (mono_type_get_type(mono_field_get_type(field)) == MONO_TYPE_GENERICINST)
                LIVENESS_ASSERT(fieldClass != nullptr);
            // Field offsets of a value type count from a boxed object's
            // header.
            if (Layout(fieldClass).hasReferences)
                CollectReferenceOffsets(fieldClass, base + offset - int(sizeof(MonoObject)), offsets);
            return true;
        }
        if (offset == -1)
            NotReached(__FILE__, __LINE__);
        if (WorthFollowing(fieldClass))
            offsets.push_back(base + offset);
        return true;
    });
}

const ClassLayout& LivenessState::Layout(MonoClass* klass)
{
    auto found = layouts.find(klass);
    if (found != layouts.end())
        return found->second;
    // A class under examination counts as reference-free until it is known,
    // so a recursive definition cannot loop (the layouts recurse only into
    // inline structs, whose definitions cannot hold themselves).
    layouts[klass] = ClassLayout();
    ClassLayout layout;
    layout.matches = Matches(klass);
    if (mono_class_get_rank(klass) > 0)
    {
        layout.isArray = true;
        layout.elementClass = mono_class_get_element_class(klass);
        layout.elementSize = mono_array_element_size(klass);
        if (!mono_class_is_valuetype(layout.elementClass))
        {
            layout.referenceElements = WorthFollowing(layout.elementClass);
            layout.hasReferences = layout.referenceElements;
        }
        else
        {
            layout.elementLayout = &Layout(layout.elementClass);
            layout.hasReferences = layout.elementLayout->hasReferences;
        }
    }
    else if (klass != mono_get_string_class())
    {
        CollectReferenceOffsets(klass, 0, layout.referenceOffsets);
        layout.hasReferences = !layout.referenceOffsets.empty();
    }
    return layouts[klass] = layout;
}

// Whether every object a reference declared as the class can hold is of
// that very class: a sealed class, or an array of structs or of such a
// class (an array of structs holds only arrays of the same layout: the
// arrays the runtime lets stand for one another are of numbers).
bool HoldsOnlyItsOwnClass(MonoClass* klass)
{
    if (mono_class_get_rank(klass) > 0)
    {
        MonoClass* element = mono_class_get_element_class(klass);
        return element && (mono_class_is_valuetype(element) || HoldsOnlyItsOwnClass(element));
    }
    return (mono_class_get_flags(klass) & MONO_TYPE_ATTR_SEALED) != 0;
}

bool LivenessState::WorthFollowing(MonoClass* declared)
{
    return !declared || !HoldsOnlyItsOwnClass(declared) || LeadsToReport(declared);
}

// Worked out apart from the layouts, on the classes' field lists alone, so
// that no layout is ever read while it is still being made: a class met
// again while its own answer is being worked out (a sealed node that refers
// to its own kind, a struct whose array or sealed box holds the struct
// again) counts as leading somewhere. So a "nowhere" answer never rests on
// an unfinished one, and it is kept; a "somewhere" may be more than is
// needed, which only follows a reference for nothing.
bool LivenessState::LeadsToReport(MonoClass* klass)
{
    enum : uint8_t
    {
        kWorking,
        kNowhere,
        kSomewhere
    };
    auto found = leads.find(klass);
    if (found != leads.end())
        return found->second != kNowhere;
    leads[klass] = kWorking;
    bool somewhere = Matches(klass);
    if (!somewhere && mono_class_get_rank(klass) > 0)
    {
        MonoClass* element = mono_class_get_element_class(klass);
        somewhere = mono_class_is_valuetype(element) ? LeadsToReport(element) : WorthFollowing(element);
    }
    else if (!somewhere && klass != mono_get_string_class())
        ForEachReferenceField(klass, [&](MonoClassField*, MonoClass* fieldClass) {
            somewhere = IsValueTypeNotEnum(fieldClass) ? LeadsToReport(fieldClass) : WorthFollowing(fieldClass);
            return !somewhere;
        });
    leads[klass] = somewhere ? kSomewhere : kNowhere;
    return somewhere;
}

bool LivenessState::Matches(MonoClass* klass) const
{
    return !filter || klass == filter || mono_class_is_subclass_of(klass, filter, false);
}

const ClassLayout& LivenessState::LayoutOf(MonoObject* object)
{
    // The vtable is read from the object's header; a small direct-mapped
    // table of recent vtables stands before the map, for graphs that
    // alternate a few classes (a node and its array).
    MonoVTable* vtable = object->vtable;
    if (vtable != m_LastVTable)
    {
        RecentVTable& recent = m_Recent[(uintptr_t(vtable) >> 4) & (kRecentVTables - 1)];
        if (recent.vtable != vtable)
        {
            const ClassLayout*& known = byVTable[vtable];
            if (!known)
                known = &Layout(mono_object_get_class(object));
            recent = {vtable, known};
        }
        m_LastVTable = vtable;
        m_LastLayout = recent.layout;
    }
    return *m_LastLayout;
}

void LivenessState::Add(MonoObject* object)
{
    if (!object)
        return;
    if (!m_Met)
    {
        AddNow(object);
        return;
    }
    __builtin_prefetch(object);
    marked.Prefetch(object);
    MonoObject*& slot = m_Met[m_NextMet];
    MonoObject* due = slot;
    slot = object;
    m_NextMet = (m_NextMet + 1) % kMetAhead;
    if (due)
        AddNow(due);
}

bool LivenessState::AddMet()
{
    bool any = false;
    if (!m_Met)
        return false;
    // Oldest first; looking at one meets nothing new (AddNow only lists).
    for (size_t i = 0; i < kMetAhead; ++i)
    {
        MonoObject*& slot = m_Met[(m_NextMet + i) % kMetAhead];
        if (!slot)
            continue;
        MonoObject* object = slot;
        slot = nullptr;
        AddNow(object);
        any = true;
    }
    return any;
}

void LivenessState::AddNow(MonoObject* object)
{
    // Objects of one class tend to come together (the elements of an
    // array, the nodes of a list): the last vtable's layout is at hand.
    const ClassLayout& layout = LayoutOf(object);
    if (!layout.hasReferences && !layout.matches)
        return;
    if (!marked.Insert(object))
        return;
    allObjects.push_back({object, &layout});
    // Pinned until the state closes: the reported addresses stay valid and
    // the collector cannot move an object between two walks of the state.
    pins.push_back(mono_gchandle_new(object, true));
    if (layout.hasReferences)
        workStack.push_back({object, &layout});
}

void LivenessState::TraverseFields(char* address, bool isStruct, MonoClass* klass)
{
    TraverseFields(address, isStruct, Layout(klass));
}

void LivenessState::TraverseFields(char* address, bool isStruct, const ClassLayout& layout)
{
    // A value type's offsets count from a boxed object's header.
    if (isStruct)
        address -= sizeof(MonoObject);
    for (int offset : layout.referenceOffsets)
        Add(*(MonoObject**)(address + offset));
}

void LivenessState::Process()
{
    do
        ProcessStack();
    while (AddMet());
}

void LivenessState::ProcessStack()
{
    while (!workStack.empty())
    {
        MonoObject* object = workStack.back().object;
        const ClassLayout& layout = *workStack.back().layout;
        workStack.pop_back();
        if (!layout.isArray)
        {
            TraverseFields((char*)object, false, layout);
            continue;
        }
        if (!layout.hasReferences)
            continue;
        MonoArray* array = (MonoArray*)object;
        const uintptr_t length = mono_array_length(array);
        const bool referenceElements = layout.referenceElements;
        const int elementSize = layout.elementSize;
        const ClassLayout* element = layout.elementLayout;
        for (uintptr_t i = 0; i < length; ++i)
        {
            char* slot = mono_array_addr_with_size(array, elementSize, i);
            if (referenceElements)
                Add(*(MonoObject**)slot);
            else
                TraverseFields(slot, true, *element);
            // Long arrays: drain what they pushed as they go, so the stack
            // stays short.
            if ((i + 1) % kReportBatch == 0)
                Process();
        }
    }
}

void LivenessState::Report()
{
    MonoObject* batch[kReportBatch];
    size_t count = 0;
    for (size_t i = firstNewIndex; i < allObjects.size(); ++i)
    {
        if (!allObjects[i].layout->matches)
            continue;
        batch[count++] = allObjects[i].object;
        if (count == kReportBatch)
        {
            callback(batch, int(count), userData);
            count = 0;
        }
    }
    if (count)
        callback(batch, int(count), userData);
}

// Lists the static fields of the class that can hold references.
void LivenessState::FindStaticFields(MonoDomain* domain, MonoClass* klass)
{
    bool any = false;
    void* iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
        if (IsStaticField(field) && FieldCanContainReferences(field))
        {
            any = true;
            break;
        }
    if (!any)
        return;
    MonoVTable* vtable = mono_class_vtable(domain, klass);
    if (!vtable)
        return;
    iterator = nullptr;
    while (MonoClassField* field = mono_class_get_fields(klass, &iterator))
    {
        const uint32_t flags = mono_field_get_flags(field);
        if (!(flags & MONO_FIELD_ATTR_STATIC) || (flags & MONO_FIELD_ATTR_HAS_RVA) ||
            !FieldCanContainReferences(field))
            continue;
        // Thread and context statics live elsewhere and have no offset.
        if (int(mono_field_get_offset(field)) == -1)
            continue;
        MonoClass* fieldClass = mono_class_from_mono_type(mono_field_get_type(field));
        if (IsValueTypeNotEnum(fieldClass))
        {
            if (HasReferences(fieldClass))
                KeptClasses().statics.push_back(
                    {vtable, field, fieldClass, int(mono_class_value_size(fieldClass, nullptr))});
        }
        else
            KeptClasses().statics.push_back({vtable, field, nullptr, 0});
    }
}

void LivenessState::TraverseStaticFields()
{
    std::vector<char> copy;
    for (const LivenessClassCache::StaticSlot& slot : KeptClasses().statics)
    {
        if (slot.structClass)
        {
            // A copy of the struct holds the same references.
            copy.assign(size_t(slot.structSize) + sizeof(void*), 0);
            mono_field_static_get_value(slot.vtable, slot.field, copy.data());
            TraverseFields(copy.data(), true, slot.structClass);
        }
        else
        {
            MonoObject* value = nullptr;
            mono_field_static_get_value(slot.vtable, slot.field, &value);
            Add(value);
        }
    }
}

void LivenessState::FindStaticsOnce(MonoDomain* domain)
{
    LivenessClassCache& kept = KeptClasses();
    if (kept.staticsFound || !domain || !HasMonoManager())
        return;
    MonoImage* corlib = mono_get_corlib();
    for (MonoImage* image : kept.images)
    {
        if (!image || image == corlib)
            continue;
        const std::vector<bool> candidates = ClassesWithReferenceStatics(image);
        const int rows = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
        for (int row = 1; row <= rows; ++row)
        {
            if (!candidates.empty() && !candidates[size_t(row - 1)])
                continue;
            MonoClass* klass = mono_class_get(image, MONO_TOKEN_TYPE_DEF | uint32_t(row));
            if (klass && !IsOpenGeneric(klass))
                FindStaticFields(domain, klass);
        }
    }
    kept.staticsFound = true;
}

void korva_liveness_prepare(MonoClass* filterClass)
{
    MonoDomain* domain = mono_domain_get();
    if (!domain)
        return;
    LivenessState state;
    state.filter = filterClass;
    state.cacheLock = std::unique_lock<std::mutex>(KeptClasses().mutex);
    KeptClasses().Open(domain, filterClass, ScriptImages());
    state.FindStaticsOnce(domain);
}

LivenessState* korva_liveness_begin(MonoClass* filterClass, uint32_t expectedCount, LivenessReportCallback callback,
                                    void* userData)
{
    LivenessState* state = new LivenessState;
    state->cacheLock = std::unique_lock<std::mutex>(KeptClasses().mutex);
    KeptClasses().Open(mono_domain_get(), filterClass, ScriptImages());
    const size_t capacity = std::max(expectedCount, kMinimumCapacity);
    state->allObjects.swap(KeptClasses().listed);
    state->allObjects.clear();
    state->allObjects.reserve(capacity * 4);
    state->pins.swap(KeptClasses().pins);
    state->pins.clear();
    state->pins.reserve(capacity * 4);
    state->workStack.swap(KeptClasses().work);
    state->workStack.clear();
    state->workStack.reserve(capacity);
    state->marked.Swap(KeptClasses().marked);
    state->marked.Reset(capacity);
    state->filter = filterClass;
    state->callback = callback;
    state->userData = userData;
    return state;
}

void korva_liveness_from_statics(LivenessState* state)
{
    LIVENESS_ASSERT(state);
    state->firstNewIndex = uint32_t(state->allObjects.size());
    state->workStack.clear();
    LivenessState::MetRing met(*state);
    MonoDomain* domain = mono_domain_get();
    state->FindStaticsOnce(domain);
    if (domain && HasMonoManager())
        state->TraverseStaticFields();
    state->Process();
    state->Report();
}

void korva_liveness_from_roots(MonoObject* const* roots, size_t count, LivenessState* state)
{
    LIVENESS_ASSERT(state);
    state->firstNewIndex = uint32_t(state->allObjects.size());
    state->workStack.clear();
    LivenessState::MetRing met(*state);
    // The roots lie far apart as well: each one's header is asked for a few
    // roots ahead, and what a root's fields meet is looked at while the next
    // roots are scanned.
    const size_t kRootsAhead = 8;
    for (size_t i = 0; i < count && i < kRootsAhead; ++i)
        __builtin_prefetch(roots[i]);
    for (size_t i = 0; i < count; ++i)
    {
        LIVENESS_ASSERT(roots[i]);
        if (i + kRootsAhead < count)
            __builtin_prefetch(roots[i + kRootsAhead]);
        state->workStack.push_back({roots[i], &state->LayoutOf(roots[i])});
        state->ProcessStack();
    }
    state->Process();
    state->Report();
}

void korva_liveness_from_root(MonoObject* root, LivenessState* state)
{
    korva_liveness_from_roots(&root, 1, state);
}

void korva_liveness_end(LivenessState* state)
{
    if (!state)
        return;
    for (uint32_t pin : state->pins)
        mono_gchandle_free(pin);
    // The state still holds the class cache: its room goes back there.
    KeptClasses().pins.swap(state->pins);
    KeptClasses().listed.swap(state->allObjects);
    KeptClasses().work.swap(state->workStack);
    KeptClasses().marked.Swap(state->marked);
    delete state;
}
