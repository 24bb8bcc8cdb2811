/*
 * Checks what a renderer takes from outside: animation curves on its material slots and
 * properties, sorting layers, and LOD group membership. Curve tests go through Bind, which parses
 * an attribute text into a BoundCurve and resolves it against a renderer; values are then read and
 * written through the registered binding, and the results are checked on the renderer, its
 * property block or its material. The other tests install a small tag manager or LOD group and
 * look at the renderer's sorting key or scene node. Global managers set here are cleared again
 * before the test ends.
 */
#include <string>
#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RendererAnimationBinding.h"
#include "Runtime/Camera/Scene.h"
#include "Runtime/Core/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/LOD/LODGroupBounds.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/TagManager/TagManager.h"
#include "Runtime/Geometry/Mesh/MeshRenderer.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/Player/Settings/PlayerSettings.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Tests/Camera/CameraDrawTestSupport.h"

using Binding = RendererMaterialAnimationBinding;

namespace
{
// Gives the id for a property name. Some tests also call it before binding and drop the result, so
// that the name already has an id when the curve is bound.
int32_t BindingPropertyID(const char* name)
{
    FastPropertyName id;
    return id.SetFromString(name);
}

// While it lives the player runs in linear colour space.
class LinearColorSpace
{
public:
    // The settings object is a plain member and not a registered engine object; the manager table
    // merely points at it.
    LinearColorSpace() : m_Settings(kMemDefault, kCreateObjectDontRegister)
    {
        SetGameManagerAtIndex(kPlayerSettings, &m_Settings);
        SetActiveColorSpaceFunction([] { return 1; });
    }
    // Runs before m_Settings is destroyed, so the manager table is not left pointing at a dead
    // object. It clears both hooks instead of restoring earlier values, so two of these must not
    // overlap.
    ~LinearColorSpace()
    {
        SetActiveColorSpaceFunction(nullptr);
        SetGameManagerAtIndex(kPlayerSettings, nullptr);
    }

private:
    PlayerSettings m_Settings;
};

// A LOD group of fixed renderer lists.
class FixedLODGroup : public LODGroupAccess
{
public:
    // The outer index is the LOD level; the inner list holds the instance ids of the renderers in
    // that level.
    std::vector<std::vector<int32_t>> levels;
    int managerIndex = 0;
    int GetLODCount() const override { return int(levels.size()); }
    int GetRendererCount(int lod) const override { return int(levels[size_t(lod)].size()); }
    // Does no range check: lod and index must lie below the counts reported above.
    int32_t GetRendererReference(int lod, int index) const override { return levels[size_t(lod)][size_t(index)]; }
    // Leaves the array unwritten, so this group suits only tests that do not depend on the matrix.
    void GetWorldToLocalMatrix(float[16]) const override {}
    float GetLargestAbsoluteWorldScale() const override { return 1.0f; }
    void SetLocalReferencePoint(const float[3]) override {}
    void SetSize(float) override {}
    int GetLODGroupManagerIndex() const override { return managerIndex; }
    void SetForcedLODMask(uint32_t) override {}
};

// The property defaults are what reads return while nothing is animated: 0.5 for the green of
// _Tint and 0.4 for _Gloss.
const char* kColoredShader = "Shader \"Test/Colored\" { Properties { _Tint (\"Tint\", Color) = (0.25, 0.5, 0.75, 1) "
                             "_Gloss (\"Gloss\", Float) = 0.4 } SubShader { Pass { SetTexture [_Dummy] { "
                             "constantColor [_Tint] combine constant } } } }";

class RendererBindingTest : public CameraDrawTest
{
protected:
    // The renderer is built in code and not loaded, so PostLoad is called by hand. No material is
    // assigned; tests that need one set it themselves.
    MeshRenderer* MakeRenderer(const char* name)
    {
        Korva::GameObject* object = MakeGameObject(name);
        MeshRenderer* r = AddComponent<MeshRenderer>(*object);
        r->PostLoad(0);
        return r;
    }
    // Generates and binds an attribute for a renderer the way the animation
    // system does: the registered binding of the type does both steps.
    bool Bind(int bindingType, const char* attribute, bool reference, Renderer& target, BoundCurve& bound)
    {
        IAnimationBinding* binding = GetAnimationBinding(bindingType);
        // False means that the type has no binding or that it refuses the text. In both cases the
        // curve is not bound to the target.
        if (!binding || !binding->GenerateBinding(attribute, reference, bound))
            return false;
        bound.targetObject = &target;
        // Remains -1 if BindValue does not write it.
        int index = -1;
        binding->BindValue(target, bound, index);
        // Later reads and writes get just the curve, so the resolved index has to travel in it.
        // For a property curve it packs the property id, which PropertyOf takes out again.
        bound.boundIndex = index;
        return true;
    }
};
} // namespace

