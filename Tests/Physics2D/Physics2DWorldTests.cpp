#include "Tests/Physics2D/Physics2DTestSupport.h"

TEST_F(Physics2DFixture, BodyFallsOntoEdgeGroundAndComesToRest)
{
    Ground();
    Korva::GameObject& box = Box("Box", Vector3f(0, 3, 0));
    Steps(300);
    const Vector3f p = T(box).GetPosition();
    EXPECT_NEAR(p.x, 0.0f, 0.05f);
    // Half the box's height above the edge, plus the polygon skin.
    EXPECT_NEAR(p.y, 0.5f, 0.05f);
    EXPECT_TRUE(box.FindComponentDerivedFrom(Rigidbody2D::GetClassIDStatic()) != nullptr);
    EXPECT_TRUE(static_cast<Rigidbody2D*>(box.FindComponentDerivedFrom(50))->IsSleeping());
}
