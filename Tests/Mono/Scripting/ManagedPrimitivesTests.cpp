/*
 * Checks the small conversions that carry strings, arrays, exceptions and value types between
 * native code and managed code. The tests build data on one side, pass it through probe methods of
 * the managed test classes, and compare what comes back. CallWithString and MakeString wrap the
 * calls that need special argument handling. The tests lean on one running scripting runtime: its
 * measured layout, its startup log and its directory list are read as they stand after startup.
 */
#include <cstring>

#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/TextAssetScriptText.h"
#include "Tests/Mono/Scripting/ScriptingTestEnvironment.h"

// Counter shared by the whole process, so a test compares it with a value read beforehand and not
// with a fixed total.
extern int g_ProbeDestructorsRun;

namespace
{
// A null text is passed as a null object reference, so the managed method receives null and not an
// empty string; CatchRequireNonNull depends on that difference.
std::string CallWithString(const char* method, const char* text)
{
    ScriptingArgumentList arguments;
    if (text)
        arguments.AddString(text);
    else
        arguments.AddObject(nullptr);
    return CallStaticString("NativeProbe", method, &arguments);
}

// The cast through unsigned char matters where char is signed: (char)0xE9 would otherwise widen to
// a negative number, while here it arrives as 233, the unit for U+00E9.
ScriptingStringPtr MakeString(char c, int count)
{
    ScriptingInvocation repeat("KorvaTests", "Probe", "Repeat");
    // A char argument travels as its 16-bit unit in the value slot.
    repeat.arguments.AddInt((int)(unsigned char)c);
    repeat.arguments.AddInt(count);
    return (ScriptingStringPtr)repeat.InvokeDefault();
}
} // namespace

TEST(ScriptingStrings, RoundTripsUtf8EmptyAndNonAscii)
{
    const char* cases[] = {"", "plain ascii", "h\xC3\xA9llo w\xC3\xB6rld", "\xE6\x97\xA5\xE6\x9C\xAC",
                           "emoji \xF0\x9F\x98\x80"};
    for (const char* text : cases)
    {
        ScriptingStringPtr managed = CreateScriptingString(text);
        ASSERT_NE(nullptr, managed);
        EXPECT_EQ(text, ScriptingStringToStdString(managed));
        // Through an internal call and back.
        EXPECT_EQ(text, CallWithString("RoundTrip", text));
    }
    // One character of four UTF-8 bytes counts as 2, because the length is in UTF-16 units and not
    // in characters or bytes.
    EXPECT_EQ(2, GetScriptingStringLength(CreateScriptingString("\xF0\x9F\x98\x80"))); // one surrogate pair
    EXPECT_EQ("", ScriptingStringToStdString(nullptr));
}

TEST(ScriptingStrings, InvalidUtf8BecomesTheEmptyStringNotNull)
{
    // Each text breaks UTF-8 in its own way: a lead byte without its continuation, a byte that
    // can't occur at all, an overlong form, an encoded surrogate, and a three-byte sequence cut
    // after two. One bad sequence empties the whole string; the valid part before it isn't kept.
    const char* invalid[] = {"bad \xC3\x28 bytes", "\xFF", "overlong \xC0\xAF", "surrogate \xED\xA0\x80",
                             "cut \xE6\x97"};
    for (const char* text : invalid)
    {
        ScriptingStringPtr managed = CreateScriptingString(text);
        ASSERT_NE(nullptr, managed);
        EXPECT_EQ(0, GetScriptingStringLength(managed)) << text;
    }
    ASSERT_NE(nullptr, CreateScriptingString(nullptr));
    // Only a non-null result is asked for here; what an unpaired surrogate converts to is checked
    // in the next test.
    const uint16_t loneSurrogate[] = {'a', 0xD800};
    EXPECT_NE(nullptr, CreateScriptingStringFromUTF16(loneSurrogate, 2));
    EXPECT_EQ("ab", ScriptingStringToStdString(CreateScriptingStringWithLength("abc", 2)));
}

