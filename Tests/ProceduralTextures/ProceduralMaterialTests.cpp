#include <sys/stat.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <thread>

#include "Runtime/Player/Loading/LoadProgress.h"
#include "Runtime/Textures/Image.h"
#include "Tests/ProceduralTextures/ProceduralTestSupport.h"

namespace
{
std::vector<uint8_t> ProceduralFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

void ProceduralWriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

uint32_t ProceduralRGBA(const std::vector<uint8_t>& pixels, size_t index)
{
    return uint32_t(pixels[index * 4]) << 24 | uint32_t(pixels[index * 4 + 1]) << 16 |
           uint32_t(pixels[index * 4 + 2]) << 8 | pixels[index * 4 + 3];
}
} // namespace

TEST_F(ProceduralTest, TwoOutputsAreComputedOnTheWorkerAndUploaded)
{
    ProceduralLog log;
    ProceduralTexture* solid = NewOutput(100, "solid");
    ProceduralTexture* gradient = NewOutput(101, "gradient");
    ProceduralMaterial* material = NewMaterial(NewArchive(TwoOutputPackage()), {solid, gradient}, 1);
    // Until generated (and uploaded by the main thread) each output shows
    // the one-pixel placeholder.
    EXPECT_EQ(ProceduralTexture::kUploadPlaceholder, solid->GetUploadState());
    EXPECT_TRUE(GetSubstanceSystem()->IsMaterialBusy(material));
    // The main thread only uploads: the worker links and computes.
    WaitIdle();
    ASSERT_FALSE(material->IsFailed());
    ASSERT_NE(nullptr, material->GetSubstanceHandle());
    EXPECT_EQ(2u, procKitHandleGetGeneratedCount(material->GetSubstanceHandle()));
    for (ProceduralTexture* texture : {solid, gradient})
    {
        EXPECT_TRUE(texture->HasBeenGenerated());
        EXPECT_EQ(4, texture->GetPixelWidth());
        EXPECT_EQ(3, texture->GetMipCount()); // mip count 0 became the full chain
    }
    const std::vector<uint8_t> red = ReadTexture(*solid, 4, 4);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(0xFF0000FFu, ProceduralRGBA(red, i));
    const std::vector<uint8_t> ramp = ReadTexture(*gradient, 4, 4);
    EXPECT_LT(ramp[0], ramp[4]);
    EXPECT_LT(ramp[4], ramp[12]);
    EXPECT_EQ(material, solid->GetSubstanceMaterial());
    EXPECT_EQ(solid, material->GetGeneratedTexture("solid"));
    EXPECT_FALSE(log.Contains("Failed"));
}

TEST_F(ProceduralTest, InputsSetAndRebuiltRegenerateOnlyTheirOutputs)
{
    ProceduralTexture* solid = NewOutput(100, "solid");
    ProceduralTexture* gradient = NewOutput(101, "gradient");
    ProceduralMaterial* material = NewMaterial(NewArchive(TwoOutputPackage()), {solid, gradient}, 1);
    WaitIdle();
    ASSERT_TRUE(solid->HasBeenGenerated());
    const unsigned before = procKitHandleGetGeneratedCount(material->GetSubstanceHandle());

    // A value set without a rebuild in the same frame is dropped by Update.
    SubstanceValue blue;
    blue.scalar[2] = 1.0f;
    blue.scalar[3] = 1.0f;
    material->SetInputValueQueued("tint", blue);
    GetSubstanceSystem()->Update(false);
    material->RebuildTexturesImmediately();
    EXPECT_EQ(1.0f, material->FindInput("tint")->value.scalar[0]);
    EXPECT_EQ(0xFF0000FFu, ProceduralRGBA(ReadTexture(*solid, 4, 4), 0));

    // Followed by a rebuild it reaches the kit, and only the output the
    // input alters is computed again.
    material->SetInputValueQueued("tint", blue);
    material->RebuildTexturesImmediately();
    EXPECT_EQ(0x0000FFFFu, ProceduralRGBA(ReadTexture(*solid, 4, 4), 5));
    EXPECT_EQ(before + 1, procKitHandleGetGeneratedCount(material->GetSubstanceHandle()));

    // Nothing changed: nothing is computed.
    material->RebuildTexturesImmediately();
    EXPECT_EQ(before + 1, procKitHandleGetGeneratedCount(material->GetSubstanceHandle()));

    // A readable material computes every output each time and keeps a copy.
    material->ChangeFlags(ProceduralMaterial::kFlagReadable, true);
    material->RebuildTexturesImmediately();
    EXPECT_EQ(before + 3, procKitHandleGetGeneratedCount(material->GetSubstanceHandle()));
    std::vector<ColorRGBA32> copy(16);
    ASSERT_TRUE(solid->GetPixels32(copy.data(), copy.size()));
    EXPECT_EQ(255, copy[3].b);
    EXPECT_EQ(0, copy[3].r);
}

