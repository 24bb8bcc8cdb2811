/*
 * Turns a web stream, LZMA-compressed or plain, into named files that are kept in memory blocks or
 * written to the bundle disk cache. FeedData takes the bytes as they arrive; compressed streams
 * decode them into m_Output and pass them on through WriteDecompressed, to a StreamBlockArray or a
 * StreamCacheWriter. The content starts with a directory, which ReadDirectory checks and hands
 * entry by entry to the stream's own AddFile. Memory streams parse it in Complete, while cache
 * streams need it before the first file can be written. A stored error text stops further feeding
 * and the commit, so Complete comes once, after the last FeedData.
 */
#include "Runtime/Player/Streams/FileStream.h"

#include <sys/file.h>

#include <algorithm>
#include <cstring>
#include <new>

extern "C" {
#include <lzma/LzmaDec.h>
}

#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Files/PathNameUtility.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Player/Streams/StreamText.h"
#include "Runtime/Player/Bundles/BundleDiskCache.h"
#include "Runtime/Player/Streams/StreamDigests.h"
#include "Runtime/Player/Streams/UrlParts.h"

namespace
{
const char kDirectoryError[] = "Invalid Korva Web File (Can't read Directory).";
// Five property bytes come first, then the unpacked size, low byte first.
const uint32_t kLzmaHeaderSize = 13;
const size_t kSharedDictionarySize = 8388608;
// The dictionary a stream starts decoding with (less when its own is).
const size_t kInitialDictionarySize = 1048576;

// The 8 MB dictionary most bundles use is served from one buffer kept for
// the life of the process; a second stream decoding at the same time, and
// every other size, gets an ordinary allocation.
std::mutex s_DictionaryMutex;
// The buffer and its flag are read and changed under s_DictionaryMutex while streams decode.
void* s_DictionaryBuffer = nullptr;
bool s_DictionaryInUse = false;

// Frees the shared buffer when statics are destroyed, so no decoder may still be using it by then.
// If the buffer was never made, free receives null and does nothing.
struct DictionaryRelease
{
    ~DictionaryRelease() { std::free(s_DictionaryBuffer); }
} s_DictionaryRelease;

// Serves the LZMA decoder's requests. A request of exactly 8388608 bytes gets the shared buffer if
// it is idle; if it is taken or cannot be made, the request falls through to an ordinary
// allocation. A dictionary that starts at 1048576 bytes and doubles reaches this size at its third
// growth.
void* DecoderAlloc(void*, size_t size)
{
    if (size == kSharedDictionarySize)
    {
        std::lock_guard<std::mutex> lock(s_DictionaryMutex);
        if (!s_DictionaryInUse)
        {
            if (!s_DictionaryBuffer)
                s_DictionaryBuffer = std::malloc(kSharedDictionarySize);
            if (s_DictionaryBuffer)
            {
                s_DictionaryInUse = true;
                return s_DictionaryBuffer;
            }
        }
    }
    return size ? KORVA_MALLOC(kMemFile, size) : nullptr;
}

// Tells the two sources apart by address: the shared buffer is only marked idle, as it came from
// malloc and must not reach KORVA_FREE.
void DecoderFree(void*, void* address)
{
    // A null address would compare equal to a shared buffer that has not been made yet.
    if (!address)
        return;
    {
        std::lock_guard<std::mutex> lock(s_DictionaryMutex);
        if (address == s_DictionaryBuffer)
        {
            s_DictionaryInUse = false;
            return;
        }
    }
    KORVA_FREE(kMemFile, address);
}

ISzAlloc s_DecoderAllocator = {&DecoderAlloc, &DecoderFree};
} // namespace

struct LzmaDecoderState
{
    CLzmaDec decoder;
};

// Reads a big-endian word and steps past it: the bytes 00 00 01 02 give 258. On failure neither
// position nor value changes.
bool ReadStreamU32(const uint8_t* data, uint32_t end, uint32_t& position, uint32_t& value)
{
    // The first test protects the second: with position beyond end the unsigned difference would
    // wrap to a large number and pass.
    if (position > end || end - position < 4)
        return false;
    const uint8_t* p = data + position;
    value = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    position += 4;
    return true;
}

