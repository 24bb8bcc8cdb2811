#include "Tools/DataBuilder/DataFolderBuilder.h"

#include "Runtime/Shaders/MaterialClasses.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <unordered_map>

#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Audio/AudioModule.h"
#include <mono/jit/jit.h>
#include <mono/metadata/assembly.h>
#include <mono/metadata/mono-config.h>

#include "Platform/OpenGLES/PngFile.h"
#include "Runtime/Camera/CameraClasses.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/ClassRegistration/RegisterAllClasses.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/GameCode/Component.h"
#include "Runtime/Core/GameCode/GameObject.h"
#include "Runtime/Core/Managers/ManagerContext.h"
#include "Runtime/Core/Messages/MessageHandler.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Core/Serialize/TypeTreeValue.h"
#include "Runtime/Core/Threads/ThreadIdentity.h"
#include "Runtime/Geometry/GeometryClassRegistration.h"
#include "Runtime/Geometry/Text/Font.h"
#include "Runtime/IMGUI/GUIElements.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/TextAsset.h"
#include "Runtime/Navigation/NavigationModule.h"
#include "Runtime/Networking/NetworkingModule.h"
#include "Runtime/Particles/Legacy/LegacyParticlesModule.h"
#include "Runtime/Particles/ParticlesModule.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Player/Startup/PlayerClassRegistration.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Textures/ImageCodecs.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Procedural/ProceduralClasses.h"
#include "Runtime/Textures/TextureClasses.h"
#include "Tools/DataBuilder/BuiltinFont.h"
#include "Tools/DataBuilder/BuiltinMeshes.h"
#include "Tools/DataBuilder/BuiltinSkin.h"
#include "Tools/DataBuilder/JsonCheck.h"
#include "Tools/DataBuilder/NavMeshBake.h"
#include "Tools/DataBuilder/OcclusionBake.h"
#include "Tools/DataBuilder/SampleAvatars.h"
#include "Tools/DataBuilder/SampleCharacter.h"
#include "Tools/DataBuilder/PictureAtlas.h"
#include "Tools/DataBuilder/SampleTerrain.h"
#include "Tools/DataBuilder/SampleTextContent.h"
#include "Tools/DataBuilder/SampleTextures.h"
#include "Tools/DataBuilder/SoundSynthesis.h"
#include "Tools/DataBuilder/SystemFontAsset.h"
#include "Tools/DataBuilder/WebStreamWriter.h"

namespace
{
struct Context
{
    const std::string& source;
    std::string& error;
    PersistentManager& manager;
    // The path ids described in each file, by lower-cased file name (files
    // are named in either letter case, as the persistent manager takes them).
    std::map<std::string, std::set<int>> described;
    // The object (and field) being built, named after the message.
    std::string where;
    // The keys of each locale's text table, and the base locale (the first
    // table's), which "textkey" values are checked against.
    std::map<std::string, std::set<std::string>> localeKeys;
    std::string baseLocale;
    // The texts of the build's locale (the profile locale, else the base
    // locale), which the drawn word pictures show.
    std::map<std::string, std::string> buildTexts;
    // The regions of the atlases the builder draws, which "picture" values
    // name.
    std::set<std::string> pictureNames;
    struct AtlasPlaces
    {
        int width = 0, height = 0; // pixels
        std::vector<AtlasRegion> regions;
    };
    std::map<std::string, AtlasPlaces> atlases;
    // The row ids of the JSON tables among the text assets, by table name.
    std::map<std::string, std::set<std::string>> tableRows;
    // The description, whose line numbers name their files.
    const DataDescription* description = nullptr;
    // The folder the built files go to (an exported atlas's PNG goes below it).
    std::string outputFolder;
    // The scripts that have looked their classes up (BindScriptComponent).
    std::set<int32_t> rebuiltScripts;
    // Whether the object being made belongs to a file the build writes
    // (exported atlases are written with their file).
    bool writesExports = true;

    bool Fail(int line, const std::string& message)
    {
        error = (description ? description->Where(source, line) : source + ":" + std::to_string(line)) + ": " +
                message + where;
        return false;
    }
};

bool IsSafeFileName(const std::string& name)
{
    if (name.empty() || name[0] == '/')
        return false;
    for (const std::string& part : SplitString(name, '/'))
        if (part.empty() || part == "." || part == "..")
            return false;
    return true;
}

// A script component's name in messages: its class and its script's class.
std::string ObjectName(const DescriptionObject& spec, Object& object)
{
    std::string name = "object " + std::to_string(spec.pathID) + " " + spec.className;
    if (MonoBehaviour* behaviour = CastToClass<MonoBehaviour>(&object))
        if (MonoScript* script = behaviour->GetScript())
            name += " (script " + script->GetScriptClassName() + ")";
    return name;
}

// The first name of a field path ("m_Regions" of "m_Regions.Array").
std::string FirstFieldName(const std::string& path)
{
    return path.substr(0, path.find('.'));
}

// The names of a MonoBehaviour's own fields, which every script component
// has whether or not its script's class is known.
const std::set<std::string>& NativeScriptComponentFields()
{
    static std::set<std::string> names;
    if (names.empty())
    {
        Object* probe = CreateObjectFromClassID(MonoBehaviour::GetClassIDStatic(), 0, kMemBaseObject,
                                                kCreateObjectDefault);
        if (probe)
        {
            TypeTree tree;
            GenerateTypeTree(*probe, tree, 0);
            for (const TypeTree& child : tree.m_Children)
                names.insert(child.m_Name.c_str());
            DeleteObject(probe);
        }
    }
    return names;
}

// Decodes the object's PNG file into it (textures only).
bool LoadImageInto(Context& c, const std::string& folder, const DescriptionObject& spec, Object& object)
{
    Texture2D* texture = CastToClass<Texture2D>(&object);
    if (!texture)
        return c.Fail(spec.imageLine, "the class " + spec.className + " takes no image");
    // The images are the description's own: a path below its folder.
    if (!IsSafeFileName(spec.imagePath))
        return c.Fail(spec.imageLine, "the image '" + spec.imagePath + "' must lie below the description's folder");
    const std::string path = JoinPath(folder, spec.imagePath);
    std::string bytes;
    if (!ReadFileToString(path, bytes))
        return c.Fail(spec.imageLine, "the image " + path + " cannot be read");
    if (!LoadPNGIntoTexture(*texture, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), false))
        return c.Fail(spec.imageLine, "the image " + path + " is not a PNG image a texture can hold");
    texture->SetName(PathWithoutExtension(LastPathComponent(spec.imagePath)).c_str());
    return true;
}

