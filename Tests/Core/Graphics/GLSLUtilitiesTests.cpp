/*
 * Checks helpers that read or edit GLSL source as plain text: version lookup, skipping of preamble
 * and statements, varying limits, uniform names and replacement. Expected positions are mostly
 * taken with find or size, so they follow the sample text.
 */
#include <gtest/gtest.h>

#include "Runtime/Core/Graphics/GLSLUtilities.h"

TEST(GLSLUtilitiesTest, VersionOfTheFirstDirectiveOnly)
{
    const struct
    {
        const char* source;
        int version;
    } cases[] = {
        {"\n\n  #version 300 es\nvoid main(){}", 300},
        {"#  version\t100\n", 100},
        {"#define X\n#version 100\n", 0},
        {"void main(){}\n#version 100", 0},
        {"", 0},
        {"#versio", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetGLSLVersion(EngineString(c.source)), c.version) << c.source;
    // The second argument is where the search starts; 2 steps over "xx", which would otherwise
    // stand before the directive.
    EXPECT_EQ(GetGLSLVersion(EngineString("xx#version 120"), 2), 120);
}

TEST(GLSLUtilitiesTest, SkipPreamble)
{
    const EngineString src("  #version 100\r\n#define A 1\n\n  precision mediump float;");
    EXPECT_EQ(SkipGLSLPreamble(src), src.find("precision"));
    const EngineString onlyDirectives("#version 100\n#extension X : enable");
    // When nothing follows the directives the result is the size of the text, also without a final
    // line break.
    EXPECT_EQ(SkipGLSLPreamble(onlyDirectives), onlyDirectives.size());
    EXPECT_EQ(SkipGLSLPreamble(EngineString("void")), 0u);
}

TEST(GLSLUtilitiesTest, RoomForOneMoreVarying)
{
    const EngineString src("varying vec2 uv;\nvarying vec4 color;\nvarying vec3 normal;\n");
    // The source has three varyings, and the count with one more must stay below the limit: 4 is
    // below 5 but not below 4.
    EXPECT_TRUE(HasRoomForVarying(src, 5));
    EXPECT_FALSE(HasRoomForVarying(src, 4));
    // Only "varying " with its blank counts.
    EXPECT_TRUE(HasRoomForVarying(EngineString("varyingX a; invarying"), 2));
}

TEST(GLSLUtilitiesTest, ArrayUniformNames)
{
    bool zero = false;
    EXPECT_TRUE(IsArrayUniformName("lights[0]", 9, 1, &zero));
    EXPECT_TRUE(zero);
    // The flag still holds true from the call above, so this also shows that it is written on a
    // negative answer.
    EXPECT_FALSE(IsArrayUniformName("color", 5, 1, &zero));
    EXPECT_FALSE(zero);
    // An array size above 1 is enough without "[0]", and the flag pointer may be null.
    EXPECT_TRUE(IsArrayUniformName("color", 5, 4, nullptr));
    // "[0]" alone is too short to be an element name.
    EXPECT_FALSE(IsArrayUniformName("[0]", 3, 1, &zero));
    EXPECT_FALSE(zero);
}

TEST(GLSLUtilitiesTest, SkipPastStatement)
{
    const EngineString src("a = 1;\r\n\nb = 2;");
    size_t pos = 0;
    EXPECT_TRUE(SkipPastStatement(src, pos));
    EXPECT_EQ(pos, src.find('b'));
    // The second statement does end in a semicolon, but nothing follows it: false means that the
    // end of the text was reached.
    EXPECT_FALSE(SkipPastStatement(src, pos));
    EXPECT_EQ(pos, src.size());
    pos = 0;
    const EngineString noEnd("no semicolon");
    EXPECT_FALSE(SkipPastStatement(noEnd, pos));
    EXPECT_EQ(pos, noEnd.size());
}

TEST(GLSLUtilitiesTest, ReplaceAll)
{
    EngineString text("aXa");
    ReplaceAllInString(text, EngineString("a"), EngineString("aa"));
    // The replacement contains the searched text, so inserted text must not be searched again, or
    // the replacing would not end.
    EXPECT_EQ(text, EngineString("aaXaa"));

    EngineString fog("gl_FragColor = c; gl_FragColor.a = 1.0;");
    // Offset 5 lies inside the first gl_FragColor, so only the second one is found.
    ReplaceAllInString(fog, EngineString("gl_FragColor"), EngineString("col"), 5);
    EXPECT_EQ(fog, EngineString("gl_FragColor = c; col.a = 1.0;"));

    EngineString unchanged("abc");
    ReplaceAllInString(unchanged, EngineString(""), EngineString("x"));
    EXPECT_EQ(unchanged, EngineString("abc"));
    ReplaceAllInString(unchanged, EngineString("b"), EngineString(""));
    EXPECT_EQ(unchanged, EngineString("ac"));
}
