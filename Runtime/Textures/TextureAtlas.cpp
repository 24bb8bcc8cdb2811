/*
 * Packs several textures into one atlas and reports where each one landed. PackTextureAtlas drops
 * null and duplicate entries, then hands the distinct textures to PackTexturesIntoAtlas, which
 * picks a packing mode, places the items largest first in an AtlasNode tree and grows the atlas or
 * shrinks the items until all fit. Only then is the atlas storage created and filled, by
 * CopyBlocks for DXT data or by BlitInto for everything else. The items point into the tree, so it
 * must live until the last copy is done.
 */
#include "Runtime/Textures/TextureAtlas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Utilities/StringUtilities.h"
#include "Runtime/GfxDevice/Formats/ImageBlitter.h"
#include "Runtime/GfxDevice/Formats/TextureFormatNumbers.h"
#include "Runtime/GfxDevice/GfxDeviceCaps.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The mode starts at DXT1 and moves to DXT5 or blit as textures demand it. Blit is final: nothing
// leads back from it to a block mode.
enum PackingMode
{
    kPackBlit = 0,
    kPackDXT1 = 1,
    kPackDXT5 = 2
};

const int kMaxShrinkAttempts = 100;

// Rounds up, so 110 gives 128 and 128 stays 128. Zero gives 1, which keeps the result usable as a
// divisor, and the cap at 1 << 30 stops the shift from overflowing an int.
int NextPowerOfTwo(int64_t value)
{
    int result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

// Halves a size that is above the limit until it is not (300 with a limit of
// 128 becomes 75).
int ReduceToLimit(int size, int limit, bool& reduced)
{
    if (size <= limit || size <= 4)
        return size;
    while (size > limit && size > 4)
        size /= 2;
    // The flag is only ever set, not cleared, so one variable can collect the result for both
    // width and height. The axes are halved independently: 300 x 100 with a limit of 128 becomes
    // 75 x 100.
    reduced = true;
    return size;
}

struct PackItem
{
    // Width and height are the size to pack, which may be smaller than the texture's own. The node
    // belongs to the packing tree and dangles once that tree is replaced.
    Texture2D* texture;
    int width, height;
    AtlasNode* node;
};

// Copies whole 4x4 blocks level by level without decoding them. This needs node positions that are
// multiples of 4, which Insert gives when alignTo4 is set, and items at their texture's full size.
void CopyBlocks(const PackItem& item, Texture2D& atlas, int atlasFormat)
{
    Texture2D& texture = *item.texture;
    if (!texture.GetRawImageData())
    {
        ErrorStringObject(
            FormatString("Could not read texture data for texture '%s'. Make sure that Read/Write access is "
                         "enabled in the texture importer advanced settings\n",
                         texture.GetName())
                .c_str(),
            texture.GetInstanceID());
        // Only this texture is skipped: its place stays zeroed and packing still succeeds.
        return;
    }
    const int format = texture.GetTextureFormat();
    const int levels = std::min(texture.CountDataMipmaps(), atlas.CountDataMipmaps());
    const int atlasBlockBytes = atlasFormat == kTexFormatDXT1 ? 8 : 16;
    int x = int(item.node->x), y = int(item.node->y);
    int nodeWidth = int(item.node->width), nodeHeight = int(item.node->height);
    int textureWidth = texture.GetPixelWidth(), textureHeight = texture.GetPixelHeight();
    int atlasWidth = atlas.GetPixelWidth(), atlasHeight = atlas.GetPixelHeight();
    for (int level = 0; level < levels; ++level)
    {
        // Never past the atlas level, whatever the halving left.
        if (x + textureWidth > atlasWidth || y + textureHeight > atlasHeight)
            break;
        const uint8_t* source = texture.GetRawImageData() +
                                CalculateMipMapOffset(texture.GetPixelWidth(), texture.GetPixelHeight(), format, level);
        // The offset counts blocks, not texels. At x = 8, y = 4 in a DXT1 level 64 wide it is (1 *
        // 16 + 2) * 8 = 144 bytes.
        uint8_t* destination =
            atlas.GetRawImageData() +
            CalculateMipMapOffset(atlas.GetPixelWidth(), atlas.GetPixelHeight(), atlasFormat, level) +
            (size_t(y / 4) * (atlasWidth / 4) + size_t(x / 4)) * atlasBlockBytes;
        // One DXT5 texture makes the whole atlas DXT5, so DXT1 sources have to be widened from 8
        // to 16 bytes per block.
        if (format == atlasFormat)
            CopyCompressedBlocks(format, source, textureWidth, textureHeight, destination, atlasWidth, atlasHeight - y,
                                 false);
        else if (format == kTexFormatDXT1 && atlasFormat == kTexFormatDXT5)
            ConvertDXT1BlocksToDXT5(source, textureWidth, textureHeight, destination, atlasWidth);
        // Goes on only while the halved position still falls on a block boundary. From x = 8 the
        // next level starts at 4 and is copied; the one after would start at 2, inside a block, so
        // the loop ends.
        if ((x / 2) % 4 != 0 || (y / 2) % 4 != 0 || nodeWidth < 8 || nodeHeight < 8)
            break;
        x /= 2;
        y /= 2;
        nodeWidth /= 2;
        nodeHeight /= 2;
        // A block covers 4x4 texels, so no level takes up less than one block.
        textureWidth = std::max(textureWidth / 2, 4);
        textureHeight = std::max(textureHeight / 2, 4);
        atlasWidth = std::max(atlasWidth / 2, 4);
        atlasHeight = std::max(atlasHeight / 2, 4);
    }
}

void BlitInto(const PackItem& item, Texture2D& atlas, int padding, Image& scratch)
{
    Texture2D& texture = *item.texture;
    const int levels = std::min(atlas.CountDataMipmaps(), texture.CountDataMipmaps());
    int x = int(item.node->x), y = int(item.node->y);
    // The node can be larger than the item by its padding and slack; taking the smaller size keeps
    // that gap free of pixels.
    int width = std::min(std::max(int(item.node->width) - padding, 1), item.width);
    int height = std::min(std::max(int(item.node->height) - padding, 1), item.height);
    int levelWidth = texture.GetPixelWidth(), levelHeight = texture.GetPixelHeight();
    for (int level = 0; level < levels && width > 0 && height > 0; ++level)
    {
        ImageReference atlasLevel;
        if (!atlas.GetImageReference(&atlasLevel, 0, level))
            return;
        const ImageReference destination = ClipImage(atlasLevel, x, y, width, height);
        ImageReference source;
        if (!texture.GetImageReference(&source, 0, level))
        {
            // No CPU-side image: read the level back from the texture.
            scratch.ReformatImage(levelWidth, levelHeight, kTexFormatRGBA32, false);
            if (!texture.CopyImageOut(scratch, 0))
                return;
            source = scratch;
        }
        // Items reduced to fit no longer match their source level and have to be filtered.
        const bool sameSize = width == source.width && height == source.height;
        BlitImage(destination, source, sameSize ? BlitModeCopy : BlitModeFilter);
        x /= 2;
        y /= 2;
        width /= 2;
        height /= 2;
        levelWidth = std::max(levelWidth / 2, 1);
        levelHeight = std::max(levelHeight / 2, 1);
    }
}
} // namespace