TEST_F(ProceduralTest, SecondRunLoadsEveryOutputFromTheCache)
{
    ProceduralTexture* solid = NewOutput(100, "solid");
    ProceduralTexture* gradient = NewOutput(101, "gradient");
    SubstanceArchive* archive = NewArchive(TwoOutputPackage());
    ProceduralMaterial* first = NewMaterial(archive, {solid, gradient}, 4, 7);
    WaitIdle();
    EXPECT_EQ(1, first->GetLoadingBehavior());
    const std::string folder = first->GetCacheFolder();
    // Each file: the 12-byte record, n, and exactly the three levels of a
    // 4x4 RGBA chain (64 + 16 + 4 bytes), no level more.
    const std::vector<uint8_t> file = ProceduralFileBytes(folder + "/100.cache");
    ASSERT_EQ(16u + 84u, file.size());
    uint32_t n = 0;
    std::memcpy(&n, &file[12], 4);
    EXPECT_EQ(84u, n);
    EXPECT_EQ(uint32_t(CalculateImageMipMapSize(4, 4, kTexFormatRGBA32, 3)), n);
    int64_t lastUsed = 0;
    std::vector<std::string> listed;
    ASSERT_TRUE(ReadBundleInfo(folder, lastUsed, listed));
    EXPECT_EQ(2u, listed.size());

    // A second material with the same identity computes nothing.
    ProceduralTexture* solid2 = NewOutput(100, "solid");
    ProceduralTexture* gradient2 = NewOutput(101, "gradient");
    ProceduralMaterial* second = NewMaterial(archive, {solid2, gradient2}, 4, 7);
    WaitIdle();
    EXPECT_EQ(1, second->GetLoadingBehavior());
    EXPECT_EQ(0u, procKitHandleGetGeneratedCount(second->GetSubstanceHandle()));
    EXPECT_TRUE(solid2->HasBeenGenerated());
    EXPECT_EQ(ReadTexture(*solid, 4, 4), ReadTexture(*solid2, 4, 4));
    EXPECT_EQ(ReadTexture(*gradient, 4, 4), ReadTexture(*gradient2, 4, 4));
}

// On a fresh home (no library folder yet) the first run writes the cache
// all the same. Materials stored without a hash do not share one cache
// folder: one with another tint computes its own outputs instead of reading
// the first one's files of the same identifiers.
TEST_F(ProceduralTest, AFreshHomeGetsItsCacheAndMaterialsWithoutAHashDoNotShareIt)
{
    ASSERT_EQ(0, DeleteRecursive(home + "/Library"));
    SubstanceArchive* archive = NewArchive(TwoOutputPackage());
    ProceduralTexture* solid = NewOutput(100, "solid");
    ProceduralTexture* gradient = NewOutput(101, "gradient");
    ProceduralMaterial* red = NewMaterial(archive, {solid, gradient}, 4, -1);
    WaitIdle();
    EXPECT_EQ(1, red->GetLoadingBehavior());
    const std::string folder = red->GetCacheFolder();
    EXPECT_EQ(100u, ProceduralFileBytes(folder + "/100.cache").size());

    ProceduralTexture* solid2 = NewOutput(100, "solid");
    ProceduralTexture* gradient2 = NewOutput(101, "gradient");
    ProceduralMaterial* black = NewMaterial(archive, {solid2, gradient2}, 4, -1, 0.0f);
    WaitIdle();
    EXPECT_NE(folder, black->GetCacheFolder());
    EXPECT_EQ(2u, procKitHandleGetGeneratedCount(black->GetSubstanceHandle()));
    EXPECT_EQ(0xFF0000FFu, ProceduralRGBA(ReadTexture(*solid, 4, 4), 0));
    EXPECT_EQ(0x000000FFu, ProceduralRGBA(ReadTexture(*solid2, 4, 4), 0));

    // The same material again reads the first one's folder.
    ProceduralTexture* solid3 = NewOutput(100, "solid");
    ProceduralTexture* gradient3 = NewOutput(101, "gradient");
    ProceduralMaterial* again = NewMaterial(archive, {solid3, gradient3}, 4, -1);
    WaitIdle();
    EXPECT_EQ(folder, again->GetCacheFolder());
    EXPECT_EQ(0u, procKitHandleGetGeneratedCount(again->GetSubstanceHandle()));
}

TEST_F(ProceduralTest, BadCacheFilesAreRemovedAndRecomputed)
{
    ProceduralTexture* solid = NewOutput(100, "solid");
    ProceduralTexture* gradient = NewOutput(101, "gradient");
    SubstanceArchive* archive = NewArchive(TwoOutputPackage());
    ProceduralMaterial* first = NewMaterial(archive, {solid, gradient}, 4, 9);
    WaitIdle();
    const std::string path = first->GetCacheFolder() + "/100.cache";
    const std::vector<uint8_t> good = ProceduralFileBytes(path);
    ASSERT_EQ(100u, good.size());

    struct Case
    {
        const char* what;
        size_t offset; // byte changed (SIZE_MAX: truncated by one)
        uint8_t value;
    };
    const Case cases[] = {
        {"truncated", SIZE_MAX, 0},
        {"n one level more", 12, 84 + 4},
        {"width larger than the pixels", 4, 8},
        {"mip count past the chain", 10, 9},
        {"pixel format the kit never writes", 8, 3},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        if (c.offset == SIZE_MAX)
            bytes.pop_back();
        else
            bytes[c.offset] = c.value;
        ProceduralWriteFile(path, bytes);
        ProceduralTexture* s = NewOutput(100, "solid");
        ProceduralTexture* g = NewOutput(101, "gradient");
        ProceduralMaterial* again = NewMaterial(archive, {s, g}, 4, 9);
        WaitIdle();
        // Only the bad output is computed, and its file is written afresh.
        EXPECT_EQ(1u, procKitHandleGetGeneratedCount(again->GetSubstanceHandle())) << c.what;
        EXPECT_EQ(0xFF0000FFu, ProceduralRGBA(ReadTexture(*s, 4, 4), 0)) << c.what;
        EXPECT_EQ(good, ProceduralFileBytes(path)) << c.what;
    }
}

