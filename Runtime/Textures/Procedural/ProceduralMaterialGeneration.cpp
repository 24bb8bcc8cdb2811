// One computation of a procedural material on the worker thread: the inputs
// and outputs sent to the kit, and the on-disk cache of generated outputs.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/Player/Bundles/BundleDiskCache.h"
#include "Runtime/Player/Streams/StreamDigests.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"

namespace
{
// A cache file holds a 12-byte image record, the 4-byte count of pixel bytes at offset 12, and
// then the pixels, so the pixels start at byte 16.
const size_t kCacheRecordBytes = 12;
const size_t kCacheHeaderBytes = 16;
const int kCacheMaxSize = 4096;

// The bytes of an image's levels: exactly the mip count it holds (0 meaning
// the full chain), never a level more. 0 when the record cannot describe an
// image of the engine format.
uint32_t GenerationPixelBytes(const SubstanceTextureImage& image, int engineFormat)
{
    // The limit is tested before any size is computed. At 4096 by 4096 with four bytes per pixel a
    // full chain takes about 89 million bytes, which still fits the signed 32-bit result below.
    if (image.width == 0 || image.height == 0 || image.width > kCacheMaxSize || image.height > kCacheMaxSize)
        return 0;
    const int full = CalculateMipMapCount3D(image.width, image.height, 1);
    const int mips = image.mipmapCount == 0 ? full : image.mipmapCount;
    // A 256 by 256 image has at most 9 levels, so a record claiming 10 is refused.
    if (mips > full)
        return 0;
    const int32_t bytes = CalculateImageMipMapSize(image.width, image.height, engineFormat, mips);
    return bytes > 0 ? uint32_t(bytes) : 0u;
}

void GenerationRecordToDisk(const SubstanceTextureImage& image, uint8_t out[kCacheRecordBytes])
{
    std::memset(out, 0, kCacheRecordBytes); // the pixel pointer means nothing on disk
    // The fields go to fixed offsets one by one instead of as a whole struct, so the layout does
    // not depend on the pointer size or padding. GenerationRecordFromDisk must use the same
    // offsets.
    std::memcpy(out + 4, &image.width, 2);
    std::memcpy(out + 6, &image.height, 2);
    out[8] = image.pixelFormat;
    out[9] = image.channelsOrder;
    out[10] = image.mipmapCount;
    out[11] = image.spare;
}

void GenerationRecordFromDisk(const uint8_t in[kCacheRecordBytes], SubstanceTextureImage& image)
{
    // Starting from a fresh record drops whatever the image held before; bytes 0 to 3 of the file
    // are not read.
    image = SubstanceTextureImage();
    std::memcpy(&image.width, in + 4, 2);
    std::memcpy(&image.height, in + 6, 2);
    image.pixelFormat = in[8];
    image.channelsOrder = in[9];
    image.mipmapCount = in[10];
    image.spare = in[11];
}

// The folder's index lists the cache files by their names inside it.
std::string GenerationCacheName(ProceduralTexture& texture)
{
    // The longest name, ten digits with the suffix and terminator, takes 17 bytes, so it is not
    // cut.
    char name[32];
    std::snprintf(name, sizeof(name), "%u.cache", texture.GetPackageIdentifier());
    return name;
}

// Reads one cache file into image (pixels from the kit allocator); every
// count and size is checked against the record and the file's length.
bool GenerationReadCacheFile(const std::string& path, int engineFormat, SubstanceTextureImage& image)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    uint8_t header[kCacheHeaderBytes];
    bool ok = std::fread(header, 1, kCacheHeaderBytes, file) == kCacheHeaderBytes;
    uint32_t n = 0;
    if (ok)
    {
        // The record is decoded first, because the expected byte count is worked out from it and
        // must equal the stored one.
        GenerationRecordFromDisk(header, image);
        std::memcpy(&n, header + kCacheRecordBytes, 4);
        // Our kit writes 8-bit RGBA only.
        ok = image.pixelFormat == 0 && n != 0 && n == GenerationPixelBytes(image, engineFormat);
    }
    if (ok)
    {
        struct stat info;
        // The length must match exactly, so a cut or overlong file is refused before memory is
        // taken. A 4 by 4 RGBA image with one level has 64 pixel bytes and needs a file of 80.
        ok = fstat(fileno(file), &info) == 0 && uint64_t(info.st_size) == uint64_t(kCacheHeaderBytes) + n;
    }
    if (ok)
    {
        // The pixels come from the kit's allocator, so whoever takes the image must release them
        // through OnFree. After a failed read they are released here and the pointer is cleared,
        // so a false result hands over no buffer.
        image.buffer = SubstanceSystem::OnMalloc(n, 16);
        ok = image.buffer && std::fread(image.buffer, 1, n, file) == n;
        if (!ok)
        {
            SubstanceSystem::OnFree(image.buffer);
            image.buffer = nullptr;
        }
    }
    std::fclose(file);
    return ok;
}