// Draws the object's atlas into it (textures only): RGBA32, one mip level,
// rows bottom-up as textures hold them.
bool DrawAtlasInto(Context& c, const std::string& folder, const DescriptionObject& spec, Object& object)
{
    Texture2D* texture = CastToClass<Texture2D>(&object);
    if (!texture)
        return c.Fail(spec.drawLine, "the class " + spec.className + " takes no image");
    if (!IsSafeFileName(spec.drawPath))
        return c.Fail(spec.drawLine, "the pictures '" + spec.drawPath + "' must lie below the description's folder");
    std::string text;
    if (!ReadFileToString(JoinPath(folder, spec.drawPath), text))
        return c.Fail(spec.drawLine, "the pictures " + JoinPath(folder, spec.drawPath) + " cannot be read");
    DrawnAtlas atlas;
    std::string drawError;
    if (!DrawPictureAtlas(text, spec.drawPath, atlas, drawError, &c.buildTexts))
    {
        c.error = drawError + c.where;
        return false;
    }
    if (c.atlases.count(atlas.name))
        return c.Fail(spec.drawLine, "the atlas '" + atlas.name + "' is drawn twice");
    if (!texture->InitStorage(atlas.width, atlas.height, kTexFormatRGBA32, 0, 1))
        return c.Fail(spec.drawLine, "the atlas '" + atlas.name + "' cannot be held by a texture");
    uint8_t* texels = texture->GetRawImageData();
    const size_t row = size_t(atlas.width) * 4;
    for (int y = 0; y < atlas.height; ++y)
        std::copy(atlas.rgba.begin() + y * row, atlas.rgba.begin() + (y + 1) * row,
                  texels + size_t(atlas.height - 1 - y) * row);
    texture->SetName(atlas.name.c_str());
    if (!spec.exportPath.empty() && c.writesExports)
    {
        // A picture the game downloads rather than loads from its data (a
        // peer serves it), drawn here as the kit's other pictures are.
        if (!IsSafeFileName(spec.exportPath))
            return c.Fail(spec.exportLine, "the export '" + spec.exportPath + "' must lie below the output folder");
        const std::string target = JoinPath(c.outputFolder, spec.exportPath);
        std::string writeError;
        std::filesystem::create_directories(std::filesystem::path(target).parent_path());
        if (!WritePngFile(target, std::string(atlas.rgba.begin(), atlas.rgba.end()), atlas.width, atlas.height, &writeError))
            return c.Fail(spec.exportLine, "the atlas '" + atlas.name + "' cannot be written to " + target + ": " + writeError);
    }
    for (const AtlasRegion& region : atlas.regions)
        c.pictureNames.insert(region.name);
    c.atlases[atlas.name] = {atlas.width, atlas.height, atlas.regions};
    return true;
}

// A synthesised sound becomes the clip's data and type, set before the
// described fields.
bool SynthesiseSoundFor(Context& c, const DescriptionObject& spec, std::vector<DescriptionAssignment>& extra)
{
    if (spec.className != "AudioClip")
        return c.Fail(spec.soundLine, "the class " + spec.className + " takes no sound");
    SoundSpec sound;
    std::string soundError;
    std::vector<uint8_t> bytes;
    if (!ParseSoundSpec(spec.soundWords, sound, soundError) || !EncodeSound(sound, bytes, soundError))
        return c.Fail(spec.soundLine, soundError);
    DescriptionAssignment data;
    data.fieldPath = "m_AudioData";
    data.line = spec.soundLine;
    data.value.kind = DescriptionValue::kList;
    data.value.items.resize(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        data.value.items[i].kind = DescriptionValue::kNumber;
        data.value.items[i].text = std::to_string(bytes[i]);
    }
    DescriptionAssignment type;
    type.fieldPath = "m_Type";
    type.line = spec.soundLine;
    type.value.kind = DescriptionValue::kNumber;
    type.value.text = sound.vorbis ? "14" : "20"; // Ogg Vorbis, WAV
    extra.push_back(data);
    extra.push_back(type);
    return true;
}

// Reads a text asset's file (checked as JSON where it is a ".json" one).
bool ReadDescribedText(Context& c, const std::string& folder, const DescriptionObject& spec, std::string& text,
                       JsonCheckResult* json)
{
    if (!IsSafeFileName(spec.textPath))
        return c.Fail(spec.textLine, "the text '" + spec.textPath + "' must lie below the description's folder");
    const std::string path = JoinPath(folder, spec.textPath);
    if (!ReadFileToString(path, text))
        return c.Fail(spec.textLine, "the text " + path + " cannot be read");
    const bool isJson = spec.textPath.size() > 5 && spec.textPath.compare(spec.textPath.size() - 5, 5, ".json") == 0;
    JsonCheckResult result;
    std::string jsonError;
    if (isJson && !CheckJsonText(text, result, jsonError))
        return c.Fail(spec.textLine, "the text " + spec.textPath + " is not valid JSON: " + jsonError);
    if (json)
        *json = result;
    return true;
}

// Puts the object's text file into it (text assets only), named after the
// file unless the description names it.
bool LoadTextInto(Context& c, const std::string& folder, const DescriptionObject& spec, Object& object)
{
    TextAsset* asset = CastToClass<TextAsset>(&object);
    if (!asset)
        return c.Fail(spec.textLine, "the class " + spec.className + " takes no text");
    std::string text;
    if (!ReadDescribedText(c, folder, spec, text, nullptr))
        return false;
    asset->SetScriptText(EngineString(text.c_str(), text.size()));
    asset->SetName(PathWithoutExtension(LastPathComponent(spec.textPath)).c_str());
    return true;
}

// The resource manager's paths are looked up in lower case, so a path with
// a capital letter could never be found: it fails the build with its name.
bool CheckResourcePaths(Context& c, const DataDescription& description)
{
    for (const DescriptionFile& file : description.files)
        for (const DescriptionObject& spec : file.objects)
        {
            if (spec.className != "ResourceManager")
                continue;
            for (const DescriptionAssignment& assignment : spec.assignments)
            {
                if (assignment.fieldPath != "m_Container")
                    continue;
                for (const DescriptionValue& entry : assignment.value.items)
                {
                    if (entry.items.empty() || entry.items[0].kind != DescriptionValue::kString)
                        continue;
                    const std::string& path = entry.items[0].text;
                    if (path != ToLowerPath(path))
                        return c.Fail(assignment.line, "the resource path '" + path +
                                                           "' has capital letters; resources are looked up in lower "
                                                           "case, so it could never be found");
                }
            }
        }
    return true;
}

