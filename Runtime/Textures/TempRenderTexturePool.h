#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <set>

class RenderTexture;

// Render targets lent for a moment: a request takes the oldest free texture
// of exactly the requested description or makes a new one; textures left
// unused for more than the given number of frames are destroyed.
class TempRenderTexturePool
{
public:
    enum Flags
    {
        kCubeMap = 1,
        kFromScript = 2,
        kShadowCompareDepth = 4
    };

    ~TempRenderTexturePool();

    RenderTexture* Get(int width, int height, int depthFormat, int colorFormat, uint32_t flags, int readWrite,
                       int antiAliasing);
    void Release(RenderTexture* texture);
    void CollectUnused(int maxAge);
    void DestroyAll();

    size_t GetFreeCount() const { return m_Free.size(); }
    size_t GetTakenCount() const { return m_Taken.size(); }
    int GetCreatedCount() const { return m_CreatedCount; }

private:
    struct FreeEntry
    {
        int32_t frame;
        int32_t instanceID;
    };
    std::list<FreeEntry> m_Free;
    std::set<int32_t> m_Taken;
    int32_t m_CreatedCount = 0;
    int32_t m_Frame = 0;
};

// The engine's pool: null before CreateTempRenderTexturePool and after
// DestroyTempRenderTexturePool.
TempRenderTexturePool* GetTempRenderTexturePool();
void CreateTempRenderTexturePool();
void DestroyTempRenderTexturePool();

// The pixel size of the render manager's current camera, for requests of
// size 0; false when no camera is rendering. None installed: no camera.
typedef bool (*CurrentCameraPixelSizeFunction)(int* width, int* height);
void SetCurrentCameraPixelSizeFunction(CurrentCameraPixelSizeFunction function);

// Run by DestroyAll after every pooled texture is gone, so that holders of
// pooled textures (the grab passes' copies) forget them. None installed:
// nothing to tell.
typedef void (*TemporariesDestroyedFunction)();
void SetTemporariesDestroyedFunction(TemporariesDestroyedFunction function);