// Finds a place by depth-first search and cuts a free leaf down to size in at most two splits. For
// 64 x 32 without padding in an empty 128 x 128 root, the first cut leaves a 128 x 32 strip and
// the second a 64 x 32 leaf, which is taken.
AtlasNode* AtlasNode::Insert(float w, float h, float padding, bool alignTo4)
{
    // Children are made in pairs, so a left child implies a right one. An inner node holds no item
    // itself.
    if (left)
    {
        if (AtlasNode* found = left->Insert(w, h, padding, alignTo4))
            return found;
        return right->Insert(w, h, padding, alignTo4);
    }
    if (used)
        return nullptr;
    // Half a pixel of tolerance absorbs float rounding. Padding is needed once per axis: a node 64
    // wide with padding 2 takes an item up to 62 wide.
    if (width - padding + 0.5f < w || height - padding + 0.5f < h)
        return nullptr;
    const float slackX = width - w, slackY = height - h;
    // A leaf with this little left over is taken whole. Without padding or alignment that means an
    // exact fit.
    if ((2 * padding >= slackX && 2 * padding >= slackY) || (alignTo4 && slackX < 4 && slackY < 4))
    {
        used = true;
        return this;
    }
    // Rounds the cut up to a multiple of 4, for example 13 to 16, so the right child starts on a
    // block boundary. The left child keeps its unrounded size and the strip between them goes
    // unused.
    auto split = [alignTo4](float size)
    {
        int s = int(size);
        if (alignTo4)
            s = (s + 3) & ~3;
        return float(s);
    };
    // Cutting the axis with more slack keeps the larger remainder in one piece.
    if (slackX > slackY)
    {
        const float s = split(w + padding);
        left = new AtlasNode(x, y, w + padding, height);
        right = new AtlasNode(x + s, y, x + width - (x + s), height);
    }
    else
    {
        const float s = split(h + padding);
        left = new AtlasNode(x, y, width, h + padding);
        right = new AtlasNode(x, y + s, width, y + height - (y + s));
    }
    return left->Insert(w, h, padding, alignTo4);
}