// The locales' text tables: JSON objects of texts, one for each of the
// registry's locales and each giving a text for every key of the others and
// of the registry, so that no screen of any locale meets a missing key.
bool CheckTextTables(Context& c, const DataDescription& description)
{
    std::map<std::string, int> lines;
    for (const DescriptionFile& file : description.files)
        for (const DescriptionObject& spec : file.objects)
        {
            const std::string& path = spec.textPath;
            if (spec.textLocale.empty() && path.size() > 5 && path.compare(path.size() - 5, 5, ".json") == 0)
            {
                std::string text;
                JsonCheckResult json;
                c.where = " (" + path + ")";
                if (!ReadDescribedText(c, description.sourceFolder, spec, text, &json))
                    return false;
                if (json.rootIsArray)
                {
                    std::set<std::string>& rows = c.tableRows[PathWithoutExtension(LastPathComponent(path))];
                    rows.insert(json.rowIds.begin(), json.rowIds.end());
                }
                c.where.clear();
            }
            if (spec.textLocale.empty())
                continue;
            if (lines.count(spec.textLocale))
                return c.Fail(spec.textLine, "the locale '" + spec.textLocale + "' has a text table already");
            std::string text;
            JsonCheckResult json;
            c.where = " (" + spec.textPath + ")";
            if (!ReadDescribedText(c, description.sourceFolder, spec, text, &json))
                return false;
            if (!json.rootIsObject)
                return c.Fail(spec.textLine,
                              "the text table of the locale '" + spec.textLocale + "' is not a JSON object of texts");
            std::set<std::string>& keys = c.localeKeys[spec.textLocale];
            for (size_t i = 0; i < json.members.size(); ++i)
            {
                if (!json.memberIsText[i])
                    return c.Fail(spec.textLine, "the text key '" + json.members[i].first + "' of the locale '" +
                                                     spec.textLocale + "' holds no text");
                keys.insert(json.members[i].first);
            }
            const std::string& buildLocale = description.profileLocale;
            if (buildLocale.empty() ? c.baseLocale.empty() : spec.textLocale == buildLocale)
                for (const auto& member : json.members)
                    c.buildTexts[member.first] = member.second;
            if (!spec.textFont.empty())
            {
                std::vector<std::string> texts;
                for (const auto& member : json.members)
                    texts.push_back(member.second);
                size_t index = 0;
                std::string fontError;
                if (!FontDrawsTexts(spec.textFont, texts, index, fontError))
                    return c.Fail(spec.textLine, (index < texts.size() ? "the text key '" + json.members[index].first +
                                                                             "' of the locale '" + spec.textLocale +
                                                                             "': "
                                                                       : std::string()) +
                                                     fontError);
            }
            lines[spec.textLocale] = spec.textLine;
            if (c.baseLocale.empty())
                c.baseLocale = spec.textLocale;
            c.where.clear();
        }
    const std::set<std::string> registryLocales(description.requiredLocales.begin(),
                                                description.requiredLocales.end());
    for (const auto& locale : lines)
        if (!registryLocales.empty() && !registryLocales.count(locale.first))
            return c.Fail(locale.second, "the locale '" + locale.first + "' is not a locale of the registry");
    for (const std::string& locale : description.requiredLocales)
        if (!lines.count(locale))
        {
            c.error = description.requiredTextKeysSource + ": the registry's locale '" + locale +
                      "' has no text table (a 'text <file> locale " + locale + "' line)";
            return false;
        }
    if (lines.empty())
    {
        if (!description.requiredTextKeys.empty())
        {
            c.error = description.requiredTextKeysSource + ": the registry's text keys need text tables: the "
                                                           "description has no 'text <file> locale <code>' line";
            return false;
        }
        return true;
    }
    std::set<std::string> every(description.requiredTextKeys.begin(), description.requiredTextKeys.end());
    for (const auto& locale : c.localeKeys)
        every.insert(locale.second.begin(), locale.second.end());
    for (const std::string& key : every)
        for (const auto& locale : c.localeKeys)
            if (!locale.second.count(key))
                return c.Fail(lines[locale.first],
                              "the text key '" + key + "' has no text in the locale '" + locale.first + "'");
    return true;
}

DescriptionValue NumberValue(const std::string& text)
{
    DescriptionValue n;
    n.kind = DescriptionValue::kNumber;
    n.text = text;
    return n;
}