TEST_F(ProceduralTest, PackageTheKitCannotLinkShowsThePlaceholder)
{
    ProceduralLog log;
    ProceduralTexture* solid = NewOutput(100, "solid");
    ProceduralMaterial* material = NewMaterial(NewArchive({'n', 'o', 't', ' ', 'a', ' ', 'k', 'i', 't'}), {solid}, 1);
    WaitIdle();
    EXPECT_TRUE(material->IsFailed());
    EXPECT_TRUE(log.Contains("Failed to initialize substance linker") ||
                log.Contains("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)"));
    EXPECT_EQ(ProceduralTexture::kUploadPlaceholder, solid->GetUploadState());
    EXPECT_FALSE(solid->HasBeenGenerated());
    // The placeholder is FF 00 00 FF in ARGB: opaque blue.
    EXPECT_EQ(0x0000FFFFu, ProceduralRGBA(ReadTexture(*solid, 1, 1), 0));
    // Failed is final: later requests are ignored.
    material->RebuildTextures();
    EXPECT_FALSE(GetSubstanceSystem()->IsMaterialBusy(material));

    // A compressed output the kit cannot generate fails its material too.
    ProceduralTexture* compressed = NewOutput(100, "solid");
    compressed->SetFormat(0);
    ProceduralMaterial* other = NewMaterial(NewArchive(TwoOutputPackage()), {compressed}, 1);
    WaitIdle();
    EXPECT_TRUE(other->IsFailed());
    EXPECT_TRUE(log.Contains("Failed to pack substance (ShuffleOutputs)"));
}

TEST_F(ProceduralTest, BakedDataIsUsedOnlyWhenItMatchesItsParameters)
{
    ProceduralLog log;
    struct Case
    {
        const char* what;
        int width, height, mips, format;
        size_t bytes;
        bool used;
    };
    const Case cases[] = {
        {"exact chain", 2, 2, 2, kTexFormatRGBA32, 20, true},
        {"one level", 2, 2, 1, kTexFormatRGBA32, 16, true},
        {"bytes short of the chain", 2, 2, 2, kTexFormatRGBA32, 16, false},
        {"more mips than the size has", 2, 2, 3, kTexFormatRGBA32, 64, false},
        {"no format", 2, 2, 1, 60, 16, false},
        {"negative height", 2, -2, 1, kTexFormatRGBA32, 16, false},
    };
    for (const Case& c : cases)
    {
        ProceduralTexture* texture = NewOutput(100, "baked");
        TextureParameters parameters;
        parameters.width = c.width;
        parameters.height = c.height;
        parameters.mipLevels = c.mips;
        parameters.textureFormat = c.format;
        texture->SetBakedData(std::vector<uint8_t>(c.bytes, 0x40), parameters);
        texture->PostLoad(0);
        EXPECT_EQ(c.used ? ProceduralTexture::kUploadBaked : ProceduralTexture::kUploadPlaceholder,
                  texture->GetUploadState())
            << c.what;
        if (c.used)
            EXPECT_EQ(0x40404040u, ProceduralRGBA(ReadTexture(*texture, 2, 2), 0)) << c.what;
    }
    EXPECT_TRUE(log.Contains("does not match its parameters"));
}

TEST_F(ProceduralTest, ClampingFollowsTheInputKind)
{
    struct Case
    {
        int type, kind;
        uint32_t flags;
        float minimum, maximum;
        float in, out;
    };
    const Case cases[] = {
        {0, kProcInputInt1, 0, 0, 0, 2.5f, 3.0f},
        {0, kProcInputInt1, 0, 0, 0, -1.7f, -1.0f},
        {0, kProcInputFloat1, SubstanceInput::kHasRange, 0.0f, 1.0f, 1.5f, 1.0f},
        {0, kProcInputFloat1, SubstanceInput::kHasRange, 0.0f, 1.0f, -0.5f, 0.0f},
        {0, kProcInputInt1, SubstanceInput::kHasRange, 2.0f, 5.0f, 9.4f, 5.0f},
        {0, kProcInputFloat1, 0, 0, 0, 0.25f, 0.25f},
        // Values a script may send: NaN is 0 and the infinities saturate.
        {0, kProcInputInt1, 0, 0, 0, std::nanf(""), 0.0f},
        {0, kProcInputInt1, 0, 0, 0, INFINITY, 2147483648.0f},
        {0, kProcInputInt1, 0, 0, 0, -INFINITY, -2147483648.0f},
        {0, kProcInputInt1, SubstanceInput::kHasRange, 2.0f, 5.0f, std::nanf(""), 2.0f},
        {0, kProcInputInt1, SubstanceInput::kHasRange, 2.0f, 5.0f, 3e30f, 5.0f},
    };
    for (const Case& c : cases)
    {
        SubstanceInput input;
        input.type = c.type;
        input.internalType = c.kind;
        input.flags = c.flags;
        input.minimum = c.minimum;
        input.maximum = c.maximum;
        float values[4] = {c.in, 0, 0, 0};
        input.Clamp(values);
        EXPECT_EQ(c.out, values[0]) << c.in;
    }
    SubstanceInput enumeration;
    enumeration.type = 7;
    enumeration.internalType = kProcInputInt1;
    enumeration.enumValues.resize(2);
    enumeration.enumValues[0].value = 4;
    enumeration.enumValues[1].value = 2;
    float kept[4] = {2.7f, 0, 0, 0};
    enumeration.Clamp(kept);
    EXPECT_EQ(2.7f, kept[0]);
    float fallback[4] = {3.0f, 0, 0, 0};
    enumeration.Clamp(fallback);
    EXPECT_EQ(4.0f, fallback[0]);
}