// Reads a zero-terminated name and leaves position after the zero: "ab" at position 4 has length 2
// and moves position to 7. An empty name is accepted here and moves it by one. Without a zero
// before end it fails and position stays.
bool ReadStreamText(const uint8_t* data, uint32_t end, uint32_t& position, std::string& text)
{
    if (position >= end)
        return false;
    const void* zero = std::memchr(data + position, 0, end - position);
    if (!zero)
        return false;
    size_t length = static_cast<const uint8_t*>(zero) - (data + position);
    text.assign(reinterpret_cast<const char*>(data + position), length);
    position += uint32_t(length) + 1;
    return true;
}

// ---- FileStream

bool FileStream::IsSafeEntryName(const std::string& name)
{
    // Cache entries are plain "/"-separated names: no backslash, no empty or
    // "." component, and not the cache's own bookkeeping files.
    if (!IsContainedRelativePath(name) || name.find('\\') != std::string::npos || name == "__info" ||
        name == "__lock" || name.find("//") != std::string::npos || name.back() == '/')
        return false;
    for (const std::string& part : SplitString(name, '/'))
        if (part == ".")
            return false;
    return true;
}

// Parses a count, then for each entry a name, an offset and a size. It is all or nothing: entries
// collect in a local list, and one bad entry sets the directory error and leaves m_Directory
// empty. Truncated data fails in the same way as damaged data, so a caller that parses early has
// to clear the error itself.
bool FileStream::ReadDirectory(const uint8_t* data, uint32_t length)
{
    std::lock_guard<std::recursive_mutex> lock(m_DirectoryMutex);
    m_Directory.clear();
    uint32_t position = 0, count = 0;
    bool ok = ReadStreamU32(data, length, position, count);
    // The smallest entry is an empty name's zero byte and two words: a count
    // the bytes cannot hold is refused before anything is reserved for it.
    ok = ok && count <= (length - position) / 9;
    struct Parsed
    {
        std::string name;
        uint32_t offset, size;
    };
    std::vector<Parsed> parsed;
    if (ok)
        parsed.reserve(count);
    // Offsets count from the start of the content, directory included. The end of an entry is
    // compared in 64 bits because a 32-bit sum could wrap: offset 0xFFFFFFF0 with size 0x20 would
    // give 0x10 and pass.
    const uint64_t total = GetTotalSize();
    for (uint32_t i = 0; ok && i < count; ++i)
    {
        Parsed entry;
        ok = ReadStreamText(data, length, position, entry.name) && ReadStreamU32(data, length, position, entry.offset) &&
             ReadStreamU32(data, length, position, entry.size) && IsSafeEntryName(entry.name) &&
             uint64_t(entry.offset) + entry.size <= total;
        if (ok)
            parsed.push_back(entry);
    }
    if (!ok)
    {
        m_Error = kDirectoryError;
        return false;
    }
    // AddFile decides whether an entry is listed: memory streams leave out one whose bytes have
    // not all come. It takes the directory mutex again, which works because that mutex is
    // recursive.
    for (const Parsed& entry : parsed)
        AddFile(entry.name, entry.offset, entry.offset + entry.size);
    return true;
}

// Parses the directory from the first block alone, so the directory must fit in
// kFileStreamBlockSize bytes. If that block has not been written yet, the result is false and no
// error is set.
bool FileStream::ReadDirectoryFromBlocks(bool silent)
{
    std::lock_guard<std::recursive_mutex> lock(m_DirectoryMutex);
    uint8_t** blocks = GetBlocks();
    if (!blocks || !blocks[0])
        return false;
    // A silent attempt clears the error it caused, but a stream that had already failed must stay
    // failed.
    const bool hadError = !m_Error.empty();
    // Blocks are not cleared when allocated, so parsing stops at the bytes processed so far.
    bool ok = ReadDirectory(blocks[0], std::min(GetProcessedSize(), kFileStreamBlockSize));
    if (!ok && silent && !hadError)
        m_Error.clear();
    return ok;
}

