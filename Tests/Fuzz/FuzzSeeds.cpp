/*
 * Fills a folder with starting inputs for fuzz targets, in one subfolder for each kind of input.
 * The bytes come from the engine's own builders and encoders, from libjpeg, from text written out
 * here, from files a data description names and from a managed harness. Plain bytes pass through
 * WriteSeedFile, while built bundles are renamed into place and fonts are linked. WriteFuzzSeeds
 * starts the engine before the writers run, because the mesh and bundle writers make engine
 * objects. A writer that returns false does not stop the next one; it only makes the final result
 * false.
 */
#include "Tests/Fuzz/FuzzSeeds.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <fstream>
#include <iterator>
#include <set>

#include <dirent.h>
#include <jpeglib.h>
#include <unistd.h>

#include "Platform/Foundation/DurableWriteQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Core/BaseClasses/BaseObject.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Serialize/SerializeUtility.h"
#include "Runtime/Core/Serialize/TransferFlags.h"
#include "Runtime/GfxDevice/Formats/ImageReference.h"
#include "Runtime/GfxDevice/Formats/TextureFormatNumbers.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Mesh/PrimitiveMeshes.h"
#include "Runtime/Player/Serialize/PersistentManager.h"
#include "Runtime/Textures/ImageCodecs.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Fuzz/ManagedFuzz.h"
#include "Tools/DataBuilder/DataDescription.h"
#include "Tools/DataBuilder/DataFolderBuilder.h"

namespace
{
// The files of one bundle (CAB-<name> and CAB-<name>-extra): the bundle
// object with its preload table and container, game objects with
// transforms.
std::string SeedBundleFiles(const std::string& name)
{
    // The container rows line up with the preload table, so they change together: 0, 2 spans its
    // first two entries (refs 2 and 3) for the stone, and 2, 1 spans the third (ref 4) for the
    // pebble. WriteBundleSeeds spells out the same two file names, so a new name has to be set
    // there as well.
    return "file CAB-" + name + R"(
object 1 AssetBundle
  m_Name = "seeds"
  m_PreloadTable = [ref 2, ref 3, ref 4]
  m_Container = [["stone", [0, 2, ref 2]], ["pebble", [2, 1, ref 4]]]
  m_MainAsset = [0, 2, ref 2]
  m_RuntimeCompatibility = 1
object 2 GameObject
  m_Name = "Stone"
  component 3
object 3 Transform
  m_LocalPosition.x = 7
object 4 GameObject
  m_Name = "Pebble"
  component 5
object 5 Transform
file CAB-)" + name + R"(-extra
object 1 GameObject
  m_Name = "Extra"
  component 2
object 2 Transform
  m_LocalScale.y = 2
)";
}

// Raw and LZMA streams of each stream version.
const char* const kSeedBundles[][3] = {
    {"raw3", "raw", "3"}, {"lzma3", "lzma", "3"}, {"raw1", "raw", "1"}, {"lzma2", "lzma", "2"}};

bool WriteSeedFile(const std::string& path, const void* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    bool ok = file && std::fwrite(data, 1, size, file) == size;
    // fclose is called before ok is tested, so the file is closed even after a short write. Its
    // result counts because buffered bytes may be written, and fail, only at that point.
    if (file)
        ok = std::fclose(file) == 0 && ok;
    if (!ok)
        std::fprintf(stderr, "fuzz seeds: cannot write %s\n", path.c_str());
    return ok;
}

bool WriteSeedText(const std::string& path, const std::string& text)
{
    return WriteSeedFile(path, text.data(), text.size());
}

// Builds the description into a folder of its own and moves the files
// named to `to`.
bool BuildSeedFiles(const std::string& text, const std::string& built, const std::vector<std::string>& names,
                    const std::string& to)
{
    DataDescription description;
    std::string error;
    if (!ParseDataDescription(text, "seeds.txt", description, error))
    {
        std::fprintf(stderr, "fuzz seeds: %s\n", error.c_str());
        return false;
    }
    // The builder makes its objects under the ids of the files it writes,
    // on a persistent manager of its own.
    CleanupPersistentManager();
    CreatePathNamePersistentManager();
    bool ok = BuildDataFolder(description, "seeds.txt", built, error);
    // Replaced before ok is looked at, so a failed build also leaves a new manager for the code
    // that runs next.
    CleanupPersistentManager();
    CreatePathNamePersistentManager();
    if (!ok)
        std::fprintf(stderr, "fuzz seeds: %s\n", error.c_str());
    CreateFolderChain(to);
    // The first failure clears ok, and the names after it are then skipped. Both callers put built
    // and to under one parent folder, which matters because rename cannot move a file to another
    // file system.
    for (const std::string& name : names)
        if (ok && std::rename((built + "/" + name).c_str(), (to + "/" + name).c_str()) != 0)
        {
            std::fprintf(stderr, "fuzz seeds: the builder wrote no %s\n", name.c_str());
            ok = false;
        }
    // Runs on failure too, since WriteBundleSeeds uses the same folder for its second build, which
    // then starts without the first one's files.
    RemovePathTree(built);
    return ok;
}