// The attribute texts each binding accepts and what they bind to.
TEST_F(RendererBindingTest, AttributesParseToSlotsAndPropertyComponents)
{
    IAnimationBinding* slots = GetAnimationBinding(kRendererMaterialSlotBindingIndex);
    IAnimationBinding* properties = GetAnimationBinding(kRendererMaterialPropertyBindingIndex);
    ASSERT_TRUE(slots && properties) << "the renderer class registers both bindings";
    // Hashes the bare property name, without the "material." prefix or the component suffix.
    const uint32_t colorHash = ComputePropertyNameHash("_Color");
    // One attribute text and what both bindings should make of it. Slots need a reference curve
    // and properties a value curve, so the same text can pass or fail on that flag alone. The
    // suffix picks the component: ".a" gives colour component 3, ".y" vector component 1, and no
    // suffix a plain float. The word is compared only where a binding accepts the text.
    struct Row
    {
        const char* attribute;
        bool reference, slotAccepts, propertyAccepts;
        uint32_t word;
    } rows[] = {
        {"m_Materials.Array.data[2]", true, true, false, 2},
        {"m_Materials.Array.data[2]", false, false, false, 0},
        {"m_Materials.Array.data[-1]", true, false, false, 0},
        {"m_Materials.Array.data[]", true, false, false, 0},
        {"m_Materials.Array.data[3", true, false, false, 0},
        {"material._Color.a", false, false, true, Binding::Encode(colorHash, Binding::kColorComponent, 3)},
        {"material._Color.y", false, false, true, Binding::Encode(colorHash, Binding::kVectorComponent, 1)},
        {"material._Color", false, false, true, Binding::Encode(colorHash, Binding::kFloatProperty, 0)},
        {"material._Color", true, false, false, 0},
        {"material._MainTex_ST.zw", false, false, false, 0},
        {"material._Color.q", false, false, false, 0},
        {"materials._Color", false, false, false, 0},
    };
    for (const Row& row : rows)
    {
        BoundCurve a, b;
        EXPECT_EQ(row.slotAccepts, slots->GenerateBinding(row.attribute, row.reference, a)) << row.attribute;
        EXPECT_EQ(row.propertyAccepts, properties->GenerateBinding(row.attribute, row.reference, b))
            << row.attribute;
        if (row.slotAccepts)
            EXPECT_EQ(row.word, a.attribute) << row.attribute;
        if (row.propertyAccepts)
            EXPECT_EQ(row.word, b.attribute) << row.attribute;
    }
}

// A slot curve swaps the material of an existing slot and ignores one past
// the renderer's slots.
TEST_F(RendererBindingTest, SlotCurvesSwapMaterialsInExistingSlots)
{
    MeshRenderer* r = MakeRenderer("slots");
    Korva::Material* first = NewMaterial(kColoredShader);
    Korva::Material* second = NewMaterial(kColoredShader);
    r->SetMaterialCount(2);
    r->SetMaterialID(PPtr<Korva::Material>(first), 0);
    r->SetMaterialID(PPtr<Korva::Material>(first), 1);
    IAnimationBinding* binding = GetAnimationBinding(kRendererMaterialSlotBindingIndex);

    BoundCurve slot1, slot2;
    ASSERT_TRUE(Bind(kRendererMaterialSlotBindingIndex, "m_Materials.Array.data[1]", true, *r, slot1));
    // Slot 2 is one past the end of a two-slot renderer, yet binding still succeeds; the range
    // matters when the value is read or written.
    ASSERT_TRUE(Bind(kRendererMaterialSlotBindingIndex, "m_Materials.Array.data[2]", true, *r, slot2));
    EXPECT_EQ(21, binding->GetValueType(slot1));
    binding->SetPPtrValue(slot1, second->GetInstanceID());
    binding->SetPPtrValue(slot2, second->GetInstanceID());
    EXPECT_EQ(first, r->GetMaterial(0).Dereference());
    EXPECT_EQ(second, r->GetMaterial(1).Dereference());
    // The write past the end did not grow the list.
    EXPECT_EQ(2, r->GetMaterialCount());
    EXPECT_EQ(second->GetInstanceID(), binding->GetPPtrValue(slot1));
    // A slot that does not exist reads as instance id 0.
    EXPECT_EQ(0, binding->GetPPtrValue(slot2));
}