// Writes a cache file next to its final name and renames it into place, so
// that a reader never sees a half-written file.
bool GenerationWriteCacheFile(const std::string& path, const SubstanceTextureImage& image, uint32_t n)
{
    // The temporary file lies in the same folder, so the rename stays within one file system.
    const std::string temporary = path + ".tmp";
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return false;
    uint8_t header[kCacheHeaderBytes];
    GenerationRecordToDisk(image, header);
    std::memcpy(header + kCacheRecordBytes, &n, 4);
    bool ok = std::fwrite(header, 1, kCacheRecordBytes, file) == kCacheRecordBytes &&
              std::fwrite(header + kCacheRecordBytes, 1, 4, file) == 4 &&
              std::fwrite(image.buffer, 1, n, file) == n;
    // Closing writes out buffered data and can fail, so its result counts too. It stands first in
    // the expression so that the file is closed even after a failed write.
    ok = std::fclose(file) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    // After a failure the temporary file is removed; a file already under the final name is not
    // touched by this function.
    if (!ok)
        std::remove(temporary.c_str());
    return ok;
}

bool GenerationFileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

void GenerationRemoveFromList(std::vector<std::string>& list, const std::string& path)
{
    list.erase(std::remove(list.begin(), list.end(), path), list.end());
}

// Must name the same inputs as the test in SetInputValue, which relinks the material when one of
// them changes.
bool MaterialIsConstantNameForGeneration(const std::string& name)
{
    return name == "$outputsize" || name == "$randomseed";
}

NamedCache& GenerationNamedCache()
{
    // Procedural outputs are kept in the named cache of the bundle disk cache, so path, room and
    // last-use calls act on state shared with the bundles.
    return GetBundleDiskCache().GetState();
}

// The engine format a kit pixel format of a texture input is prepared in,
// and whether the kit takes it widened to 16 bits per channel; false for a
// format the engine cannot prepare.
bool GenerationInputFormat(int kitFormat, int& engineFormat, bool& wide)
{
    wide = false;
    // Formats 16 and 24 are prepared like 0 and 8, with 8 bits per channel, and only afterwards
    // widened by ApplyTextureInput.
    switch (kitFormat)
    {
    case 0: engineFormat = kTexFormatRGBA32; return true;
    case 1: engineFormat = kTexFormatDXT1; return true;
    case 8: engineFormat = kTexFormatRGB24; return true;
    case 9: engineFormat = kTexFormatDXT3; return true;
    case 12: engineFormat = kTexFormatAlpha8; return true;
    case 16: engineFormat = kTexFormatRGBA32; wide = true; return true;
    case 17: engineFormat = kTexFormatDXT5; return true;
    case 24: engineFormat = kTexFormatRGB24; wide = true; return true;
    default: return false;
    }
}
} // namespace

