#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstddef>

// Every GL call of the graphics device goes through one table of function
// pointers, g_GL, so that a test can swap the table for recording wrappers
// (the device's caching rules are "no call" and "one call, not two").
// Calls read `g_GL.Clear(mask)` in place of `glClear(mask)`.
//
// The core OpenGL ES 2.0 functions are listed once below, one line each;
// the optional extension functions follow with their pointer types. Core
// entries point at the linked library; extension entries are looked up by
// name with eglGetProcAddress and stay null when absent. A non-null
// extension entry is used only when the driver's extension string names its
// extension (the capability flags of the device check both).

// Two extension entries whose types the installed headers do not declare.
typedef void(GL_APIENTRYP KorvaPFNGLQUERYCOUNTERNVPROC)(GLuint id, GLenum target);
typedef void(GL_APIENTRYP KorvaPFNGLGETQUERYOBJECTUI64VNVPROC)(GLuint id, GLenum pname, GLuint64* params);

// clang-format off
#define KORVA_GL_CORE_FUNCTIONS(X) \
    X(ActiveTexture) \
    X(AttachShader) \
    X(BindAttribLocation) \
    X(BindBuffer) \
    X(BindFramebuffer) \
    X(BindRenderbuffer) \
    X(BindTexture) \
    X(BlendColor) \
    X(BlendEquation) \
    X(BlendEquationSeparate) \
    X(BlendFunc) \
    X(BlendFuncSeparate) \
    X(BufferData) \
    X(BufferSubData) \
    X(CheckFramebufferStatus) \
    X(Clear) \
    X(ClearColor) \
    X(ClearDepthf) \
    X(ClearStencil) \
    X(ColorMask) \
    X(CompileShader) \
    X(CompressedTexImage2D) \
    X(CompressedTexSubImage2D) \
    X(CopyTexImage2D) \
    X(CopyTexSubImage2D) \
    X(CreateProgram) \
    X(CreateShader) \
    X(CullFace) \
    X(DeleteBuffers) \
    X(DeleteFramebuffers) \
    X(DeleteProgram) \
    X(DeleteRenderbuffers) \
    X(DeleteShader) \
    X(DeleteTextures) \
    X(DepthFunc) \
    X(DepthMask) \
    X(DepthRangef) \
    X(DetachShader) \
    X(Disable) \
    X(DisableVertexAttribArray) \
    X(DrawArrays) \
    X(DrawElements) \
    X(Enable) \
    X(EnableVertexAttribArray) \
    X(Finish) \
    X(Flush) \
    X(FramebufferRenderbuffer) \
    X(FramebufferTexture2D) \
    X(FrontFace) \
    X(GenBuffers) \
    X(GenerateMipmap) \
    X(GenFramebuffers) \
    X(GenRenderbuffers) \
    X(GenTextures) \
    X(GetActiveAttrib) \
    X(GetActiveUniform) \
    X(GetAttachedShaders) \
    X(GetAttribLocation) \
    X(GetBooleanv) \
    X(GetBufferParameteriv) \
    X(GetError) \
    X(GetFloatv) \
    X(GetFramebufferAttachmentParameteriv) \
    X(GetIntegerv) \
    X(GetProgramiv) \
    X(GetProgramInfoLog) \
    X(GetRenderbufferParameteriv) \
    X(GetShaderiv) \
    X(GetShaderInfoLog) \
    X(GetShaderPrecisionFormat) \
    X(GetShaderSource) \
    X(GetString) \
    X(GetTexParameterfv) \
    X(GetTexParameteriv) \
    X(GetUniformfv) \
    X(GetUniformiv) \
    X(GetUniformLocation) \
    X(GetVertexAttribfv) \
    X(GetVertexAttribiv) \
    X(GetVertexAttribPointerv) \
    X(Hint) \
    X(IsBuffer) \
    X(IsEnabled) \
    X(IsFramebuffer) \
    X(IsProgram) \
    X(IsRenderbuffer) \
    X(IsShader) \
    X(IsTexture) \
    X(LineWidth) \
    X(LinkProgram) \
    X(PixelStorei) \
    X(PolygonOffset) \
    X(ReadPixels) \
    X(ReleaseShaderCompiler) \
    X(RenderbufferStorage) \
    X(SampleCoverage) \
    X(Scissor) \
    X(ShaderBinary) \
    X(ShaderSource) \
    X(StencilFunc) \
    X(StencilFuncSeparate) \
    X(StencilMask) \
    X(StencilMaskSeparate) \
    X(StencilOp) \
    X(StencilOpSeparate) \
    X(TexImage2D) \
    X(TexParameterf) \
    X(TexParameterfv) \
    X(TexParameteri) \
    X(TexParameteriv) \
    X(TexSubImage2D) \
    X(Uniform1f) \
    X(Uniform1fv) \
    X(Uniform1i) \
    X(Uniform1iv) \
    X(Uniform2f) \
    X(Uniform2fv) \
    X(Uniform2i) \
    X(Uniform2iv) \
    X(Uniform3f) \
    X(Uniform3fv) \
    X(Uniform3i) \
    X(Uniform3iv) \
    X(Uniform4f) \
    X(Uniform4fv) \
    X(Uniform4i) \
    X(Uniform4iv) \
    X(UniformMatrix2fv) \
    X(UniformMatrix3fv) \
    X(UniformMatrix4fv) \
    X(UseProgram) \
    X(ValidateProgram) \
    X(VertexAttrib1f) \
    X(VertexAttrib1fv) \
    X(VertexAttrib2f) \
    X(VertexAttrib2fv) \
    X(VertexAttrib3f) \
    X(VertexAttrib3fv) \
    X(VertexAttrib4f) \
    X(VertexAttrib4fv) \
    X(VertexAttribPointer) \
    X(Viewport) \

