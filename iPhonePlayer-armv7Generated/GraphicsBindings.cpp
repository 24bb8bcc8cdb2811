// The native halves of the managed GL (immediate drawing, the device's
// matrices and their save stacks), MaterialPropertyBlock (script-owned
// property blocks) and GeometryUtility (frustum planes and the box test).

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraUtils.h"
#include "Runtime/Camera/RenderLoops/ForwardLightSetup.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/IMGUI/DrawGUITexture.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Geometry/Mesh/Mesh.h"
#include "Runtime/Geometry/Utilities/BoundsGeometry.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceStats.h"
#include "Runtime/GfxDevice/MaterialPropertyBlock.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/ImmediateDrawing.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"
#include "iPhonePlayer-armv7Generated/EngineBindings.h"
#include "iPhonePlayer-armv7Generated/RenderingBindingSupport.h"
#include "iPhonePlayer-armv7Generated/ScriptOwnedRecords.h"

namespace
{
// ---- GL -----------------------------------------------------------------------

// The calls run between the frame's rendering steps; without a device (a
// player started without graphics) they do nothing.
GfxDevice* Device()
{
    // The pointer can be null, so each caller tests it before use.
    return GetGfxDevicePtr();
}

void GL_Vertex3(float x, float y, float z)
{
    if (GfxDevice* device = Device())
        device->ImmediateVertex(x, y, z);
}

void GL_INTERNAL_CALL_Vertex(const Vector3f* v)
{
    // Forwards to the three-float form, which holds the device check.
    GL_Vertex3(v->x, v->y, v->z);
}

void GL_INTERNAL_CALL_Color(const ColorRGBAf* c)
{
    if (GfxDevice* device = Device())
        device->ImmediateColor(c->r, c->g, c->b, c->a);
}

void GL_TexCoord3(float x, float y, float z)
{
    // Sets the coordinate on all texture units, whereas the MultiTexCoord calls below set one unit
    // only.
    if (GfxDevice* device = Device())
        device->ImmediateTexCoordAll(x, y, z);
}

void GL_TexCoord2(float x, float y)
{
    // A two-part coordinate is the three-part one with z at 0.
    GL_TexCoord3(x, y, 0.0f);
}

void GL_INTERNAL_CALL_TexCoord(const Vector3f* v)
{
    GL_TexCoord3(v->x, v->y, v->z);
}

void GL_MultiTexCoord3(int unit, float x, float y, float z)
{
    if (GfxDevice* device = Device())
        device->ImmediateTexCoord(unit, x, y, z);
}

void GL_MultiTexCoord2(int unit, float x, float y)
{
    GL_MultiTexCoord3(unit, x, y, 0.0f);
}

void GL_INTERNAL_CALL_MultiTexCoord(int unit, const Vector3f* v)
{
    GL_MultiTexCoord3(unit, v->x, v->y, v->z);
}

// The scripts' primitive codes are desktop OpenGL's enumerants.
void GL_Begin(int mode)
{
    int primitive;
    // The mode is checked before the device, so a wrong code raises its exception even in a player
    // without graphics. Only these four codes are taken; OpenGL's line strip, 3, is refused for
    // instance.
    switch (mode)
    {
    case 1:
        primitive = kPrimitiveLines;
        break;
    case 4:
        primitive = kPrimitiveTriangles;
        break;
    case 5:
        primitive = kPrimitiveTriangleStrip;
        break;
    case 7:
        primitive = kPrimitiveQuads;
        break;
    default:
        // No primitive has been chosen on this path, so it relies on the raise leaving the
        // function.
        RaiseKorvaException("Invalid mode for GL.Begin");
    }
    if (GfxDevice* device = Device())
        device->ImmediateBegin(primitive);
}

void GL_End()
{
    if (GfxDevice* device = Device())
        device->ImmediateEnd();
}

void GL_LoadOrtho()
{
    // The helper takes no device argument, so the check has to be made here.
    if (Device())
        LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false);
}

void GL_LoadPixelMatrix()
{
    // The pixel rectangle is that of the camera now rendering; outside a camera's rendering there
    // is none, and the matrix stays as it was.
    Camera* camera = HasRenderManager() ? GetRenderManager().GetCurrentCamera() : nullptr;
    if (camera && Device())
        LoadPixelMatrixForRect(camera->GetPixelRect(), true);
}

void GL_LoadPixelMatrixArgs(float left, float right, float bottom, float top)
{
    // Turns the four edges into origin and size: left 10, right 110, bottom 20, top 70 give x 10,
    // y 20, width 100, height 50. If top lies below bottom the height is negative.
    if (Device())
        LoadPixelMatrixForRect(Rectf(left, bottom, right - left, top - bottom), true);
}

