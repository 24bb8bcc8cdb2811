#include <cmath>

#include "Runtime/Core/Transform/Transform.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Tests/Camera/CameraDrawTestSupport.h"

namespace
{
class CameraShaderValueTest : public CameraDrawTest
{
};
} // namespace

// "_Reflection" is the camera's rotation without its position, with y
// mirrored: a camera turned 90 degrees about y maps x to the camera-to-world
// image of x, and y to minus y.
TEST_F(CameraShaderValueTest, ReflectionIsTheRotationWithYMirrored)
{
    Transform* t = TransformOf(*go);
    t->SetPosition(Vector3f(3, 4, 5));
    t->SetRotation(EulerToQuaternion(Vector3f(0, 3.14159265f / 2, 0)));
    camera->SetupRender(0);
    FastPropertyName name;
    name.SetFromString("_Reflection");
    int count = 0;
    const float* m = Glimweave::GetGlobalProperties().GetValueArray(name.index, &count);
    ASSERT_NE(nullptr, m);
    ASSERT_EQ(16, count);
    const Matrix4x4f cameraToWorld = camera->GetCameraToWorldMatrix();
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
        {
            const float sign = column == 1 ? -1.0f : 1.0f;
            EXPECT_NEAR(sign * cameraToWorld.m_Data[4 * column + row], m[4 * column + row], 1e-5f)
                << row << "," << column;
        }
    EXPECT_EQ(0.0f, m[12]);
    EXPECT_EQ(0.0f, m[13]);
    EXPECT_EQ(0.0f, m[14]);
    EXPECT_NEAR(1.0f, std::fabs(m[0]) + std::fabs(m[2]), 1e-5f) << "the rotation is kept";
}
