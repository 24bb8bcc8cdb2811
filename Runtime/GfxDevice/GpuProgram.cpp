/*
 * Turns program text into a device program by its prefix, keeps the table of the parameters such a
 * program reads, and packs their values into a byte stream for a draw. The Add methods fill the
 * table and count the bytes it needs; the first ordered access after a change sorts it through
 * Finalize. PrepareValues then writes values, textures and buffers, in that order, and
 * ApplyTexEnvData binds one of the texture records on the device. Names and values come from one
 * static set of callbacks, which has to be installed before parameters are added, because ids are
 * looked up at that moment and stored.
 */
#include "Runtime/GfxDevice/GpuProgram.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"

GpuProgram* CreateGlslGpuProgramGLES20(const std::string& text, GpuProgramBuildOutput& output);

namespace
{
// Shared by every parameter table and by GraphicsHelper. Any entry may be null, so each use tests
// the pointer and supplies its own fallback.
GpuProgramPropertyServices s_PropertyServices;

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Program kinds of other platforms (prefixes 9-31), which this device never
// builds.
const char* const kOtherPlatformPrefixes[] = {
    "vs_1_1", "vs_2_0", "vs_3_0",  "ps_2_0",     "ps_3_0",     "vs_4_0_level_9", "ps_4_0_level_9", "vs_dx11",
    "vs_4_0", "vs_5_0", "ps_dx11", "ps_4_0",     "ps_5_0",     "gs_4_0",         "gs_5_0",         "hs_5_0",
    "ds_5_0", "vs_360", "ps_360",  "sce_vp_rsx", "sce_fp_rsx", "agal_vs",        "agal_ps"};
// "!!GLES3" also begins with "!!GLES", so this list has to be tested before the "!!GLES" check.
// Otherwise such text would reach the GLES 2.0 builder with a stray "3" in front of its source.
const char* const kUnusableGLPrefixes[] = {"!!ARBvp1.0",     "3.0-!!ARBvp1.0", "!!ARBfp1.0",
                                           "3.0-!!ARBfp1.0", "!!GLSL",         "!!GLES3"};

bool HasPrefixOf(const char* text, const char* const* prefixes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (StartsWith(text, prefixes[i]))
            return true;
    return false;
}

int32_t PropertyID(const char* name)
{
    return s_PropertyServices.propertyNameToID ? s_PropertyServices.propertyNameToID(name) : -1;
}

bool IsGLESRenderer(int kind)
{
    return kind == 8 || kind == 10;
}
} // namespace

void SetGpuProgramPropertyServices(const GpuProgramPropertyServices& services)
{
    s_PropertyServices = services;
}

const GpuProgramPropertyServices& GetGpuProgramPropertyServices()
{
    return s_PropertyServices;
}

// Ids below zero (unknown names) and from kBuiltinIDLimit up are not counted. The set insert comes
// last in the condition, so it runs only for ordinary ids and its result tells whether the id is
// new: adding id 5 with 16 bytes twice leaves totalBytes at 16.
void ProgramPropertySizes::Add(int32_t id, int32_t bytes)
{
    if (id >= 0 && id < GpuProgramParameters::kBuiltinIDLimit && ids.insert(id).second)
        totalBytes += bytes;
}

// Only forgets the pointers and frees nothing; Destroy is the call that deletes. propertySizes is
// left in place by both, since it belongs to someone else.
void GpuProgramBuildOutput::Clear()
{
    perFogModeParams = false;
    params = nullptr;
    errors = nullptr;
    channels = nullptr;
}

GpuProgramParameters* GpuProgramBuildOutput::CreateParams()
{
    params = new GpuProgramParameters;
    return params;
}

VertexChannelMap* GpuProgramBuildOutput::CreateChannelMap()
{
    channels = new VertexChannelMap;
    return channels;
}

void GpuProgramBuildOutput::AddError(const std::string& message, int32_t line, bool warning)
{
    // The list is made on the first message, so a null pointer means that nothing was reported.
    if (!errors)
        errors = new std::vector<GpuProgramError>;
    errors->push_back(GpuProgramError{message, line, warning});
}