TEST_F(ProceduralTest, PresetsRoundTripAndSkipWhatTheyMayNotSet)
{
    ProceduralTexture* solid = NewOutput(100, "solid");
    ProceduralMaterial* material = NewMaterial(NewArchive(TwoOutputPackage()), {solid}, 1);
    WaitIdle();
    const std::string preset = material->GetPreset();
    EXPECT_NE(std::string::npos, preset.find("<presetinput identifier=\"tint\" uid=\"13\" type=\"3\" "
                                             "value=\"1.000000,0.000000,0.000000,1.000000\"/>"));
    EXPECT_NE(std::string::npos, preset.find("identifier=\"$outputsize\" uid=\"10\" type=\"8\" value=\"2,2\""));
    EXPECT_FALSE(material->SetPreset("<sbspresets formatversion=\"2.0\">\n"));
    const std::string text = "<sbspresets formatversion=\"1.0\" count=\"1\">\n"
                             " <presetinput identifier=\"$outputsize\" type=\"8\" value=\"5,5\"/>\n"
                             " <presetinput identifier=\"tint\" type=\"3\" value=\"0,1,0,1\"/>\n"
                             " <presetinput identifier=\"$randomseed\" type=\"3\" value=\"4\"/>\n"
                             "</sbspresets>\n";
    EXPECT_TRUE(material->SetPreset(text));
    material->RebuildTexturesImmediately();
    EXPECT_EQ(2.0f, material->FindInput("$outputsize")->value.scalar[0]);
    EXPECT_EQ(0.0f, material->FindInput("$randomseed")->value.scalar[0]); // type mismatch skipped
    EXPECT_EQ(0x00FF00FFu, ProceduralRGBA(ReadTexture(*solid, 4, 4), 0));
}

TEST_F(ProceduralTest, DeletedMaterialLeavesNoCompletedJobBehind)
{
    ProceduralTexture* solid = NewOutput(100, "solid");
    ProceduralTexture* gradient = NewOutput(101, "gradient");
    ProceduralMaterial* material = NewMaterial(NewArchive(TwoOutputPackage()), {solid, gradient}, 1);
    WaitIdle();
    ASSERT_EQ(0xFF0000FFu, ProceduralRGBA(ReadTexture(*solid, 4, 4), 0));
    // Readable: every rebuild computes both outputs. Two finished jobs (the
    // second with a blue tint) wait for the main thread's upload.
    material->ChangeFlags(ProceduralMaterial::kFlagReadable, true);
    ProcKitHandle* handle = material->GetSubstanceHandle();
    SubstanceValue blue;
    blue.scalar[2] = 1.0f;
    blue.scalar[3] = 1.0f;
    for (unsigned expected : {4u, 6u})
    {
        if (expected == 6u)
            material->SetInputValueQueued("tint", blue);
        material->RebuildTextures();
        while (procKitHandleGetGeneratedCount(handle) < expected || GetSubstanceSystem()->GetCurrentJobMaterial())
            Thread::Sleep(0.001);
    }
    EXPECT_TRUE(GetSubstanceSystem()->IsMaterialBusy(material));
    created.erase(std::find(created.begin(), created.end(), material));
    DeleteObject(material);
    // Neither finished job is uploaded after the material is gone.
    GetSubstanceSystem()->Update(false);
    EXPECT_TRUE(GetSubstanceSystem()->IsIdle());
    EXPECT_EQ(nullptr, solid->GetSubstanceMaterial());
    EXPECT_EQ(0xFF0000FFu, ProceduralRGBA(ReadTexture(*solid, 4, 4), 0));
}

// Outputs may go before their material (a level's objects are destroyed in
// any order): the material's destruction then touches only the outputs that
// are still alive, and those forget it.
TEST_F(ProceduralTest, OutputsDestroyedBeforeTheirMaterialAreNotTouched)
{
    ProceduralTexture* solid = NewOutput(100, "solid");
    ProceduralTexture* gradient = NewOutput(101, "gradient");
    ProceduralMaterial* material = NewMaterial(NewArchive(TwoOutputPackage()), {solid, gradient}, 1);
    WaitIdle();
    ASSERT_EQ(material, gradient->GetSubstanceMaterial());
    created.erase(std::find(created.begin(), created.end(), solid));
    DeleteObject(solid);
    created.erase(std::find(created.begin(), created.end(), material));
    DeleteObject(material);
    EXPECT_EQ(nullptr, gradient->GetSubstanceMaterial());
}