void ApplyTextureInput(ProceduralMaterial& material, unsigned inputIndex, const SubstanceTextureInputRecord& request)
{
    // The input and its slot are found under the input mutex; the slot's
    // record, image and buffer are the worker's own during a computation.
    SubstanceTextureInputSlot* found = nullptr;
    // Only the identifier is taken out under the lock; the texture itself is looked up after the
    // lock is released.
    int32_t textureID = 0;
    {
        Mutex::AutoLock lock(GetSubstanceInputMutex());
        // The slot of an image input is the count of image inputs before it.
        size_t slotIndex = 0;
        SubstanceInput* input = nullptr;
        for (SubstanceInput& candidate : material.GetInputs())
        {
            // The kit names an input by its internal index, while slots follow the order of
            // m_Inputs. The search stops before the found input is counted: with a float at index
            // 0 and images at 1 and 2, a request for 2 gives slot 1.
            if (candidate.internalIndex == int32_t(inputIndex))
            {
                input = &candidate;
                break;
            }
            if (candidate.internalType == kProcInputImage)
                ++slotIndex;
        }
        std::vector<SubstanceTextureInputSlot*>& slots = material.GetTextureInputSlots();
        // The bound covers a material whose slots have not been created by ResolveOutputs.
        if (input && slotIndex < slots.size())
        {
            found = slots[slotIndex];
            textureID = input->value.texture.GetInstanceID();
        }
    }
    if (!found)
    {
        ErrorStringObject("Failed to push Substance texture input", material.GetInstanceID());
        return;
    }
    SubstanceTextureInputSlot& slot = *found;
    int engineFormat = 0;
    bool wide = false;
    if (!GenerationInputFormat(request.requestedFormat, engineFormat, wide))
    {
        ErrorStringObject("Failed to push Substance texture input : unsupported format", material.GetInstanceID());
        return;
    }
    // The channel count matters only for the widened formats, which are prepared as RGB24 or
    // RGBA32.
    const int channels = engineFormat == kTexFormatRGB24 ? 3 : 4;
    // The storage is rebuilt only when the size or format differs from the last request. Otherwise
    // the image and buffer are reused, and the pixels alone are filled again below.
    if (slot.record.width != request.width || slot.record.height != request.height ||
        slot.record.requestedFormat != request.requestedFormat)
    {
        slot.record = request;
        slot.record.image = SubstanceTextureImage();
        slot.record.image.width = uint16_t(request.width);
        slot.record.image.height = uint16_t(request.height);
        slot.record.image.pixelFormat = uint8_t(request.requestedFormat);
        slot.record.image.channelsOrder = 0;
        slot.record.image.mipmapCount = request.requestedMipCount;
        slot.image.ReformatImage(int(request.width), int(request.height), engineFormat, false);
        // The old widened buffer has the size of the previous request, so it cannot be kept.
        if (slot.buffer16)
            FreeMemory(slot.buffer16, kMemSubstance);
        slot.buffer16 = nullptr;
        if (wide)
        {
            // Two bytes per channel: 256 by 256 with four channels takes 524288 bytes. The first
            // factor is widened to size_t so that the product is not computed in 32 bits.
            const size_t bytes = size_t(request.width) * request.height * size_t(channels) * 2;
            slot.buffer16 = AllocateMemory(bytes, 16, kMemSubstance, kAllocateOptionMayFail, __FILE__, __LINE__);
            if (!slot.buffer16)
            {
                ErrorString("Could not allocate memory for textureInput.buffer (ApplyTextureInput)");
                // The kit finds no pixels and the record is prepared anew next time.
                slot.record = SubstanceTextureInputRecord();
                return;
            }
            // The kit reads the widened copy when there is one and the slot's image directly
            // otherwise. Either pointer is taken after the reformatting, so it refers to the
            // current storage.
            slot.record.image.buffer = slot.buffer16;
        }
        else
            slot.record.image.buffer = slot.image.data;
    }
    // The texture the input names now: a texture destroyed since it was set
    // is no longer read. The object table is not entered under the input
    // mutex (a material's destruction holds the table while it withdraws
    // from the worker, whose linking holds the input mutex).
    Texture2D* texture = CastToClass<Texture2D>(ObjectFromInstanceIDAnyThread(textureID));
    {
        // The lock is taken again only for storing the pointer, once the table lookup is over.
        Mutex::AutoLock lock(GetSubstanceInputMutex());
        slot.texture = texture;
    }
    if (!texture)
        ClearImage(slot.image, ColorRGBA32(255, 255, 255, 255), 3);
    else if (texture->CopyImageOut(slot.image, 0))
        FlipImage(slot.image);
    else
    {
        // The error names the material; the diagnosis names the texture.
        ErrorStringObject("Incorrect ProceduralMaterial input", material.GetInstanceID());
        if (!texture->GetRawImageData())
            ErrorStringObject("ProceduralMaterial: Unexpected error (Texture input is not in RAM), try a reimport",
                              texture->GetInstanceID());
        else
            ErrorStringObject("ProceduralMaterial: Texture input is compressed in undecompressable format, you "
                              "should switch it to RAW, then reimport the material",
                              texture->GetInstanceID());
        ClearImage(slot.image, ColorRGBA32(255, 0, 0, 255), 3);
    }
    // The widening follows each fill, including the white and red ones, since the kit reads this
    // buffer and not the 8-bit image.
    if (wide && slot.buffer16 && slot.image.data)
    {
        uint16_t* out = static_cast<uint16_t*>(slot.buffer16);
        for (int y = 0; y < slot.image.height; ++y)
        {
            // Source rows are stepped by rowBytes, as they may be padded, while the output is
            // packed without gaps. Multiplying by 257 maps the full range exactly: 0 stays 0, 128
            // becomes 32896 and 255 becomes 65535.
            const uint8_t* row = static_cast<const uint8_t*>(slot.image.data) + size_t(y) * size_t(slot.image.rowBytes);
            for (int x = 0; x < slot.image.width * channels; ++x)
                *out++ = uint16_t(row[x] * 257);
        }
    }
}