void GpuProgramBuildOutput::Destroy()
{
    delete params;
    delete errors;
    delete channels;
    // Resetting the pointers makes a second Destroy harmless, as deleting null does nothing.
    Clear();
}

// A state vector only has its location and column count noted, and takes no room in the value
// stream. Any other name becomes a value parameter of 16 bytes whatever its column count, because
// PrepareValues writes four floats even for a single one. The type is stored for readers of the
// table; the stream holds floats in either case.
void GpuProgramParameters::AddVectorParam(int location, int type, int cols, const char* name,
                                          ProgramPropertySizes* sizes)
{
    int index = 0;
    if (s_PropertyServices.findStateVectorParam && s_PropertyServices.findStateVectorParam(name, index))
    {
        m_StateVector.location = location;
        m_StateVector.cols = int16_t(cols);
        return;
    }
    const int32_t id = PropertyID(name);
    m_ValueParams.push_back(ValueParameter{id, location, 1, type, 1, uint8_t(cols)});
    m_ValuesSize += 16;
    m_Status = 1;
    if (sizes)
        sizes->Add(id, 16);
}

// State matrices go to their fixed slot and stay out of the value stream. The index is checked
// against the slot array first, and a name with an index outside it is treated as an ordinary
// parameter.
void GpuProgramParameters::AddMatrixParam(int location, const char* name, int rows, int cols,
                                          ProgramPropertySizes* sizes)
{
    int index = 0;
    if (s_PropertyServices.findStateMatrixParam && s_PropertyServices.findStateMatrixParam(name, index) && index >= 0 &&
        index < kStateMatrixCount)
    {
        m_StateMatrices[index].location = location;
        m_StateMatrices[index].rows = int16_t(rows);
        m_StateMatrices[index].cols = int16_t(cols);
        return;
    }
    // A matrix's slot holds a count and at most a 4x4 matrix; a larger
    // declaration would make PrepareValues write past it.
    if (rows < 1 || rows > 4 || cols < 1 || cols > 4)
    {
        ErrorString(std::string("Matrix parameter ") + (name ? name : "") + " has " + std::to_string(rows) +
                    " rows and " + std::to_string(cols) + " columns; at most 4 of each are supported");
        return;
    }
    const int32_t id = PropertyID(name);
    m_ValueParams.push_back(ValueParameter{id, location, 1, kValueFloat, uint8_t(rows), uint8_t(cols)});
    // 4 bytes of count plus 16 floats: 4 + 16 * 4 = 68. This is the upper bound; a smaller matrix
    // may write less.
    m_ValuesSize += 68;
    m_Status = 1;
    if (sizes)
        sizes->Add(id, 68);
}

void GpuProgramParameters::AddTextureParam(int index, int samplerIndex, const char* name, int dimension,
                                           ProgramPropertySizes* sizes)
{
    const int32_t id = PropertyID(name);
    m_TextureParams.push_back(TextureParameter{id, index, samplerIndex, dimension});
    // Has to match the size of the TexEnvData that PrepareValues copies out whole for each
    // texture.
    m_ValuesSize += 80;
    m_Status = 1;
    if (sizes)
        sizes->Add(id, 80);
}

void GpuProgramParameters::AddBufferParam(int index, const char* name, ProgramPropertySizes* sizes)
{
    const int32_t id = PropertyID(name);
    m_BufferParams.push_back(BufferParameter{id, index});
    // One 32-bit buffer handle. Buffers are neither sorted nor indexed, so the status stays as it
    // is.
    m_ValuesSize += 4;
    if (sizes)
        sizes->Add(id, 4);
}