// Non-ASCII text may hold NULs too: the UTF-8 conversion covers the whole
// length; an unpaired surrogate is not text and gives the empty string.
TEST(ScriptingStrings, NonAsciiTextWithNulsKeepsEveryCharacter)
{
    struct Case
    {
        const char* what;
        std::u16string units;
        std::string utf8;
    };
    // The lengths are spelled out because a constructor taking just the pointer would stop at the
    // first NUL. In the first row 3 units become 2 + 1 + 3 = 6 bytes; in the second, 4 units (NUL,
    // two surrogates, z) become 1 + 4 + 1 = 6.
    const Case cases[] = {
        {"non-ascii", std::u16string(u"\u00e9\0\u65e5", 3), std::string("\xC3\xA9\0\xE6\x97\xA5", 6)},
        {"surrogate pair after a nul", std::u16string(u"\0\U0001F600z", 4), std::string("\0\xF0\x9F\x98\x80z", 6)},
        {"lone high surrogate", std::u16string(u"a\0", 2) + char16_t(0xD800), ""},
        {"lone low surrogate", std::u16string(1, char16_t(0xDC00)) + u"\u00e9", ""},
    };
    for (const Case& c : cases)
    {
        ScriptingStringPtr managed =
            CreateScriptingStringFromUTF16(reinterpret_cast<const uint16_t*>(c.units.data()), c.units.size());
        ASSERT_NE(nullptr, managed) << c.what;
        // The managed string keeps all its units even with a lone surrogate; the text is lost only
        // in the conversion to UTF-8.
        EXPECT_EQ((int)c.units.size(), GetScriptingStringLength(managed)) << c.what;
        EXPECT_EQ(c.utf8, ScriptingStringToStdString(managed)) << c.what;
    }
}

TEST(ScriptingStrings, AsciiFastPathAndRuntimeConversionAgree)
{
    // 256 ASCII units take the copy; 257 units and any unit of 128 or more
    // take the runtime's UTF-8 conversion. Both give the same text.
    for (int count : {255, 256, 257, 1000})
    {
        ScriptingStringPtr managed = MakeString('q', count);
        EXPECT_EQ(std::string((size_t)count, 'q'), ScriptingStringToStdString(managed));
    }
    EXPECT_EQ("\xC3\xA9", ScriptingStringToStdString(MakeString((char)0xE9, 1)));
    // 200 is the only unit of 128 or more, so the first two units pass as ASCII and all three
    // don't.
    const uint16_t units[] = {'a', 'b', 200};
    char copy[3] = {};
    EXPECT_TRUE(IsAsciiUTF16(units, 2));
    EXPECT_FALSE(IsAsciiUTF16(units, 3));
    EXPECT_FALSE(CopyAsciiUTF16(copy, units, 3));
    // A failed copy has already written the units ahead of the offending one, so after false the
    // buffer holds a partial prefix and its contents must not be taken as the result.
    EXPECT_EQ('b', copy[1]);
}

TEST(ScriptingStrings, EmbeddedNulIsKeptOnTheAsciiCopyAndTheConversion)
{
    ScriptingStringPtr shortText = (ScriptingStringPtr)CallStatic("Probe", "WithNul");
    EXPECT_EQ(std::string("ab\0cd", 5), ScriptingStringToStdString(shortText));
    // A long string with a NUL keeps every character after it.
    std::string longText(300, 'x');
    // A reader that stopped at the NUL would return 10 characters and not 300. At 300 units the
    // string is also past the 256 limit of the ASCII copy, so this covers the conversion.
    longText[10] = '\0';
    ScriptingStringPtr managed = CreateScriptingStringWithLength(longText.data(), longText.size());
    EXPECT_EQ(300, GetScriptingStringLength(managed));
    EXPECT_EQ(longText, ScriptingStringToStdString(managed));
}