bool PackTexturesIntoAtlas(Texture2D& atlas, int maxSize, int count, Texture2D* const* textures, Rectf* rects,
                           int padding, int storageFlags)
{
    const int limit = std::max(maxSize, 8);
    std::vector<PackItem> items;
    int mode = kPackDXT1;
    int withMips = 0;
    for (int i = 0; i < count; ++i)
    {
        Texture2D* texture = textures[i];
        bool reduced = false;
        PackItem item = {texture, ReduceToLimit(texture->GetPixelWidth(), limit, reduced),
                         ReduceToLimit(texture->GetPixelHeight(), limit, reduced), nullptr};
        const int format = texture->GetTextureFormat();
        if (format != kTexFormatDXT1 && format != kTexFormatDXT5)
            mode = kPackBlit;
        else if (format == kTexFormatDXT5 && mode == kPackDXT1)
            mode = kPackDXT5;
        // Compressed blocks cannot be resized in place, so a reduced texture forces the blit.
        if (reduced)
            mode = kPackBlit;
        if (texture->HasMipChain())
            ++withMips;
        items.push_back(item);
    }
    if (withMips != 0 && withMips != count)
        mode = kPackBlit;
    if (withMips != 0)
        storageFlags |= Texture2D::kMipmapMask;

    std::vector<int> order(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        order[size_t(i)] = i;
    // Large items go first, while the tree still has large leaves. Only indices are sorted: items
    // stays in the caller's order, which the rectangles rely on.
    std::sort(order.begin(), order.end(),
              [&](int a, int b)
              {
                  return int64_t(items[size_t(a)].width) * items[size_t(a)].height >
                         int64_t(items[size_t(b)].width) * items[size_t(b)].height;
              });
    int64_t totalArea = 0;
    for (const PackItem& item : items)
        totalArea += int64_t(item.width) * item.height;
    // The first guess is about square. Three 64 x 64 items cover 12288 texels, whose root of 110
    // gives a width of 128; 12288 / 128 = 96 then gives a height of 128.
    int atlasWidth = std::min(limit, NextPowerOfTwo(int64_t(std::floor(std::sqrt(double(totalArea))))));
    int atlasHeight = std::min(limit, NextPowerOfTwo(totalArea / atlasWidth));

    std::unique_ptr<AtlasNode> root;
    int attempts = 0;
    for (;;)
    {
        // Each attempt starts from an empty tree. This frees the old nodes, so every item must be
        // inserted again before its node is used.
        root.reset(new AtlasNode(0, 0, float(atlasWidth), float(atlasHeight)));
        bool fitted = true;
        for (int index : order)
        {
            PackItem& item = items[size_t(index)];
            item.node = root->Insert(float(item.width), float(item.height), float(padding), mode != kPackBlit);
            if (!item.node)
            {
                fitted = false;
                break;
            }
        }
        if (fitted)
            break;
        if (atlasWidth == limit && atlasHeight == limit)
        {
            // The atlas can grow no further, so the items shrink by a quarter per attempt, 100 to
            // 75 to 56. Items with a side of 4 or less are left alone.
            for (PackItem& item : items)
                if (item.width > 4 && item.height > 4)
                {
                    item.width = item.width * 3 / 4;
                    item.height = item.height * 3 / 4;
                }
            mode = kPackBlit;
            if (++attempts >= kMaxShrinkAttempts)
                return false;
        }
        else if (atlasWidth == limit || (atlasHeight != limit && atlasWidth >= atlasHeight))
            atlasHeight *= 2;
        else
            atlasWidth *= 2;
    }

    const float W = float(atlasWidth), H = float(atlasHeight);
    for (int i = 0; i < count; ++i)
    {
        const PackItem& item = items[size_t(i)];
        const float x = item.node->x, y = item.node->y;
        // Uses the item's size rather than the node's, so padding stays outside the rectangle. A
        // 64 wide item at x = 64 in an atlas 256 wide gets x = 0.25 and width 0.25.
        rects[i] = Rectf(x / W, y / H, (x + float(item.width)) / W - x / W, (y + float(item.height)) / H - y / H);
    }
    const int atlasFormat = mode == kPackDXT1 ? kTexFormatDXT1 : mode == kPackDXT5 ? kTexFormatDXT5 : kTexFormatARGB32;
    if (!atlas.InitStorage(atlasWidth, atlasHeight, atlasFormat, storageFlags, 1, 0) || !atlas.GetRawImageData())
        return false;
    // Parts that no copy below reaches, such as the padding gaps, hold zeros.
    std::memset(atlas.GetRawImageData(), 0, size_t(atlas.GetCompleteImageSize()) * atlas.GetImageCount());
    Image scratch;
    for (int index : order)
    {
        if (mode == kPackBlit)
            BlitInto(items[size_t(index)], atlas, padding, scratch);
        else
            CopyBlocks(items[size_t(index)], atlas, atlasFormat);
    }
    return true;
}

bool PackTextureAtlas(Texture2D* atlas, int maxAtlasSize, int count, Texture2D* const* textures, Rectf* rects,
                      int padding, bool upload, bool makeNoLongerReadable)
{
    if (!atlas || count < 0 || (count > 0 && (!textures || !rects)))
        return false;
    const int maxSize = std::min(maxAtlasSize, gGraphicsCaps.maxTextureSize);
    std::vector<Texture2D*> unique;
    // Maps each caller slot to its distinct texture, with -1 for null. The list A, null, B, A
    // becomes 0, -1, 1, 0.
    std::vector<int> slotToUnique(size_t(count), -1);
    for (int i = 0; i < count; ++i)
    {
        if (!textures[i])
            continue;
        auto found = std::find(unique.begin(), unique.end(), textures[i]);
        // For a new texture, found is the end, so this is the index push_back is about to fill. It
        // must be computed first, because push_back can invalidate the iterator.
        slotToUnique[size_t(i)] = int(found - unique.begin());
        if (found == unique.end())
            unique.push_back(textures[i]);
    }
    std::vector<Rectf> uniqueRects(unique.size());
    if (!unique.empty() && !PackTexturesIntoAtlas(*atlas, maxSize, int(unique.size()), unique.data(),
                                                  uniqueRects.data(), padding, upload ? 0 : 4))
        return false;
    // Written only after packing succeeded, so a failure leaves the caller's rectangles alone.
    for (int i = 0; i < count; ++i)
        rects[i] = slotToUnique[size_t(i)] < 0 ? Rectf(0, 0, 0, 0) : uniqueRects[size_t(slotToUnique[size_t(i)])];
    if (upload)
    {
        // A DXT atlas skips this and keeps the levels CopyBlocks filled.
        if (!IsCompressedTextureFormat(atlas->GetTextureFormat()))
            atlas->RegenerateMips();
        // Has an effect only together with upload. Both flags are in place before PostLoad runs.
        if (makeNoLongerReadable)
        {
            atlas->SetIsReadable(false);
            atlas->SetIsUnreloadable(true);
        }
        atlas->PostLoad(0);
    }
    return true;
}