// Sorting changes the order in which PrepareValues writes, so code that reads the stream has to
// walk the parameters in the order GetValueParams gives after this. The stable sort keeps
// parameters with the same id in the order they were added. Index positions are 16 bits wide,
// which limits the table to 65536 value parameters.
void GpuProgramParameters::Finalize()
{
    if (m_Status == 1)
    {
        m_NameIndex.clear();
        std::stable_sort(m_ValueParams.begin(), m_ValueParams.end(),
                         [](const ValueParameter& a, const ValueParameter& b) { return a.nameID < b.nameID; });
        for (size_t i = 0; i < m_ValueParams.size(); ++i)
            m_NameIndex.push_back(NameIndexEntry{m_ValueParams[i].nameID, 0xFFFF, uint16_t(i)});
        std::stable_sort(m_NameIndex.begin(), m_NameIndex.end(),
                         [](const NameIndexEntry& a, const NameIndexEntry& b) { return a.nameID < b.nameID; });
    }
    m_Status = 2;
}

const std::vector<GpuProgramParameters::ValueParameter>& GpuProgramParameters::GetValueParams()
{
    if (m_Status == 1)
        Finalize();
    return m_ValueParams;
}

// With several parameters of one id the first added is returned. The pointer goes stale when
// another value parameter is added, as the vector may move and the next Finalize sorts again.
const GpuProgramParameters::ValueParameter* GpuProgramParameters::FindValueParam(int32_t nameID)
{
    if (m_Status == 1)
        Finalize();
    for (const NameIndexEntry& e : m_NameIndex)
        if (e.nameID == nameID)
            return &m_ValueParams[e.position];
    return nullptr;
}

// The dimension is part of the key, so one property may appear once for each texture dimension it
// is sampled as.
const GpuProgramParameters::TextureParameter* GpuProgramParameters::FindTextureParam(int32_t nameID,
                                                                                     int dimension) const
{
    for (const TextureParameter& t : m_TextureParams)
        if (t.nameID == nameID && t.dimension == dimension)
            return &t;
    return nullptr;
}