SubstanceHash ProceduralMaterial::GetCacheIdentity() const
{
    SubstanceHash identity = m_Hash;
    if (std::any_of(std::begin(m_Hash.bytes), std::end(m_Hash.bytes), [](uint8_t b) { return b != 0; }))
        return identity;
    // A material stored without its identity would share the all-zero
    // folder with every other such material, and one's outputs would be
    // read as another's of the same identifier: it is named by what its
    // outputs are made of instead (package, input values, outputs).
    std::string made;
    // Appends raw bytes, so the digest depends on the order of the calls below as well as on their
    // data.
    auto add = [&made](const void* data, size_t size) { made.append(static_cast<const char*>(data), size); };
    if (m_Archive)
        add(m_Archive->GetBufferData(), m_Archive->GetBufferSize());
    for (const SubstanceInput& input : m_Inputs)
    {
        // The terminating zero is included to keep neighbouring data apart, so a name cannot run
        // into the value bytes that follow it.
        add(input.name.c_str(), input.name.size() + 1);
        add(input.value.scalar, sizeof(input.value.scalar));
        const int32_t texture = input.value.texture.GetInstanceID();
        add(&texture, sizeof(texture));
    }
    for (const ProceduralTexture* texture : m_Outputs)
        if (texture)
        {
            // The identifiers that name the cache files are part of the digest, so materials with
            // different sets of outputs get different data to hash.
            const uint32_t id = texture->GetPackageIdentifier();
            add(&id, sizeof(id));
        }
    const std::string digest = Sha1Hex(made.data(), made.size());
    // The digest has 40 hexadecimal digits, and the first 32 fill the 16 bytes, two digits each: a
    // leading 3f gives 63 in byte 0.
    for (int i = 0; i < 16; ++i)
        identity.bytes[i] = uint8_t(std::strtoul(digest.substr(size_t(i) * 2, 2).c_str(), nullptr, 16));
    return identity;
}

std::string ProceduralMaterial::GetCacheFolder() const
{
    // The folder is named by the decimal values of the 16 bytes run together, so bytes 10, 255 and
    // 7 begin it as 102557. Changing this form would leave existing folders unfound.
    std::string name;
    for (uint8_t byte : GetCacheIdentity().bytes)
        name += std::to_string(int(byte));
    return JoinPath(GenerationNamedCache().GetPath(), name);
}