#define KORVA_GL_EXTENSION_FUNCTIONS(X) \
    X(PushGroupMarkerEXT, PFNGLPUSHGROUPMARKEREXTPROC) \
    X(PopGroupMarkerEXT, PFNGLPOPGROUPMARKEREXTPROC) \
    X(DiscardFramebufferEXT, PFNGLDISCARDFRAMEBUFFEREXTPROC) \
    X(GenQueriesEXT, PFNGLGENQUERIESEXTPROC) \
    X(DeleteQueriesEXT, PFNGLDELETEQUERIESEXTPROC) \
    X(GetQueryObjectuivEXT, PFNGLGETQUERYOBJECTUIVEXTPROC) \
    X(MapBufferOES, PFNGLMAPBUFFEROESPROC) \
    X(UnmapBufferOES, PFNGLUNMAPBUFFEROESPROC) \
    X(MapBufferRangeEXT, PFNGLMAPBUFFERRANGEEXTPROC) \
    X(FlushMappedBufferRangeEXT, PFNGLFLUSHMAPPEDBUFFERRANGEEXTPROC) \
    X(RenderbufferStorageMultisampleAPPLE, PFNGLRENDERBUFFERSTORAGEMULTISAMPLEAPPLEPROC) \
    X(ResolveMultisampleFramebufferAPPLE, PFNGLRESOLVEMULTISAMPLEFRAMEBUFFERAPPLEPROC) \
    X(RenderbufferStorageMultisampleIMG, PFNGLRENDERBUFFERSTORAGEMULTISAMPLEIMGPROC) \
    X(FramebufferTexture2DMultisampleIMG, PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEIMGPROC) \
    X(RenderbufferStorageMultisampleEXT, PFNGLRENDERBUFFERSTORAGEMULTISAMPLEEXTPROC) \
    X(FramebufferTexture2DMultisampleEXT, PFNGLFRAMEBUFFERTEXTURE2DMULTISAMPLEEXTPROC) \
    X(DrawBuffersNV, PFNGLDRAWBUFFERSNVPROC) \
    X(QueryCounterNV, KorvaPFNGLQUERYCOUNTERNVPROC) \
    X(GetQueryObjectui64vNV, KorvaPFNGLGETQUERYOBJECTUI64VNVPROC) \
    X(AlphaFuncQCOM, PFNGLALPHAFUNCQCOMPROC)

// clang-format on

struct GLFunctions
{
#define KORVA_GL_CORE_MEMBER(name) decltype(&::gl##name) name;
#define KORVA_GL_EXTENSION_MEMBER(name, type) type name;
    KORVA_GL_CORE_FUNCTIONS(KORVA_GL_CORE_MEMBER)
    KORVA_GL_EXTENSION_FUNCTIONS(KORVA_GL_EXTENSION_MEMBER)
#undef KORVA_GL_CORE_MEMBER
#undef KORVA_GL_EXTENSION_MEMBER
};

// Index of each entry in table order (core entries first), and its GL name.
enum GLFunctionIndex
{
#define KORVA_GL_CORE_INDEX(name) kGLFunction_##name,
#define KORVA_GL_EXTENSION_INDEX(name, type) kGLFunction_##name,
    KORVA_GL_CORE_FUNCTIONS(KORVA_GL_CORE_INDEX) KORVA_GL_EXTENSION_FUNCTIONS(KORVA_GL_EXTENSION_INDEX)
#undef KORVA_GL_CORE_INDEX
#undef KORVA_GL_EXTENSION_INDEX
        kGLFunctionCount
};
const char* GetGLFunctionName(int index); // "glClear"; null outside the table

// The table every device call goes through. Filled with the core entries at
// static initialisation (extension entries null) so that it is usable before
// a device exists.
extern GLFunctions g_GL;

// Looks the extension entries up by name (eglGetProcAddress); run once a
// context is current, by device creation. Core entries are left as they are,
// so a recording table installed by a test stays in place.
void LoadGLExtensionFunctions();
// The core entries of the linked library and null extension entries.
GLFunctions GetLinkedGLFunctions();