// Nothing here checks the room behind out: the caller provides at least GetValuesSize() bytes and
// uses the returned end to learn how many were written. The stream carries no ids or tags, only
// the values in table order. Everything is copied with memcpy, so out needs no particular
// alignment.
uint8_t* GpuProgramParameters::PrepareValues(const Glimweave::PropertySheet* sheet, uint8_t* out)
{
    if (m_Status == 1)
        Finalize();
    for (const ValueParameter& p : m_ValueParams)
    {
        if (p.rows != 1 || p.arraySize > 1)
        {
            const int n = p.arraySize * p.rows * p.cols;
            // The callback may write 16 floats even when fewer are asked for: a 3x3 matrix asks
            // for 9 but still needs a buffer of 16.
            std::vector<float> values(size_t(std::max(n, 16)), 0.0f);
            int count = 16;
            if (s_PropertyServices.findValueArray)
                count = s_PropertyServices.findValueArray(sheet, p.nameID, n, values.data());
            else
                for (int i = 0; i < 4; ++i)
                    values[i * 5] = 1.0f;
            // The returned count decides how much is copied, so it is held between 0 and the
            // buffer size. For a matrix that is at most 16 floats, which keeps the entry within
            // the 68 bytes counted for it.
            count = std::max(0, std::min(count, int(values.size())));
            const int32_t count32 = count;
            std::memcpy(out, &count32, 4);
            std::memcpy(out + 4, values.data(), size_t(count) * 4);
            out += 4 + size_t(count) * 4;
        }
        else
        {
            float v[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            if (p.cols == 1)
                v[0] = s_PropertyServices.findValue ? s_PropertyServices.findValue(sheet, p.nameID) : 0.0f;
            else if (s_PropertyServices.findVector)
                s_PropertyServices.findVector(sheet, p.nameID, v);
            std::memcpy(out, v, 16);
            out += 16;
        }
    }
    for (const TextureParameter& t : m_TextureParams)
    {
        TexEnvData data;
        std::memset(&data, 0, sizeof(data));
        // The low four bits hold the dimension and bit 8 goes with the identity matrix set below;
        // dimension 2 gives 0x102. The callback may then overwrite the whole record.
        data.flags = uint32_t(t.dimension) | 0x100;
        for (int i = 0; i < 4; ++i)
            data.matrix[i * 5] = 1.0f;
        if (s_PropertyServices.prepareTexEnv)
            s_PropertyServices.prepareTexEnv(sheet, t.nameID, t.dimension, &data);
        std::memcpy(out, &data, sizeof(data));
        out += sizeof(data);
    }
    for (const BufferParameter& b : m_BufferParams)
    {
        const uint32_t handle = s_PropertyServices.findBuffer ? s_PropertyServices.findBuffer(sheet, b.nameID) : 0;
        std::memcpy(out, &handle, 4);
        out += 4;
    }
    return out;
}

// Unpacks the flags PrepareValues packed: 0x102 gives dimension 2, zero from bits 4 to 7, and true
// for bit 8. Units from 8 up get the texture but no transform.
void ApplyTexEnvData(int unit, int samplerUnit, const TexEnvData& data)
{
    GfxDevice& device = GetRealGfxDevice();
    const TextureDimension dim = TextureDimension(data.flags & 0xF);
    device.SetTexture(2, unit, samplerUnit, data.textureID, dim, data.mipBias);
    if (unit >= 0 && unit < 8)
        device.SetTextureTransform(unit, dim, int((data.flags >> 4) & 0xF), (data.flags & 0x100) != 0, data.matrix);
}

// Judges by prefix alone and compiles nothing. Text that matches no list answers true, including
// "!!error" and empty text, for which CreateGpuProgramFromText returns null. Without a device the
// renderer kind is 0, so "!!GLES" text answers false.
bool IsGpuProgramTextSupported(const char* text)
{
    if (!text)
        return false;
    const int kind = IsGfxDevice() ? GetRealGfxDevice().GetRenderer() : 0;
    if (HasPrefixOf(text, kUnusableGLPrefixes, sizeof(kUnusableGLPrefixes) / sizeof(kUnusableGLPrefixes[0])))
        return false;
    if (StartsWith(text, "!!GLES"))
        return IsGLESRenderer(kind);
    if (StartsWith(text, "!!ATIfs1.0"))
    {
        ConsolePrint("@TODO: found ATIfs1.0 shader; those are not supported anymore\n");
        return false;
    }
    if (HasPrefixOf(text, kOtherPlatformPrefixes, sizeof(kOtherPlatformPrefixes) / sizeof(kOtherPlatformPrefixes[0])))
        return false;
    return true;
}

// The prefix tests run in the same order as in IsGpuProgramTextSupported, and the two should
// change together. Text meant for another platform or renderer returns null without an error in
// output, so a caller can tell it from text that is malformed.
GpuProgram* CreateGpuProgramFromText(const std::string& text, GpuProgramBuildOutput& output)
{
    const char* s = text.c_str();
    const int kind = IsGfxDevice() ? GetRealGfxDevice().GetRenderer() : 0;
    if (HasPrefixOf(s, kUnusableGLPrefixes, sizeof(kUnusableGLPrefixes) / sizeof(kUnusableGLPrefixes[0])))
        return nullptr;
    if (StartsWith(s, "!!GLES"))
        return IsGLESRenderer(kind) ? CreateGlslGpuProgramGLES20(text.substr(6), output) : nullptr;
    if (StartsWith(s, "!!ATIfs1.0"))
    {
        ConsolePrint("@TODO: found ATIfs1.0 shader; those are not supported anymore\n");
        return nullptr;
    }
    if (HasPrefixOf(s, kOtherPlatformPrefixes, sizeof(kOtherPlatformPrefixes) / sizeof(kOtherPlatformPrefixes[0])))
        return nullptr;
    // Only this exact text counts as the marker. It goes to the console and adds no error to
    // output; other unknown text is reported with its first 10 characters.
    if (text == "!!error")
        ConsolePrint("Shader had programs with errors, disabling subshader\n");
    else if (!text.empty())
        output.AddError("Unrecognized program string: " + text.substr(0, 10) + " ...", -1, false);
    else
        output.AddError("Empty program string", -1, false);
    return nullptr;
}