bool ProceduralMaterial::StartComputation(SubstanceOutputs& outputs)
{
    // The result is false only when there was nothing to compute. A failed material, a missing
    // handle and a full cache hit all give true.
    if (IsFailed())
        return true;
    SubstanceSystem* system = GetSubstanceSystem();
    ProcKitHandle* handle = GetSubstanceHandle();
    if (!system || !handle)
        return true;
    system->SwitchBudgetHolder();
    std::set<uint32_t> cached;
    // When all outputs came from the cache the kit is not called. The input flags stay set in that
    // case, so the values are still sent at the next computation.
    if (LoadOutputsFromCache(cached))
        return true;
    bool changed = false;
    std::set<uint32_t> altered;
    {
        // The order is fixed: the changed values first, which also collects the outputs they
        // alter, then those outputs, then both again as hints. The mutex is held only around the
        // steps that read inputs.
        Mutex::AutoLock lock(GetSubstanceInputMutex());
        ApplyInputs(changed, 0, altered);
    }
    // A readable material has all its outputs requested, whatever inputs changed.
    if (GetFlags() & kFlagReadable)
        for (ProceduralTexture* texture : m_Outputs)
            if (texture)
                altered.insert(texture->GetPackageIdentifier());
    ApplyOutputs(changed, 0, altered, cached);
    {
        Mutex::AutoLock lock(GetSubstanceInputMutex());
        ApplyInputs(changed, 1, altered);
    }
    ApplyOutputs(changed, 1, altered, cached);
    // Nothing is left to generate, so the handle is flushed of what was pushed and no computation
    // starts. A readable material computes in any case.
    if (!(GetFlags() & kFlagReadable) && !changed)
    {
        procKitHandleFlush(handle);
        return false;
    }
    // A failure is reported but does not end the job: the handle is still flushed and the outputs
    // received are still offered to the cache.
    if (procKitHandleCompute(handle, 0) != kProcKitOK)
        ErrorStringObject("Failed to start substance computation", GetInstanceID());
    procKitHandleFlush(handle);
    SaveOutputsToCache(outputs, cached);
    return true;
}

void ProceduralMaterial::ApplyInputs(bool& changed, int pass, std::set<uint32_t>& altered)
{
    ProcKitHandle* handle = GetSubstanceHandle();
    int slot = 0;
    for (SubstanceInput& input : m_Inputs)
    {
        // The slot number is taken and advanced before any input is skipped, so the numbering
        // stays equal to that of ResolveOutputs.
        const int thisSlot = slot;
        if (input.internalType == kProcInputImage)
            ++slot;
        if ((GetFlags() & kFlagConstantsLinked) && MaterialIsConstantNameForGeneration(input.name))
            continue;
        if (pass == 1)
        {
            // The second pass announces inputs that changed, or are marked cached, as likely to
            // change again, unless they carry kNoHint. kChanged is cleared here and not in the
            // first pass, which would otherwise hide the change from this one. kCached stays set,
            // so such an input is announced again at the next computation.
            if (input.flags & (SubstanceInput::kChanged | SubstanceInput::kCached))
            {
                if (!(input.flags & SubstanceInput::kNoHint) &&
                    procKitHandlePushInput(handle, kProcPushHint, unsigned(input.internalIndex), input.internalType,
                                           nullptr) != kProcKitOK)
                    ErrorStringObject("Failed to apply substance input as hint", GetInstanceID());
                changed = true;
                input.flags &= ~uint32_t(SubstanceInput::kChanged);
            }
            // An input that is only being resent clears its flag without a hint, as its value did
            // not change.
            if (input.flags & SubstanceInput::kResend)
            {
                changed = true;
                input.flags &= ~uint32_t(SubstanceInput::kResend);
            }
            continue;
        }
        if (!(input.flags & (SubstanceInput::kChanged | SubstanceInput::kResend)))
            continue;
        int result = kProcKitOK;
        bool pushed = true;
        const int kind = input.internalType;
        // Kinds 0 to 3 are floats already and are pushed from the stored value; the integer kinds
        // need the converted copy below.
        if (kind >= 0 && kind <= 3)
            result = procKitHandlePushInput(handle, 0, unsigned(input.internalIndex), kind, input.value.scalar);
        else if (kind == 4 || (kind >= 8 && kind <= 10))
        {
            // All four components are converted, and the kind tells the kit how many to read: a
            // kind 8 input of 3, 7, 0, 0 uses 3 and 7.
            int32_t ints[4];
            for (int i = 0; i < 4; ++i)
                ints[i] = SubstanceTruncate(input.value.scalar[i]);
            result = procKitHandlePushInput(handle, 0, unsigned(input.internalIndex), kind, ints);
        }
        else if (kind == kProcInputImage)
        {
            // The kit receives the address of the slot's record and asks for its pixels later
            // through ApplyTextureInput. Slots are allocated one by one, so the address holds even
            // if the slot vector grows.
            if (size_t(thisSlot) < m_TextureInputs.size())
                result = procKitHandlePushInput(handle, 0, unsigned(input.internalIndex), kind,
                                                &m_TextureInputs[size_t(thisSlot)]->record);
            else
            {
                ErrorStringObject("failed to apply substance input image", GetInstanceID());
                pushed = false;
            }
        }
        else
        {
            ErrorStringObject("unsupported substance input type", GetInstanceID());
            pushed = false;
        }
        if (pushed && result != kProcKitOK)
            ErrorStringObject("Failed to apply substance input", GetInstanceID());
        // The outputs that depend on the input are noted even if the push failed.
        altered.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
    }
}

