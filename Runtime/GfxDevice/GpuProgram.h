#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

namespace Glimweave
{
class PropertySheet;
}
class GpuProgramParameters;
class ShaderErrors;

// A device program made from program text.
class GpuProgram
{
public:
    virtual ~GpuProgram() {}
    virtual void UnusedHook() {}
    virtual bool IsSupported() const = 0;
    // Makes IsSupported answer false from now on (a program whose variant
    // needs more texture units than the device has).
    void MarkUnsupported() { m_MarkedUnsupported = true; }

protected:
    bool m_MarkedUnsupported = false;
};

enum GpuProgramKind
{
    kGpuProgramKindNone = -1,
    kGpuProgramKindGLSL = 6
};

class GpuProgramGL : public GpuProgram
{
public:
    bool IsSupported() const override { return !m_Failed && !m_MarkedUnsupported; }
    int GetKind() const { return m_Kind; }
    const std::string& GetSource() const { return m_Source; }
    unsigned GetGLProgram(int fogMode) const { return m_GLPrograms[fogMode]; }

protected:
    int m_Kind = kGpuProgramKindNone;
    bool m_Failed = false;
    std::string m_Source;
    unsigned m_GLPrograms[kFogModeCount] = {0, 0, 0, 0};
};

// Property ids of the ordinary (not built-in) properties a set of programs
// uses, and the bytes of their values, each property counted once.
struct ProgramPropertySizes
{
    std::set<int32_t> ids;
    int32_t totalBytes = 0;
    void Add(int32_t id, int32_t bytes);
};

// A problem found while making a program from its text: the message, the line
// of the text it concerns (-1 when none does) and whether it is only a
// warning.
struct GpuProgramError
{
    std::string message;
    int32_t line;
    bool warning;
};

// What program creation reports besides the program. The caller owns it.
struct GpuProgramBuildOutput
{
    bool perFogModeParams = false;
    GpuProgramParameters* params = nullptr;
    std::vector<GpuProgramError>* errors = nullptr;
    VertexChannelMap* channels = nullptr;
    ProgramPropertySizes* propertySizes = nullptr; // not owned

    void Clear();
    GpuProgramParameters* CreateParams();
    VertexChannelMap* CreateChannelMap();
    void AddError(const std::string& message, int32_t line, bool warning);
    void Destroy();
};

// The property services the parameter tables use (the shader system fills
// them: property ids, built-in name lists and the property sheets). Unset
// entries answer -1 ids, "not a state name", zero values, identity matrices,
// an empty texture record and no buffer.
struct GpuProgramPropertyServices
{
    int32_t (*propertyNameToID)(const char* name) = nullptr;
    // 1 and the index when the name is a state matrix / the state vector.
    int (*findStateMatrixParam)(const char* name, int& index) = nullptr;
    int (*findStateVectorParam)(const char* name, int& index) = nullptr;
    float (*findValue)(const Glimweave::PropertySheet* sheet, int32_t id) = nullptr;
    void (*findVector)(const Glimweave::PropertySheet* sheet, int32_t id, float out[4]) = nullptr;
    // Writes at least max(count, 16) floats; returns the element count.
    int (*findValueArray)(const Glimweave::PropertySheet* sheet, int32_t id, int count, float* out) = nullptr;
    void (*prepareTexEnv)(const Glimweave::PropertySheet* sheet, int32_t id, int dimension, TexEnvData* out) = nullptr;
    uint32_t (*findBuffer)(const Glimweave::PropertySheet* sheet, int32_t id) = nullptr;
};
void SetGpuProgramPropertyServices(const GpuProgramPropertyServices& services);
const GpuProgramPropertyServices& GetGpuProgramPropertyServices();

// The table of a program's parameters: which property supplies each value,
// where it goes and how large it is.
class GpuProgramParameters
{
public:
    enum
    {
        kStateMatrixCount = 15,
        kBuiltinIDLimit = 0x40000000
    };
    enum ValueType
    {
        kValueFloat = 0,
        kValueInt = 1,
        kValueBool = 2
    };
    struct ValueParameter
    {
        int32_t nameID;
        int32_t index; // the uniform location
        int32_t arraySize;
        int32_t type;
        uint8_t rows;
        uint8_t cols;
    };
    struct TextureParameter
    {
        int32_t nameID;
        int32_t index; // texture unit
        int32_t samplerIndex;
        int32_t dimension;
    };
    struct BufferParameter
    {
        int32_t nameID;
        int32_t index;
    };
    struct StateSlot
    {
        int32_t location = -1;
        int16_t rows = 0;
        int16_t cols = 0;
    };
    struct NameIndexEntry
    {
        int32_t nameID;
        uint16_t kind;
        uint16_t position;
    };

    GpuProgramParameters() {}
    virtual ~GpuProgramParameters() {}
    virtual void Finalize();

    void AddVectorParam(int location, int type, int cols, const char* name, ProgramPropertySizes* sizes);
    void AddMatrixParam(int location, const char* name, int rows, int cols, ProgramPropertySizes* sizes);
    void AddTextureParam(int index, int samplerIndex, const char* name, int dimension, ProgramPropertySizes* sizes);
    void AddBufferParam(int index, const char* name, ProgramPropertySizes* sizes);

    const std::vector<ValueParameter>& GetValueParams();
    const std::vector<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const std::vector<BufferParameter>& GetBufferParams() const { return m_BufferParams; }
    const StateSlot& GetStateMatrix(int index) const { return m_StateMatrices[index]; }
    const StateSlot& GetStateVector() const { return m_StateVector; }
    int GetValuesSize() const { return m_ValuesSize; }
    int GetStatus() const { return m_Status; }

    const ValueParameter* FindValueParam(int32_t nameID);
    const TextureParameter* FindTextureParam(int32_t nameID, int dimension) const;

    // Writes this table's values for one draw; returns the end.
    uint8_t* PrepareValues(const Glimweave::PropertySheet* sheet, uint8_t* out);

private:
    std::vector<ValueParameter> m_ValueParams;
    std::vector<NameIndexEntry> m_NameIndex;
    std::vector<TextureParameter> m_TextureParams;
    std::vector<BufferParameter> m_BufferParams;
    StateSlot m_StateMatrices[kStateMatrixCount];
    StateSlot m_StateVector;
    int32_t m_ValuesSize = 0;
    int32_t m_Status = 0; // 0 new, 1 changed, 2 finalised
};

// Binds one texture value on the device: texture, then (units 0-7) its
// transform.
void ApplyTexEnvData(int unit, int samplerUnit, const TexEnvData& data);

// Whether the current device could build a program from the text.
bool IsGpuProgramTextSupported(const char* text);
// The body of the device's slot 51; null when no program is made.
GpuProgram* CreateGpuProgramFromText(const std::string& text, GpuProgramBuildOutput& output);