// The same files as plain serialised files and packed into web streams.
bool WriteBundleSeeds(const std::string& folder)
{
    // files holds the descriptions of all the CAB files, and bundles the lines that pack them.
    // Building files alone leaves the CAB files plain; building both together gives the web
    // streams.
    std::string files, bundles;
    std::vector<std::string> fileNames, bundleNames;
    for (const auto& bundle : kSeedBundles)
    {
        const std::string name = bundle[0];
        files += SeedBundleFiles(name);
        bundles += "bundle " + name + " " + bundle[1] + " " + bundle[2] + " CAB-" + name + " CAB-" + name + "-extra\n";
        // One pair is enough for the plain seeds, because the pairs differ only in their names.
        if (fileNames.empty())
            fileNames = {"CAB-" + name, "CAB-" + name + "-extra"};
        bundleNames.push_back(name);
    }
    bool ok = BuildSeedFiles(files, folder + "/built", fileNames, folder + "/serialized_file");
    return BuildSeedFiles(files + bundles, folder + "/built", bundleNames, folder + "/web_stream") && ok;
}

bool WriteMeshSeeds(const std::string& folder)
{
    CreateFolderChain(folder);
    bool ok = true;
    for (int kind = 0; kind < kPrimitiveMeshKindCount; ++kind)
    {
        Mesh* mesh = static_cast<Mesh*>(
            CreateObjectFromClassID(Mesh::GetClassIDStatic(), 0, kMemGeometry, kCreateObjectDefault));
        BuildPrimitiveMesh(PrimitiveMeshKind(kind), *mesh);
        // Plain, then each compression level in turn.
        mesh->m_MeshCompression = uint8_t(kind % 4);
        dynamic_array<uint8_t> bytes(kMemSerialization);
        WriteObjectToVector(*mesh, bytes, kTransferFileRefs);
        // The suffix is the compression level: kind 0 ends in -0, kind 3 in -3, and a kind 4 would
        // start again at -0.
        ok = WriteSeedFile(folder + "/" + GetPrimitiveMeshName(PrimitiveMeshKind(kind)) + "-" +
                               std::to_string(kind % 4),
                           bytes.data(), bytes.size()) &&
             ok;
        DeleteObject(mesh);
    }
    return ok;
}

// A 16x16 image of each compressed format: the target's header (format
// index, width, height, row padding) and blocks of seeded random bits.
bool WriteTextureBlockSeeds(const std::string& folder)
{
    CreateFolderChain(folder);
    bool ok = true;
    // A fixed seed gives the same files on each run. The generator is not restarted between
    // formats, so each format gets different bits.
    std::mt19937 random(77);
    for (int index = 0; index < 20; ++index)
    {
        // Width and height take two bytes each, low byte first, and hold 15. The last byte goes 0,
        // 1, 2 and round again, so index 5 has a row padding of 2.
        std::vector<uint8_t> bytes = {uint8_t(index), 15, 0, 15, 0, uint8_t(index % 3)};
        // 256 bytes make one byte per texel of the 16x16 image, or 16 bytes for each 4x4 block;
        // with the header a file has 262 bytes.
        for (int i = 0; i < 16 * 16; ++i)
            bytes.push_back(uint8_t(random()));
        ok = WriteSeedFile(folder + "/format-" + std::to_string(index), bytes.data(), bytes.size()) && ok;
    }
    return ok;
}

