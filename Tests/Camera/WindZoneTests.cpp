/*
 * Checks the wind force that directional and spherical zones put on a box, how the wind manager
 * adds zones up, and the two-dimensional Perlin noise. A force carries the push along the world
 * axes in x, y and z and the turbulence in w. The fixture builds zones on game objects, and
 * ExpectWind compares the four parts with a small tolerance. The manager is reached through a
 * global getter, so both wind tests switch their zones off before they end.
 */
#include <cmath>

#include "Runtime/Camera/PerlinNoise.h"
#include "Runtime/Camera/WindZone.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Tests/Camera/CameraTestSupport.h"
#include "Tests/Player/PlayerObjectTest.h"

namespace
{
class WindZoneTest : public CameraObjectTest
{
protected:
    WindZone* MakeZone(int mode, const Vector3f& position = Vector3f(0, 0, 0))
    {
        Korva::GameObject* go = MakeGameObject("wind");
        TransformOf(*go)->SetPosition(position);
        WindZone* zone = AddComponent<WindZone>(*go);
        zone->SetMode(mode);
        zone->PostLoad(0);
        return zone;
    }
    // With the default half extent of 0 the box is a single point, so its nearest point, top and
    // centre coincide and distances can be read off the coordinates.
    static AABB Box(const Vector3f& center, float half = 0.0f)
    {
        return AABB(center, Vector3f(half, half, half));
    }
};

void ExpectWind(const Vector4f& wind, float x, float y, float z, float w, const char* what)
{
    EXPECT_NEAR(wind.x, x, 1e-4f) << what;
    EXPECT_NEAR(wind.y, y, 1e-4f) << what;
    EXPECT_NEAR(wind.z, z, 1e-4f) << what;
    EXPECT_NEAR(wind.w, w, 1e-4f) << what;
}
} // namespace

TEST_F(WindZoneTest, ZonesGiveTheirWindOnBoxesAndTheManagerSumsTheEnabledOnes)
{
    WindZone* directional = MakeZone(kWindDirectional);
    // A magnitude of 0 removes the pulse, so the time of 3 passed below has no effect and the
    // expected force is the plain 2 and 0.5.
    directional->SetWindPulseMagnitude(0);
    directional->SetWindMain(2);
    directional->SetWindTurbulence(0.5f);
    // Rotated 90 degrees about the vertical axis: blows along world x.
    TransformOf(directional->GetGameObject())->SetRotation(EulerToQuaternion(Vector3f(0, 1.5707964f, 0)));
    ExpectWind(directional->ComputeWindForce(Box(Vector3f(5, 0, 5)), 3), 2, 0, 0, 0.5f, "directional");

    WindZone* sphere = MakeZone(kWindSpherical, Vector3f(0, 10, 0));
    sphere->SetWindPulseMagnitude(0);
    sphere->SetWindMain(3);
    sphere->SetWindTurbulence(1);
    // The zone sits at y = 10. For the box at (10, 10, 0) the distance is 10, so a = 1 - 100 / 400
    // = 0.75, which gives 3 * 0.75 = 2.25 along x and 0.75 in w. The third box is centred 20.5
    // away, but its near face is at 20, where a reaches 0: the distance runs to the box, not to
    // its centre.
    struct Case
    {
        AABB box;
        Vector4f wind;
        const char* what;
    };
    // a = 1 - distance^2 / 400; the direction points at the top half of
    // the box centre.
    const Case cases[] = {
        {Box(Vector3f(0, 10, 0), 1), Vector4f(0, 3, 0, 1), "full strength at distance 0"},
        {Box(Vector3f(10, 10, 0)), Vector4f(3 * 0.75f, 0, 0, 0.75f), "a quarter lost at half the radius"},
        {Box(Vector3f(0, 10, 20.5f), 0.5f), Vector4f(0, 0, 0, 0), "20 units away from the box: nothing"},
        {Box(Vector3f(0, -15, 0)), Vector4f(0, 0, 0, 0), "beyond the radius"},
        {Box(Vector3f(0, 10, 0)), Vector4f(0, 0, 0, 1), "at the zone's own position: no direction, no NaN"},
    };
    for (const Case& c : cases)
        ExpectWind(sphere->ComputeWindForce(c.box, 0), c.wind.x, c.wind.y, c.wind.z, c.wind.w, c.what);

    // Both zones are in the manager's list, in the order they were enabled;
    // a disabled zone leaves it.
    const AABB box = Box(Vector3f(10, 10, 0));
    ExpectWind(GetWindManager().ComputeWindForce(box, 0), 2 + 2.25f, 0, 0, 0.5f + 0.75f, "sum");
    sphere->SetEnabled(false);
    ExpectWind(GetWindManager().ComputeWindForce(box, 0), 2, 0, 0, 0.5f, "sphere disabled");
    directional->SetEnabled(false);
    ExpectWind(GetWindManager().ComputeWindForce(box, 0), 0, 0, 0, 0, "empty list");
}