// x and y to the nearest pixel (halves upward); width and height by adding
// 0.5 and truncating, never below 0.
void GL_INTERNAL_CALL_Viewport(const Rectf* rect)
{
    GfxDevice* device = Device();
    if (!device)
        return;
    // Floor rather than a plain cast keeps the rounding the same on both sides of zero: 10.5 gives
    // 11 and -1.2 gives -1, where a cast would make the latter 0.
    const int x = int(std::floor(rect->x + 0.5f));
    const int y = int(std::floor(rect->y + 0.5f));
    // The cast truncates toward zero: 99.6 gives 100. A width of -3 becomes -2 and is then raised
    // to 0, so the device is not given a negative size.
    const int width = std::max(0, int(rect->width + 0.5f));
    const int height = std::max(0, int(rect->height + 0.5f));
    device->SetViewport(x, y, width, height);
}

void GL_INTERNAL_CALL_LoadProjectionMatrix(const Matrix4x4f* matrix)
{
    if (GfxDevice* device = Device())
        device->SetProjectionMatrix(*matrix);
}

void GL_LoadIdentity()
{
    // Replaces the view matrix with a default-constructed one; the projection is not touched.
    if (GfxDevice* device = Device())
        device->SetViewMatrix(Matrix4x4f());
}

void GL_INTERNAL_get_modelview(Matrix4x4f* out)
{
    // Reads the combined world and view matrix, while the setter below writes to the view matrix.
    // Without a device a default-constructed matrix is returned, so the script's variable is
    // filled in either case.
    if (GfxDevice* device = Device())
        device->GetWorldViewMatrix(*out);
    else
        *out = Matrix4x4f();
}

void GL_INTERNAL_set_modelview(const Matrix4x4f* matrix)
{
    if (GfxDevice* device = Device())
        device->SetViewMatrix(*matrix);
}

void GL_INTERNAL_CALL_MultMatrix(const Matrix4x4f* matrix)
{
    // The script's matrix is handed over as the world matrix as it stands; no product with an
    // earlier one is formed here.
    if (GfxDevice* device = Device())
        device->SetWorldMatrix(*matrix);
}

void GL_PushMatrix()
{
    // No device check here, unlike most GL calls: the save stack is reached through its own
    // functions. Each push needs its PopMatrix.
    GLPushMatrix();
}

void GL_PopMatrix()
{
    GLPopMatrix();
}

// The OpenGL ES device takes the script's projection as it is: its clip
// space is the script's, and render textures are not drawn upside down, so
// the render-into-texture flag changes nothing here.
Matrix4x4f GL_INTERNAL_CALL_GetGPUProjectionMatrix(const Matrix4x4f* projection, MonoBoolean)
{
    return *projection;
}

MonoBoolean GL_get_wireframe()
{
    GfxDevice* device = Device();
    // Without a device the answer is false.
    return device && device->GetWireframe();
}

void GL_set_wireframe(MonoBoolean enable)
{
    if (GfxDevice* device = Device())
        device->SetWireframe(enable != 0);
}

MonoBoolean GL_get_sRGBWrite()
{
    GfxDevice* device = Device();
    return device && device->GetSRGBWrite();
}

void GL_set_sRGBWrite(MonoBoolean enable)
{
    if (GfxDevice* device = Device())
        device->SetSRGBWrite(enable != 0);
}

void GL_SetRevertBackfacing(MonoBoolean enable)
{
    if (GfxDevice* device = Device())
        device->SetRevertBackfacing(enable != 0);
}

void GL_INTERNAL_CALL_Internal_Clear(MonoBoolean clearDepth, MonoBoolean clearColor, const ColorRGBAf* color,
                                     float depth)
{
    if (!Device())
        return;
    // The stencil buffer is cleared together with depth and has no flag of its own: depth alone
    // sets two flags, colour alone one, both together three. The stencil is cleared to 0, the last
    // argument below.
    const uint32_t flags = (clearColor ? kGfxClearColor : 0) | (clearDepth ? kGfxClearDepth | kGfxClearStencil : 0);
    const float values[4] = {color->r, color->g, color->b, color->a};
    GfxClear(flags, values, depth, 0);
}

void GL_ClearWithSkybox(MonoBoolean clearDepth, ScriptingObjectPtr cameraObject)
{
    // An object that does not resolve to a camera is ignored without a message.
    Camera* camera = static_cast<Camera*>(ScriptingObjectToObject(cameraObject, Camera::GetClassIDStatic()));
    if (camera)
        camera->DrawSkyboxForCamera(clearDepth);
}

void GL_InvalidateState()
{
    // The matrices are saved around the invalidation and restored after it, so the script's
    // transforms survive. Push and pop both stand outside the device check, which keeps the stack
    // balanced without a device.
    GLPushMatrix();
    if (GfxDevice* device = Device())
        device->InvalidateState();
    GLPopMatrix();
}

void GL_IssuePluginEvent(int eventID)
{
    if (GfxDevice* device = Device())
        device->InsertPluginEvent(eventID);
}

// ---- MaterialPropertyBlock ------------------------------------------------------

// A script's block: the engine's property block and the count of its
// owners.
struct ScriptPropertyBlock
{
    MaterialPropertyBlock block;
    // Starts at 1 for the managed object itself, the count that DestroyBlock gives back.
    std::atomic<int> references{1};
};