// Animated values go to the renderer's property block, never to its
// materials; reads prefer the block and fall back to the first material
// with the property; equal animated values give equal hashes.
TEST_F(RendererBindingTest, PropertyCurvesWriteTheBlockAndReadTheMaterialsBehindIt)
{
    Korva::Material* material = NewMaterial(kColoredShader);
    MeshRenderer* a = MakeRenderer("a");
    MeshRenderer* b = MakeRenderer("b");
    a->SetMaterialCount(2);
    // Reads for this renderer must therefore skip an empty slot before they reach the material.
    a->SetMaterialID(PPtr<Korva::Material>(material), 1); // slot 0 stays empty
    b->SetMaterialID(PPtr<Korva::Material>(material), 0);
    BindingPropertyID("_Tint");
    BindingPropertyID("_Gloss");
    IAnimationBinding* binding = GetAnimationBinding(kRendererMaterialPropertyBindingIndex);

    BoundCurve tintG, gloss, missing;
    ASSERT_TRUE(Bind(kRendererMaterialPropertyBindingIndex, "material._Tint.g", false, *a, tintG));
    ASSERT_TRUE(Bind(kRendererMaterialPropertyBindingIndex, "material._Gloss", false, *a, gloss));
    // A name that no material has still binds; it simply reads as 0 below.
    ASSERT_TRUE(Bind(kRendererMaterialPropertyBindingIndex, "material._NeverSeenAnywhere", false, *a, missing));
    EXPECT_EQ(100002, binding->GetValueType(tintG));
    EXPECT_EQ(BindingPropertyID("_Tint"), int32_t(Binding::PropertyOf(uint32_t(tintG.boundIndex))));
    // Without a block the material answers; a property nothing has reads 0.
    EXPECT_FLOAT_EQ(0.5f, binding->GetFloatValue(tintG));
    EXPECT_NEAR(0.4f, binding->GetFloatValue(gloss), 1e-6f);
    EXPECT_EQ(0.0f, binding->GetFloatValue(missing));

    // The first write creates the property in the block, and from then on the block answers in
    // place of the material.
    binding->SetFloatValue(tintG, 0.9f);
    binding->SetFloatValue(gloss, 0.1f);
    EXPECT_FLOAT_EQ(0.9f, binding->GetFloatValue(tintG));
    EXPECT_FLOAT_EQ(0.1f, binding->GetFloatValue(gloss));
    EXPECT_FLOAT_EQ(0.5f, material->GetColor(BindingPropertyID("_Tint")).g) << "the material is left alone";
    // Points into the block's own storage and is read again after the refused write below.
    const float* stored = a->GetCustomProperties()->GetVector(BindingPropertyID("_Tint"));
    ASSERT_NE(nullptr, stored);
    // Red is 0 and not the material's 0.25: a new block entry does not copy the other components
    // from the material.
    EXPECT_EQ(0.0f, stored[0]) << "the other components of a new property are 0";

    // A float curve on a property stored as a colour keeps the block as it was.
    BoundCurve tintAsFloat;
    ASSERT_TRUE(Bind(kRendererMaterialPropertyBindingIndex, "material._Tint", false, *a, tintAsFloat));
    {
        LogCapture log;
        // _Tint is already in the block as a colour, so this write is refused with a log message
        // and the green of 0.9 survives.
        binding->SetFloatValue(tintAsFloat, 3.0f);
        EXPECT_TRUE(log.Contains("The material property is different from already stored property.")) << log.Text();
    }
    EXPECT_FLOAT_EQ(0.9f, stored[1]);

    BoundCurve bTint, bGloss;
    ASSERT_TRUE(Bind(kRendererMaterialPropertyBindingIndex, "material._Tint.g", false, *b, bTint));
    ASSERT_TRUE(Bind(kRendererMaterialPropertyBindingIndex, "material._Gloss", false, *b, bGloss));
    binding->SetFloatValue(bTint, 0.9f);
    // Here b has just the tint while a has the tint and the gloss, so the hashes must differ.
    EXPECT_NE(a->GetCustomPropertiesHash(), b->GetCustomPropertiesHash());
    binding->SetFloatValue(bGloss, 0.1f);
    // Rules out the trivial match in which both renderers have no block and hash to 0.
    EXPECT_NE(0u, a->GetCustomPropertiesHash());
    EXPECT_EQ(a->GetCustomPropertiesHash(), b->GetCustomPropertiesHash());
}

// In linear colour space an animated colour channel is stored linearised and
// read back as stored; alpha is not converted.
TEST_F(RendererBindingTest, ColorChannelsAreStoredLinearInLinearColorSpace)
{
    // Must live through both the writes and the reads, since the conversion depends on the active
    // colour space.
    LinearColorSpace linear;
    // Has no material, so the values read below can come only from the block.
    MeshRenderer* r = MakeRenderer("linear");
    BindingPropertyID("_Tint");
    IAnimationBinding* binding = GetAnimationBinding(kRendererMaterialPropertyBindingIndex);
    BoundCurve red, alpha;
    ASSERT_TRUE(Bind(kRendererMaterialPropertyBindingIndex, "material._Tint.r", false, *r, red));
    ASSERT_TRUE(Bind(kRendererMaterialPropertyBindingIndex, "material._Tint.a", false, *r, alpha));
    binding->SetFloatValue(red, 0.5f);
    binding->SetFloatValue(alpha, 0.5f);
    const float linearHalf = 0.2140411f; // ((0.5 + 0.055) / 1.055)^2.4
    EXPECT_NEAR(linearHalf, r->GetCustomProperties()->GetVector(BindingPropertyID("_Tint"))[0], 1e-4f);
    EXPECT_NEAR(linearHalf, binding->GetFloatValue(red), 1e-4f);
    EXPECT_FLOAT_EQ(0.5f, binding->GetFloatValue(alpha));
}

