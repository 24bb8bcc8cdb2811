/*
 * Declares the 2D joint components: a base class that holds the connected body, the anchors and
 * the lifetime of one Box2D joint, and four subclasses that add their settings and build their
 * kind of joint. The base drives the work through virtual calls, with ReCreate calling Cleanup and
 * then the subclass's Create. The Transfer templates at the end list the stored fields; the
 * library joint and the saved reference angles are not among them and are worked out again at run
 * time.
 */
#pragma once

#include <cstdint>
#include <limits>

#include "Runtime/Core/BaseClasses/PPtr.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Physics2D/Box2DAdapter.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/Behaviour/Behaviour.h"

// Motor and limit records, two floats each, copied word for word to and
// from the managed value types of the same role.
struct JointMotor2D
{
    // In degrees per second for the hinge; it is turned into radians when it is given to the
    // library.
    float m_MotorSpeed = 0.0f;
    // The hinge passes it as the greatest torque, the slider as the greatest force. It is clamped
    // to 0 or more.
    float m_MaximumMotorForce = 0.0f;
    static const char* GetTypeString() { return "JointMotor2D"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(m_MotorSpeed, "m_MotorSpeed");
        transfer.Transfer(m_MaximumMotorForce, "m_MaximumMotorForce");
    }
};

// Bounds in degrees, relative to the pose that the joint's reference angle describes. Nothing here
// keeps them in order; Create orders the copy it gives to the library.
struct JointAngleLimit2D
{
    float m_LowerAngle = 0.0f;
    float m_UpperAngle = 0.0f;
    static const char* GetTypeString() { return "JointAngleLimit2D"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(m_LowerAngle, "m_LowerAngle");
        transfer.Transfer(m_UpperAngle, "m_UpperAngle");
    }
};

// Bounds in world units along the slide axis, under the same ordering rule as the angle limits.
struct JointTranslationLimits2D
{
    float m_LowerTranslation = 0.0f;
    float m_UpperTranslation = 0.0f;
    static const char* GetTypeString() { return "JointTranslationLimits2D"; }
    template <class T> void Transfer(T& transfer)
    {
        transfer.Transfer(m_LowerTranslation, "m_LowerTranslation");
        transfer.Transfer(m_UpperTranslation, "m_UpperTranslation");
    }
};