// Ties each managed block object to its native record. Lookups go through Find, which is how a
// handle without a live record is told apart.
ScriptOwnedRecords<ScriptPropertyBlock> s_Blocks;

// An empty, freed or forged handle raises the null-reference exception with
// an empty message.
MaterialPropertyBlock& SelfBlock(ScriptingObjectPtr self)
{
    // The reference returned is good only until DestroyBlock frees the record, so callers use it
    // within the one call.
    ScriptPropertyBlock* block = s_Blocks.Find(self);
    if (!block)
        RaiseNullReferenceException("%s", "");
    return block->block;
}

void MaterialPropertyBlock_InitBlock(ScriptingObjectPtr self)
{
    // The store takes over the new record for this managed object; DestroyBlock is its counterpart
    // and frees it.
    s_Blocks.Adopt(RequireNonNull(self), new ScriptPropertyBlock);
}

// Drops the managed object's count and frees the block at 0. The managed
// handle is cleared, so a second release of the same object does nothing.
void MaterialPropertyBlock_DestroyBlock(ScriptingObjectPtr self)
{
    ScriptPropertyBlock* block = s_Blocks.Release(self);
    // fetch_sub gives the count before the subtraction, so 1 means this was the last owner. The
    // ordering makes the other owners' writes visible to the thread that deletes.
    if (!block || block->references.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The store must forget the record before its memory goes, or it would go on listing a freed
    // pointer.
    s_Blocks.Forget(block);
    delete block;
}

void MaterialPropertyBlock_AddFloat(ScriptingObjectPtr self, int nameID, float value)
{
    SelfBlock(self).AddFloat(nameID, value);
}

void MaterialPropertyBlock_INTERNAL_CALL_AddVector(ScriptingObjectPtr self, int nameID, const Vector4f* value)
{
    // The block takes four floats in a row, so the vector's parts are laid out in an array first.
    const float v[4] = {value->x, value->y, value->z, value->w};
    SelfBlock(self).AddVector(nameID, v);
}

void MaterialPropertyBlock_INTERNAL_CALL_AddColor(ScriptingObjectPtr self, int nameID, const ColorRGBAf* color)
{
    SelfBlock(self).AddColor(nameID, *color);
}

void MaterialPropertyBlock_INTERNAL_CALL_AddMatrix(ScriptingObjectPtr self, int nameID, const Matrix4x4f* matrix)
{
    SelfBlock(self).AddMatrix(nameID, matrix->GetPtr());
}

void MaterialPropertyBlock_AddTexture(ScriptingObjectPtr self, int nameID, ScriptingObjectPtr texture)
{
    // The block is resolved before the texture, so a dead block raises even if the texture is bad
    // too. A bad texture is only logged and leaves the block as it was.
    MaterialPropertyBlock& block = SelfBlock(self);
    Texture* resolved = static_cast<Texture*>(ScriptingObjectToObject(texture, Texture::GetClassIDStatic()));
    if (!resolved)
    {
        ErrorString("Invalid argument for AddTexture()");
        return;
    }
    // What goes into the block is the texture's id and dimension, not the object, which is why
    // GetTexture has to look the texture up again by id.
    block.AddTexture(nameID, TextureDimension(resolved->GetDimension()), resolved->GetTextureID());
}

ScriptingObjectPtr MaterialPropertyBlock_GetTexture(ScriptingObjectPtr self, int nameID)
{
    const TextureID id = SelfBlock(self).GetTexture(nameID);
    // An id of 0 means that the block holds no texture under this name, and the script gets null.
    return id ? GetOrCreateManagedWrapper(Texture::FindTextureByID(id)) : nullptr;
}

float MaterialPropertyBlock_GetFloat(ScriptingObjectPtr self, int nameID)
{
    // A name the block does not hold comes back as null here and as 0 to the script, so a script
    // cannot tell it from a stored 0. GetVector does the same with four zeroes.
    const float* value = SelfBlock(self).GetFloat(nameID);
    return value ? *value : 0.0f;
}

Vector4f MaterialPropertyBlock_GetVector(ScriptingObjectPtr self, int nameID)
{
    const float* value = SelfBlock(self).GetVector(nameID);
    return value ? Vector4f(value[0], value[1], value[2], value[3]) : Vector4f(0, 0, 0, 0);
}

Matrix4x4f MaterialPropertyBlock_GetMatrix(ScriptingObjectPtr self, int nameID)
{
    const float* value = SelfBlock(self).GetMatrix(nameID);
    // Stays default-constructed when the name is not in the block; otherwise all 16 floats are
    // copied over it.
    Matrix4x4f result;
    if (value)
        std::copy(value, value + 16, result.GetPtr());
    return result;
}

void MaterialPropertyBlock_Clear(ScriptingObjectPtr self)
{
    SelfBlock(self).Clear();
}

// ---- Graphics -----------------------------------------------------------------

// The queued-draw records scripts pass by reference.
struct ScriptDrawMeshTRArguments
{
    // Field order and widths follow the managed struct, with the two shadow flags as 32-bit
    // integers: 4 + 4 + 16 + 12 + 4 + 4 = 44 bytes.
    int32_t layer;
    int32_t submeshIndex;
    Quaternionf rotation;
    Vector3f position;
    int32_t castShadows;
    int32_t receiveShadows;
};
// Catches a changed size at compile time, but not two fields of equal size trading places, so the
// order must be kept by hand.
static_assert(sizeof(ScriptDrawMeshTRArguments) == 44, "the managed record is 44 bytes");

struct ScriptDrawMeshMatrixArguments
{
    // Same idea with a whole matrix in place of rotation and position: 4 + 4 + 64 + 4 + 4 = 80
    // bytes.
    int32_t layer;
    int32_t submeshIndex;
    Matrix4x4f matrix;
    int32_t castShadows;
    int32_t receiveShadows;
};
static_assert(sizeof(ScriptDrawMeshMatrixArguments) == 80, "the managed record is 80 bytes");

// Queues the mesh for the next rendering; a given block is copied into the
// queued renderer, so later changes to it do not reach this draw.
void QueueMeshDraw(const Matrix4x4f& matrix, int layer, int submeshIndex, bool castShadows, bool receiveShadows,
                   ScriptingObjectPtr block, ScriptingObjectPtr material, ScriptingObjectPtr mesh,
                   ScriptingObjectPtr camera)
{
    // The camera and mesh are handed on as they resolve, null included; this function does not
    // refuse a draw itself.
    Camera* resolvedCamera = static_cast<Camera*>(ScriptingObjectToObject(camera, Camera::GetClassIDStatic()));
    Mesh* resolvedMesh = static_cast<Mesh*>(ScriptingObjectToObject(mesh, Mesh::GetClassIDStatic()));
    // The material goes over by instance id rather than as a pointer, so the queued draw finds it
    // through the id.
    MeshIntermediateRenderer* renderer =
        DrawMeshIntermediate(matrix, resolvedMesh, PPtr<Korva::Material>(GetScriptingObjectInstanceID(material)), layer,
                             castShadows, receiveShadows, submeshIndex, resolvedCamera);
    // Nothing may have been queued, and the block is optional; the properties are set only when
    // both are there. A missing block raises nothing here, unlike in the block's own methods.
    if (renderer)
        if (MaterialPropertyBlock* properties = ScriptingObjectToPropertyBlock(block))
            renderer->SetPropertyBlock(*properties);
}

void Graphics_Internal_DrawMeshTR(const ScriptDrawMeshTRArguments* arguments, ScriptingObjectPtr block,
                                  ScriptingObjectPtr material, ScriptingObjectPtr mesh, ScriptingObjectPtr camera)
{
    Matrix4x4f matrix;
    // Built from position and rotation only, so this form carries no scale; scripts that need one
    // use the matrix form.
    matrix.SetTR(arguments->position, arguments->rotation);
    QueueMeshDraw(matrix, arguments->layer, arguments->submeshIndex, arguments->castShadows != 0,
                  arguments->receiveShadows != 0, block, material, mesh, camera);
}

void Graphics_Internal_DrawMeshMatrix(const ScriptDrawMeshMatrixArguments* arguments, ScriptingObjectPtr block,
                                      ScriptingObjectPtr material, ScriptingObjectPtr mesh, ScriptingObjectPtr camera)
{
    QueueMeshDraw(arguments->matrix, arguments->layer, arguments->submeshIndex, arguments->castShadows != 0,
                  arguments->receiveShadows != 0, block, material, mesh, camera);
}

// The pass of the last Material.SetPass, or the logged refusal.
const VertexChannelMap* PassForImmediateDraw()
{
    // The channel map says which vertex data the current pass reads, so an immediate draw cannot
    // go ahead without it. Null tells the caller that the refusal is already logged.
    const VertexChannelMap* channels = GetCurrentScriptPassChannels();
    if (!channels)
        ErrorString("DrawMesh requires material.SetPass before!");
    return channels;
}

void Graphics_INTERNAL_CALL_Internal_DrawMeshNow1(ScriptingObjectPtr mesh, const Vector3f* position,
                                                  const Quaternionf* rotation, int submeshIndex)
{
    const VertexChannelMap* channels = PassForImmediateDraw();
    if (!channels)
        return;
    // The pass is checked first, so a missing pass is only logged, whatever the mesh is. A mesh
    // that does not resolve raises here, which is what makes the dereference valid.
    Mesh& resolved = *static_cast<Mesh*>(ScriptingObjectToObjectOrThrow(mesh, Mesh::GetClassIDStatic()));
    DrawMeshWithPositionRotation(*channels, resolved, *position, *rotation, submeshIndex);
}

void Graphics_INTERNAL_CALL_Internal_DrawMeshNow2(ScriptingObjectPtr mesh, const Matrix4x4f* matrix, int submeshIndex)
{
    const VertexChannelMap* channels = PassForImmediateDraw();
    if (!channels)
        return;
    Mesh& resolved = *static_cast<Mesh*>(ScriptingObjectToObjectOrThrow(mesh, Mesh::GetClassIDStatic()));
    DrawMeshWithMatrix(*channels, resolved, *matrix, submeshIndex);
}

void Graphics_DrawProcedural(int topology, int vertexCount, int instanceCount)
{
    DrawProcedural(topology, vertexCount, instanceCount);
}

// A buffer's render texture, resolved by id among render textures only; its
// surface must be one of that texture's own, since the handle is a script's
// to write. Null for a screen buffer; false when the buffer is not genuine.
bool ResolveRenderBuffer(const ScriptingRenderBuffer& buffer, RenderTexture*& texture)
{
    texture = nullptr;
    // Id 0 is the mark of a screen buffer, the same one that WriteActiveBuffer writes.
    if (buffer.renderTextureInstanceID == 0)
        return true;
    texture = static_cast<RenderTexture*>(ObjectFromInstanceID(buffer.renderTextureInstanceID));
    // Instance ids cover all kinds of objects, so the type must be confirmed before any
    // RenderTexture member is used.
    if (texture && !texture->IsDerivedFrom(RenderTexture::GetClassIDStatic()))
        texture = nullptr;
    // An id that leads to no render texture, such as that of a destroyed one, is treated like a
    // screen buffer; the callers decide what that means for them.
    if (!texture)
        return true;
    if (texture->OwnsSurface(buffer.surface))
        return true;
    ErrorString("SetRenderTarget: the buffer's surface does not belong to its render texture");
    return false;
}

// Both present: true with the textures resolved. A screen buffer mixed with
// a texture buffer logs and gives false, as does a forged buffer; neither
// present selects the back buffer and gives false.
bool ResolveTargetPair(const ScriptingRenderBuffer& color, const ScriptingRenderBuffer& depth,
                       RenderTexture*& colorTexture)
{
    RenderTexture* depthTexture = nullptr;
    // Each surface is checked against its own texture only, so colour and depth may come from two
    // different render textures. A refused buffer has been logged already.
    if (!ResolveRenderBuffer(color, colorTexture) || !ResolveRenderBuffer(depth, depthTexture))
        return false;
    if (colorTexture && !depthTexture)
    {
        ErrorString("SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set "
                    "depth buffer from the screen.");
        return false;
    }
    if (!colorTexture && depthTexture)
    {
        ErrorString("SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to set "
                    "color buffer from the screen.");
        return false;
    }
    // The mixed cases have left above, so no colour texture here means no depth texture either.
    if (!colorTexture)
    {
        RenderTexture::SetActive(nullptr, 0, -1, 0);
        return false;
    }
    return true;
}

void Graphics_Internal_SetRTBuffer(const ScriptingRenderBuffer* color, const ScriptingRenderBuffer* depth)
{
    RenderTexture* colorTexture = nullptr;
    // False means the matter is settled, either logged or with the back buffer already selected,
    // so there is nothing left to do.
    if (!ResolveTargetPair(*color, *depth, colorTexture))
        return;
    RenderSurfaceHandle colors[1] = {color->surface};
    RenderTexture::SetActiveTargets(1, colors, depth->surface, colorTexture, 0, -1, 0);
}

void Graphics_Internal_SetRTBuffers(ScriptingArrayPtr colorBuffers, const ScriptingRenderBuffer* depth)
{
    // A null array counts as 0 and is refused together with empty ones and those over four, which
    // also keeps the loop within the four-entry array below.
    const int count = colorBuffers ? GetScriptingArrayLength(colorBuffers) : 0;
    if (count <= 0 || count > 4)
    {
        ErrorString("Invalid color buffer count for SetRenderTarget");
        return;
    }
    const ScriptingRenderBuffer* buffers = static_cast<const ScriptingRenderBuffer*>(
        ScriptingArrayElementAddress(colorBuffers, 0, sizeof(ScriptingRenderBuffer)));
    RenderTexture* colorTexture = nullptr;
    // The first colour buffer decides together with the depth buffer. If both are the screen's,
    // the back buffer is selected and the later entries are not looked at.
    if (!ResolveTargetPair(buffers[0], *depth, colorTexture))
        return;
    // The later entries are held to the first's rule: a buffer that names no
    // render texture carries a surface no texture vouches for, so it never
    // reaches the device.
    RenderSurfaceHandle colors[4] = {};
    // All entries are checked before the device is told anything: with three buffers of which the
    // second has id 0, the error is logged and the targets stay as they were.
    for (int i = 0; i < count; ++i)
    {
        RenderTexture* texture = nullptr;
        if (!ResolveRenderBuffer(buffers[i], texture))
            return;
        if (!texture)
        {
            ErrorString("SetRenderTarget can only mix color & depth buffers from RenderTextures. You're trying to "
                        "set color buffer from the screen.");
            return;
        }
        colors[i] = buffers[i].surface;
    }
    // The first entry's texture is passed to stand for the whole set; the others contribute their
    // surfaces only.
    RenderTexture::SetActiveTargets(count, colors, depth->surface, colorTexture, 0, -1, 0);
}

void WriteActiveBuffer(ScriptingRenderBuffer* out, bool color)
{
    RenderTexture* active = RenderTexture::GetActive();
    GfxDevice* device = Device();
    // With no active render texture the buffer is written as id 0 and no surface, which
    // ResolveRenderBuffer reads as the screen. A script can thus store the active buffers and set
    // them again later.
    if (!active || !device)
    {
        out->renderTextureInstanceID = 0;
        out->surface = nullptr;
        return;
    }
    out->renderTextureInstanceID = active->GetInstanceID();
    // Only the first colour target is reported, even when several are set.
    out->surface = color ? device->GetActiveRenderColorSurface(0) : device->GetActiveRenderDepthSurface();
}

void Graphics_GetActiveColorBuffer(ScriptingRenderBuffer* out)
{
    WriteActiveBuffer(out, true);
}

void Graphics_GetActiveDepthBuffer(ScriptingRenderBuffer* out)
{
    WriteActiveBuffer(out, false);
}

RenderTexture* ToRenderTexture(ScriptingObjectPtr object)
{
    // Null, and objects that are not render textures, give null, which the callers pass on.
    return static_cast<RenderTexture*>(ScriptingObjectToObject(object, RenderTexture::GetClassIDStatic()));
}

// Null selects the screen's back buffer.
void Graphics_Internal_SetRT(ScriptingObjectPtr texture, int mipLevel, int face)
{
    RenderTexture::SetActive(ToRenderTexture(texture), mipLevel, face, 0);
}

// Full-screen copies between textures through a material.
Texture* ToTexture(ScriptingObjectPtr object)
{
    return static_cast<Texture*>(ScriptingObjectToObject(object, Texture::GetClassIDStatic()));
}

void Graphics_Blit(ScriptingObjectPtr source, ScriptingObjectPtr dest)
{
    // The source may be any texture, but the destination has to be a render texture.
    GraphicsBlitDefault(ToTexture(source), ToRenderTexture(dest));
}

void Graphics_Internal_BlitMaterial(ScriptingObjectPtr source, ScriptingObjectPtr dest, ScriptingObjectPtr material,
                                    int pass, MonoBoolean setRenderTarget)
{
    Korva::Material* resolved =
        static_cast<Korva::Material*>(ScriptingObjectToObject(material, Korva::Material::GetClassIDStatic()));
    // Without a material nothing is drawn and the targets are not touched; the multi-tap form
    // below does the same.
    if (!resolved)
    {
        ErrorString("Graphics.Blit: material is null");
        return;
    }
    GraphicsBlit(ToTexture(source), ToRenderTexture(dest), *resolved, pass, setRenderTarget != 0);
}

void Graphics_Internal_BlitMultiTap(ScriptingObjectPtr source, ScriptingObjectPtr dest, ScriptingObjectPtr material,
                                    ScriptingArrayPtr offsets)
{
    Korva::Material* resolved =
        static_cast<Korva::Material*>(ScriptingObjectToObject(material, Korva::Material::GetClassIDStatic()));
    if (!resolved)
    {
        ErrorString("Graphics.BlitMultiTap: material is null");
        return;
    }
    // Copied out of the managed array: the draw can run scripts' code only
    // through the device, but the array may move in a collection.
    const int count = GetScriptingArrayLength(offsets);
    // A negative length gives an empty vector rather than a huge size from the cast to size_t.
    std::vector<Vector2f> taps(size_t(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        taps[size_t(i)] = *static_cast<const Vector2f*>(ScriptingArrayElementAddress(offsets, size_t(i), sizeof(Vector2f)));
    GraphicsBlitMultiTap(ToTexture(source), ToRenderTexture(dest), *resolved, taps.data(), count);
}

void Graphics_ClearRandomWriteTargets()
{
    if (GfxDevice* device = Device())
        device->ClearRandomWriteTargets();
}

void Graphics_Internal_SetRandomWriteTargetRT(int index, ScriptingObjectPtr texture)
{
    RenderTexture* resolved = ToRenderTexture(texture);
    // A missing texture is passed as id 0 for that index instead of raising.
    if (GfxDevice* device = Device())
        device->SetRandomWriteTargetTexture(index, resolved ? resolved->GetTextureID() : 0);
}

void Graphics_Internal_SetRandomWriteTargetBuffer(int index, ScriptingObjectPtr buffer)
{
    ComputeBuffer* record = ScriptingObjectToComputeBuffer(buffer);
    // Unlike the texture form above, a missing buffer raises, and does so before the device is
    // looked at, so it raises without graphics too.
    if (!record)
        RaiseNullReferenceException("%s", "");
    if (GfxDevice* device = Device())
        device->SetRandomWriteTargetBuffer(index, record->GetBufferHandle());
}

// The buffer's device handle, 0 for none (the draw then reports the invalid
// buffer).
void Graphics_DrawProceduralIndirect(int topology, ScriptingObjectPtr buffer, int argumentsOffset)
{
    DrawProceduralIndirect(topology, ScriptingObjectToComputeBufferHandle(buffer), uint32_t(argumentsOffset));
}

// Null entries are kept: the set-up skips them.
void Graphics_SetupVertexLights(ScriptingArrayPtr lights)
{
    const int count = GetScriptingArrayLength(lights);
    // The native list has as many slots as the managed array, so each light keeps its index even
    // when others are null.
    std::vector<Light*> resolved(size_t(count), nullptr);
    for (int i = 0; i < count; ++i)
        resolved[size_t(i)] = ScriptingObjectToNative<Light>(GetScriptingArrayElementObject(lights, size_t(i)));
    ApplyVertexLights(resolved.data(), count);
}

// The managed screen-space texture record, in the runtime's own layout of
// its fields (two references, two rectangles, four borders, a tint).
struct ScriptingDrawTextureArguments
{
    // The fields are read straight from the script's memory, so order and widths must match the
    // managed record. With 4-byte references the texture lies at offset 16, the source rectangle
    // at 20, the borders at 36, the tint at 52 and the material at 56.
    Rectf screenRect;
    ScriptingObjectPtr texture;
    Rectf sourceRect;
    int32_t leftBorder, rightBorder, topBorder, bottomBorder;
    ColorRGBA32 color;
    ScriptingObjectPtr material;
};

void Graphics_DrawTexture(const ScriptingDrawTextureArguments* arguments)
{
    // The texture and material are resolved here but not tested, so DrawGUITexture may be given
    // null for either.
    DrawGUITexture(arguments->screenRect, ScriptingObjectToNative<Texture>(arguments->texture), arguments->sourceRect,
                   arguments->leftBorder, arguments->rightBorder, arguments->topBorder, arguments->bottomBorder,
                   arguments->color, ScriptingObjectToNative<Korva::Material>(arguments->material));
}

// ---- GeometryUtility ---------------------------------------------------------------

// The planes are written into the array's body: it must hold six.
void GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes(ScriptingArrayPtr planes, const Matrix4x4f* matrix)
{
    // A null array raises first, then a short one, so the copy below cannot run past the end.
    if (GetScriptingArrayLength(RequireNonNull(planes)) < 6)
        RaiseArgumentException("Planes array must have at least 6 elements");
    // The planes are computed into a local array and copied over in one block, which requires the
    // managed plane to have the same layout as Plane. In a longer array the elements after the
    // sixth keep their values.
    Plane extracted[6];
    ExtractProjectionPlanes(*matrix, extracted);
    std::memcpy(ScriptingArrayElementAddress(planes, 0, sizeof(Plane)), extracted, sizeof(extracted));
}

// At most the first 32 planes are tested.
MonoBoolean GeometryUtility_INTERNAL_CALL_TestPlanesAABB(ScriptingArrayPtr planes, const AABB* bounds)
{
    // An array of 40 planes is tested as if it ended after 32, and one of 6 is tested whole.
    const int count = std::min(32, GetScriptingArrayLength(RequireNonNull(planes)));
    return IntersectAABBPlaneBounds(*bounds, (const Plane*)ScriptingArrayElementAddress(planes, 0, sizeof(Plane)),
                                    count);
}
} // namespace

// For native code that is given a script's block as an argument. It gives null where SelfBlock
// would raise, so a block can be optional. The record stays the script object's: the pointer must
// not be kept, since DestroyBlock may free it.
MaterialPropertyBlock* ScriptingObjectToPropertyBlock(ScriptingObjectPtr block)
{
    ScriptPropertyBlock* record = s_Blocks.Find(block);
    return record ? &record->block : nullptr;
}

// Each string must match the managed declaration letter for letter, as the runtime finds the
// function by it. The function's signature must match as well, because nothing here compares the
// two. In the INTERNAL_CALL_ forms structs come in as pointers.
void RegisterGLInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::Vertex3", GL_Vertex3);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::INTERNAL_CALL_Vertex", GL_INTERNAL_CALL_Vertex);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::INTERNAL_CALL_Color", GL_INTERNAL_CALL_Color);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::INTERNAL_CALL_TexCoord", GL_INTERNAL_CALL_TexCoord);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::TexCoord2", GL_TexCoord2);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::TexCoord3", GL_TexCoord3);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::MultiTexCoord2", GL_MultiTexCoord2);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::MultiTexCoord3", GL_MultiTexCoord3);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::INTERNAL_CALL_MultiTexCoord", GL_INTERNAL_CALL_MultiTexCoord);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::Begin", GL_Begin);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::End", GL_End);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::LoadOrtho", GL_LoadOrtho);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::LoadPixelMatrix", GL_LoadPixelMatrix);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::LoadPixelMatrixArgs", GL_LoadPixelMatrixArgs);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::INTERNAL_CALL_Viewport", GL_INTERNAL_CALL_Viewport);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::INTERNAL_CALL_LoadProjectionMatrix",
                                     GL_INTERNAL_CALL_LoadProjectionMatrix);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::LoadIdentity", GL_LoadIdentity);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::INTERNAL_get_modelview", GL_INTERNAL_get_modelview);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::INTERNAL_set_modelview", GL_INTERNAL_set_modelview);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::INTERNAL_CALL_MultMatrix", GL_INTERNAL_CALL_MultMatrix);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::PushMatrix", GL_PushMatrix);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::PopMatrix", GL_PopMatrix);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::INTERNAL_CALL_GetGPUProjectionMatrix",
                                     GL_INTERNAL_CALL_GetGPUProjectionMatrix);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::get_wireframe", GL_get_wireframe);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::set_wireframe", GL_set_wireframe);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::get_sRGBWrite", GL_get_sRGBWrite);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::set_sRGBWrite", GL_set_sRGBWrite);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::SetRevertBackfacing", GL_SetRevertBackfacing);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::INTERNAL_CALL_Internal_Clear", GL_INTERNAL_CALL_Internal_Clear);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::ClearWithSkybox", GL_ClearWithSkybox);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::InvalidateState", GL_InvalidateState);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GL::IssuePluginEvent", GL_IssuePluginEvent);
}