TEST_F(ProceduralTest, AnInstanceSharesOutputsUntilItsFirstRebuild)
{
    ProceduralTexture* solid = NewOutput(100, "solid");
    ProceduralTexture* gradient = NewOutput(101, "gradient");
    SubstanceArchive* archive = NewArchive(TwoOutputPackage());
    ProceduralMaterial* material = NewMaterial(archive, {solid, gradient}, 1);
    material->SetPrototypeName("Procedural");
    WaitIdle();
    Object* owner = New<ProceduralTexture>(); // any object can own an instance
    ProceduralMaterial* copy =
        CastToClass<ProceduralMaterial>(Korva::Material::GetInstantiated(material, owner, true));
    ASSERT_NE(nullptr, copy);
    created.push_back(copy);
    EXPECT_STREQ("Procedural (Instance)", copy->GetName());
    EXPECT_EQ(ProceduralMaterial::kFlagOutputsShared | ProceduralMaterial::kFlagSharedLinkedData,
              copy->GetFlags() & (ProceduralMaterial::kFlagOutputsShared | ProceduralMaterial::kFlagSharedLinkedData));
    EXPECT_EQ(solid, copy->GetResolvedOutputs()[0]); // shared until rebuilt

    // The first rebuild gives the copy outputs of its own, linked from data
    // the archive keeps under the prototype name; a blue tint reaches only
    // the copy's outputs.
    SubstanceValue blue;
    blue.scalar[2] = 1.0f;
    blue.scalar[3] = 1.0f;
    copy->SetInputValueQueued("tint", blue);
    copy->RebuildTexturesImmediately();
    WaitIdle();
    ASSERT_FALSE(copy->IsFailed());
    ProceduralTexture* own = copy->GetResolvedOutputs()[0];
    ASSERT_NE(nullptr, own);
    EXPECT_NE(solid, own);
    for (ProceduralTexture* texture : copy->GetResolvedOutputs())
        created.push_back(texture);
    EXPECT_EQ(copy, own->GetSubstanceMaterial());
    EXPECT_TRUE(archive->HasLinkedData("Procedural"));
    EXPECT_TRUE(own->HasBeenGenerated());
    EXPECT_EQ(0x0000FFFFu, ProceduralRGBA(ReadTexture(*own, 4, 4), 0));
    EXPECT_EQ(0xFF0000FFu, ProceduralRGBA(ReadTexture(*solid, 4, 4), 0));
}

namespace
{
// A package whose output 102 is the image input "pattern" (identifier 20)
// read at 4x4 in the given kit pixel format.
std::vector<uint8_t> ImageInputPackage(int kitFormat)
{
    std::vector<ProceduralPackageInput> inputs(2);
    inputs[0].identifier = 10;
    inputs[0].kind = kProcInputInt2;
    inputs[0].name = "$outputsize";
    inputs[0].defaultValue[0] = inputs[0].defaultValue[1] = 2;
    inputs[1].identifier = 20;
    inputs[1].kind = kProcInputImage;
    inputs[1].name = "pattern";
    std::vector<ProceduralPackageOutput> outputs(1);
    outputs[0].identifier = 102;
    outputs[0].generator = kProcGenImage;
    outputs[0].name = "copy";
    outputs[0].colorB[0] = uint8_t(kitFormat);
    outputs[0].colorInput = 20;
    return WriteProceduralPackage(inputs, outputs);
}

// Texel (x, y) of the 4x4 source textures: every row and column differs.
ColorRGBA32 ProceduralSourceTexel(int x, int y, uint8_t salt)
{
    return ColorRGBA32(uint8_t(40 * y + salt), uint8_t(200 - 30 * x), uint8_t(10 * x + 7 * y), 200);
}
} // namespace

class ProceduralTextureInputTest : public ProceduralTest
{
protected:
    Texture2D* NewSource(uint8_t salt)
    {
        Texture2D* texture = New<Texture2D>();
        EXPECT_TRUE(texture->InitStorage(4, 4, kTexFormatRGBA32, 0, 1));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                const ColorRGBA32 c = ProceduralSourceTexel(x, y, salt);
                uint8_t* p = texture->GetRawImageData() + (y * 4 + x) * 4;
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
        return texture;
    }

    // A material over the image package whose "pattern" input names the
    // texture (0: none).
    ProceduralMaterial* NewImageMaterial(int kitFormat, ProceduralTexture* output, int32_t texture)
    {
        ProceduralMaterial* material = New<ProceduralMaterial>();
        material->SetName("ProceduralImage");
        material->SetArchivePPtr(NewArchive(ImageInputPackage(kitFormat))->GetInstanceID());
        material->GetTextureReferences().push_back(PPtr<ProceduralTexture>(output));
        output->SetMaterialPPtr(material->GetInstanceID());
        SubstanceInput size;
        size.name = "$outputsize";
        size.internalType = kProcInputInt2;
        size.internalIndex = 0;
        size.value.scalar[0] = size.value.scalar[1] = 2;
        size.flags = SubstanceInput::kResend;
        SubstanceInput pattern;
        pattern.name = "pattern";
        pattern.type = 8;
        pattern.internalType = kProcInputImage;
        pattern.internalIndex = 1;
        pattern.value.texture.SetInstanceID(texture);
        pattern.flags = SubstanceInput::kResend;
        pattern.alteredTexturesUID.push_back(102);
        material->GetInputs() = {size, pattern};
        material->SetLoadingBehavior(1);
        output->PostLoad(0);
        material->PostLoad(0);
        return material;
    }
};

