#pragma once

#include <vector>

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"

class Camera;
class RenderTexture;
class TreeDatabase;

// One render texture holding an image of every tree prototype side by side,
// drawn by a hidden orthographic camera from the viewing camera's pitch and
// yaw; the far trees' billboards are cut from it. The images are drawn
// again when the viewing camera turns by a tenth of a degree or more, or
// when the texture was lost.
class TreeImposterAtlas
{
public:
    explicit TreeImposterAtlas(TreeDatabase& database);
    ~TreeImposterAtlas();
    TreeImposterAtlas(const TreeImposterAtlas&) = delete;
    TreeImposterAtlas& operator=(const TreeImposterAtlas&) = delete;

    // Draws the images again when the viewing camera turned or the texture
    // was lost. True when it drew them.
    bool UpdateImages(Camera& viewer);
    // p = 1 - cos(pitch) and the squash factor q from the cached pitch.
    void GetPitchFactors(float& p, float& q) const;

    bool IsUsable() const { return m_Usable; }
    RenderTexture* GetTexture() const;
    Camera* GetCamera() const;
    const std::vector<Rectf>& GetAreas() const { return m_Areas; }
    const Matrix4x4f& GetCameraMatrix() const { return m_CameraMatrix; }

    // True when a turn from the cached angles to these (radians) is below a
    // tenth of a degree in both; never before the first update.
    bool IsWithinCachedAngles(float pitch, float yaw) const;

private:
    void RenderPrototypeImage(int index);

    TreeDatabase& m_Database;
    std::vector<Rectf> m_Areas;
    int m_Camera = 0;
    int m_Texture = 0;
    bool m_Usable = false;
    float m_CachedPitch;
    float m_CachedYaw;
    int m_ImageHeight = 256;
    int m_MaximumWidth = 2048;
    Matrix4x4f m_CameraMatrix;
};