bool Apply(Context& c, const std::string& fileName, TypeTreeValue& target, const DescriptionValue& value, int line)
{
    const TypeTree& type = *target.type;
    const std::string field = type.m_Name.c_str();
    if (value.kind == DescriptionValue::kAtlasRegions)
    {
        auto atlas = c.atlases.find(value.text);
        if (atlas == c.atlases.end())
            return c.Fail(line, "the atlas '" + value.text + "' is not drawn by this description");
        auto number = [](int v) { return NumberValue(std::to_string(v)); };
        auto rect = [&](int x, int y, int w, int h)
        {
            DescriptionValue r;
            r.kind = DescriptionValue::kList;
            r.items = {number(x), number(y), number(w), number(h)};
            return r;
        };
        DescriptionValue list;
        list.kind = DescriptionValue::kList;
        for (const AtlasRegion& region : atlas->second.regions)
        {
            DescriptionValue item, name;
            item.kind = DescriptionValue::kList;
            name.kind = DescriptionValue::kString;
            name.text = region.name;
            item.items = {name, rect(region.x, region.y, region.width, region.height),
                          rect(region.innerX, region.innerY, region.innerWidth, region.innerHeight)};
            list.items.push_back(item);
        }
        return Apply(c, fileName, target, list, line);
    }
    if (value.kind == DescriptionValue::kTableRow)
    {
        auto table = c.tableRows.find(value.className);
        if (table == c.tableRows.end())
            return c.Fail(line, "the table '" + value.className + "' is no JSON table of this description");
        if (!table->second.count(value.text))
            return c.Fail(line, "the table '" + value.className + "' has no row with the id '" + value.text + "'");
        DescriptionValue text = value;
        text.kind = DescriptionValue::kString;
        return Apply(c, fileName, target, text, line);
    }
    if (value.kind == DescriptionValue::kProfileLocale)
    {
        DescriptionValue text = value;
        text.kind = DescriptionValue::kString;
        if (!c.description->profileLocale.empty())
            text.text = c.description->profileLocale;
        if (!c.localeKeys.count(text.text))
            return c.Fail(line, "the profile locale '" + text.text + "' has no text table");
        return Apply(c, fileName, target, text, line);
    }
    if (value.kind == DescriptionValue::kTextKey || value.kind == DescriptionValue::kPictureName)
    {
        const bool key = value.kind == DescriptionValue::kTextKey;
        if (key && c.baseLocale.empty())
            return c.Fail(line, "the text key '" + value.text +
                                    "' needs a text table: no 'text <file> locale "
                                    "<code>' line");
        if (key && !c.localeKeys[c.baseLocale].count(value.text))
            return c.Fail(line, "the text key '" + value.text + "' is not in the text table of the locale '" +
                                    c.baseLocale + "'");
        if (!key && !c.pictureNames.count(value.text))
            return c.Fail(line, "the picture '" + value.text + "' is no region of a drawn atlas");
        // Into a rectangle a picture writes where it lies in its atlas's
        // texture, in texture coordinates (the texture's rows run bottom-up,
        // so the atlas's top is 1): a widget that draws a rectangle of a
        // whole texture shows that one picture.
        if (!key && !target.IsLeaf() && std::string(type.m_Type.c_str()) == "Rectf")
        {
            for (const auto& atlas : c.atlases)
                for (const AtlasRegion& region : atlas.second.regions)
                    if (region.name == value.text)
                    {
                        const double w = atlas.second.width, h = atlas.second.height;
                        DescriptionValue rect;
                        rect.kind = DescriptionValue::kList;
                        for (double v : {region.x / w, 1.0 - (region.y + region.height) / h, region.width / w,
                                         region.height / h})
                        {
                            char text[32];
                            std::snprintf(text, sizeof text, "%.9g", v);
                            rect.items.push_back(NumberValue(text));
                        }
                        return Apply(c, fileName, target, rect, line);
                    }
        }
        DescriptionValue text = value;
        text.kind = DescriptionValue::kString;
        return Apply(c, fileName, target, text, line);
    }
    if (IsReferenceType(type))
    {
        if (value.kind == DescriptionValue::kNull)
        {
            SetReference(target, 0, 0);
            return true;
        }
        if (value.kind != DescriptionValue::kReference)
            return c.Fail(line, "field '" + field + "' (" + type.m_Type.c_str() + ") needs ref or null");
        const std::string& file = value.text.empty() ? fileName : value.text;
        // A reference to nothing the description makes would be written as
        // a dangling one that the player resolves to null.
        auto objects = c.described.find(ToLowerPath(file));
        if (objects == c.described.end())
            return c.Fail(line, "field '" + field + "' refers to the file '" + file + "', which is not described");
        if (!objects->second.count(value.pathID) && !IsBuiltinMeshObject(file, value.pathID) &&
            !IsSampleMeshObject(file, value.pathID) && !IsBuiltinFontObject(file, value.pathID) &&
            !IsBuiltinSkinObject(file, value.pathID) && !IsSampleTextureObject(file, value.pathID) &&
            !IsSampleTerrainObject(file, value.pathID) && !IsSampleTextContentObject(file, value.pathID) &&
            !IsSampleAvatarObject(file, value.pathID) && !IsSampleCharacterObject(file, value.pathID))
            return c.Fail(line, "field '" + field + "' refers to object " + std::to_string(value.pathID) +
                                    ", which is not described in '" + file + "'");
        SetReference(target, c.manager.InstanceIDForPath(file, value.pathID), 0);
        return true;
    }
    if (std::string(type.m_Type.c_str()) == "string")
    {
        if (value.kind != DescriptionValue::kString)
            return c.Fail(line, "field '" + field + "' needs a \"text\"");
        SetString(target, value.text);
        return true;
    }
    TypeTreeValue* array = nullptr;
    if (target.IsArray())
        array = &target;
    else if (target.children.size() == 1 && target.children[0].IsArray())
        array = &target.children[0];
    if (array)
    {
        if (value.kind == DescriptionValue::kString && array->ElementType() &&
            std::string(array->ElementType()->m_Type.c_str()) == "char")
        {
            SetString(target, value.text);
            return true;
        }
        if (value.kind != DescriptionValue::kList)
            return c.Fail(line, "field '" + field + "' needs a [list]");
        ResizeArray(*array, value.items.size());
        for (size_t i = 0; i < value.items.size(); ++i)
            if (!Apply(c, fileName, array->children[i], value.items[i], line))
                return false;
        return true;
    }
    // A 32-bit colour is stored as one number: [r, g, b, a] of bytes packs
    // into it, red lowest.
    if (std::string(type.m_Type.c_str()) == "ColorRGBA" && target.children.size() == 1 &&
        target.children[0].IsLeaf() && value.kind == DescriptionValue::kList)
    {
        if (value.items.size() > 4)
            return c.Fail(line, "field '" + field + "' (ColorRGBA) has 4 channels, the list gives " +
                                    std::to_string(value.items.size()));
        uint32_t packed = 0;
        for (size_t i = 0; i < value.items.size(); ++i)
        {
            char* end = nullptr;
            const long channel = std::strtol(value.items[i].text.c_str(), &end, 10);
            if (value.items[i].kind != DescriptionValue::kNumber || *end || channel < 0 || channel > 255)
                return c.Fail(line, "field '" + field + "' (ColorRGBA) needs channels from 0 to 255");
            packed |= uint32_t(channel) << (8 * i);
        }
        std::string leafError;
        if (!SetLeafFromText(target.children[0], std::to_string(packed), leafError))
            return c.Fail(line, leafError);
        return true;
    }
    if (!target.IsLeaf() && value.kind == DescriptionValue::kList)
    {
        // The fields after a shorter list keep what they hold.
        if (value.items.size() > target.children.size())
            return c.Fail(line, "field '" + field + "' (" + type.m_Type.c_str() + ") has " +
                                    std::to_string(target.children.size()) + " fields, the list gives " +
                                    std::to_string(value.items.size()));
        for (size_t i = 0; i < value.items.size(); ++i)
            if (!Apply(c, fileName, target.children[i], value.items[i], line))
                return false;
        return true;
    }
    if (!target.IsLeaf())
        return c.Fail(line, "field '" + field + "' (" + type.m_Type.c_str() + ") needs a [list] of its fields or " +
                                field + ".<name> = <value>");
    if (value.kind != DescriptionValue::kNumber && value.kind != DescriptionValue::kBool)
        return c.Fail(line, "field '" + field + "' (" + type.m_Type.c_str() + ") needs a number or true/false");
    // A script's bool fields are stored as bytes: true and false are 1 and 0.
    std::string text = value.text;
    if (value.kind == DescriptionValue::kBool && std::string(type.m_Type.c_str()) != "bool")
        text = value.text == "true" ? "1" : "0";
    std::string leafError;
    if (!SetLeafFromText(target, text, leafError))
        return c.Fail(line, leafError);
    return true;
}