TEST_F(ProceduralTextureInputTest, TextureInputsReachTheKitInTheFormatItAsksFor)
{
    struct Case
    {
        int kitFormat;
        bool hasAlpha;
        size_t wideBytes; // the 16-bit buffer's size, 0 for 8-bit formats
    };
    const Case cases[] = {{0, true, 0}, {8, false, 0}, {16, true, 4 * 4 * 8}, {24, false, 4 * 4 * 6}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kitFormat);
        ProceduralLog log;
        Texture2D* first = NewSource(0);
        ProceduralTexture* output = NewOutput(102, "copy");
        ProceduralMaterial* material = NewImageMaterial(c.kitFormat, output, first->GetInstanceID());
        WaitIdle();
        ASSERT_FALSE(material->IsFailed());
        ASSERT_EQ(1u, material->GetTextureInputSlots().size());
        const SubstanceTextureInputSlot& slot = *material->GetTextureInputSlots()[0];
        EXPECT_EQ(4u, slot.record.width);
        EXPECT_EQ(c.kitFormat, slot.record.image.pixelFormat);
        EXPECT_EQ(c.wideBytes != 0, slot.buffer16 != nullptr);
        if (c.wideBytes)
        {
            EXPECT_EQ(slot.buffer16, slot.record.image.buffer);
            // Every 8-bit value v is sent as v * 257: the last value of the
            // buffer is the last channel of the kit's last pixel.
            const uint16_t* wide = static_cast<const uint16_t*>(slot.buffer16);
            const ColorRGBA32 last = ProceduralSourceTexel(3, 0, 0);
            EXPECT_EQ(uint16_t((c.hasAlpha ? last.a : last.b) * 257), wide[c.wideBytes / 2 - 1]);
        }
        // The kit works top row first: its row r is the source's row 3 - r,
        // and the engine uploads the kit's rows as they come.
        std::vector<uint8_t> pixels = ReadTexture(*output, 4, 4);
        for (int r = 0; r < 4; ++r)
            for (int x = 0; x < 4; ++x)
            {
                const ColorRGBA32 s = ProceduralSourceTexel(x, 3 - r, 0);
                const uint32_t expected = uint32_t(s.r) << 24 | uint32_t(s.g) << 16 | uint32_t(s.b) << 8 |
                                          (c.hasAlpha ? s.a : 255u);
                EXPECT_EQ(expected, ProceduralRGBA(pixels, size_t(r * 4 + x))) << "row " << r << " x " << x;
            }

        // Another texture set as the input regenerates the output from it.
        Texture2D* second = NewSource(100);
        SubstanceValue value;
        value.texture = second->GetInstanceID();
        GetSubstanceSystem()->QueueInputValue(material, "pattern", value);
        material->RebuildTextures();
        WaitIdle();
        pixels = ReadTexture(*output, 4, 4);
        EXPECT_EQ(uint32_t(ProceduralSourceTexel(0, 3, 100).r), pixels[0]);
        EXPECT_EQ(second, slot.texture);
        EXPECT_FALSE(log.Contains("Failed"));
    }
}

TEST_F(ProceduralTextureInputTest, MissingOrUnreadableTextureInputsAreWhiteOrRed)
{
    // No texture: white. A texture without pixels in memory: red, with the
    // diagnosis naming why.
    ProceduralLog log;
    ProceduralTexture* blank = NewOutput(102, "copy");
    NewImageMaterial(0, blank, 0);
    Texture2D* empty = New<Texture2D>();
    ProceduralTexture* unreadable = NewOutput(102, "copy");
    ProceduralMaterial* unreadableMaterial = NewImageMaterial(0, unreadable, empty->GetInstanceID());
    // A texture deleted after it was read is not read again.
    Texture2D* gone = NewSource(0);
    const int32_t goneID = gone->GetInstanceID();
    ProceduralTexture* deleted = NewOutput(102, "copy");
    ProceduralMaterial* third = NewImageMaterial(0, deleted, goneID);
    WaitIdle();
    EXPECT_EQ(0xFFFFFFFFu, ProceduralRGBA(ReadTexture(*blank, 4, 4), 5));
    EXPECT_EQ(0xFF0000FFu, ProceduralRGBA(ReadTexture(*unreadable, 4, 4), 5));
    EXPECT_EQ(gone, third->GetTextureInputSlots()[0]->texture);
    created.erase(std::find(created.begin(), created.end(), gone));
    DeleteObject(gone);
    SubstanceValue same;
    same.texture = goneID;
    GetSubstanceSystem()->QueueInputValue(third, "pattern", same);
    third->RebuildTextures();
    WaitIdle();
    EXPECT_EQ(0xFFFFFFFFu, ProceduralRGBA(ReadTexture(*deleted, 4, 4), 5));
    EXPECT_EQ(nullptr, third->GetTextureInputSlots()[0]->texture);
    // The error names the material, the diagnosis the texture.
    EXPECT_EQ(unreadableMaterial->GetInstanceID(), log.ObjectOf("Incorrect ProceduralMaterial input"));
    EXPECT_EQ(empty->GetInstanceID(), log.ObjectOf("Texture input is not in RAM"));

    // Requests the engine cannot serve are refused with the reason.
    SubstanceTextureInputRecord request = {};
    request.width = request.height = 4;
    request.requestedFormat = 3;
    // The three materials were linked into one handle: the input's index
    // there is its own.
    const unsigned patternIndex = unsigned(third->GetInputs()[1].internalIndex);
    ApplyTextureInput(*third, patternIndex, request);
    EXPECT_TRUE(log.Contains("Failed to push Substance texture input : unsupported format"));
    request.requestedFormat = 0;
    EXPECT_EQ(1u, log.Count("Failed to push Substance texture input"));
    ApplyTextureInput(*third, 1000, request);
    EXPECT_EQ(2u, log.Count("Failed to push Substance texture input"));
}