// InitBlock and DestroyBlock frame a block's life: the other calls registered here go through
// SelfBlock and raise for an object without a live block.
void RegisterMaterialPropertyBlockInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MaterialPropertyBlock::InitBlock", MaterialPropertyBlock_InitBlock);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MaterialPropertyBlock::DestroyBlock",
                                     MaterialPropertyBlock_DestroyBlock);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MaterialPropertyBlock::AddFloat", MaterialPropertyBlock_AddFloat);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MaterialPropertyBlock::INTERNAL_CALL_AddVector",
                                     MaterialPropertyBlock_INTERNAL_CALL_AddVector);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MaterialPropertyBlock::INTERNAL_CALL_AddColor",
                                     MaterialPropertyBlock_INTERNAL_CALL_AddColor);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MaterialPropertyBlock::INTERNAL_CALL_AddMatrix",
                                     MaterialPropertyBlock_INTERNAL_CALL_AddMatrix);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MaterialPropertyBlock::AddTexture", MaterialPropertyBlock_AddTexture);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MaterialPropertyBlock::GetFloat", MaterialPropertyBlock_GetFloat);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MaterialPropertyBlock::GetVector", MaterialPropertyBlock_GetVector);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MaterialPropertyBlock::GetMatrix", MaterialPropertyBlock_GetMatrix);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MaterialPropertyBlock::GetTexture", MaterialPropertyBlock_GetTexture);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.MaterialPropertyBlock::Clear", MaterialPropertyBlock_Clear);
}