TypeTreeValue* FindField(TypeTreeValue& root, const std::string& path)
{
    TypeTreeValue* node = &root;
    for (const std::string& part : SplitString(path, '.'))
    {
        node = node->FindChild(part.c_str());
        if (!node)
            return nullptr;
    }
    return node;
}

// Where a file of the data folder lies on disk: the built-in resources are
// named inside data files as "library/..." but stored in the data folder.
// Whether the build writes the file (DataDescription::writtenFiles).
bool Writes(const DataDescription& description, const std::string& fileName)
{
    return description.writtenFiles.empty() || description.writtenFiles.count(ToLowerPath(fileName)) != 0;
}

std::string OutputNameOf(const std::string& fileName)
{
    if (ToLowerPath(fileName) == kDefaultResourcesPath)
        return "korva default resources";
    return fileName;
}

// Packs each bundle's files (written loose above) into its web stream and
// removes the loose files.
bool PackBundles(const DataDescription& description, Context& c, const std::string& outputFolder)
{
    std::map<std::string, int> packed; // lower-cased file name -> bundle line
    for (const DescriptionBundle& bundle : description.bundles)
    {
        if (!IsSafeFileName(bundle.name))
            return c.Fail(bundle.line, "the bundle name '" + bundle.name + "' must stay inside the data folder");
        bool written = false;
        for (const std::string& file : bundle.files)
            written = written || Writes(description, file);
        if (!written)
            continue;
        std::vector<WebStreamEntry> entries;
        for (const std::string& file : bundle.files)
        {
            if (!Writes(description, file))
                return c.Fail(bundle.line, "the bundle '" + bundle.name + "' is packed from every one of its files: '" +
                                               file + "' must be written too");
            if (!c.described.count(ToLowerPath(file)))
                return c.Fail(bundle.line,
                              "the bundle '" + bundle.name + "' names the file '" + file + "', which is not described");
            if (!packed.emplace(ToLowerPath(file), bundle.line).second)
                return c.Fail(bundle.line, "the file '" + file + "' is packed into two bundles");
            WebStreamEntry entry;
            entry.name = file;
            std::string text;
            if (!ReadFileToString(JoinPath(outputFolder, OutputNameOf(file)), text))
                return c.Fail(bundle.line, "could not read back " + file);
            entry.bytes.assign(text.begin(), text.end());
            entries.push_back(entry);
        }
        WebStreamWriteOptions options;
        options.compressed = bundle.compressed;
        options.version = bundle.version;
        std::vector<uint8_t> stream;
        std::string error;
        if (!WriteWebStream(entries, options, stream, error))
            return c.Fail(bundle.line, error);
        std::string output = JoinPath(outputFolder, bundle.name);
        CreateFolderChain(DeleteLastPathComponent(output));
        if (!StoreBytesAsFile(stream.data(), stream.size(), output))
            return c.Fail(bundle.line, "could not write " + output);
    }
    for (const auto& file : packed)
        for (const DescriptionFile& described : description.files)
            if (ToLowerPath(described.name) == file.first)
                RemovePathTree(JoinPath(outputFolder, OutputNameOf(described.name)));
    return true;
}

// A MonoManager the description makes enters the game-manager table as it
// is made and clears the class maps when it goes: the manager that runs the
// scripts is put back in both cases.
class ScriptingManagerKeeper
{
public:
    ScriptingManagerKeeper() : m_Manager(HasMonoManager() ? &GetMonoManager() : nullptr) {}
    ~ScriptingManagerKeeper() { Restore(); }
    void Restore()
    {
        if (!m_Manager)
            return;
        if (GetGameManagerOrNull(kMonoManagerIndex) != m_Manager || !g_ClassIDToScriptingClass)
        {
            SetMonoManager(m_Manager);
            m_Manager->RebuildClassIDMap();
        }
    }

private:
    MonoManager* m_Manager;
};

// The builder's own managed runtime and manager (StartDataBuilderScripting).
MonoManager* s_BuilderScripting = nullptr;

struct Built
{
    const DescriptionObject* spec;
    Object* object;
    std::vector<DescriptionAssignment> extra;
};

// The objects the builder makes itself for one file, written with the
// described ones.
struct Generated
{
    std::vector<Object*> objects;
    std::vector<RawSerializedObject> raw;
};

// Every object the build made, destroyed again when the build ends (written
// or failed).
class MadeObjects
{
public:
    ~MadeObjects() { DestroyAll(); }
    void Add(Object& object) { m_IDs.push_back(object.GetInstanceID()); }
    void DestroyAll()
    {
        for (int32_t id : m_IDs)
            if (Object* object = FindObjectLocked(id))
                DeleteObject(object);
        m_IDs.clear();
    }

private:
    std::vector<int32_t> m_IDs;
};

// Makes each described object from its class's defaults; textures with an
// image line decode their PNG file at once.
bool MakeDescribedObjects(Context& c, const DataDescription& description, MadeObjects& made,
                          std::map<std::string, std::vector<Built>>& files)
{
    for (const DescriptionFile& file : description.files)
    {
        if (!IsSafeFileName(file.name))
            return c.Fail(file.line, "the file name '" + file.name + "' must stay inside the data folder");
        std::vector<Built>& built = files[file.name];
        c.writesExports = Writes(description, file.name);
        for (const DescriptionObject& spec : file.objects)
        {
            int classID = ClassIDFromCString(spec.className.c_str());
            const ClassRecord* record = classID >= 0 ? FindClassRecord(classID) : nullptr;
            if (!record || !record->factory)
                return c.Fail(spec.line, "no class named '" + spec.className + "' can be made");
            Object* object = ProduceObjectForFile(classID, file.name, spec.pathID);
            if (!object)
                return c.Fail(spec.line, "could not make the " + spec.className + " " + std::to_string(spec.pathID));
            made.Add(*object);
            built.push_back({&spec, object, {}});
            if (!spec.imagePath.empty())
            {
                c.where = " (" + ObjectName(spec, *object) + ")";
                if (!LoadImageInto(c, description.sourceFolder, spec, *object))
                    return false;
                c.where.clear();
            }
            // A sound's samples are only written with its file.
            if (!spec.soundWords.empty() && c.writesExports)
            {
                c.where = " (" + ObjectName(spec, *object) + ")";
                if (!SynthesiseSoundFor(c, spec, built.back().extra))
                    return false;
                c.where.clear();
            }
            if (!spec.drawPath.empty())
            {
                c.where = " (" + ObjectName(spec, *object) + ")";
                if (!DrawAtlasInto(c, description.sourceFolder, spec, *object))
                    return false;
                c.where.clear();
            }
            if (!spec.textPath.empty())
            {
                c.where = " (" + ObjectName(spec, *object) + ")";
                if (!LoadTextInto(c, description.sourceFolder, spec, *object))
                    return false;
                c.where.clear();
            }
        }
    }
    return true;
}