// The base of the 2D joints: ties the game object's rigid body to a
// connected one, or to the ground body, through one library joint.
class Joint2D : public Behaviour
{
    DECLARE_OBJECT_CLASS(Joint2D, Behaviour, 230, "Joint2D", true)
public:
    Joint2D(MemLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
    ~Joint2D() override;
    DECLARE_OBJECT_SERIALIZE()

    void PostLoad(int mode) override;
    void Reset() override;
    void Deactivate(int mode) override;

    // Each concrete joint builds its library joint; the registry never makes
    // an object of this abstract class.
    virtual void Create() {}
    // Brings the stored values into their ranges (a NaN takes the default).
    virtual void ClampValues() {}
    // Overridden by joints that must save something from the old library joint before it is
    // destroyed; an override has to end by calling this version.
    virtual void ReCreate();
    // Destroys the library joint but keeps the settings, so a later ReCreate can restore it. It
    // may be called repeatedly.
    virtual void Cleanup();
    virtual void SetAnchor(const Vector2f& anchor);
    virtual void SetConnectedAnchor(const Vector2f& anchor);

    // Null while no library joint exists. A rebuild replaces the object, so the pointer must not
    // be kept across a call to a setter.
    b2Joint* GetJoint() const { return m_Joint; }
    PPtr<Rigidbody2D> GetConnectedBody() const { return m_ConnectedRigidBody; }
    void SetConnectedBody(PPtr<Rigidbody2D> body);
    bool GetCollideConnected() const { return m_CollideConnected; }
    void SetCollideConnected(bool collide);
    const Vector2f& GetAnchor() const { return m_Anchor; }
    const Vector2f& GetConnectedAnchor() const { return m_ConnectedAnchor; }

    // These two are not plain getters, though const: they ask the rigid body to create its library
    // body first.
    b2Body* GetOwnB2Body() const;
    b2Body* GetConnectedB2Body() const;

protected:
    void AddToManager() override;
    void RemoveFromManager() override;
    // The local anchors, scaled by each transform's lossy world scale.
    void FillAnchors(b2Vec2& anchorA, b2Vec2& anchorB) const;
    // Fills in the bodies, the collide flag and the owner, so a subclass sets only what is
    // specific to its kind of joint.
    void FinalizeCreateJoint(b2JointDef& def);
    void CheckAnchors();
    // Returns `saved` unless it is infinity, in which case the angle between the two bodies is
    // measured.
    float ReferenceAngle(float saved) const;

    // When null, the joint is tied to the ground body.
    PPtr<Rigidbody2D> m_ConnectedRigidBody;
    bool m_CollideConnected = false;
    // Belongs to the Box2D world's allocator, so it is released through DestroyJoint and not
    // deleted. Null means that no joint is live.
    b2Joint* m_Joint = nullptr;
    // In the unscaled local space of each end; FillAnchors applies the scale. They are kept in the
    // base, but the base Transfer does not store them: each concrete joint transfers them itself,
    // and a new joint class has to do so too.
    Vector2f m_Anchor;
    Vector2f m_ConnectedAnchor;
};

// Limits how far apart the two anchors may get, and lets them come closer.
class DistanceJoint2D : public Joint2D
{
    DECLARE_OBJECT_CLASS(DistanceJoint2D, Joint2D, 232, "DistanceJoint2D", false)
public:
    DistanceJoint2D(MemLabel label, ObjectCreationMode mode) : Joint2D(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()
    void Reset() override;
    void CheckConsistency() override;
    void ClampValues() override;
    void Create() override;
    float GetDistance() const { return m_Distance; }
    void SetDistance(float distance);

private:
    // Kept between 0.005 and 1000000, so the rope has a length above zero.
    float m_Distance = 1.0f;
};

// Pulls and pushes the two anchors towards a rest distance, as a damped spring.
class SpringJoint2D : public Joint2D
{
    DECLARE_OBJECT_CLASS(SpringJoint2D, Joint2D, 231, "SpringJoint2D", false)
public:
    SpringJoint2D(MemLabel label, ObjectCreationMode mode) : Joint2D(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()
    void Reset() override;
    void CheckConsistency() override;
    void ClampValues() override;
    void Create() override;
    float GetDistance() const { return m_Distance; }
    void SetDistance(float distance);
    float GetDampingRatio() const { return m_DampingRatio; }
    void SetDampingRatio(float ratio);
    float GetFrequency() const { return m_Frequency; }
    void SetFrequency(float frequency);

private:
    float m_Distance = 1.0f;
    // From 0, where the spring keeps swinging, to 1, critical damping, where it settles without
    // overshoot.
    float m_DampingRatio = 0.0f;
    // In cycles per second, as Box2D understands it.
    float m_Frequency = 10.0f;
};

// Lets the two bodies turn about a shared anchor, with an optional motor and optional angle
// limits.
class HingeJoint2D : public Joint2D
{
    DECLARE_OBJECT_CLASS(HingeJoint2D, Joint2D, 233, "HingeJoint2D", false)
public:
    HingeJoint2D(MemLabel label, ObjectCreationMode mode) : Joint2D(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()
    void Reset() override;
    void CheckConsistency() override;
    void ClampValues() override;
    void Create() override;
    void ReCreate() override;
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool use);
    const JointMotor2D& GetMotor() const { return m_Motor; }
    void SetMotor(const JointMotor2D& motor);
    const JointAngleLimit2D& GetLimits() const { return m_AngleLimits; }
    void SetLimits(const JointAngleLimit2D& limits);

private:
    JointMotor2D m_Motor;
    JointAngleLimit2D m_AngleLimits;
    bool m_UseMotor = false;
    bool m_UseLimits = false;
    // Holds the old joint's reference angle in radians from ReCreate to Create. Infinity means
    // none was saved.
    float m_SavedReferenceAngle = std::numeric_limits<float>::infinity();
};

// Lets the body move along one axis without turning relative to the other body, with an optional
// motor and optional limits.
class SliderJoint2D : public Joint2D
{
    DECLARE_OBJECT_CLASS(SliderJoint2D, Joint2D, 234, "SliderJoint2D", false)
public:
    SliderJoint2D(MemLabel label, ObjectCreationMode mode) : Joint2D(label, mode) {}
    DECLARE_OBJECT_SERIALIZE()
    void Reset() override;
    void CheckConsistency() override;
    void ClampValues() override;
    void Create() override;
    void ReCreate() override;
    float GetAngle() const { return m_Angle; }
    void SetAngle(float angle);
    bool GetUseMotor() const { return m_UseMotor; }
    void SetUseMotor(bool use);
    bool GetUseLimits() const { return m_UseLimits; }
    void SetUseLimits(bool use);
    const JointMotor2D& GetMotor() const { return m_Motor; }
    void SetMotor(const JointMotor2D& motor);
    const JointTranslationLimits2D& GetLimits() const { return m_TranslationLimits; }
    void SetLimits(const JointTranslationLimits2D& limits);

private:
    // Direction of the slide axis in degrees, from 0 to 359.9999, measured in the world and not in
    // the body's frame.
    float m_Angle = 0.0f;
    JointMotor2D m_Motor;
    JointTranslationLimits2D m_TranslationLimits;
    bool m_UseMotor = false;
    bool m_UseLimits = false;
    float m_SavedReferenceAngle = std::numeric_limits<float>::infinity();
};

template <class TransferFunction> void Joint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_CollideConnected, "m_CollideConnected");
    // A bool takes one byte, so the stream is padded before the next field. The padding is part of
    // the stored layout: leaving it out would shift what is read after it.
    transfer.Align();
    transfer.Transfer(m_ConnectedRigidBody, "m_ConnectedRigidBody");
}

template <class TransferFunction> void DistanceJoint2D::Transfer(TransferFunction& transfer)
{
    // The base fields come first and the order of the calls is the order in the stream, so
    // reordering them would break data already stored.
    Super::Transfer(transfer);
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
    transfer.Transfer(m_Distance, "m_Distance");
}

template <class TransferFunction> void SpringJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
    transfer.Transfer(m_Distance, "m_Distance");
    transfer.Transfer(m_DampingRatio, "m_DampingRatio");
    transfer.Transfer(m_Frequency, "m_Frequency");
}

template <class TransferFunction> void HingeJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    // Each flag is padded on its own, as the two are not stored side by side.
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_AngleLimits, "m_AngleLimits");
}

// Stored values are not clamped here; Create does that before the library sees them.
template <class TransferFunction> void SliderJoint2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Anchor, "m_Anchor");
    transfer.Transfer(m_ConnectedAnchor, "m_ConnectedAnchor");
    transfer.Transfer(m_Angle, "m_Angle");
    transfer.Transfer(m_UseMotor, "m_UseMotor");
    transfer.Align();
    transfer.Transfer(m_Motor, "m_Motor");
    transfer.Transfer(m_UseLimits, "m_UseLimits");
    transfer.Align();
    transfer.Transfer(m_TranslationLimits, "m_TranslationLimits");
}