// The loading manager's hooks: a load waits for the materials read during
// it (not for older ones), on the loading thread, while the main thread's
// loading step uploads what the worker finished.
TEST_F(ProceduralTest, ALoadWaitsUntilItsOwnMaterialsAreGenerated)
{
    PreloadProceduralHooks& hooks = GetPreloadProceduralHooks();
    ASSERT_TRUE(hooks.loadStarted && hooks.finishLoad && hooks.update);
    SubstanceSystem* system = GetSubstanceSystem();
    SubstanceArchive* archive = NewArchive(TwoOutputPackage());

    // An older material with a value parked and no rebuild: still pending.
    ProceduralMaterial* older = NewMaterial(archive, {NewOutput(100, "solid")}, 1);
    WaitIdle();
    SubstanceValue tint;
    tint.scalar[0] = 0.5f;
    system->QueueInputValue(older, "tint", tint);
    ASSERT_FALSE(system->IsIdle());
    const uint32_t epoch = system->GetLoadEpoch();
    hooks.loadStarted();
    EXPECT_EQ(epoch + 1, system->GetLoadEpoch());
    LoadProgress empty;
    hooks.finishLoad(&empty); // returns at once: nothing of this load is queued
    EXPECT_FALSE(system->IsIdle()) << "the wait ran the frame update";

    // A material of this load: the loading thread's wait ends only once its
    // outputs are uploaded, which only the main thread's step does.
    ProceduralTexture* solid = NewOutput(100, "solid");
    ProceduralTexture* gradient = NewOutput(101, "gradient");
    ProceduralMaterial* loaded = NewMaterial(archive, {solid, gradient}, 1);
    EXPECT_EQ(system->GetLoadEpoch(), loaded->GetLoadEpoch());
    std::atomic<float> value{0.0f};
    LoadProgress progress;
    progress.progress = &value;
    progress.weight = 0.9f;
    progress.total = progress.done = 3.0f;
    std::atomic<bool> finished{false};
    std::thread loader(
        [&]
        {
            hooks.finishLoad(&progress);
            finished = true;
        });
    while (!finished)
    {
        hooks.update(false);
        Thread::Sleep(0.001);
    }
    loader.join();
    EXPECT_TRUE(solid->HasBeenGenerated());
    EXPECT_TRUE(gradient->HasBeenGenerated());
    EXPECT_GE(progress.total, 3.0f);
    EXPECT_LE(value.load(), 0.9f);
}

// After the device's textures were re-created every material regenerates
// all its outputs (their uploaded parameters were forgotten); when they
// were only released, the outputs are released too.
TEST_F(ProceduralTest, ReloadingTexturesRegeneratesOrReleasesEveryOutput)
{
    ProceduralTexture* solid = NewOutput(100, "solid");
    ProceduralTexture* gradient = NewOutput(101, "gradient");
    ProceduralMaterial* material = NewMaterial(NewArchive(TwoOutputPackage()), {solid, gradient}, 1);
    WaitIdle();
    ASSERT_EQ(2u, procKitHandleGetGeneratedCount(material->GetSubstanceHandle()));
    ReloadAllProceduralMaterials(true, true);
    EXPECT_EQ(4u, procKitHandleGetGeneratedCount(material->GetSubstanceHandle()));
    EXPECT_TRUE(solid->HasBeenGenerated());
    EXPECT_EQ(4, gradient->GetPixelWidth());
    EXPECT_TRUE(GetSubstanceSystem()->IsIdle());

    ReloadAllProceduralMaterials(true, false);
    EXPECT_EQ(4u, procKitHandleGetGeneratedCount(material->GetSubstanceHandle()));
    EXPECT_EQ(ProceduralTexture::kUploadNothing, solid->GetUploadState());
    EXPECT_EQ(ProceduralTexture::kUploadNothing, gradient->GetUploadState());
}

