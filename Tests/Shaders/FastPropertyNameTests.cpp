/*
 * Checks the mapping between shader property names and integer ids in both directions, and the
 * numbering and bit sets of shader keywords. The property tests mostly go through IDOf and NameOf,
 * which wrap a temporary FastPropertyName around a name or an id. Registered names and keywords
 * outlive a single test, so ordinary property ids are compared with one another rather than with
 * fixed numbers, and the keyword tests that expect exact indices call CleanupShaderKeywords first.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace
{
int32_t IDOf(const char* name)
{
    FastPropertyName p;
    return p.SetFromString(name);
}

std::string NameOf(int32_t id)
{
    FastPropertyName p;
    // Written directly, so that ids no name was registered for, such as -1, can be asked about
    // too.
    p.index = id;
    return p.GetName();
}
} // namespace

TEST(FastPropertyName, OrdinaryNamesAreNumberedInFirstSeenOrderAndRepeatsKeepTheirID)
{
    const int32_t first = IDOf("_TestOrdinaryA");
    const int32_t second = IDOf("_TestOrdinaryB");
    EXPECT_GE(first, 0);
    EXPECT_LT(first, FastPropertyName::kBuiltinVectorGroup);
    // Both names must be new here: had another test registered one of them earlier, the two ids
    // need not be neighbours.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(IDOf("_TestOrdinaryA"), first);
    EXPECT_EQ(IDOf("_TestOrdinaryC"), second + 1) << "a repeat must not move the counter";
    EXPECT_EQ(NameOf(second), "_TestOrdinaryB");
}

TEST(FastPropertyName, BuiltinNamesAndAliasesMapToTheirGroups)
{
    struct Case
    {
        const char* name;
        // The high bits carry the group and the low bits the place in it: 0x80000005 is entry 5 of
        // the matrices, the index FindBuiltinMatrixParam gives for korva_World2Shadow0 below.
        uint32_t id;
        // Differs from name for an alias: several names may share an id, but an id gives back a
        // single name.
        const char* nameBack;
    } cases[] = {
        {"_Time", 0x4000003Fu, "_Time"},
        {"white", 0xC0000000u, "white"},
        {"korva_RandomRotation16", 0xC000000Du, "korva_RandomRotation16"},
        {"_LightMatrix0", 0x8000000Eu, "_LightMatrix0"},
        {"korva_World2Shadow3", 0x80000008u, "_World2Shadow3"},
        {"korva_World2Shadow", 0x80000005u, "_World2Shadow"},
        {"glstate_light0_position", 0x40000008u, "korva_LightPosition0"},
        {"glstate_light3_spotDirection", 0x40000013u, "korva_SpotDirection3"},
        {"_glesFogParams", 0x40000075u, "_glesFogParams"},
        {"korva_LightmapThird_TexelSize", 0x40000060u, "korva_LightmapThird_TexelSize"},
    };
    for (const Case& c : cases)
    {
        // Ids from 0x80000000 up are negative as int32_t, hence the unsigned comparison.
        EXPECT_EQ(static_cast<uint32_t>(IDOf(c.name)), c.id) << c.name;
        EXPECT_EQ(NameOf(static_cast<int32_t>(c.id)), c.nameBack) << c.name;
    }
}

TEST(FastPropertyName, NamesAreCaseSensitiveAndUnknownIDsHaveNoName)
{
    const int32_t id = IDOf("White");
    EXPECT_EQ(id & FastPropertyName::kGroupMask, 0) << "\"White\" is an ordinary name";
    EXPECT_EQ(NameOf(-1), "<noninit>");
    // No group bits are set, so this is an ordinary id, far beyond those handed out.
    EXPECT_EQ(NameOf(0x3FFFFFF0), "<noninit>");
}

TEST(FastPropertyName, StateAndBuiltinListsAnswerLookups)
{
    int index = -7;
    // The result only says found (1) or not (0); the position comes back through index, where 0 is
    // a valid answer.
    EXPECT_EQ(FindStateMatrixParam("_glesNormalMatrix", index), 1);
    EXPECT_EQ(index, 14);
    EXPECT_EQ(FindStateVectorParam("korva_Scale", index), 1);
    EXPECT_EQ(index, 0);
    index = -7;
    EXPECT_EQ(FindBuiltinTextureParam("glstate_matrix_mvp", index), 0);
    EXPECT_EQ(index, -7) << "a miss leaves the index alone";
    EXPECT_EQ(FindBuiltinMatrixParam("korva_World2Shadow0", index), 1);
    EXPECT_EQ(index, 5);
    EXPECT_STREQ(GetStateMatrixParamName(6), "glstate_matrix_texture0");
    EXPECT_STREQ(GetBuiltinVectorParamName(101), "_glesFFColor");
}

TEST(FastPropertyName, HashIsMaskedCrc32AndFindsOnlySeenNames)
{
    // The plain CRC-32 of "abc" is 0x352441C2; the mask clears the leading 3.
    EXPECT_EQ(ComputePropertyNameHash("abc"), 0x052441C2u);
    EXPECT_EQ(ComputePropertyNameHash(""), 0u);

    CleanupFastPropertyNames();
    FastPropertyName p;
    // Looking up by hash registers nothing: the same hash finds the name only after IDOf has
    // registered it.
    p.SetFromHash(ComputePropertyNameHash("_TestHashed"));
    EXPECT_EQ(p.index, -1) << "no registry yet";

    const int32_t id = IDOf("_TestHashed");
    p.SetFromHash(ComputePropertyNameHash("_TestHashed"));
    EXPECT_EQ(p.index, id);
    p.SetFromHash(ComputePropertyNameHash("_TestNeverSeen"));
    EXPECT_EQ(p.index, -1);
}

TEST(FastPropertyName, CleanupForgetsOrdinaryNamesButNeverReusesTheirIDs)
{
    const int32_t before = IDOf("_TestBeforeCleanup");
    CleanupFastPropertyNames();
    EXPECT_EQ(NameOf(before), "<noninit>");
    EXPECT_EQ(static_cast<uint32_t>(IDOf("_Time")), 0x4000003Fu) << "built-ins keep their meaning";
    // The counter survives the cleanup, so an id kept from before cannot come to mean another
    // name.
    EXPECT_GT(IDOf("_TestAfterCleanup"), before);
}

TEST(ShaderKeywords, BuiltinsHoldTheFirstIndicesWhateverIsAskedFirst)
{
    CleanupShaderKeywords();
    // Built-ins hold 0 to 18, so the first other keyword gets 19 even when it is asked for before
    // any built-in.
    EXPECT_EQ(ShaderKeywordFromName("MY_KEYWORD"), 19);
    EXPECT_EQ(ShaderKeywordFromName("SPOT"), 0);
    EXPECT_EQ(ShaderKeywordFromName("HDR_LIGHT_PREPASS_ON"), 18);
    EXPECT_EQ(ShaderKeywordFromName("MY_KEYWORD"), 19);
    CleanupShaderKeywords();
    EXPECT_EQ(ShaderKeywordFromName("SHADOWS_DEPTH"), 6);
}

TEST(ShaderKeywords, ASixtyFifthKeywordGets64AndIsNotRegisteredNorSettable)
{
    CleanupShaderKeywords();
    for (int i = kBuiltinShaderKeywordCount; i < kMaxShaderKeywords; ++i)
        EXPECT_EQ(ShaderKeywordFromName(("KW_" + std::to_string(i)).c_str()), i);
    EXPECT_EQ(ShaderKeywordFromName("KW_OVERFLOW"), 64);
    EXPECT_EQ(ShaderKeywordFromName("KW_OVERFLOW"), 64);
    EXPECT_EQ(ShaderKeywordFromName("KW_63"), 63);

    ShaderKeywordSet set;
    // Index 64 lies past both 32-bit words, so the set must stay equal to an empty one.
    set.Enable(64);
    EXPECT_EQ(set, ShaderKeywordSet());
    EXPECT_FALSE(set.IsEnabled(64));
    // Empties the full table; otherwise new keywords in later tests would get 64 as well.
    CleanupShaderKeywords();
}

TEST(ShaderKeywords, SetsKeepLowAndHighWordsApart)
{
    ShaderKeywordSet a, b;
    a.Enable(3);
    a.Enable(40);
    b.Enable(31);
    b.Enable(63);
    EXPECT_EQ(a.low, 1u << 3);
    // Index 40 is bit 40 - 32 = 8 of the high word.
    EXPECT_EQ(a.high, 1u << 8);
    const ShaderKeywordSet both = a | b;
    for (int i : {3, 31, 40, 63})
        EXPECT_TRUE(both.IsEnabled(i)) << i;
    EXPECT_FALSE(both.IsEnabled(32));
    a.Disable(40);
    EXPECT_EQ(a.high, 0u);
    EXPECT_FALSE(a.IsEnabled(-1));
}