// Runs one checksum through the contents of the listed files, in directory order; the directory's
// own bytes are not part of it. An expected value of 0 turns the check off. Entries without
// blocks, as cache streams list them, are passed over.
void FileStream::CheckCrc()
{
    if (m_ExpectedCrc == 0)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_DirectoryMutex);
    uint32_t crc = 0;
    for (const StreamDirectoryEntry& entry : m_Directory)
    {
        if (!entry.blocks)
            continue;
        uint32_t position = entry.offset;
        while (position < entry.end)
        {
            uint32_t block = position / kFileStreamBlockSize;
            uint32_t inBlock = position % kFileStreamBlockSize;
            // A run ends at the end of the entry or of the block, whichever comes first, as
            // neighbouring blocks are separate allocations.
            uint32_t length = std::min(entry.end - position, kFileStreamBlockSize - inBlock);
            if (!entry.blocks[block])
                break;
            crc = ComputeCrc32(crc, entry.blocks[block] + inBlock, length);
            position += length;
        }
    }
    if (crc != m_ExpectedCrc)
        m_Error = FormatText("CRC Mismatch. Expected %lx, got %lx. Will not load AssetBundle", (unsigned long)m_ExpectedCrc,
                         (unsigned long)crc);
}

// Returns a copy, so the caller can walk it without holding the mutex. The block pointers in it
// still belong to the stream and are valid only as long as the stream lives.
std::vector<StreamDirectoryEntry> FileStream::GetDirectory() const
{
    std::lock_guard<std::recursive_mutex> lock(m_DirectoryMutex);
    return m_Directory;
}

std::string FileStream::GetError() const
{
    std::lock_guard<std::recursive_mutex> lock(m_DirectoryMutex);
    return m_Error;
}

bool FileStream::HasError() const
{
    std::lock_guard<std::recursive_mutex> lock(m_DirectoryMutex);
    return !m_Error.empty();
}

// Replaces the earlier text. An empty text clears the error, which StreamCacheWriter::Write uses
// while it waits for more of the directory.
void FileStream::SetError(const std::string& error)
{
    std::lock_guard<std::recursive_mutex> lock(m_DirectoryMutex);
    m_Error = error;
}

// ---- StreamBlockArray

StreamBlockArray::~StreamBlockArray()
{
    if (!m_Blocks)
        return;
    for (uint32_t i = 0; i < m_Count; ++i)
        if (m_Blocks[i])
            KORVA_FREE(kMemFile, m_Blocks[i]);
    KORVA_FREE(kMemFile, m_Blocks);
}

// Allocates the table of block pointers; the blocks themselves are made by Write when first
// touched. The extra slot covers a partly filled last block and gives size 0 a first slot too. A
// second call would lose the first table, so callers guard it with m_BlocksAllocated.
bool StreamBlockArray::Allocate(uint32_t size)
{
    m_Count = size / kFileStreamBlockSize + 1;
    m_Blocks = static_cast<uint8_t**>(KORVA_MALLOC(kMemFile, sizeof(uint8_t*) * m_Count));
    if (!m_Blocks)
    {
        ConsolePrint("Could not allocate decompress buffer blocks array (size %d)\n", int(size));
        m_Count = 0;
        return false;
    }
    // Null marks a block not made yet; Write and the destructor both depend on it.
    std::memset(m_Blocks, 0, sizeof(uint8_t*) * m_Count);
    return true;
}

// Copies data in, split at block borders. Were blocks 100 bytes long, 170 bytes at offset 250
// would go in as pieces of 50, 100 and 20. It fails beyond the table or when a block cannot be
// allocated, and pieces copied before that stay.
bool StreamBlockArray::Write(uint32_t offset, const uint8_t* data, uint32_t length)
{
    while (length)
    {
        uint32_t block = offset / kFileStreamBlockSize;
        uint32_t inBlock = offset % kFileStreamBlockSize;
        if (block >= m_Count)
            return false;
        if (!m_Blocks[block])
        {
            m_Blocks[block] = static_cast<uint8_t*>(KORVA_MALLOC(kMemFile, kFileStreamBlockSize));
            if (!m_Blocks[block])
            {
                ConsolePrint("Could not allocate small decompress buffer block (size %d)\n", int(kFileStreamBlockSize));
                return false;
            }
        }
        uint32_t piece = std::min(length, kFileStreamBlockSize - inBlock);
        std::memcpy(m_Blocks[block] + inBlock, data, piece);
        data += piece;
        offset += piece;
        length -= piece;
    }
    return true;
}