void ProceduralMaterial::ApplyOutputs(bool& changed, int pass, std::set<uint32_t>& altered,
                                      const std::set<uint32_t>& cached)
{
    SubstanceSystem* system = GetSubstanceSystem();
    // An output with an uploaded width of 0 has no pixels yet, so it is requested even if no input
    // changed.
    if (pass == 0)
        for (ProceduralTexture* texture : m_Outputs)
            if (texture && texture->GetUploadedWidth() == 0)
            {
                altered.insert(texture->GetPackageIdentifier());
                changed = true;
            }
    // The map leads from the linked identifier back to the texture object. It is rebuilt in each
    // pass, so it lists only what the current pass requests.
    std::map<uint32_t, ProceduralTexture*>& requested = system->GetRequestedOutputs();
    requested.clear();
    std::vector<uint32_t> list;
    // Altered and cached sets hold package identifiers, whereas the kit is addressed by linked
    // identifiers, so the two must not be mixed.
    for (ProceduralTexture* texture : m_Outputs)
        if (texture && altered.count(texture->GetPackageIdentifier()) && !cached.count(texture->GetPackageIdentifier()))
        {
            requested[texture->GetLinkedIdentifier()] = texture;
            list.push_back(texture->GetLinkedIdentifier());
        }
    // If a change touches only outputs already loaded from the cache, the list is empty and
    // changed goes back to false. The cleared set makes the second pass end here as well, and
    // StartComputation then skips the computation.
    if (list.empty())
    {
        altered.clear();
        changed = false;
        return;
    }
    const unsigned flags = pass == 0 ? kProcPushByIdentifier : (kProcPushByIdentifier | kProcPushHint);
    if (procKitHandlePushOutputs(GetSubstanceHandle(), flags, list.data(), unsigned(list.size())) != kProcKitOK)
        ErrorStringObject("Failed to apply substance texture outputs", GetInstanceID());
}