// Fonts over system font files, once every described object has its fields:
// each takes the texture of its own file that its line names for its glyphs.
bool MakeDescribedFonts(Context& c, std::map<std::string, std::vector<Built>>& files)
{
    for (auto& file : files)
        for (Built& b : file.second)
        {
            if (b.spec->fontPath.empty() || !Writes(*c.description, file.first))
                continue;
            c.where = " (" + ObjectName(*b.spec, *b.object) + ")";
            Font* font = CastToClass<Font>(b.object);
            if (!font)
                return c.Fail(b.spec->fontLine, "the class " + b.spec->className + " takes no font");
            Texture2D* glyphs = nullptr;
            for (Built& other : file.second)
                if (other.spec->pathID == b.spec->fontTexture)
                    glyphs = CastToClass<Texture2D>(other.object);
            if (!glyphs)
                return c.Fail(b.spec->fontLine, "the glyph texture " + std::to_string(b.spec->fontTexture) +
                                                    " is no Texture2D described in '" + file.first + "'");
            std::string fontError;
            if (!MakeSystemDynamicFont(b.spec->fontPath, b.spec->fontSize, *font, *glyphs, fontError))
                return c.Fail(b.spec->fontLine, fontError);
            c.where.clear();
        }
    return true;
}

// The objects the builder makes itself (built-in meshes, fonts and skin, the
// sample's textures and text content), made before any field is set, so that
// script fields, which hold the objects themselves, can refer to them like
// to described ones.
bool MakeGeneratedObjects(Context& c, const DataDescription& description, MadeObjects& made,
                          std::map<std::string, Generated>& generated)
{
    for (const DescriptionFile& file : description.files)
    {
        Generated& g = generated[file.name];
        auto keep = [&](const std::vector<Object*>& objects)
        {
            for (Object* object : objects)
            {
                made.Add(*object);
                g.objects.push_back(object);
            }
        };
        keep(MakeBuiltinMeshesForFile(file.name));
        keep(MakeSampleMeshesForFile(file.name));
        keep(MakeSampleTexturesForFile(file.name));
        keep(MakeSampleAvatarsForFile(file.name));
        keep(MakeSampleCharacterAssetsForFile(file.name));
        keep(MakeSampleTerrainForFile(file.name));
        keep(MakeSampleTextContentForFile(file.name));
        keep(MakeBuiltinFontForFile(file.name));
        std::vector<Object*> skinObjects;
        std::string skinError;
        bool skinMade = MakeBuiltinSkinForFile(file.name, skinObjects, g.raw, skinError);
        keep(skinObjects);
        if (!skinMade)
            return c.Fail(file.line, skinError);
    }
    return true;
}

// Game objects: each "component" line points the component back at its game
// object (written with the component's own fields).
bool LinkGameObjectComponents(Context& c, const DescriptionFile& file, std::vector<Built>& built)
{
    // Each object by its path ID, looked up once per component instead of a
    // scan of the file's objects (the kit's files hold thousands); a later
    // object of the same ID is the one found, as before.
    std::unordered_map<int64_t, Built*> byPathID;
    byPathID.reserve(built.size());
    for (Built& other : built)
        byPathID[int64_t(other.spec->pathID)] = &other;
    for (Built& b : built)
        for (const auto& component : b.spec->components)
        {
            const auto found = byPathID.find(int64_t(component.first));
            Built* target = found == byPathID.end() ? nullptr : found->second;
            if (!target)
                return c.Fail(component.second,
                              "no object " + std::to_string(component.first) + " in '" + file.name + "' to attach");
            if (!CastToClass<Korva::GameObject>(b.object))
                return c.Fail(component.second, "the class " + b.spec->className + " has no component list");
            if (!CastToClass<Korva::Component>(target->object))
                return c.Fail(component.second, "the " + target->spec->className + " " +
                                                    std::to_string(component.first) + " is not a component");
            DescriptionAssignment back;
            back.fieldPath = "m_GameObject";
            back.value.kind = DescriptionValue::kReference;
            back.value.pathID = b.spec->pathID;
            back.line = component.second;
            target->extra.push_back(back);
        }
    return true;
}

// Script components: bound to their script first, so that where the managed
// runtime runs and knows the script's class, the fields of the script's
// instance join the type tree and can be described like the component's own.
// Without the runtime no class can be looked up, and binding would only
// report every script's class as missing; the script reference is written
// from the description either way.
bool BindScriptComponent(Context& c, const DescriptionFile& file, Built& b, MonoBehaviour& behaviour)
{
    PersistentManager& manager = c.manager;
    const DescriptionAssignment* scriptField = nullptr;
    for (const DescriptionAssignment& assignment : b.spec->assignments)
        if (!NativeScriptComponentFields().count(FirstFieldName(assignment.fieldPath)))
        {
            scriptField = &assignment;
            break;
        }
    if (scriptField && !IsScriptingRuntimeRunning())
        return c.Fail(scriptField->line, "the script field '" + scriptField->fieldPath +
                                             "' needs the managed runtime, which the build did not start");
    if (IsScriptingRuntimeRunning())
        for (const DescriptionAssignment& assignment : b.spec->assignments)
            if (assignment.fieldPath == "m_Script" && assignment.value.kind == DescriptionValue::kReference)
            {
                int32_t scriptID = manager.InstanceIDForPath(
                    assignment.value.text.empty() ? file.name : assignment.value.text, assignment.value.pathID);
                MonoScript* script = CastToClass<MonoScript>(FindObjectLocked(scriptID));
                if (!script)
                    continue;
                // The script was set from its description, never loaded: it
                // looks its class up now, once (its fields are all set by
                // then), however many components run it.
                if (c.rebuiltScripts.insert(scriptID).second)
                    script->Rebuild();
                behaviour.SetScript(scriptID);
                c.where = " (" + ObjectName(*b.spec, *b.object) + ")";
                if (scriptField && !behaviour.GetScriptClass())
                {
                    const std::string scriptName = script->GetScriptClassName();
                    return c.Fail(assignment.line,
                                  "the script " + scriptName + " names no class of the loaded assemblies");
                }
            }
    if (scriptField && !behaviour.IsInstanceLinked())
        return c.Fail(scriptField->line, "the script field '" + scriptField->fieldPath +
                                             "' belongs to no script: the component needs m_Script = ref "
                                             "<MonoScript>");
    return true;
}