// ---- CompressedFileStream

CompressedFileStream::CompressedFileStream(uint32_t declaredSize) : m_DeclaredSize(declaredSize) {}

CompressedFileStream::~CompressedFileStream()
{
    ReleaseDecoder();
}

// Can be called repeatedly: Complete calls it and the destructor calls it again. Once
// m_DecoderReady is false, FeedData would read its input as a new header, so nothing may be fed
// after Complete.
void CompressedFileStream::ReleaseDecoder()
{
    if (m_Decoder)
    {
        LzmaDec_Free(&m_Decoder->decoder, &s_DecoderAllocator);
        m_Decoder.reset();
    }
    if (m_Output)
    {
        KORVA_FREE(kMemFile, m_Output);
        m_Output = nullptr;
    }
    m_DecoderReady = false;
}

// The first call must bring the whole 13-byte header, since a shorter piece is refused rather than
// kept. Later calls may bring any length; the decoder keeps its state between them.
void CompressedFileStream::FeedData(const uint8_t* data, uint32_t length)
{
    if (HasError())
        return;
    if (!m_DecoderReady)
    {
        if (length < kLzmaHeaderSize)
        {
            SetError(FormatText("Invalid Korva Web File (LZMA header to short, got %d, needed %d).", int(length),
                            int(kLzmaHeaderSize)));
            return;
        }
        // The size is little-endian: the bytes 00 00 10 00 mean 1048576.
        m_TotalSize = uint32_t(data[5]) | uint32_t(data[6]) << 8 | uint32_t(data[7]) << 16 | uint32_t(data[8]) << 24;
        if (m_TotalSize > m_DeclaredSize)
        {
            SetError(FormatText("Invalid Korva Web File (LZMA header claims %u bytes, the stream declares %u).",
                                m_TotalSize, m_DeclaredSize));
            return;
        }
        // The dictionary is sized from the properties; no match of a
        // stream reaches further back than the stream's own output, so a
        // dictionary larger than the output is never filled and is cut to
        // it: properties that claim gigabytes reserve no more than the
        // content the stream says it holds.
        uint8_t props[LZMA_PROPS_SIZE];
        std::memcpy(props, data, LZMA_PROPS_SIZE);
        uint32_t dictionary = uint32_t(props[1]) | uint32_t(props[2]) << 8 | uint32_t(props[3]) << 16 |
                              uint32_t(props[4]) << 24;
        // A stream of 100000 bytes that claims a 64 MB dictionary gets 100000, written back as the
        // bytes A0 86 01 00. The floor of 4096 is the smallest dictionary the LZMA decoder works
        // with.
        uint32_t needed = std::max<uint32_t>(m_TotalSize, 4096);
        if (dictionary > needed)
            for (int i = 0; i < 4; ++i)
                props[1 + i] = uint8_t(needed >> (8 * i));
        // The dictionary itself starts small and grows with the output
        // (GrowDictionary) up to that size: a stream whose sizes claim
        // gigabytes reserves only as much as its bytes decode to.
        m_Decoder.reset(new LzmaDecoderState());
        LzmaDec_Construct(&m_Decoder->decoder);
        // This call reads the properties and allocates the probability tables only.
        // LzmaDec_Allocate would reserve the full dictionary at once. The dictionary comes from
        // the same allocator, because LzmaDec_Free returns both through it.
        SRes result = LzmaDec_AllocateProbs(&m_Decoder->decoder, props, LZMA_PROPS_SIZE, &s_DecoderAllocator);
        if (result == SZ_OK)
        {
            CLzmaDec& decoder = m_Decoder->decoder;
            decoder.dicBufSize = std::min<SizeT>(decoder.prop.dicSize, kInitialDictionarySize);
            decoder.dic = static_cast<Byte*>(s_DecoderAllocator.Alloc(&s_DecoderAllocator, decoder.dicBufSize));
            if (!decoder.dic)
                result = SZ_ERROR_MEM;
        }
        if (result != SZ_OK)
        {
            SetError(FormatText("Invalid Korva Web File (Couldn't Decode LZMA Header, Error %d, props: %02x%02x%02x%02x%02x)",
                            int(result), data[0], data[1], data[2], data[3], data[4]));
            m_Decoder.reset();
            return;
        }
        LzmaDec_Init(&m_Decoder->decoder);
        m_Output = static_cast<uint8_t*>(KORVA_MALLOC(kMemFile, kFileStreamOutputSize));
        if (!m_Output)
        {
            SetError("Invalid Korva Web File (Decompression Failure).");
            return;
        }
        m_DecoderReady = true;
        // What follows the header in the first piece is already compressed data and is decoded
        // below.
        data += kLzmaHeaderSize;
        length -= kLzmaHeaderSize;
    }
    // The decoder may hold output for input it has already taken (the rest
    // of a long match): it is asked again after the input is used up, until
    // a call produces nothing.
    while (m_Decoded < m_TotalSize && !HasError())
    {
        // room and consumed go in as limits and come back as the bytes produced and the bytes
        // used.
        SizeT room = std::min<uint32_t>(kFileStreamOutputSize, m_TotalSize - m_Decoded);
        // When the rest of the content fits in one output buffer, the decoder is told that the
        // stream ends there.
        ELzmaFinishMode mode = (m_TotalSize - m_Decoded <= kFileStreamOutputSize) ? LZMA_FINISH_END : LZMA_FINISH_ANY;
        SizeT consumed = length;
        ELzmaStatus status;
        // Must come before the decode, which could otherwise reach the end of a dictionary that is
        // still too small and wrap early.
        if (!GrowDictionary(room))
        {
            SetError("Invalid Korva Web File (Decompression Failure).");
            return;
        }
        SRes result = LzmaDec_DecodeToBuf(&m_Decoder->decoder, m_Output, &room, data, &consumed, mode, &status);
        if (result != SZ_OK)
        {
            SetError("Invalid Korva Web File (Decompression Failure).");
            return;
        }
        if (room)
            WriteDecompressed(uint32_t(room));
        // Advanced after the write, because WriteDecompressed takes m_Decoded as the content
        // offset of the first byte in m_Output.
        m_Decoded += uint32_t(room);
        data += consumed;
        length -= uint32_t(consumed);
        if (!room && !consumed)
            break;
    }
}