TEST_F(WindZoneTest, ThePulseChangesTheStrengthOverTimeUnlessItsMagnitudeIsZero)
{
    WindZone* zone = MakeZone(kWindDirectional);
    // The 0.3 in the phase equals a tenth of the box's x plus a tenth of its z. At t = 0 the three
    // cosines add up to about 2.949, so the pulse is about 1.491.
    const AABB box = Box(Vector3f(1, 0, 2));
    // pulse = 1 + 0.5 * 0.333 * (cos p + cos 0.375p + cos 0.05p), with
    // p = t * pi * 0.01 + 0.1 + 0.2.
    for (float t : {0.0f, 40.0f, 125.0f})
    {
        const double p = t * 3.14159265358979 * 0.01 + 0.3;
        const double pulse = 1 + 0.5 * 0.333 * (std::cos(p) + std::cos(p * 0.375) + std::cos(p * 0.05));
        ExpectWind(zone->ComputeWindForce(box, t), 0, 0, float(pulse), float(pulse), "pulse");
    }
    zone->SetWindPulseMagnitude(0);
    for (float t : {0.0f, 40.0f, 125.0f})
        ExpectWind(zone->ComputeWindForce(box, t), 0, 0, 1, 1, "constant");
    zone->SetEnabled(false);
}

TEST(PerlinNoise, MatchesAnIndependentEvaluationAndIsMirroredAndZeroOnTheLattice)
{
    // Values of an independent double-precision evaluation of the
    // three-dimensional improved noise at z = 0 (its table gives the
    // algorithm's well-known check value 0.136919958784 at (3.14, 42, 7)).
    const struct
    {
        float x, y;
        double value;
    } cases[] = {
        {0.5f, 0.5f, -0.25},
        {1.25f, 3.75f, -0.20895767211914062},
        {10.1f, 0.3f, -0.18400524575999974},
        {255.5f, 1.5f, 0.0},
        {256.7f, 12.2f, -0.23509294976000905},
        {0.3f, -7.9f, -0.22212914015999977},
        {-3.3f, -4.4f, 0.03981849216000008},
        {100.25f, 200.75f, 0.146484375},
    };
    // The reference values are in double precision and the inputs are floats, hence a tolerance
    // instead of equality.
    for (const auto& c : cases)
        EXPECT_NEAR(PerlinNoise2D(c.x, c.y), c.value, 2e-4) << c.x << ", " << c.y;
    // Steps of 7 from -3 run up to 298 and land on 256, where the 256-entry table of improved
    // noise wraps round.
    for (int x = -3; x <= 300; x += 7)
        for (int y = 0; y <= 9; ++y)
            EXPECT_EQ(PerlinNoise2D(float(x), float(y)), 0.0f) << x << ", " << y;
    EXPECT_EQ(PerlinNoise2D(1.3f, 2.7f), PerlinNoise2D(-1.3f, -2.7f));
    EXPECT_EQ(PerlinNoise2D(1.3f, 2.7f), PerlinNoise2D(-1.3f, 2.7f));
}