// Game objects: the described components join the component list.
bool WriteComponentList(Context& c, const DescriptionFile& file, const Built& b, TypeTreeValue& root)
{
    for (const auto& component : b.spec->components)
    {
        TypeTreeValue* list = FindField(root, "m_Component");
        TypeTreeValue* array = list && !list->children.empty() ? &list->children[0] : nullptr;
        if (!array || !array->IsArray())
            return c.Fail(component.second, "the class " + b.spec->className + " has no component list");
        ResizeArray(*array, array->children.size() + 1);
        TypeTreeValue& pair = array->children.back();
        int32_t id = c.manager.InstanceIDForPath(file.name, component.first);
        Object* componentObject = FindObjectLocked(id);
        std::string err;
        TypeTreeValue* first = pair.FindChild("first");
        TypeTreeValue* second = pair.FindChild("second");
        if (!first || !second || !componentObject ||
            !SetLeafFromText(*first, std::to_string(componentObject->GetClassID()), err))
            return c.Fail(component.second, "the component list of " + b.spec->className + " cannot take object " +
                                                std::to_string(component.first));
        SetReference(*second, id, 0);
    }
    return true;
}

// Sets the described fields of one object by name on its type tree (its
// own, the builder's extra ones, the occlusion and navigation bake lines) and reads the
// changed tree back into it.
bool SetDescribedFields(Context& c, const DescriptionFile& file, Built& b, MonoBehaviour* behaviour)
{
    TypeTree tree;
    GenerateTypeTree(*b.object, tree, 0);
    dynamic_array<uint8_t> bytes(kMemSerialization);
    WriteObjectToVector(*b.object, bytes, 0);
    TypeTreeValue root;
    size_t position = 0;
    if (!ReadTypeTreeValue(tree, bytes.data(), bytes.size(), position, root) || position != bytes.size())
        return c.Fail(b.spec->line,
                      "the class " + b.spec->className + " writes data that its type tree does not describe");
    std::vector<DescriptionAssignment> all = b.extra;
    all.insert(all.end(), b.spec->assignments.begin(), b.spec->assignments.end());
    OcclusionBake bake;
    NavMeshBake navBake;
    for (const DescriptionAssignment& assignment : all)
    {
        if (NavMeshBake::IsBakeLine(assignment.fieldPath))
        {
            std::string bakeError;
            if (!navBake.Add(assignment, bakeError))
                return c.Fail(assignment.line, bakeError);
            continue;
        }
        if (OcclusionBake::IsBakeLine(assignment.fieldPath))
        {
            std::string bakeError;
            if (!bake.Add(assignment, bakeError))
                return c.Fail(assignment.line, bakeError);
            continue;
        }
        TypeTreeValue* field = FindField(root, assignment.fieldPath);
        const std::string objectName = ObjectName(*b.spec, *b.object);
        if (!field)
        {
            // A script component's fields are its script class's.
            const std::string owner = behaviour && behaviour->GetScript() && behaviour->GetScriptClass()
                                          ? behaviour->GetScript()->GetScriptClassName()
                                          : b.spec->className;
            return c.Fail(assignment.line, "the class " + owner + " has no field '" + assignment.fieldPath + "'");
        }
        c.where = " (" + objectName + ", field " + assignment.fieldPath + ")";
        if (!Apply(c, file.name, *field, assignment.value, assignment.line))
            return false;
        c.where = " (" + objectName + ")";
    }
    std::string bakeError;
    if (!bake.IsEmpty() && !bake.WriteInto(root, bakeError))
        return c.Fail(bake.GetFirstLine(), bakeError);
    if (!navBake.IsEmpty() && !navBake.WriteInto(root, bakeError))
        return c.Fail(navBake.GetFirstLine(), bakeError);
    if (!WriteComponentList(c, file, b, root))
        return false;
    std::vector<uint8_t> changed;
    WriteTypeTreeValue(root, changed);
    dynamic_array<uint8_t> input(kMemSerialization);
    input.assign(changed.begin(), changed.end());
    if (!ReadObjectFromVector(*b.object, input, 0))
        return c.Fail(b.spec->line, "the described fields of " + b.spec->className + " could not be read");
    return true;
}

// Writes each described file with the objects made for it.
bool WriteDescribedFiles(Context& c, const DataDescription& description, const std::string& outputFolder,
                         std::map<std::string, std::vector<Built>>& files, std::map<std::string, Generated>& generated,
                         const SerializedFileBuildOptions& options)
{
    CreateFolderChain(outputFolder);
    for (const DescriptionFile& file : description.files)
    {
        if (!Writes(description, file.name))
            continue;
        std::vector<Object*> objects;
        for (Built& b : files[file.name])
            objects.push_back(b.object);
        const Generated& generatedForFile = generated[file.name];
        objects.insert(objects.end(), generatedForFile.objects.begin(), generatedForFile.objects.end());
        const std::vector<RawSerializedObject>& raw = generatedForFile.raw;
        std::string output = JoinPath(outputFolder, OutputNameOf(file.name));
        CreateFolderChain(DeleteLastPathComponent(output));
        if (!WriteObjectsToSerializedFile(file.name, output, objects, options, raw))
            return c.Fail(file.line, "could not write " + output);
    }
    return true;
}
} // namespace

