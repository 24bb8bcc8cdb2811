/*
 * Covers the message system from the numbering of messages to their delivery. Handler classes from
 * the test support append lines such as "layers:first" to the static RecorderComponent::s_Events,
 * and the tests compare that list after sending. Some tests change the shared handler table or
 * rebuild it, others let a handler alter or destroy the game object while a message is being
 * delivered. The list is static, so a test clears it after its set-up and before the send it wants
 * to observe.
 */
#include "Tests/Core/Objects/ObjectTestSupport.h"

using Korva::GameObject;
typedef std::vector<std::string> Events;

TEST_F(ObjectModelTest, MessageIDsFollowTheNamesInByteOrder)
{
    MessageHandlerTable* table = GetMessageHandlerTable();
    ASSERT_NE(table, nullptr);
    // The ids run from 0 to 52 without gaps, so 53 is the first id without a record. An id is a
    // name's place in the sorted list: a new name sorting before OnLayersChanged would move that
    // from 31 to 32, and the numbers below would have to follow.
    EXPECT_EQ(table->GetMessageCount(), 53);
    struct Case
    {
        const MessageRecord* record;
        int id;
    } cases[] = {{&kForceRecreateCollider, 0}, {&kAnimatorIK, 1},
                 {&kAnimatorMove, 2},          {&kAnimatorMoveBuiltin, 3},
                 {&kCollisionEnter, 9},        {&kCollisionEnter2D, 10},
                 {&kLayersChanged, 31},        {&kTransformChanged, 42},
                 {&kWillRenderObject, 49},     {&kRecreateRigidBodyDependencies2D, 50},
                 {&kShiftLightmapIndex, 52},   {&kDestroyedComponent, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(c.record->messageID, c.id) << c.record->messageName;
    EXPECT_EQ(table->MessageNameToID("OnApplicationPause"), 5);
    EXPECT_STREQ(table->MessageIDToName(43), "OnTriggerEnter");
    EXPECT_EQ(table->MessageIDToParameter(43), 56);
    EXPECT_STREQ(table->GetMessageRecord(40)->scriptParameterName, "NetworkPlayer");
    EXPECT_EQ(table->GetMessageRecord(53), nullptr);
    EXPECT_EQ(table->MessageNameToID("OnDestroyedComponent"), -1);
}

TEST_F(ObjectModelTest, MessagesReachOnlyHandlingClassesInComponentOrder)
{
    GameObject* go = MakeGameObject("receiver");
    AddRecorder(*go, "first");
    AddComponent<SilentComponent>(*go);
    DerivedRecorderComponent* derived = AddComponent<DerivedRecorderComponent>(*go);
    derived->m_Label = "derived";
    AddRecorder(*go, "last");
    // Drops whatever adding the components recorded, so the comparison covers the delivery alone.
    RecorderComponent::s_Events.clear();

    MessageArgument none;
    go->SendMessageToComponents(kLayersChanged, none);
    EXPECT_EQ(RecorderComponent::s_Events, (Events{"layers:first", "layers:derived", "layers:last"}));

    // A message no class handles, and one without an id, deliver nothing.
    RecorderComponent::s_Events.clear();
    go->SendMessageToComponents(kApplicationQuit, none);
    go->SendMessageToComponents(kDestroyedComponent, none);
    EXPECT_TRUE(RecorderComponent::s_Events.empty());

    EXPECT_TRUE(go->AnyComponentWillHandle(kLayersChanged));
    EXPECT_FALSE(go->AnyComponentWillHandle(kTransformChanged));

    // Sent to one object, the message reaches only that component. Sent through its game object it
    // reaches all three handling ones, the sender included, which makes 1 + 3 = 4 events.
    SendMessageToObject(*derived, kLayersChanged, none);
    EXPECT_EQ(RecorderComponent::s_Events, (Events{"layers:derived"}));
    derived->SendMessageToGameObject(kLayersChanged, none);
    EXPECT_EQ(RecorderComponent::s_Events.size(), 4u);
}

TEST_F(ObjectModelTest, SupportBitsCanBeToggledPerClass)
{
    MessageHandlerTable* table = GetMessageHandlerTable();
    GameObject* go = MakeGameObject("toggled");
    AddRecorder(*go, "r");
    RecorderComponent::s_Events.clear();
    // The bit belongs to the class and is looked at when a message is sent, so the component that
    // already exists falls silent too. Setting it again is enough to restore delivery, without
    // registering the handler anew.
    table->SetSupportedMessageBit(kLayersChanged.messageID, RecorderComponent::GetClassIDStatic(), false);
    MessageArgument none;
    go->SendMessageToComponents(kLayersChanged, none);
    EXPECT_TRUE(RecorderComponent::s_Events.empty());
    table->SetSupportedMessageBit(kLayersChanged.messageID, RecorderComponent::GetClassIDStatic(), true);
    go->SendMessageToComponents(kLayersChanged, none);
    EXPECT_EQ(RecorderComponent::s_Events, (Events{"layers:r"}));
}

TEST_F(ObjectModelTest, AHandlerWithTheWrongParameterTypeIsNeverCalled)
{
    MessageHandlerTable* table = GetMessageHandlerTable();
    // The table drops the handler when it is built, so the class looks as if it had none and a
    // send cannot pass it an argument of the wrong type.
    EXPECT_FALSE(table->HasMessageCallback(kLayersChanged.messageID, MismatchedComponent::GetClassIDStatic()));
    GameObject* go = MakeGameObject("mismatch");
    AddComponent<MismatchedComponent>(*go);
    // The counter is static and has to start from zero here.
    MismatchedComponent::s_Calls = 0;
    MessageArgument none;
    go->SendMessageToComponents(kLayersChanged, none);
    EXPECT_EQ(MismatchedComponent::s_Calls, 0);
}

TEST(MessageTableStartTest, ParameterMismatchIsReportedWhenTheTableIsBuilt)
{
    // The mismatch is reported while the table is being built, so the engine is stopped and then
    // started with the log capture already listening. This is a plain TEST, because a fixture
    // could have started the engine beforehand.
    StopObjectEngine();
    LogCapture log;
    StartObjectEngine();
    EXPECT_TRUE(log.Contains("The message: OnLayersChanged in the class with classID: 16 uses a parameter type that "
                             "is different from the message's parameter type: 2 != 0."));
}

TEST_F(ObjectModelTest, ConflictingDefinitionsAreLoggedAndTheFirstOneStays)
{
    {
        // Each record clashes with the existing definition in one respect: options, parameter
        // type, or script parameter name. Making a record enters it among the definitions and its
        // end takes it out again, so the inner scope decides which rebuild sees them.
        MessageRecord options("OnLayersChanged", kNoParameter, kSendToScripts);
        MessageRecord parameter("OnLayersChanged", kIntParameter, 0);
        MessageRecord scriptClass("OnPlayerConnected", kIntParameter, kSendToScripts, "NetworkConnectionError");
        LogCapture log;
        CreateMessageTable();
        EXPECT_TRUE(log.Contains("There are conflicting options of the message: OnLayersChanged"));
        EXPECT_TRUE(log.Contains("There are conflicting definitions of the message: OnLayersChanged. The parameter of "
                                 "one message has to be the same across all definitions of that message."));
        EXPECT_TRUE(log.Contains("There are conflicting definitions of the message: OnPlayerConnected."));
        MessageHandlerTable* table = GetMessageHandlerTable();
        // Records of the same name share one entry, so the count stays at 53. The clashing record
        // still receives the shared id, 31, while the options in the table remain those of the
        // earlier definition.
        EXPECT_EQ(table->GetMessageCount(), 53);
        EXPECT_EQ(table->GetMessageRecord(31)->options, 0);
        EXPECT_EQ(options.messageID, 31);
    }
    // The extra records are gone again: the table comes back as it was.
    LogCapture quiet;
    CreateMessageTable();
    EXPECT_FALSE(quiet.Contains("conflicting"));
    EXPECT_EQ(kShiftLightmapIndex.messageID, 52);
}

TEST_F(ObjectModelTest, DeliveryReReadsTheListWhenHandlersChangeIt)
{
    GameObject* go = MakeGameObject("changing");
    // With "leaving" at position n, "skipped" is at n+1 and "adder" at n+2. The detach moves them
    // to n and n+1, delivery goes on at n+1 and reaches "adder", and the component it appends
    // lands at n+2, which is visited next.
    RecorderComponent* leaving = AddRecorder(*go, "leaving");
    leaving->m_DetachSelfOnLayersChanged = true;
    AddRecorder(*go, "skipped");
    RecorderComponent* adder = AddRecorder(*go, "adder");
    adder->m_AddRecorderOnLayersChanged = true;
    RecorderComponent::s_Events.clear();

    MessageArgument none;
    go->SendMessageToComponents(kLayersChanged, none);
    // The component moving into the removed one's place is not visited; the
    // one appended during delivery is.
    std::vector<std::string> layers;
    for (const std::string& e : RecorderComponent::s_Events)
        if (e.rfind("layers:", 0) == 0)
            layers.push_back(e);
    EXPECT_EQ(layers, (Events{"layers:leaving", "layers:adder", "layers:appended"}));
    EXPECT_EQ(go->IndexOfComponent(leaving), -1);
    // Once detached, the component no longer belongs to the game object, so the test deletes it
    // itself.
    DeleteObject(leaving);
}

TEST_F(ObjectModelTest, DeliveryEndsWhenAHandlerDestroysTheGameObject)
{
    // Sent to the game object's components and broadcast down from its
    // transform: neither goes on reading the destroyed game object, nor
    // reaches the one that may be made in its memory.
    for (bool broadcast : {false, true})
    {
        GameObject* go = MakeGameObject("doomed");
        AddRecorder(*go, "doomed")->m_ReplaceGameObjectOnLayersChanged = true;
        // Stands behind the destroying component, so an event from it would show that delivery
        // went on after the game object was gone.
        AddRecorder(*go, "after");
        RecorderComponent::s_Events.clear();

        MessageArgument none;
        if (broadcast)
            TransformOf(*go)->BroadcastMessage(kLayersChanged, none);
        else
            go->SendMessageToComponents(kLayersChanged, none);
        // From here on go points at a destroyed object, so only the recorded events are read.
        Events layers;
        for (const std::string& e : RecorderComponent::s_Events)
            if (e.rfind("layers:", 0) == 0)
                layers.push_back(e);
        EXPECT_EQ(layers, Events{"layers:doomed"}) << (broadcast ? "broadcast" : "sent");
    }
}