// The loading manager's step while the loader stops: a finished job is
// still uploaded, waiting rebuilds are dropped.
TEST_F(ProceduralTest, AStoppingLoaderDropsWaitingRebuildsButUploadsFinishedOnes)
{
    SubstanceSystem* system = GetSubstanceSystem();
    SubstanceArchive* archive = NewArchive(TwoOutputPackage());
    // Three materials linked apart, each with its own kit handle.
    ProceduralTexture* finishedOutput = NewOutput(100, "solid");
    ProceduralMaterial* finished = NewMaterial(archive, {finishedOutput}, 1, 10);
    WaitIdle();
    ProceduralMaterial* blocker = NewMaterial(archive, {NewOutput(100, "solid")}, 1, 20);
    WaitIdle();
    ProceduralMaterial* waiting = NewMaterial(archive, {NewOutput(100, "solid")}, 1, 30);
    WaitIdle();
    ASSERT_NE(finished->GetSubstanceHandle(), waiting->GetSubstanceHandle());
    const unsigned waitingBefore = procKitHandleGetGeneratedCount(waiting->GetSubstanceHandle());

    // A job computed and not uploaded yet.
    SubstanceValue green;
    green.scalar[1] = green.scalar[3] = 1.0f;
    finished->SetInputValue("tint", green);
    system->RequestProcessing(finished);
    while (procKitHandleGetGeneratedCount(finished->GetSubstanceHandle()) != 2 ||
           system->GetCurrentJobMaterial() == finished)
        Thread::Sleep(0.001);
    {
        // The worker is held inside the next computation (it needs the
        // inputs), so a rebuild requested now stays waiting.
        Mutex::AutoLock hold(GetSubstanceInputMutex());
        blocker->SetInputValue("tint", green);
        system->RequestProcessing(blocker);
        while (system->GetCurrentJobMaterial() != blocker)
            Thread::Sleep(0.001);
        waiting->SetInputValue("tint", green);
        system->RequestProcessing(waiting);
        ASSERT_TRUE(system->IsMaterialBusy(waiting));
        GetPreloadProceduralHooks().update(true);
        EXPECT_FALSE(system->IsMaterialBusy(waiting));
        EXPECT_FALSE(system->IsMaterialBusy(finished));
        EXPECT_EQ(0x00FF00FFu, ProceduralRGBA(ReadTexture(*finishedOutput, 4, 4), 0));
    }
    WaitIdle();
    EXPECT_EQ(waitingBefore, procKitHandleGetGeneratedCount(waiting->GetSubstanceHandle()));
}

// ClearCache forgets every input's cached flag and queues the material to
// re-send its budget; with no input changed, nothing is generated again.
TEST_F(ProceduralTest, ClearingTheCacheQueuesTheMaterialWithoutRegenerating)
{
    ProceduralTexture* solid = NewOutput(100, "solid");
    ProceduralMaterial* material = NewMaterial(NewArchive(TwoOutputPackage()), {solid}, 1);
    WaitIdle();
    const unsigned generated = procKitHandleGetGeneratedCount(material->GetSubstanceHandle());
    material->GetInputs()[3].flags |= SubstanceInput::kCached;
    for (int i = 0; i < 5; ++i)
    {
        for (SubstanceInput& input : material->GetInputs())
            input.flags &= ~uint32_t(SubstanceInput::kCached);
        GetSubstanceSystem()->ForceProcessing(material);
        WaitIdle();
    }
    EXPECT_EQ(generated, procKitHandleGetGeneratedCount(material->GetSubstanceHandle()));
    EXPECT_FALSE(GetSubstanceSystem()->IsMaterialBusy(material));
}

// Materials linked in one batch share one kit handle record: the cache
// size set on one is every one's, with its budget level.
TEST_F(ProceduralTest, ACacheSizeIsSharedByTheMaterialsOfOneBatch)
{
    SubstanceArchive* archive = NewArchive(TwoOutputPackage());
    // Loading behaviour 0 outside play mode: resolved, not queued.
    ProceduralMaterial* first = NewMaterial(archive, {NewOutput(100, "solid")}, 0, 1);
    ProceduralMaterial* second = NewMaterial(archive, {NewOutput(101, "gradient")}, 0, 2);
    EXPECT_EQ(4, first->GetCacheSize()); // no kit handle yet
    {
        Mutex::AutoLock lock(GetSubstanceInputMutex());
        std::vector<ProceduralMaterial*> batch = {first, second};
        PackSubstances(batch);
    }
    ASSERT_NE(nullptr, first->GetHandleRecord());
    ASSERT_EQ(first->GetHandleRecord(), second->GetHandleRecord());
    EXPECT_EQ(2, first->GetHandleRecord()->referenceCount);
    const struct
    {
        int size, budgetLevel;
    } cases[] = {{1, 2}, {0, 1}, {2, 3}, {3, 3}, {4, 0}};
    for (const auto& c : cases)
    {
        first->SetCacheSize(c.size);
        EXPECT_EQ(c.size, second->GetCacheSize());
        EXPECT_EQ(c.budgetLevel, second->GetHandleRecord()->budgetLevel) << c.size;
    }
}

// A home whose library cannot hold folders (a file where the library folder
// goes): the first run says so and still computes.
TEST_F(ProceduralTest, AnUnwritableCacheIsReported)
{
    ASSERT_EQ(0, DeleteRecursive(home + "/Library"));
    FILE* blocker = std::fopen((home + "/Library").c_str(), "w");
    ASSERT_NE(nullptr, blocker);
    std::fclose(blocker);
    testing::internal::CaptureStdout();
    SubstanceArchive* archive = NewArchive(TwoOutputPackage());
    ProceduralTexture* solid = NewOutput(100, "solid");
    ProceduralTexture* gradient = NewOutput(101, "gradient");
    ProceduralMaterial* red = NewMaterial(archive, {solid, gradient}, 4, -1);
    WaitIdle();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, printed.find("Could not create the procedural output cache folder")) << printed;
    EXPECT_EQ(0xFF0000FFu, ProceduralRGBA(ReadTexture(*solid, 4, 4), 0));
    (void)red;
    std::remove((home + "/Library").c_str());
}
