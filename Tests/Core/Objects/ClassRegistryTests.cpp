#include "Tests/Core/Objects/ObjectTestSupport.h"

#include <algorithm>

#include "Runtime/Core/BaseClasses/ClassRegistry.h"
#include "Runtime/Core/BaseClasses/GameManager.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/TagManager/TagManager.h"

using Korva::GameObject;

TEST_F(ObjectModelTest, DerivationMatrixFollowsBaseChains)
{
    // The rows cover real chains, the reverse direction, a class with itself, and ids that have no
    // class. {4, 18} holds through 4 -> 2 -> 18, while {234, 0} is false because an id without a
    // class does not even derive from the root.
    struct Case
    {
        int derived, base;
        bool expected;
    } cases[] = {
        {1, 18, true},  {1, 0, true},  {18, 1, false},  {1, 1, true},   {4, 2, true},    {4, 18, true},
        {78, 6, true},  {78, 9, true}, {78, 3, false},  {6, 9, true},   {130, 18, true}, {10, 7, true},
        {7, 10, false}, {2, 1, false}, {234, 0, false}, {-1, 0, false}, {1, 235, false}, {400, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDerivedFrom(c.derived, c.base), c.expected) << c.derived << " from " << c.base;
}

TEST_F(ObjectModelTest, NamesAndRecordsOfRegisteredClasses)
{
    EXPECT_EQ(ClassIDFromCString("GameObject"), 1);
    EXPECT_EQ(ClassIDFromCString("Transform"), 4);
    EXPECT_EQ(ClassIDFromCString("NoSuchClass"), -1);
    EXPECT_STREQ(ClassIDToName(78).c_str(), "TagManager");
    EXPECT_TRUE(ClassIDToName(234).empty());
    EXPECT_EQ(BaseClassIDOf(1), 18);
    // 0 is the answer both for the root and for an id without a class, so the result alone cannot
    // tell them apart.
    EXPECT_EQ(BaseClassIDOf(0), 0);
    EXPECT_EQ(BaseClassIDOf(234), 0);

    const ClassRecord* object = FindClassRecord(0);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->isAbstract);
    EXPECT_EQ(object->base, nullptr);
    const ClassRecord* go = FindClassRecord(1);
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->base, FindClassRecord(18));
    EXPECT_EQ(go->size, int(sizeof(GameObject)));
    EXPECT_NE(go->factory, nullptr);

    // The engine's class list brings the real transform, concrete, below
    // Component.
    const ClassRecord* transform = FindClassRecord(4);
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->base, FindClassRecord(2));
    EXPECT_EQ(transform->size, int(sizeof(Transform)));
    EXPECT_FALSE(transform->isAbstract);
    EXPECT_NE(transform->factory, nullptr);
}

TEST_F(ObjectModelTest, FindDerivedClassIDsListsConcreteManagersOnly)
{
    std::vector<int> concrete;
    // With true only 78 is left, since 3, 6 and 9 are abstract. The full list below includes the
    // starting class 9 itself and is compared in ascending id order.
    FindDerivedClassIDs(9, concrete, true);
    EXPECT_EQ(concrete, std::vector<int>({78}));

    std::vector<int> all;
    FindDerivedClassIDs(9, all, false);
    EXPECT_EQ(all, std::vector<int>({3, 6, 9, 78}));
}

TEST_F(ObjectModelTest, AbstractBasesCannotBeInstantiated)
{
    for (int classID : {0, 3, 6, 9, 130})
        EXPECT_EQ(CreateObjectFromClassID(classID, 0, kMemBaseObject, kCreateObjectDefault), nullptr) << classID;
    // An id without a class gives null as well, just like an abstract one.
    EXPECT_EQ(CreateObjectFromClassID(234, 0, kMemBaseObject, kCreateObjectDefault), nullptr);
}