// Sorting layers by name and by unique id, relative to the default layer;
// unknown names and ids give the default layer.
TEST_F(RendererBindingTest, SortingLayersByNameAndUniqueID)
{
    TagManager* tags = static_cast<TagManager*>(
        CreateObjectFromClassID(TagManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    SetGameManagerAtIndex(kTagManager, tags);
    // A layer's value is its position relative to "Default", here at index 1: "Back" gives 0 - 1 =
    // -1 and "Front" gives 2 - 1 = 1. The middle numbers 5 and 7 do not enter into it.
    tags->GetSortingLayers() = {SortingLayerEntry("Back", 5, 1001), SortingLayerEntry("Default", 0, 0),
                                SortingLayerEntry("Front", 7, 1003)};
    // Has to follow the assignment, because the default layer's index belongs to the new list.
    tags->FindDefaultSortingLayerIndex();
    MeshRenderer* r = MakeRenderer("sorted");
    // One way to set a layer and what should be read back. The default layer reads back as an
    // empty name and id 0, the same as an unknown name or id.
    struct Row
    {
        const char* name; // set by name when not null, else by id
        uint32_t id;
        int value;
        const char* readName;
        uint32_t readID;
    } rows[] = {
        {"Front", 0, 1, "Front", 1003}, {"Back", 0, -1, "Back", 1001}, {"Nowhere", 0, 0, "", 0},
        {"", 0, 0, "", 0},              {nullptr, 1003, 1, "Front", 1003}, {nullptr, 7, 0, "", 0},
        {nullptr, 1001, -1, "Back", 1001}, {nullptr, 0, 0, "", 0},
    };
    // The rows share one renderer, so each must replace what the row before it left: "Nowhere" has
    // to bring the -1 of "Back" to 0.
    for (const Row& row : rows)
    {
        if (row.name)
            r->SetSortingLayerName(row.name);
        else
            r->SetSortingLayerID(row.id);
        EXPECT_EQ(row.value, r->GetSortingLayerValue()) << (row.name ? row.name : std::to_string(row.id));
        EXPECT_STREQ(row.readName, r->GetSortingLayerName().c_str());
        EXPECT_EQ(row.readID, r->GetSortingLayerID());
        // The low 16 bits of the key hold the layer value in two's complement, so -1 is expected
        // as 0xFFFF. The casts narrow before widening; otherwise the sign would fill the upper
        // half, which the mask removes from the key.
        EXPECT_EQ(uint32_t(uint16_t(int16_t(row.value))), r->GetSortingKey() & 0xFFFFu);
    }
    // Later tests must not find this test's layers.
    SetGameManagerAtIndex(kTagManager, nullptr);
}

// The scene node carries the renderer's LOD group index and one bit per
// level that lists the renderer.
TEST_F(RendererBindingTest, SceneNodesCarryTheLODGroupAndLevelMask)
{
    MeshRenderer* r = MakeRenderer("lod");
    // A renderer joins the scene only during frame preparation; until then its handle is -1 and
    // there is no node to inspect.
    PrepareRenderersForFrame();
    ASSERT_NE(-1, r->GetSceneHandle());
    // Looks the node up afresh on each call, so a change made in between is seen.
    auto node = [&] { return GetScene().GetNodes()[r->GetSceneHandle()]; };
    FixedLODGroup group;
    // Differs from 0, the index a node shows without a group, so the check below proves that it
    // was copied.
    group.managerIndex = 4;
    // Levels 0 and 2 list the renderer, so the mask is 1 + 4 = 0x5. The id 12345 stands for some
    // other renderer, which leaves bit 1 clear.
    group.levels = {{r->GetInstanceID()}, {12345}, {12345, r->GetInstanceID()}};
    r->SetLODGroup(&group);
    EXPECT_EQ(4, node().lodGroupIndex);
    EXPECT_EQ(0x5u, node().lodMask);
    // Detaching clears both node fields, and it also drops the pointer to a group that lives on
    // this stack frame.
    r->SetLODGroup(nullptr);
    EXPECT_EQ(0, node().lodGroupIndex);
    EXPECT_EQ(0u, node().lodMask);
}