TEST(ScriptingArrays, NativeArraysReachManagedCodeAndBack)
{
    // The elements are 10, 20, 30 and 40: index 2 reads 30 and the managed sum is 100. The element
    // size passed for the address must match the array's element type, since it sets the stride.
    ScriptingArrayPtr values = CreateScriptingArray(mono_get_int32_class(), 4);
    for (int i = 0; i < 4; ++i)
        *(int32_t*)ScriptingArrayElementAddress(values, i, sizeof(int32_t)) = (i + 1) * 10;
    EXPECT_EQ(4, GetScriptingArrayLength(values));
    EXPECT_EQ(0, GetScriptingArrayLength(nullptr));
    EXPECT_EQ(30, GetScriptingArrayElementInt(values, 2));
    EXPECT_EQ(mono_array_addr_with_size(values, sizeof(int32_t), 3),
              ScriptingArrayElementAddress(values, 3, sizeof(int32_t)));
    ScriptingArgumentList sum;
    sum.AddArray(values);
    EXPECT_EQ(100, UnboxInt(CallStatic("Probe", "Sum", &sum)));

    ScriptingArrayPtr texts = StringVectorToScriptingArray({"one", "", "dr\xC3\xA9i"});
    ScriptingArgumentList join;
    join.AddArray(texts);
    EXPECT_EQ("one,,dr\xC3\xA9i", CallStaticString("Probe", "Join", &join));
    EXPECT_EQ("dr\xC3\xA9i", ScriptingStringToStdString((ScriptingStringPtr)GetScriptingArrayElementObject(texts, 2)));

    // The length of a multidimensional array is the total over its dimensions, 3 * 5 = 15 here and
    // 2 * 3 * 4 = 24 below.
    ScriptingArrayPtr grid = CreateScriptingArray2D(mono_get_single_class(), 3, 5);
    EXPECT_EQ(15, GetScriptingArrayLength(grid));
    EXPECT_EQ(2, mono_class_get_rank(mono_object_get_class((MonoObject*)grid)));
    EXPECT_EQ(24, GetScriptingArrayLength(CreateScriptingArray3D(mono_get_byte_class(), 2, 3, 4)));
}

TEST(ScriptingLayout, OffsetsAreMeasuredForThisMachine)
{
    // On 64-bit Mono: a 16-byte object header, array data at 32 and string
    // characters at 20; the link fields follow the header.
    EXPECT_EQ(2 * sizeof(void*), g_ScriptingLayout.objectHeaderSize);
    // After the header come a bounds pointer and a pointer-sized length, 16 + 8 + 8 = 32; string
    // characters follow a 4-byte length, 16 + 4 = 20. With 4-byte pointers the sums are 8 + 4 + 4
    // = 16 and 8 + 4 = 12.
    EXPECT_EQ(sizeof(void*) == 8 ? 32u : 16u, g_ScriptingLayout.arrayDataOffset);
    EXPECT_EQ(sizeof(void*) == 8 ? 20u : 12u, g_ScriptingLayout.stringCharsOffset);
    EXPECT_GE(g_ScriptingLayout.instanceIDOffset, g_ScriptingLayout.objectHeaderSize);
    EXPECT_NE(0u, g_ScriptingLayout.cachedPtrOffset);
    EXPECT_NE(g_ScriptingLayout.instanceIDOffset, g_ScriptingLayout.cachedPtrOffset);
    EXPECT_FALSE(MeasureEngineObjectLayout(TestClass("Base"))); // no link fields
    EXPECT_TRUE(MeasureEngineObjectLayout(GetMonoManager().GetCommonClasses().engineObject));
}

TEST(ScriptingExceptions, RaisedFromInternalCallsAndCaughtInManagedCode)
{
    int destructorsBefore = g_ProbeDestructorsRun;
    EXPECT_EQ("NullReferenceException:no target", CallWithString("CatchNullReference", "no target"));
    EXPECT_EQ("ArgumentException:bad argument 'x'", CallWithString("CatchArgument", "x"));
    // Both native bodies held a destructor probe: it ran before the raise.
    EXPECT_EQ(destructorsBefore + 2, g_ProbeDestructorsRun);

    ScriptingArgumentList index;
    index.AddInt(7);
    EXPECT_EQ("IndexOutOfRangeException:index 7 is out of range",
              CallStaticString("NativeProbe", "CatchIndex", &index));
    EXPECT_EQ("NullReferenceException:", CallStaticString("NativeProbe", "CatchNullObject"));
    EXPECT_EQ("NullReferenceException:(null)", CallWithString("CatchRequireNonNull", nullptr));
    EXPECT_EQ("length:3", CallWithString("CatchRequireNonNull", "abc"));
}

