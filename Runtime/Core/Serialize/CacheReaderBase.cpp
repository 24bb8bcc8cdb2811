#include "Runtime/Core/Serialize/CacheReaderBase.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileUtilities.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

uint8_t* CacheReaderBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

uint8_t* CacheWriterBase::GetAddressOfMemory()
{
    ErrorString("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

// ---------------------------------------------------------------- file source

FileCacherRead::FileCacherRead(const std::string& path, int32_t blockSize, int32_t maxBlocks)
    : m_Path(MakeAbsolutePath(path)), m_BlockSize(blockSize), m_MaxBlocks(maxBlocks)
{
    m_FileLength = IsRegularFile(m_Path) ? uint32_t(std::min<size_t>(FileSizeAtPath(m_Path), 0xFFFFFFFFu)) : 0;
    m_File = std::fopen(m_Path.c_str(), "rb");
    if (!m_File)
    {
        ErrorString("Could not open file " + m_Path + " for read");
        m_FileLength = 0;
    }
}

FileCacherRead::~FileCacherRead()
{
    for (auto& entry : m_Blocks)
        FreeMemory(entry.second.data, kMemFile);
    if (m_File)
        std::fclose(m_File);
}

uint32_t FileCacherRead::ValidBytesOfBlock(int32_t block) const
{
    int64_t start = int64_t(block) * m_BlockSize;
    int64_t left = int64_t(m_FileLength) - start;
    if (left <= 0)
        return 0;
    return uint32_t(std::min<int64_t>(left, m_BlockSize));
}

void FileCacherRead::EvictOne()
{
    auto victim = m_Blocks.end();
    for (auto it = m_Blocks.begin(); it != m_Blocks.end(); ++it)
        if (it->second.lockCount == 0 && (victim == m_Blocks.end() || it->second.stamp < victim->second.stamp))
            victim = it;
    if (victim == m_Blocks.end())
        return; // every block is locked: the cache grows instead
    FreeMemory(victim->second.data, kMemFile);
    m_Blocks.erase(victim);
}

void FileCacherRead::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    auto it = m_Blocks.find(block);
    if (it == m_Blocks.end())
    {
        if (int32_t(m_Blocks.size()) >= m_MaxBlocks)
            EvictOne();
        Block fresh;
        fresh.data = static_cast<uint8_t*>(KORVA_MALLOC(kMemFile, size_t(m_BlockSize)));
        uint32_t valid = ValidBytesOfBlock(block);
        if (valid && m_File)
        {
            size_t got = 0;
            if (std::fseek(m_File, long(int64_t(block) * m_BlockSize), SEEK_SET) == 0)
                got = std::fread(fresh.data, 1, valid, m_File);
            if (got < valid)
                std::memset(fresh.data + got, 0, valid - got);
        }
        it = m_Blocks.emplace(block, fresh).first;
    }
    it->second.stamp = ++m_UseCounter;
    it->second.lockCount++;
    *begin = it->second.data;
    *end = it->second.data + ValidBytesOfBlock(block);
}

void FileCacherRead::UnlockCacheBlock(int32_t block)
{
    auto it = m_Blocks.find(block);
    if (it == m_Blocks.end())
        return;
    if (--it->second.lockCount <= 0)
    {
        it->second.lockCount = 0;
        if (int32_t(m_Blocks.size()) > m_MaxBlocks)
            EvictOne();
    }
}

bool FileCacherRead::DirectRead(void* dst, uint32_t position, uint32_t size)
{
    if (position > m_FileLength || size > m_FileLength - position)
    {
        ErrorString("m_FileSize - position < size");
        return false;
    }
    if (!m_File || std::fseek(m_File, long(position), SEEK_SET) != 0)
        return false;
    return std::fread(dst, 1, size, m_File) == size;
}

// ------------------------------------------------------------ memory blocks

MemoryCacherReadBlocks::MemoryCacherReadBlocks(uint8_t** blocks, uint32_t length, int32_t blockSize)
    : m_Blocks(blocks), m_Length(length), m_BlockSize(blockSize)
{
}

void MemoryCacherReadBlocks::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    int64_t start = int64_t(block) * m_BlockSize;
    if (!m_Blocks || block < 0 || start >= m_Length)
    {
        *begin = *end = nullptr;
        return;
    }
    *begin = m_Blocks[block];
    *end = *begin + std::min<int64_t>(m_BlockSize, int64_t(m_Length) - start);
}

bool MemoryCacherReadBlocks::DirectRead(void* dst, uint32_t position, uint32_t size)
{
    if (position > m_Length || size > m_Length - position)
        return false;
    uint8_t* out = static_cast<uint8_t*>(dst);
    while (size)
    {
        uint32_t block = position / uint32_t(m_BlockSize);
        uint32_t inBlock = position - block * uint32_t(m_BlockSize);
        uint32_t n = std::min(size, uint32_t(m_BlockSize) - inBlock);
        std::memcpy(out, m_Blocks[block] + inBlock, n);
        out += n;
        position += n;
        size -= n;
    }
    return true;
}

// -------------------------------------------------------------- byte arrays

void MemoryCacheReader::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    ++m_LockCount;
    size_t start = size_t(block) * kBlockSize;
    if (block < 0 || start >= m_Data.size())
    {
        *begin = *end = nullptr;
        return;
    }
    *begin = const_cast<uint8_t*>(m_Data.data()) + start;
    *end = *begin + std::min<size_t>(m_Data.size() - start, kBlockSize);
}

bool MemoryCacheReader::DirectRead(void* dst, uint32_t position, uint32_t size)
{
    if (position > m_Data.size() || size > m_Data.size() - position)
        return false;
    if (size)
        std::memcpy(dst, m_Data.data() + position, size);
    return true;
}

void MemoryCacheWriter::LockCacheBlock(int32_t block, uint8_t** begin, uint8_t** end)
{
    ++m_LockCount;
    size_t needed = size_t(block) * kBlockSize + kBlockSize;
    if (m_Data.size() < needed)
    {
        if (m_Data.capacity() < needed)
            m_Data.reserve(std::max(needed, m_Data.capacity() * 2));
        m_Data.resize(needed);
    }
    *begin = m_Data.data() + size_t(block) * kBlockSize;
    *end = *begin + kBlockSize;
}

bool MemoryCacheWriter::CompleteWriting(uint32_t size)
{
    m_Data.resize(size);
    // The blocks grew the array by doubling: an array that owns its memory
    // gives back what lies past the final size.
    if (m_Data.owns_data() && m_Data.capacity() != m_Data.size())
    {
        dynamic_array<uint8_t> exact(m_Data.label());
        exact.resize(m_Data.size());
        if (!m_Data.empty())
            std::memcpy(exact.data(), m_Data.data(), m_Data.size());
        m_Data = std::move(exact);
    }
    return true;
}

// ----------------------------------------------------------- resource images

ResourceImage::ResourceImage(const std::string& path, bool lazy) : m_Path(path), m_Lazy(lazy)
{
    if (lazy)
        return;
    size_t size = FileSizeAtPath(path);
    if (size > 0xFFFFFFFFu)
        size = 0;
    m_Size = uint32_t(size);
    m_Data = static_cast<uint8_t*>(KORVA_MALLOC(kMemFile, m_Size ? m_Size : 1));
    if (m_Size && !ReadFileToBuffer(path, m_Data, m_Size))
        ErrorString("Resource image couldn't be loaded completely");
}

ResourceImage::~ResourceImage()
{
    if (m_Data)
        FreeMemory(m_Data, kMemFile);
}
