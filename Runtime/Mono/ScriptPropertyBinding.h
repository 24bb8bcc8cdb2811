#pragma once

#include <cstdint>
#include <string>

class Object;

// A property that animation curves drive: the animation system fills one
// per curve it binds and asks the binding for values through it.
struct BoundCurve
{
    Object* targetObject = nullptr;
    // What a binding generated from the curve's attribute (a name hash, for
    // example), and the index it bound that to on the target.
    uint32_t attribute = 0;
    int boundIndex = -1;
};

// A custom animation binding: how float (or reference) curves on the
// properties of one class read and write them.
class IAnimationBinding
{
public:
    virtual ~IAnimationBinding() {}
    virtual float GetFloatValue(const BoundCurve& bound) const = 0;
    virtual void SetFloatValue(const BoundCurve& bound, float value) const = 0;
    virtual void SetPPtrValue(const BoundCurve& bound, int instanceID) const = 0;
    virtual int GetPPtrValue(const BoundCurve& bound) const = 0;
    virtual bool GenerateBinding(const std::string& attribute, bool isReferenceCurve, BoundCurve& binding) const = 0;
    virtual int GetValueType(const BoundCurve& bound) const = 0;
    virtual std::string SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const { return {}; }
    virtual std::string CurveAttributeToSerializedPropertyPath(const BoundCurve& bound) const { return {}; }
    // Binds a generated binding to `target`: the value-type code, or -1
    // when the target has nothing to bind to; the index goes to `bound`.
    virtual int BindValue(Object& target, const BoundCurve& binding, int& boundIndex) const { return -1; }
};

// The registry of custom bindings by (class id, binding index); the
// animation system reads it when it binds curves.
void RegisterAnimationBinding(int classID, int bindingIndex, IAnimationBinding* binding);
IAnimationBinding* GetAnimationBinding(int bindingIndex);

// The binding of a script component's enabled state ("m_Enabled") to float
// curves: any value further than 0.001 from zero enables it.
class MonoBehaviourPropertyBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve& bound) const override;
    void SetFloatValue(const BoundCurve& bound, float value) const override;
    void SetPPtrValue(const BoundCurve&, int) const override {}
    int GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool isReferenceCurve, BoundCurve& binding) const override;
    int GetValueType(const BoundCurve&) const override;
};

enum
{
    kScriptComponentBindingIndex = 24
};

void InitializeScriptPropertyBinding();
void CleanupScriptPropertyBinding();