// The Graphics calls share the block lookup and the device accessor with the two groups above, but
// are registered by a function of their own.
void RegisterGraphicsInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Graphics::Internal_DrawMeshTR", Graphics_Internal_DrawMeshTR);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Graphics::Internal_DrawMeshMatrix", Graphics_Internal_DrawMeshMatrix);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow1",
                                     Graphics_INTERNAL_CALL_Internal_DrawMeshNow1);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Graphics::INTERNAL_CALL_Internal_DrawMeshNow2",
                                     Graphics_INTERNAL_CALL_Internal_DrawMeshNow2);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Graphics::DrawProcedural", Graphics_DrawProcedural);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Graphics::Internal_SetRT", Graphics_Internal_SetRT);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Graphics::Internal_SetRTBuffer", Graphics_Internal_SetRTBuffer);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Graphics::Internal_SetRTBuffers", Graphics_Internal_SetRTBuffers);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Graphics::GetActiveColorBuffer", Graphics_GetActiveColorBuffer);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Graphics::GetActiveDepthBuffer", Graphics_GetActiveDepthBuffer);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Graphics::ClearRandomWriteTargets", Graphics_ClearRandomWriteTargets);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Graphics::Blit", Graphics_Blit);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Graphics::Internal_BlitMaterial", Graphics_Internal_BlitMaterial);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Graphics::Internal_BlitMultiTap", Graphics_Internal_BlitMultiTap);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Graphics::Internal_SetRandomWriteTargetRT",
                                     Graphics_Internal_SetRandomWriteTargetRT);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Graphics::Internal_SetRandomWriteTargetBuffer",
                                     Graphics_Internal_SetRandomWriteTargetBuffer);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Graphics::DrawProceduralIndirect", Graphics_DrawProceduralIndirect);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Graphics::SetupVertexLights", Graphics_SetupVertexLights);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.Graphics::DrawTexture", Graphics_DrawTexture);
}

// Both calls take the managed plane array directly and work on its elements in place.
void RegisterGeometryUtilityInternalCalls()
{
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GeometryUtility::INTERNAL_CALL_Internal_ExtractPlanes",
                                     GeometryUtility_INTERNAL_CALL_Internal_ExtractPlanes);
    REGISTER_SCRIPTING_INTERNAL_CALL("KorvaEngine.GeometryUtility::INTERNAL_CALL_TestPlanesAABB",
                                     GeometryUtility_INTERNAL_CALL_TestPlanesAABB);
}