// Makes sure that the next room bytes fit, or that the dictionary has its full size and may wrap.
// With 1048576 bytes, position 1000000 and room 100000, the end would be 1100000, so it doubles to
// 2097152 unless the properties set a lower limit. If the allocation fails, the old dictionary
// stays in place.
bool CompressedFileStream::GrowDictionary(size_t room)
{
    // Until the dictionary has its full size the decoder never wraps round
    // it: the output so far lies in it from the start, and is moved to a
    // larger one before the next decode could reach its end.
    CLzmaDec& decoder = m_Decoder->decoder;
    if (decoder.dicBufSize >= decoder.prop.dicSize || decoder.dicPos + room < decoder.dicBufSize)
        return true;
    SizeT size = std::min<SizeT>(decoder.prop.dicSize, std::max<SizeT>(decoder.dicBufSize * 2, decoder.dicPos + room));
    Byte* larger = static_cast<Byte*>(s_DecoderAllocator.Alloc(&s_DecoderAllocator, size));
    if (!larger)
        return false;
    // Only the bytes before dicPos have been written. They keep their offsets, so dicPos and the
    // decoder's match distances remain valid in the new buffer.
    std::memcpy(larger, decoder.dic, decoder.dicPos);
    s_DecoderAllocator.Free(&s_DecoderAllocator, decoder.dic);
    decoder.dic = larger;
    decoder.dicBufSize = size;
    return true;
}

// ---- CompressedFileStreamMemory

void CompressedFileStreamMemory::AddFile(const std::string& name, uint32_t offset, uint32_t end)
{
    // A file not yet decoded to its end is left out, so a stream that broke off lists just the
    // files that came whole.
    if (m_Decoded < end)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_DirectoryMutex);
    m_Directory.push_back({name, end, m_Blocks.Blocks(), offset});
}