bool BuildDataFolder(const DataDescription& description, const std::string& sourceName, const std::string& outputFolder,
                     std::string& error, const SerializedFileBuildOptions& options)
{
    PersistentManager* manager = GetPersistentManagerInstance();
    if (!manager)
    {
        error = "no persistent manager";
        return false;
    }
    Context c{sourceName, error, *manager, {}, {}, {}, {}, {}, {}, {}, {}, &description, outputFolder, {}, true};
    ScriptingManagerKeeper keeper;
    for (const DescriptionFile& file : description.files)
        for (const DescriptionObject& spec : file.objects)
            c.described[ToLowerPath(file.name)].insert(spec.pathID);
    for (const std::string& name : description.writtenFiles)
        if (!c.described.count(name))
        {
            error = sourceName + ": the file '" + name + "' to write is not described";
            return false;
        }
    MadeObjects made;
    if (!CheckResourcePaths(c, description) || !CheckTextTables(c, description))
        return false;

    // Every object is made first, so references may name objects described later.
    std::map<std::string, std::vector<Built>> files;
    if (!MakeDescribedObjects(c, description, made, files))
        return false;
    keeper.Restore();
    std::map<std::string, Generated> generated;
    if (!MakeGeneratedObjects(c, description, made, generated))
        return false;

    for (const DescriptionFile& file : description.files)
        if (Writes(description, file.name) && !LinkGameObjectComponents(c, file, files[file.name]))
            return false;
    // Three passes: every object but the script components takes its fields
    // (the scripts' class names among them); then every script component is
    // bound to its script; then the script components take theirs. So a
    // script field may hold a script component described after it, or in a
    // later file: its instance exists by the time the field is set.
    // A file that is not written still binds its script components (to its
    // scripts, which take their class names), whose instances the written
    // files' script fields may hold.
    for (int pass = 0; pass < 3; ++pass)
        for (const DescriptionFile& file : description.files)
            for (Built& b : files[file.name])
            {
                MonoBehaviour* behaviour = CastToClass<MonoBehaviour>(b.object);
                if ((behaviour != nullptr) != (pass > 0))
                    continue;
                if (!Writes(description, file.name) &&
                    (pass == 2 || (pass == 0 && !CastToClass<MonoScript>(b.object))))
                    continue;
                c.where = " (" + ObjectName(*b.spec, *b.object) + ")";
                if (pass == 1 ? !BindScriptComponent(c, file, b, *behaviour)
                              : !SetDescribedFields(c, file, b, behaviour))
                    return false;
                c.where.clear();
            }
    // Fonts take their files' bytes after the field pass, so that a font file
    // of many megabytes never goes through the type tree.
    if (!MakeDescribedFonts(c, files) || !WriteDescribedFiles(c, description, outputFolder, files, generated, options))
        return false;
    made.DestroyAll();
    return PackBundles(description, c, outputFolder);
}

void StartDataBuilderEngine()
{
    RecordMainThread();
    // The player's classes, the scripting bridge's (the managed runtime's
    // manager, scripts and script components), the camera module's
    // (cameras, lights, render settings), the shader system's and the
    // geometry area's (meshes, mesh filters, mesh renderers, fonts), the
    // materials', the textures', the screen-space GUI elements' and the
    // particle systems' are described like the object model's; their bytes
    // come from the same write passes.
    RegisterAndInitializeScriptingEngineClasses(
        {&RegisterCameraClasses, &RegisterShaderClasses, &RegisterMaterialClasses, &RecordGeometryClasses,
         &RegisterTextureClasses, &RegisterGUIElementClasses, &RecordPhysicsClasses, &RecordAudioClasses,
         &RecordLegacyParticleClasses, &RecordPhysics2DClasses, &RecordParticleClasses, &RegisterAnimationModuleClasses,
         &RecordNavigationClasses, &RecordTerrainClasses, &RegisterProceduralClasses,
         &RecordNetworkingClasses});
    CreatePathNamePersistentManager();
}

bool DescriptionHasScriptFields(const DataDescription& description)
{
    const std::string behaviourClass = MonoBehaviour::GetClassStringStatic();
    for (const DescriptionFile& file : description.files)
        for (const DescriptionObject& object : file.objects)
            if (object.className == behaviourClass)
                for (const DescriptionAssignment& assignment : object.assignments)
                    if (!NativeScriptComponentFields().count(FirstFieldName(assignment.fieldPath)))
                        return true;
    return false;
}

bool StartDataBuilderScripting(const DataDescription& description, const std::string& dataFolder, std::string& error)
{
    if (s_BuilderScripting)
        return true;
    // The player's assembly list where the description has one (the
    // manager's first two entries are the engine's), else the engine's and
    // every script's own.
    std::vector<std::string> assemblies;
    for (const DescriptionFile& file : description.files)
        for (const DescriptionObject& object : file.objects)
            if (object.className == "MonoManager")
                for (const DescriptionAssignment& assignment : object.assignments)
                    if (assignment.fieldPath == "m_AssemblyNames")
                        for (const DescriptionValue& item : assignment.value.items)
                            if (item.kind == DescriptionValue::kString)
                                assemblies.push_back(item.text);
    if (assemblies.empty())
    {
        assemblies = {"KorvaEngine.dll", "KorvaEditor.dll"};
        for (const DescriptionFile& file : description.files)
            for (const DescriptionObject& object : file.objects)
                if (object.className == "MonoScript")
                    for (const DescriptionAssignment& assignment : object.assignments)
                        if (assignment.fieldPath == "m_AssemblyName" &&
                            assignment.value.kind == DescriptionValue::kString &&
                            std::find(assemblies.begin(), assemblies.end(), assignment.value.text) == assemblies.end())
                            assemblies.push_back(assignment.value.text);
    }
    const std::string managed = JoinPath(dataFolder, "Managed");
    if (!IsDirectory(managed))
    {
        error = "the assembly folder " + managed + " does not exist";
        return false;
    }
    if (!mono_assembly_getrootdir())
        mono_set_dirs(nullptr, nullptr); // the runtime's installed root
    const std::string root = mono_assembly_getrootdir();
    if (!InitializeScriptingRuntime({managed, root + "/mono/4.5", root + "/mono/4.5/Facades"}, mono_get_config_dir()))
    {
        error = "the managed runtime did not start";
        return false;
    }
    // The manager reads its assemblies from the data folder's Managed/.
    SetScriptingDataFolder(dataFolder);
    s_BuilderScripting = static_cast<MonoManager*>(
        CreateObjectFromClassID(MonoManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    s_BuilderScripting->SetAssemblyNames(assemblies);
    s_BuilderScripting->PostLoad(0);
    for (size_t i = 2; i < assemblies.size(); ++i)
        if (!s_BuilderScripting->GetImage(i))
        {
            error = "the assembly " + JoinPath(managed, assemblies[i]) + " could not be loaded";
            StopDataBuilderScripting();
            return false;
        }
    return true;
}

void StopDataBuilderScripting()
{
    if (!s_BuilderScripting)
        return;
    DeleteObject(s_BuilderScripting);
    s_BuilderScripting = nullptr;
    // The embedded runtime is shut down once per process, as the tool ends.
    CleanupScriptingRuntime();
}

void StopDataBuilderEngine()
{
    StopDataBuilderScripting();
    CleanupPersistentManager();
    CleanupClasses();
    ObjectModelStaticCleanup();
}