// Encodes a made-up pattern in memory: one channel and a baseline stream for grey, three channels
// and a progressive stream otherwise. The standard error manager is used unchanged, so an encoding
// error prints libjpeg's message and exits the process instead of returning.
std::vector<uint8_t> EncodeSeedJPEG(int width, int height, bool grey)
{
    const int components = grey ? 1 : 3;
    std::vector<uint8_t> pixels(size_t(width * height * components));
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 37);
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the buffer and may replace it as it grows, so buffer and size describe the
    // finished stream only after jpeg_finish_compress. Freeing it is left to the caller of the
    // library.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = components;
    info.in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that is set before this call; quality and
    // progression come after it, or they would be overwritten.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 80, TRUE);
    if (!grey)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = pixels.data() + size_t(info.next_scanline) * size_t(width * components);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return out;
}

bool WriteImageSeeds(const std::string& folder)
{
    CreateFolderChain(folder);
    std::vector<uint8_t> rgba(12 * 10 * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = uint8_t(i * 13);
    ImageReference image(kTexFormatRGBA32, 12, 10, 12 * 4, rgba.data());
    dynamic_array<uint8_t> png(kMemTexture);
    bool ok = EncodeImageToPNGBuffer(image, png) && WriteSeedFile(folder + "/rgba.png", png.data(), png.size());
    // Neither 17 nor 9 is a multiple of the 8 pixel block side, so this stream has partly filled
    // edge blocks; the grey 8x8 image is exactly one block.
    std::vector<uint8_t> jpeg = EncodeSeedJPEG(17, 9, false);
    ok = WriteSeedFile(folder + "/progressive.jpg", jpeg.data(), jpeg.size()) && ok;
    jpeg = EncodeSeedJPEG(8, 8, true);
    return WriteSeedFile(folder + "/grey.jpg", jpeg.data(), jpeg.size()) && ok;
}

bool WritePreferencesSeeds(const std::string& folder)
{
    CreateFolderChain(folder);
    const std::string path = folder + "/store";
    std::remove(path.c_str());
    UserDefaults store(path);
    // The values cover an integer too large for 32 bits, a third that no finite decimal holds
    // exactly, and a string with a tab and a line break, which the version 1 text below uses as
    // separators.
    store.SetInteger("score", -12345678901);
    store.SetFloat("volume", 0.25f);
    store.SetDouble("time", 1.0 / 3.0);
    store.SetBool("muted", true);
    store.SetString("name", "tab\there\nnew line \\ end");
    bool ok = store.Synchronize();
    // The seed is read as a file: its queued write done.
    DurableWriteQueue::Shared().WaitFor(path);
    // Written by hand: a header line, then type, key and value split by tabs.
    return WriteSeedText(folder + "/version1", "KorvaUserDefaults 1\ns\tkey\tvalue\ni\tcount\t3\n") && ok;
}

bool WriteScriptedInputSeeds(const std::string& folder)
{
    CreateFolderChain(folder);
    // Each doubled backslash reaches the file as one, so the keyboard text holds a backslash and
    // an n, not a line break, and stays one event.
    return WriteSeedText(folder + "/events", "# every event kind\n"
                                             "3 touch 0 began 10 20\n"
                                             "4 touch 0 moved 15.5 22\n"
                                             "4 touch 1 began 100 200\n"
                                             "5 touch 0 stationary 15.5 22\n"
                                             "6 touch 0 ended 16 23\n"
                                             "6 touch 1 cancelled 100 200\n"
                                             "7 touch 2 lost\n"
                                             "8 key space down\n"
                                             "9 key a up\n"
                                             "10 accel 0 -1 0.5\n"
                                             "11 keyboard text hello \\n world \\\\\n"
                                             "12 keyboard done\n"
                                             "13 keyboard cancel\n"
                                             "14 page answer score 42\n"
                                             "15 page navigate http://127.0.0.1/next\n");
}

bool ReadSeedSource(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        std::fprintf(stderr, "fuzz seeds: cannot read %s\n", path.c_str());
        return false;
    }
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The font folder the builder takes its "font" lines' and text fonts' files
// from.
const char* const kSeedFontFolder = "/usr/share/fonts/truetype";

// Seeds from a data description as the builder reads it today: each
// shader's text (shader_text), each JSON text asset (json; the asset
// loader's bundle index also to bundle_index) and each font file a font or
// a locale's texts are drawn with (font_face, linked, not copied: the
// faces are megabytes).
bool WriteDescriptionSeeds(const std::string& descriptionPath, const std::string& folder)
{
    std::string text, error;
    if (!ReadSeedSource(descriptionPath, text))
        return false;
    DataDescription description;
    if (!ParseDataDescription(text, descriptionPath, description, error))
    {
        std::fprintf(stderr, "fuzz seeds: %s\n", error.c_str());
        return false;
    }
    const std::string source = DeleteLastPathComponent(descriptionPath);
    // A description main.txt with an object of id 12 gives the seed name main-12, so seeds of
    // descriptions with different names stay apart.
    const std::string prefix = PathWithoutExtension(LastPathComponent(descriptionPath)) + "-";
    for (const char* target : {"shader_text", "json", "bundle_index", "font_face"})
        CreateFolderChain(folder + "/" + target);
    bool ok = true;
    std::set<std::string> fonts;
    for (const DescriptionFile& file : description.files)
        for (const DescriptionObject& object : file.objects)
        {
            const std::string name = prefix + std::to_string(object.pathID);
            if (object.className == "Shader")
                for (const DescriptionAssignment& assignment : object.assignments)
                    if (assignment.fieldPath == "m_Script" && assignment.value.kind == DescriptionValue::kString)
                        ok = WriteSeedText(folder + "/shader_text/" + name, assignment.value.text) && ok;
            const std::string& textPath = object.textPath;
            // The length test keeps the subtraction from wrapping below zero and also turns away a
            // path that is only .json.
            if (textPath.size() > 5 && textPath.compare(textPath.size() - 5, 5, ".json") == 0)
            {
                std::string json;
                ok = ReadSeedSource(JoinPath(source, textPath), json) && ok;
                const std::string seed = name + "-" + LastPathComponent(textPath);
                ok = WriteSeedText(folder + "/json/" + seed, json) && ok;
                if (textPath.rfind("Index/", 0) == 0)
                    ok = WriteSeedText(folder + "/bundle_index/" + seed, json) && ok;
            }
            for (const std::string* font : {&object.fontPath, &object.textFont})
                if (!font->empty())
                    fonts.insert(*font);
        }
    for (const std::string& font : fonts)
    {
        // The slashes become dashes to keep the folder flat: a/b.ttf is linked as a-b.ttf.
        std::string link = font;
        for (char& c : link)
            if (c == '/')
                c = '-';
        const std::string target = std::string(kSeedFontFolder) + "/" + font;
        const std::string at = folder + "/font_face/" + link;
        // symlink fails on a name that exists, for instance when an earlier description linked the
        // same font, so the old link goes first.
        std::remove(at.c_str());
        // symlink also succeeds for a target that does not exist, so access checks first that the
        // font can be read.
        if (access(target.c_str(), R_OK) != 0 || symlink(target.c_str(), at.c_str()) != 0)
        {
            std::fprintf(stderr, "fuzz seeds: cannot link the font %s\n", target.c_str());
            ok = false;
        }
    }
    return ok;
}

// The markup the game's scripts hold, from the harness in the built
// assemblies.
bool WriteMarkupSeeds(const std::string& folder)
{
    CreateFolderChain(folder);
    std::vector<std::vector<uint8_t>> seeds;
    bool ok = ManagedFuzzHarnessSeeds("MarkupFuzzHarness", seeds) && !seeds.empty();
    for (size_t i = 0; i < seeds.size(); ++i)
        ok = WriteSeedFile(folder + "/script-" + std::to_string(i), seeds[i].data(), seeds[i].size()) && ok;
    return ok;
}
} // namespace

// The folder is deleted with all it holds before anything is written, so it must not contain files
// to keep. With no descriptions, the shader, JSON and font seeds are not made.
bool WriteFuzzSeeds(const std::string& folder, const std::vector<std::string>& descriptions)
{
    StartFuzzEngine();
    RemovePathTree(folder);
    CreateFolderChain(folder);
    bool ok = WriteBundleSeeds(folder);
    // The writer stands before ok in these lines; the other way round, one failure would skip the
    // writers after it.
    ok = WriteMeshSeeds(folder + "/mesh") && ok;
    ok = WriteTextureBlockSeeds(folder + "/texture_blocks") && ok;
    ok = WriteImageSeeds(folder + "/image") && ok;
    ok = WritePreferencesSeeds(folder + "/preferences") && ok;
    ok = WriteScriptedInputSeeds(folder + "/scripted_input") && ok;
    for (const std::string& description : descriptions)
        ok = WriteDescriptionSeeds(description, folder) && ok;
    // Starting the managed runtime exits the process if it fails; the seeds above are already
    // written by then.
    ok = WriteMarkupSeeds(folder + "/markup") && ok;
    return ok;
}