void CompressedFileStreamMemory::WriteDecompressed(uint32_t length)
{
    // The table waits for the first output, when the header has supplied m_TotalSize. The flag is
    // set before the attempt, so a failed allocation is not tried again.
    if (!m_BlocksAllocated)
    {
        m_BlocksAllocated = true;
        if (!m_Blocks.Allocate(m_TotalSize))
        {
            SetError(FormatText("Could not allocate decompress buffer blocks array (size %d)", int(m_TotalSize)));
            return;
        }
    }
    if (!m_Blocks.Write(m_Decoded, m_Output, length))
        SetError(FormatText("Could not allocate small decompress buffer block (size %d)", int(kFileStreamBlockSize)));
}

// The checksum needs the directory, so that is read first. The decoder is released even after an
// error, while the blocks stay for the listed files.
void CompressedFileStreamMemory::Complete()
{
    if (!HasError())
    {
        ReadDirectoryFromBlocks(false);
        if (!HasError())
            CheckCrc();
    }
    ReleaseDecoder();
}

// ---- UncompressedFileStream

void UncompressedFileStream::AddFile(const std::string& name, uint32_t offset, uint32_t end)
{
    if (m_Received < end)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_DirectoryMutex);
    m_Directory.push_back({name, end, m_Blocks.Blocks(), offset});
}

void UncompressedFileStream::FeedData(const uint8_t* data, uint32_t length)
{
    if (HasError())
        return;
    if (!m_BlocksAllocated)
    {
        m_BlocksAllocated = true;
        if (!m_Blocks.Allocate(m_ExpectedSize))
        {
            SetError(FormatText("Could not allocate decompress buffer blocks array (size %d)", int(m_ExpectedSize)));
            return;
        }
    }
    // Keeps the write position, since m_Received moves on before the bytes are stored.
    uint32_t at = m_Received;
    // Added in 64 bits, as a 32-bit sum could wrap and look smaller than the expected size.
    if (uint64_t(m_Received) + length > m_ExpectedSize)
    {
        m_Received = uint32_t(std::min<uint64_t>(uint64_t(m_Received) + length, 0xFFFFFFFFu));
        ErrorString(FormatText("Processing more than expected, %d < %d", int(m_Received), int(m_ExpectedSize)));
        return;
    }
    m_Received += length;
    if (!m_Blocks.Write(at, data, length))
        SetError(FormatText("Could not allocate small decompress buffer block (size %d)", int(kFileStreamBlockSize)));
}

void UncompressedFileStream::Complete()
{
    if (HasError())
        return;
    ReadDirectoryFromBlocks(false);
    if (!HasError())
        CheckCrc();
}

// ---- StreamCacheWriter

StreamCacheWriter::StreamCacheWriter(FileStream& owner, const std::string& url, int version)
    : m_Owner(owner), m_Url(url), m_Version(version)
{
    // Files are built in a temporary folder that Commit renames into place, so an unfinished
    // download never appears under the bundle's final path.
    m_TempFolder = NewTempFolder();
    if (!m_TempFolder.empty())
        m_LockFile = std::fopen(JoinPath(m_TempFolder, "__lock").c_str(), "wb");
    // Held while the download writes, so that cleaning "Temp" (at start-up
    // of another cache user) sees the folder in use.
    if (m_LockFile)
        flock(fileno(m_LockFile), LOCK_EX | LOCK_NB);
    // Covers both a temporary folder that could not be made and a lock file that would not open.
    if (!m_LockFile)
        m_Owner.SetError("Couldn't write to cache file!");
}

StreamCacheWriter::~StreamCacheWriter()
{
    Discard();
}

// Closes what is open, then deletes the temporary folder unless it was committed. The pointers are
// reset, so a second call closes nothing twice. Through the destructor, an abandoned or failed
// download leaves no folder behind.
void StreamCacheWriter::Discard()
{
    if (m_DataFile)
        std::fclose(m_DataFile);
    m_DataFile = nullptr;
    if (m_LockFile)
        std::fclose(m_LockFile);
    m_LockFile = nullptr;
    if (!m_Committed && !m_TempFolder.empty() && IsDirectory(m_TempFolder))
        DeleteRecursive(m_TempFolder);
}