// The registry is rebuilt from scratch with stand-in classes that mirror the
// engine list's ids and bases, to show the order registration runs in.
namespace
{
std::vector<int> g_RegistrationOrder;
// Pairs of id and base id. An id that is not listed, such as 0, ends up with the base -1.
const int kBases[][2] = {{1, 18}, {2, 18}, {3, 9},  {4, 2},  {5, 6},   {6, 9},  {8, 2},
                         {9, 0},  {11, 6}, {12, 2}, {13, 6}, {15, 88}, {18, 0}, {88, 2}};

template <int ID> void RegisterStandIn();

void RegisterStandInFor(int id);

// Registration callbacks are plain functions without arguments, so the id travels in the template
// parameter and each id gets its own function.
template <int ID> void RegisterStandIn()
{
    RegisterStandInFor(ID);
}

// Registers the base first, by recursion, and then the class itself. For id 1 with nothing
// registered yet, the base 18 is missing, and so is its base 0, so the calls register 0, then 18,
// then 1.
void RegisterStandInFor(int id)
{
    int base = -1;
    for (const auto& pair : kBases)
        if (pair[0] == id)
            base = pair[1];
    if (id == 0)
        base = -1;
    if (base >= 0 && !FindClassRecord(base))
        RegisterStandInFor(base);
    // An id may already have come in as the base of a lower one. 18 is pulled in by 1, for
    // example, and its own callback must then do nothing, or it would appear twice in the order.
    if (FindClassRecord(id))
        return;
    g_RegistrationOrder.push_back(id);
    RegisterObjectClass(id, base, ("StandIn" + std::to_string(id)).c_str(), 16, nullptr, true);
}

// Id 0 has no callback here; it gets registered only because 18 names it as its base.
void RecordStandIns()
{
    // Recorded out of id order on purpose: execution follows the ids.
    RegisterClassCallbacks(88, &RegisterStandIn<88>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(15, &RegisterStandIn<15>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(1, &RegisterStandIn<1>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(2, &RegisterStandIn<2>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(3, &RegisterStandIn<3>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(4, &RegisterStandIn<4>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(5, &RegisterStandIn<5>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(6, &RegisterStandIn<6>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(8, &RegisterStandIn<8>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(9, &RegisterStandIn<9>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(11, &RegisterStandIn<11>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(12, &RegisterStandIn<12>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(13, &RegisterStandIn<13>, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(18, &RegisterStandIn<18>, nullptr, nullptr, nullptr);
}
} // namespace

TEST(ClassRegistryStartTest, RegistersInClassIDOrderWithBasesFirst)
{
    StopObjectEngine();
    ObjectModelStaticInitialize();
    g_RegistrationOrder.clear();
    RecordStandIns();
    InitializeClassRegistry();
    // The ids run upwards, but a missing base jumps ahead: 1 brings 0 and 18, 3 brings 9, 5 brings
    // 6, and 15 brings 88.
    EXPECT_EQ(g_RegistrationOrder, std::vector<int>({0, 18, 1, 2, 9, 3, 4, 6, 5, 8, 11, 12, 13, 88, 15}));
    EXPECT_TRUE(IsDerivedFrom(15, 2));
    EXPECT_TRUE(IsDerivedFrom(15, 88));
    EXPECT_FALSE(IsDerivedFrom(88, 15));
    CleanupClasses();
    ObjectModelStaticCleanup();
}

namespace
{
std::vector<std::string> g_Phases;
template <int ID> void Init()
{
    g_Phases.push_back("init" + std::to_string(ID));
}
template <int ID> void PostInit()
{
    g_Phases.push_back("post" + std::to_string(ID));
}
template <int ID> void Cleanup()
{
    g_Phases.push_back("cleanup" + std::to_string(ID));
}
} // namespace

TEST(ClassRegistryStartTest, ClassCallbacksRunInClassIDOrderPerPhase)
{
    StopObjectEngine();
    ObjectModelStaticInitialize();
    g_Phases.clear();
    // Recorded from the highest id to the lowest, so the expected order cannot come from the order
    // of these calls.
    RegisterClassCallbacks(88, &RegisterStandIn<88>, &Init<88>, &PostInit<88>, &Cleanup<88>);
    RegisterClassCallbacks(15, &RegisterStandIn<15>, &Init<15>, nullptr, &Cleanup<15>);
    RegisterClassCallbacks(2, &RegisterStandIn<2>, &Init<2>, &PostInit<2>, nullptr);
    InitializeClassRegistry();
    InitializeClasses();
    PostInitializeClasses();
    CleanupClasses();
    // A phase finishes for all classes before the next one starts. Null callbacks are skipped: 15
    // has no post entry and 2 has no clean-up entry.
    EXPECT_EQ(g_Phases,
              (std::vector<std::string>{"init2", "init15", "init88", "post2", "post88", "cleanup15", "cleanup88"}));
    // The callbacks are gone after clean-up.
    g_Phases.clear();
    InitializeClasses();
    EXPECT_TRUE(g_Phases.empty());
    ObjectModelStaticCleanup();
}

TEST(ClassRegistryStartTest, DuplicateCallbacksAreLoggedAndTheLaterEntryWins)
{
    StopObjectEngine();
    ObjectModelStaticInitialize();
    g_RegistrationOrder.clear();
    {
        LogCapture log;
        // The first entry for 18 carries the function of class 1 on purpose. Had it been kept, the
        // order below would read 0, 18, 1.
        RegisterClassCallbacks(18, &RegisterStandIn<1>, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(18, &RegisterStandIn<18>, nullptr, nullptr, nullptr);
        EXPECT_TRUE(log.Contains("ClassID: 18 is already registered. ClassID's have to be unique"));
        EXPECT_EQ(log.Count("is already registered"), 1u);
    }
    InitializeClassRegistry();
    EXPECT_EQ(g_RegistrationOrder, std::vector<int>({0, 18}));
    CleanupClasses();
    ObjectModelStaticCleanup();
}

TEST(ClassRegistryStartTest, FirstRegistrationOfAnIDStaysAndUnknownBaseGivesNoBase)
{
    StopObjectEngine();
    ObjectModelStaticInitialize();
    // 49 does not exist yet, so the record gets no base, and registering 49 two lines further down
    // does not link it afterwards.
    RegisterObjectClass(50, 49, "Orphan", 8, nullptr, false);
    RegisterObjectClass(50, 0, "Second", 8, nullptr, false);
    RegisterObjectClass(49, -1, "LateBase", 8, nullptr, false);
    {
        LogCapture log;
        // Ids outside the registry's range, 300 here and -4 for the callbacks, are logged and
        // leave no record.
        RegisterObjectClass(300, -1, "TooLarge", 8, nullptr, false);
        RegisterClassCallbacks(-4, &Object::RegisterClassInfo, nullptr, nullptr, nullptr);
        EXPECT_TRUE(log.Contains("TooLarge"));
        EXPECT_TRUE(log.Contains("Class callbacks for the class id -4"));
    }
    RegisterClassCallbacks(49, &Object::RegisterClassInfo, nullptr, nullptr, nullptr);
    InitializeClassRegistry();
    EXPECT_STREQ(ClassIDToName(50).c_str(), "Orphan");
    // The refused second registration must not leave its name behind in the lookup by name either.
    EXPECT_EQ(ClassIDFromCString("Second"), -1);
    EXPECT_EQ(FindClassRecord(50)->base, nullptr);
    // A class derives from itself even when it has no base.
    EXPECT_TRUE(IsDerivedFrom(50, 50));
    EXPECT_FALSE(IsDerivedFrom(50, 49));
    EXPECT_EQ(FindClassRecord(300), nullptr);
    CleanupClasses();
    ObjectModelStaticCleanup();
}