bool ProceduralMaterial::LoadOutputsFromCache(std::set<uint32_t>& cached)
{
    // Behaviour 4 alone uses the cache; other materials go straight to the computation.
    if (GetLoadingBehavior() != 4)
        return false;
    const std::string folder = GetCacheFolder();
    int64_t lastUsed = 0;
    std::vector<std::string> list;
    if (!ReadBundleInfo(folder, lastUsed, list) || list.empty())
        return false;
    bool allLoaded = true;
    SubstanceOutputs local;
    for (ProceduralTexture* texture : m_Outputs)
    {
        if (!texture)
            continue;
        const std::string name = GenerationCacheName(*texture);
        const std::string path = folder + "/" + name;
        // The entry is made first so that the file is read straight into the map, and it is taken
        // out again when the read fails.
        SubstanceTextureImage& image = local[texture];
        if (GenerationReadCacheFile(path, texture->GetEngineFormat(), image))
            cached.insert(texture->GetPackageIdentifier());
        else
        {
            local.erase(texture);
            // A file that fails its checks is deleted and struck from the index, and its output is
            // left to the computation. The files of the other outputs are still used.
            std::remove(path.c_str());
            GenerationRemoveFromList(list, name);
            allLoaded = false;
        }
    }
    // The loaded images become the job's outputs even when some are missing; the cached set keeps
    // the kit from generating them a second time.
    GetSubstanceSystem()->SetCurrentJobOutputs(local);
    if (list.empty())
    {
        // An index without files is of no use, so the whole folder goes.
        DeleteRecursive(folder);
        return false;
    }
    const int64_t now = int64_t(std::time(nullptr));
    WriteBundleInfo(folder, list, now);
    GenerationNamedCache().MarkUsed(folder, int32_t(now));
    if (allLoaded)
    {
        // After a full load the behaviour drops to 1, so the cache is read once. After a partial
        // load it stays 4, which lets SaveOutputsToCache write the outputs that were missing.
        SetLoadingBehavior(1);
        return true;
    }
    return false;
}

void ProceduralMaterial::SaveOutputsToCache(const SubstanceOutputs& outputs, const std::set<uint32_t>& cached)
{
    if (GetLoadingBehavior() != 4)
        return;
    // The behaviour changes before the writing starts, so a failure below is not tried again at
    // the next computation.
    SetLoadingBehavior(1);
    const std::string folder = GetCacheFolder();
    // A fresh home has no library folder yet: the whole chain is made.
    if (!CreateFolderChain(folder))
    {
        ErrorStringObject(
            FormatString("Could not create the procedural output cache folder %s", folder.c_str()).c_str(),
            GetInstanceID());
        return;
    }
    int64_t lastUsed = 0;
    std::vector<std::string> list;
    // The present index is the starting point, so files loaded earlier in this job stay listed.
    ReadBundleInfo(folder, lastUsed, list);
    uint64_t written = 0;
    for (const auto& entry : outputs)
    {
        ProceduralTexture* texture = entry.first;
        // This output was just read from its own file, so there is nothing to write.
        if (cached.count(texture->GetPackageIdentifier()))
            continue;
        const std::string name = GenerationCacheName(*texture);
        const std::string path = folder + "/" + name;
        bool ok = false;
        // An existing file is kept without rewriting when the texture's upload state is baked or
        // generated; in another state it is replaced.
        if (GenerationFileExists(path) && (texture->GetUploadState() == ProceduralTexture::kUploadBaked ||
                                           texture->GetUploadState() == ProceduralTexture::kUploadGenerated))
            ok = true;
        else
        {
            const uint32_t n = GenerationPixelBytes(entry.second, texture->GetEngineFormat());
            // The tests run from left to right: a valid size, pixels at hand, room in the cache,
            // and only then the write. Room is asked for the header too, so 64 pixel bytes ask for
            // 80.
            ok = n != 0 && entry.second.buffer && GenerationNamedCache().MakeRoom(uint64_t(n) + kCacheHeaderBytes) &&
                 GenerationWriteCacheFile(path, entry.second, n);
            if (ok)
                written += uint64_t(n) + kCacheHeaderBytes;
        }
        if (!ok)
        {
            // An output that could not be written leaves neither a file nor an index entry, so a
            // later load does not look for it.
            std::remove(path.c_str());
            GenerationRemoveFromList(list, name);
        }
        else if (std::find(list.begin(), list.end(), name) == list.end())
            list.push_back(name);
    }
    if (list.empty())
    {
        DeleteRecursive(folder);
        return;
    }
    const int64_t now = int64_t(std::time(nullptr));
    // The index is written after the files, so it names only those that were completed.
    WriteBundleInfo(folder, list, now);
    // The folder is registered only when new bytes were added; files that were already there are
    // not counted again.
    if (written)
        GenerationNamedCache().RegisterFolder(folder, written);
}