// Takes the content in order from position 0. Until the directory parses, bytes gather in m_Held
// and the parse starts over with each piece; after that they go directly to WriteChunk.
void StreamCacheWriter::Write(uint32_t position, const uint8_t* data, uint32_t length, uint32_t totalSize)
{
    if (m_Owner.HasError())
        return;
    if (!m_DirectoryRead)
    {
        // The directory leads the content: hold the bytes until it parses.
        if (position != m_Held.size())
            return;
        m_Held.insert(m_Held.end(), data, data + length);
        FileStream& owner = m_Owner;
        if (!owner.ReadDirectory(m_Held.data(), uint32_t(m_Held.size())))
        {
            // A failed parse counts as incomplete while fewer than kFileStreamOutputSize bytes are
            // held and more content is due. Beyond that, the directory error stands and ends the
            // stream.
            if (m_Held.size() < kFileStreamOutputSize && uint64_t(m_Held.size()) < totalSize)
            {
                // Without clearing the error, the next Write would return at its first test.
                owner.SetError("");
                return;
            }
            return; // the directory error stays
        }
        m_DirectoryRead = true;
        NamedCache& cache = GetBundleDiskCache().GetState();
        // Room is sought for the whole stream before the first file is created.
        if (cache.GetBytesFree() < totalSize && !cache.MakeRoom(totalSize))
        {
            m_Owner.SetError("Not enough space in cache to write file.");
            return;
        }
        std::vector<uint8_t> held;
        // The swap empties m_Held, and its memory is freed when this block ends.
        held.swap(m_Held);
        WriteChunk(0, held.data(), uint32_t(held.size()));
        return;
    }
    WriteChunk(position, data, length);
}

// Writes the parts of one chunk to the files they belong to; bytes that no entry covers are
// dropped. One file is open at a time, and it stays open across chunks until its last byte is
// written.
void StreamCacheWriter::WriteChunk(uint32_t position, const uint8_t* data, uint32_t length)
{
    const uint64_t chunkEnd = uint64_t(position) + length;
    bool again = true;
    while (again && !m_Owner.HasError())
    {
        again = false;
        bool skipped = false, closed = false;
        for (const StreamDirectoryEntry& entry : m_Owner.GetDirectory())
        {
            if (entry.end <= position || entry.offset >= chunkEnd || entry.end == entry.offset)
                continue;
            if (m_OpenEntry != entry.name)
            {
                if (!m_OpenEntry.empty())
                {
                    skipped = true;
                    continue;
                }
                m_DataFile = std::fopen(JoinPath(m_TempFolder, entry.name).c_str(), "wb");
                if (!m_DataFile)
                {
                    m_Owner.SetError("Couldn't write to cache file!");
                    return;
                }
                m_OpenEntry = entry.name;
            }
            // For a chunk of 500 bytes at 1000 and an entry from 1200 to 2000, from is 1200 and to
            // is 1500: 300 bytes, taken 200 into the chunk, go to the start of the file.
            uint32_t from = std::max(position, entry.offset);
            uint32_t to = uint32_t(std::min<uint64_t>(chunkEnd, entry.end));
            if (std::fseek(m_DataFile, long(from - entry.offset), SEEK_SET) != 0 ||
                std::fwrite(data + (from - position), 1, to - from, m_DataFile) != to - from)
            {
                m_Owner.SetError("Couldn't write to cache file!");
                return;
            }
            m_BytesWritten += to - from;
            // Closing at the entry's last byte lets the next entry open its file.
            if (to == entry.end)
            {
                std::fclose(m_DataFile);
                m_DataFile = nullptr;
                m_OpenEntry.clear();
                closed = true;
            }
        }
        // Entries left for another pass get it once the open one is closed;
        // without progress another pass would change nothing.
        again = skipped && closed;
    }
}