TEST(ScriptingExceptions, LongMessagesAreCutTo5119Bytes)
{
    // Below, at and above the limit: 10 and 5119 come back whole, and 6000 comes back as 5119.
    for (int length : {10, 5119, 6000})
    {
        ScriptingArgumentList arguments;
        arguments.AddInt(length);
        EXPECT_EQ(std::min(length, 5119), UnboxInt(CallStatic("NativeProbe", "CatchKorvaLength", &arguments)));
    }
}

TEST(ScriptingExceptions, UncaughtRaiseComesBackInTheSlot)
{
    ScriptingInvocation invocation("KorvaTests", "NativeProbe", "RaiseIndex");
    invocation.arguments.AddInt(3);
    invocation.logException = false;
    // Starts as null so that a non-null value afterwards can only have come from Invoke.
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
    ASSERT_NE(nullptr, exception);
    EXPECT_STREQ("IndexOutOfRangeException", mono_class_get_name(mono_object_get_class((MonoObject*)exception)));
}

TEST(ScriptingValueTypes, Vector3ComesBackFromInternalCalls)
{
    EXPECT_EQ("(1.5, -2.0, 3.3)", CallStaticString("NativeProbe", "VectorByValue"));
    EXPECT_EQ("(4.0, 5.5, -6.0)", CallStaticString("NativeProbe", "VectorByReference"));
}

TEST(TextAssetScriptText, InvalidTextKeepsOnlyBytesUpTo126)
{
    EXPECT_EQ("h\xC3\xA9llo", TextAssetScriptText("h\xC3\xA9llo", false)); // valid UTF-8 stays
    // One invalid byte makes the filter apply to the whole text, so the valid pair C3 A9 is
    // dropped too, as is 7F (127), while ~ (126) stays. The literal is split because a hex escape
    // takes every hex digit after it: \xFF followed directly by b would be read as one escape.
    EXPECT_EQ("abcd~", TextAssetScriptText("a\xC3\xA9\xFF"
                                           "b\x7F"
                                           "c\xE6\x97"
                                           "d~",
                                           false));
    // With the flag set, invalid bytes pass through unchanged.
    EXPECT_EQ("a\xFF", TextAssetScriptText("a\xFF", true));
    EXPECT_EQ("", TextAssetScriptText("", false));
}

TEST(ScriptingLayout, ManagedRecordLayoutIsCheckedAgainstTheNativeOne)
{
    const CommonScriptingClasses& common = GetMonoManager().GetCommonClasses();
    const ManagedRecordField xyz[] = {{"x", 0}, {"y", 4}, {"z", 8}};
    EXPECT_TRUE(CheckManagedRecordLayout(common.vector3, 12, xyz, 3));
    LogCapture capture;
    EXPECT_FALSE(CheckManagedRecordLayout(common.vector3, 16, xyz, 3));
    // The size of 8 is right, so this fails on the offsets alone, and the message names y, the
    // first field listed.
    const ManagedRecordField swapped[] = {{"y", 0}, {"x", 4}};
    EXPECT_FALSE(CheckManagedRecordLayout(common.vector2, 8, swapped, 2));
    const ManagedRecordField missing[] = {{"w", 12}};
    EXPECT_FALSE(CheckManagedRecordLayout(common.vector3, 12, missing, 1));
    const std::string& text = capture.Text();
    EXPECT_NE(std::string::npos,
              text.find("The managed record KorvaEngine.Vector3 has 12 bytes where native code expects 16"));
    EXPECT_NE(std::string::npos,
              text.find("The managed record KorvaEngine.Vector2 does not place field y where native code expects it"));
    // The engine's own value types agreed when they were loaded.
    EXPECT_EQ(std::string::npos, World().startupLog.find("The managed record"));
}

TEST(ScriptingRuntime, SecondStartIsRefused)
{
    LogCapture capture;
    EXPECT_FALSE(InitializeScriptingRuntime({"/usr/lib/mono/4.5"}, "/etc"));
    EXPECT_NE(std::string::npos, capture.Text().find("The scripting runtime is already initialized"));
    // The refused call passed a single directory, so a count of 3 shows that its list didn't
    // replace the one in use.
    EXPECT_EQ(3u, GetPlatformDirectoryList().size()); // the running runtime's list is kept
}