// Completes the temporary folder and moves it to the bundle's final path. After an error, or when
// already committed, it does nothing; a directory that never parsed becomes an error here. Until
// the rename succeeds, a failure leaves m_Committed false, so Discard still removes the temporary
// folder.
void StreamCacheWriter::Commit()
{
    if (m_Owner.HasError() || m_Committed || m_TempFolder.empty())
        return;
    if (!m_DirectoryRead)
    {
        m_Owner.SetError(kDirectoryError);
        return;
    }
    if (m_DataFile)
    {
        std::fclose(m_DataFile);
        m_DataFile = nullptr;
    }
    NamedCache& cache = GetBundleDiskCache().GetState();
    CreateFolderChain(cache.GetPath());
    std::vector<std::string> names;
    for (const StreamDirectoryEntry& entry : m_Owner.GetDirectory())
    {
        names.push_back(entry.name);
        // Empty entries overlap no chunk: their files are made here.
        std::string path = JoinPath(m_TempFolder, entry.name);
        if (!IsRegularFile(path))
            if (FILE* empty = std::fopen(path.c_str(), "wb"))
                std::fclose(empty);
    }
    size_t infoSize = WriteBundleInfo(m_TempFolder, names, int64_t(time(nullptr)));
    if (!infoSize)
    {
        m_Owner.SetError("Couldn't write cache header file.");
        return;
    }
    m_BytesWritten += uint32_t(infoSize);
    std::string folder = GetBundleFolderPath(m_Url, m_Version);
    // rename cannot replace a folder that has files in it, so an earlier copy of this bundle goes
    // first.
    if (IsDirectory(folder) && DeleteRecursive(folder) != 0)
    {
        m_Owner.SetError("Couldn't remove existing cached file.");
        return;
    }
    // The lock file is closed and removed before the move, so that it does not end up among the
    // cached files.
    if (m_LockFile)
        std::fclose(m_LockFile);
    m_LockFile = nullptr;
    std::remove(JoinPath(m_TempFolder, "__lock").c_str());
    if (std::rename(m_TempFolder.c_str(), folder.c_str()) != 0)
    {
        m_Owner.SetError("Couldn't move cache data into place.");
        return;
    }
    m_Committed = true;
    for (const std::string& name : names)
        SetNoBackupFlagOnFile(JoinPath(folder, name), true);
    ConsolePrint("%s cached to %s\n", RedactUrlCredentials(m_Url).c_str(), folder.c_str());
    // The registered size includes the info file, added to m_BytesWritten above.
    cache.RegisterFolder(folder, m_BytesWritten);
}

// ---- disk-cache kinds

CompressedFileStreamDiskCache::CompressedFileStreamDiskCache(const std::string& url, int version, uint32_t declaredSize)
    : CompressedFileStream(declaredSize), m_Writer(*this, url, version)
{
}

// Lists the entry before its content has arrived, because the writer needs the names and ranges to
// sort the bytes that follow. There are no blocks to point to: the data goes to disk.
void CompressedFileStreamDiskCache::AddFile(const std::string& name, uint32_t offset, uint32_t end)
{
    std::lock_guard<std::recursive_mutex> lock(m_DirectoryMutex);
    m_Directory.push_back({name, end, nullptr, offset});
}

void CompressedFileStreamDiskCache::WriteDecompressed(uint32_t length)
{
    m_Writer.Write(m_Decoded, m_Output, length, m_TotalSize);
}

// Commit returns at once if the stream has failed, and the writer's destructor then clears the
// temporary folder.
void CompressedFileStreamDiskCache::Complete()
{
    m_Writer.Commit();
    ReleaseDecoder();
}

UncompressedFileStreamDiskCache::UncompressedFileStreamDiskCache(const std::string& url, int version)
    : m_Writer(*this, url, version)
{
}

void UncompressedFileStreamDiskCache::AddFile(const std::string& name, uint32_t offset, uint32_t end)
{
    std::lock_guard<std::recursive_mutex> lock(m_DirectoryMutex);
    m_Directory.push_back({name, end, nullptr, offset});
}

void UncompressedFileStreamDiskCache::FeedData(const uint8_t* data, uint32_t length)
{
    if (HasError())
        return;
    if (uint64_t(m_Received) + length > m_ExpectedSize)
    {
        m_Received = uint32_t(std::min<uint64_t>(uint64_t(m_Received) + length, 0xFFFFFFFFu));
        ErrorString(FormatText("Processing more than expected, %d < %d", int(m_Received), int(m_ExpectedSize)));
        return;
    }
    while (length)
    {
        // Small pieces limit how much the writer gathers before it tries the directory. m_Received
        // moves on after each write, since it is the position of the piece being written.
        uint32_t piece = std::min(length, kFileStreamOutputSize);
        m_Writer.Write(m_Received, data, piece, m_ExpectedSize);
        m_Received += piece;
        data += piece;
        length -= piece;
    }
}

void UncompressedFileStreamDiskCache::Complete()
{
    m_Writer.Commit();
}
