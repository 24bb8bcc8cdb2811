// The animator's evaluation core. Sampling 200 streamed curves at 60 steps
// a second over 10 seconds through a clip memory, forward and after a rewind
// at every step, against evaluating the same cubic segments found by binary
// search (the floor); blending 4 value arrays of 500 floats and positions
// and computing a 60-node global pose, against the same arithmetic in Eigen
// when it is installed (else a plain loop); one leg's two-bone IK; one
// humanoid's pose, IK pass and twist sharing. The pairs are also timed with
// their sides alternated in one run (BM_KinvoraPairsAlternated).

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Runtime/Kinvora/Clip.h"
#include "Runtime/Kinvora/HumanIK.h"
#include "Runtime/Kinvora/HumanPoseOps.h"
#include "Runtime/Kinvora/KinvoraMath.h"
#include "Runtime/Kinvora/Skeleton.h"
#include "Runtime/Kinvora/ValueArrayBlend.h"
#include "Tests/Animation/MuscleClipBaker.h"
#include "Tests/Kinvora/HumanFixture.h"
#include "bench/AlternatedPair.h"
#include "bench/BenchIterations.h"

#if KORVA_BENCH_EIGEN
#include <Eigen/Dense>
#include <Eigen/Geometry>
#endif

namespace
{
using namespace kinvora;
using namespace kinvora::math;

// At 600 steps over 10 seconds the sample times lie 1/60 s apart, while 40 keys make 39 segments
// of about 0.256 s, so roughly 15 consecutive steps fall in one segment. That ratio decides how
// often the forward run crosses a key.
const int kKinvoraCurves = 200;
const int kKinvoraKeys = 40;
const float kKinvoraLength = 10.0f;
const int kKinvoraSteps = 600;

// Builds curves from a seeded generator, so two calls with the same count and seed give identical
// keys. The streamed run and the binary search both rely on this, each building its own copy with
// seed 1.
std::vector<AnimationCurve> KinvoraCurves(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> value(-1, 1);
    std::vector<AnimationCurve> curves(static_cast<size_t>(count));
    for (int c = 0; c < count; ++c)
        for (int k = 0; k < kKinvoraKeys; ++k)
        {
            // Keys are evenly spaced with both ends included: key 0 is at 0, key 1 at about 0.256
            // and key 39 at 10. They are added in rising time order.
            Keyframe key(kKinvoraLength * float(k) / float(kKinvoraKeys - 1), value(rng));
            // One slope serves both sides of the key, so neighbouring segments join without a
            // kink.
            key.inSlope = key.outSlope = value(rng);
            curves[size_t(c)].AddKey(key);
        }
    return curves;
}

// Does the setup once, then hands `use` a callable that runs one whole pass of 600 samples. The
// caller decides how it is repeated: TimedLoop for a plain benchmark, RunAlternatedPair for the
// paired one. The callable captures this frame's locals by reference, so it must not be kept after
// `use` returns. The other templates taking `use` follow the same pattern.
template <class Use> void KinvoraSampleStreamed(bool rewindEachStep, Use&& use)
{
    std::vector<AnimationCurve> curves = KinvoraCurves(kKinvoraCurves, 1);
    memory::ChainedAllocator allocator(1 << 20);
    Clip* clip = muscle_clip_baker::BakeClip(curves, allocator);
    ClipMemory* memory = CreateClipMemory(*clip, kKinvoraCurves, allocator);
    ClipOutput* output = CreateClipOutput(kKinvoraCurves, allocator);
    ClipInput input;
    use([&] {
        for (int step = 0; step < kKinvoraSteps; ++step)
        {
            // Times run from 0 to about 9.983 (step 599), so a sample never lands on the last key
            // at 10.
            input.m_Time = kKinvoraLength * float(step) / float(kKinvoraSteps);
            if (rewindEachStep)
                memory->m_Time = 1e30f; // the time went back: the seek replays from the first frame
            SampleClip(*clip, input, *memory, *output);
        }
        benchmark::DoNotOptimize(output->m_CurveValues);
        // Leaves the memory later than any sample time, so the next pass meets a rewind at its
        // step 0 even in the forward case, instead of depending on where the last pass stopped.
        memory->m_Time = 1e30f;
    });
}

void BM_KinvoraSampleStreamedForward(benchmark::State& state)
{
    KinvoraSampleStreamed(false, TimedLoop(state));
    // An item is one curve evaluated at one time, 120,000 a pass. The three sampling benchmarks
    // count alike, so their item rates can be compared directly.
    state.SetItemsProcessed(state.iterations() * kKinvoraSteps * kKinvoraCurves);
}
void BM_KinvoraSampleStreamedAfterRewind(benchmark::State& state)
{
    KinvoraSampleStreamed(true, TimedLoop(state));
    state.SetItemsProcessed(state.iterations() * kKinvoraSteps * kKinvoraCurves);
}

// The floor: the same segments, each curve's key found by binary search.
template <class Use> void KinvoraSampleBinarySearchHermite(Use&& use)
{
    // Must use the same count and seed as KinvoraSampleStreamed, or the two sides would evaluate
    // different segments.
    std::vector<AnimationCurve> curves = KinvoraCurves(kKinvoraCurves, 1);
    // Both arrays are flat, curve after curve: 40 times each, and 39 segments of 4 coefficients
    // each. The lookups below depend on every curve having exactly kKinvoraKeys keys.
    std::vector<float> times, coefficients;
    for (const AnimationCurve& curve : curves)
    {
        const auto& keys = curve.GetKeys();
        for (const Keyframe& k : keys)
            times.push_back(k.time);
        for (size_t k = 0; k + 1 < keys.size(); ++k)
        {
            const Keyframe& a = keys[k];
            const Keyframe& b = keys[k + 1];
            const float dt = b.time - a.time, dv = b.value - a.value;
            // Turns a Hermite segment into a cubic in d, the time since its first key, highest
            // power first. With dt = 2, dv = 4 and flat slopes the coefficients are -1, 3, 0 and
            // a.value, so d = 1 adds 2 (halfway) and d = 2 adds 4. dt must not be zero, which the
            // even key spacing ensures.
            coefficients.push_back(((a.outSlope + b.inSlope) * dt - 2 * dv) / (dt * dt * dt));
            coefficients.push_back((3 * dv - (2 * a.outSlope + b.inSlope) * dt) / (dt * dt));
            coefficients.push_back(a.outSlope);
            coefficients.push_back(a.value);
        }
    }
    std::vector<float> out(kKinvoraCurves);
    use([&] {
        for (int step = 0; step < kKinvoraSteps; ++step)
        {
            const float t = kKinvoraLength * float(step) / float(kKinvoraSteps);
            for (int c = 0; c < kKinvoraCurves; ++c)
            {
                const float* keyTimes = &times[size_t(c) * kKinvoraKeys];
                // Keeps keyTimes[lo] <= t, with hi either a later key than t or the last one. For
                // t = 1 the pair goes (0, 39), (0, 19), (0, 9), (0, 4), (2, 4), (3, 4), and
                // segment 3, starting at about 0.769, is used. Since the loop ends with hi = lo +
                // 1, lo is at most 38 and always names a real segment.
                int lo = 0, hi = kKinvoraKeys - 1;
                while (hi - lo > 1)
                {
                    const int mid = (lo + hi) / 2;
                    (keyTimes[mid] <= t ? lo : hi) = mid;
                }
                // Segments are counted across curves, 39 to a curve: curve 2, segment 5 is segment
                // 83 and starts at coefficient 332.
                const float* k = &coefficients[(size_t(c) * (kKinvoraKeys - 1) + size_t(lo)) * 4];
                const float d = t - keyTimes[lo];
                // Horner's form, three multiplications and three additions for the cubic.
                out[size_t(c)] = ((k[0] * d + k[1]) * d + k[2]) * d + k[3];
            }
        }
        benchmark::DoNotOptimize(out.data());
    });
}

void BM_KinvoraSampleBinarySearchHermite(benchmark::State& state)
{
    KinvoraSampleBinarySearchHermite(TimedLoop(state));
    state.SetItemsProcessed(state.iterations() * kKinvoraSteps * kKinvoraCurves);
}

const uint32_t kKinvoraBlendValues = 500;
const uint32_t kKinvoraBlendInputs = 4;

// 250 floats and 250 positions, four inputs and a default.
struct KinvoraBlendSet
{
    // Fills the inputs from a fixed seed, so runs blend the same data. Everything made here comes
    // from the member allocator, so the pointers are good only as long as this object lives.
    KinvoraBlendSet()
    {
        std::vector<uint32_t> types(kKinvoraBlendValues);
        // Even indices are floats and odd ones positions, which gives 250 of each. The peer
        // assumes this even split when it sizes its arrays.
        for (uint32_t i = 0; i < kKinvoraBlendValues; ++i)
            types[i] = i % 2 ? kPositionType : kFloatType;
        constant = CreateValueArrayConstant(types.data(), kKinvoraBlendValues, allocator);
        mask = CreateValueArrayMask(constant, allocator);
        SetValueArrayMask(*mask, true);
        defaults = CreateValueArray(constant, allocator);
        output = CreateValueArray(constant, allocator);
        std::mt19937 rng(3);
        std::uniform_real_distribution<float> value(-1, 1);
        for (uint32_t k = 0; k < kKinvoraBlendInputs; ++k)
        {
            inputs[k] = CreateValueArray(constant, allocator);
            for (uint32_t i = 0; i < inputs[k]->m_FloatCount; ++i)
                inputs[k]->m_FloatValues[i] = value(rng);
            for (uint32_t i = 0; i < inputs[k]->m_PositionCount; ++i)
                inputs[k]->m_PositionValues[i] = float4(value(rng), value(rng), value(rng), 0);
        }
    }
    // Declared ahead of the pointers it backs, and already constructed when the constructor body
    // starts allocating from it.
    memory::ChainedAllocator allocator{1 << 20};
    ValueArrayConstant* constant;
    ValueArrayMask* mask;
    ValueArray* defaults;
    ValueArray* output;
    const ValueArray* inputs[kKinvoraBlendInputs];
    // The weights add up to 0.85, which leaves 0.15 for the defaults. The peer writes that share
    // out as 0.15f, so a change here has to be repeated there in both the weights and the
    // constant.
    float weights[kKinvoraBlendInputs] = {0.1f, 0.2f, 0.3f, 0.25f};
};

template <class Use> void KinvoraBlend4x500Values(Use&& use)
{
    KinvoraBlendSet set;
    use([&] {
        ValueArrayBlend(*set.defaults, *set.output, set.inputs, set.weights, kKinvoraBlendInputs, *set.mask);
        benchmark::DoNotOptimize(set.output->m_FloatValues.Get());
    });
}

void BM_KinvoraBlend4x500Values(benchmark::State& state)
{
    KinvoraBlend4x500Values(TimedLoop(state));
    // A position counts as one value, like a float, so an iteration is 500 items here and in the
    // peer.
    state.SetItemsProcessed(state.iterations() * kKinvoraBlendValues);
}

// The peer: the same weighted sums (plus the default's share) as dense
// vector arithmetic.
template <class Use> void KinvoraBlend4x500Peer(Use&& use)
{
    const size_t floats = kKinvoraBlendValues / 2, positions = kKinvoraBlendValues / 2;
    // Same seed as KinvoraBlendSet but not the same numbers throughout: positions here draw four
    // random components, while the set draws three and stores 0 as the fourth. Sizes and weights
    // are what the two sides share.
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> value(-1, 1);
    const float weights[kKinvoraBlendInputs] = {0.1f, 0.2f, 0.3f, 0.25f};
#if KORVA_BENCH_EIGEN
    std::vector<Eigen::VectorXf> f(kKinvoraBlendInputs, Eigen::VectorXf(floats));
    std::vector<Eigen::Matrix4Xf> p(kKinvoraBlendInputs, Eigen::Matrix4Xf(4, positions));
    for (uint32_t k = 0; k < kKinvoraBlendInputs; ++k)
    {
        f[k] = Eigen::VectorXf::NullaryExpr(floats, [&]() { return value(rng); });
        p[k] = Eigen::Matrix4Xf::NullaryExpr(4, positions, [&]() { return value(rng); });
    }
    Eigen::VectorXf defaultFloats = Eigen::VectorXf::Zero(floats), outFloats(floats);
    Eigen::Matrix4Xf defaultPositions = Eigen::Matrix4Xf::Zero(4, positions), outPositions(4, positions);
    use([&] {
        // Kept as one expression so that Eigen evaluates the whole sum in a single pass over the
        // elements, without a temporary for each term.
        outFloats = weights[0] * f[0] + weights[1] * f[1] + weights[2] * f[2] + weights[3] * f[3] +
                    0.15f * defaultFloats;
        outPositions = weights[0] * p[0] + weights[1] * p[1] + weights[2] * p[2] + weights[3] * p[3] +
                       0.15f * defaultPositions;
        benchmark::DoNotOptimize(outFloats.data());
        benchmark::DoNotOptimize(outPositions.data());
    });
#else
    // The inputs lie one after another: input k's floats start at k * 250 and its position
    // components at k * 1000. For k = 2 and i = 7 the loops read f[507] and p[2007].
    std::vector<float> f(kKinvoraBlendInputs * floats), p(kKinvoraBlendInputs * positions * 4);
    for (float& v : f)
        v = value(rng);
    for (float& v : p)
        v = value(rng);
    // The vectors start zeroed. `defaults` is sized for the 1,000 position components, and the
    // float loop reads just its first 250 entries.
    std::vector<float> outFloats(floats), outPositions(positions * 4), defaults(positions * 4);
    use([&] {
        for (size_t i = 0; i < floats; ++i)
        {
            // The default is zero, yet it is still loaded and multiplied, so the work for its
            // share stays in the measurement.
            float acc = 0.15f * defaults[i];
            for (uint32_t k = 0; k < kKinvoraBlendInputs; ++k)
                acc += weights[k] * f[k * floats + i];
            outFloats[i] = acc;
        }
        for (size_t i = 0; i < positions * 4; ++i)
        {
            float acc = 0.15f * defaults[i];
            for (uint32_t k = 0; k < kKinvoraBlendInputs; ++k)
                acc += weights[k] * p[k * positions * 4 + i];
            outPositions[i] = acc;
        }
        benchmark::DoNotOptimize(outFloats.data());
        benchmark::DoNotOptimize(outPositions.data());
    });
#endif
}

void BM_KinvoraBlend4x500Peer(benchmark::State& state)
{
    KinvoraBlend4x500Peer(TimedLoop(state));
    state.SetItemsProcessed(state.iterations() * kKinvoraBlendValues);
}

const uint32_t kKinvoraPoseNodes = 60;

// Times one local-to-global pass over a 60-node tree. The pass reads `local` and writes `global`,
// so repeated calls do the same work on the same input.
template <class Use> void KinvoraGlobalPose60Nodes(Use&& use)
{
    memory::ChainedAllocator allocator(1 << 16);
    Skeleton* skeleton = CreateSkeleton(kKinvoraPoseNodes, 0, allocator);
    // A binary tree laid out like a heap: nodes 1 and 2 hang from 0, and node 59 from 29. Each
    // parent has a lower index than its children, so one ascending pass meets parents first. The
    // peer uses the same formula.
    for (uint32_t i = 1; i < kKinvoraPoseNodes; ++i)
        skeleton->m_Node[i].m_ParentId = int32_t((i - 1) / 2);
    SkeletonPose* local = CreateSkeletonPose(skeleton, allocator);
    SkeletonPose* global = CreateSkeletonPose(skeleton, allocator);
    for (uint32_t i = 0; i < kKinvoraPoseNodes; ++i)
    {
        // The modulo terms vary the transforms from node to node without random numbers. The peer
        // repeats these expressions, so a change to them belongs in both places.
        local->m_X[i].t = float4(0.1f * float(i % 7), 0.2f, -0.1f, 0);
        local->m_X[i].q = math::Normalize4(float4(0.1f, 0.05f * float(i % 5), 0.02f, 1));
    }
    use([&] {
        SkeletonPoseComputeGlobal(*skeleton, *local, *global);
        benchmark::DoNotOptimize(global->m_X.Get());
    });
}

void BM_KinvoraGlobalPose60Nodes(benchmark::State& state)
{
    KinvoraGlobalPose60Nodes(TimedLoop(state));
    state.SetItemsProcessed(state.iterations() * kKinvoraPoseNodes);
}

template <class Use> void KinvoraGlobalPose60NodesPeer(Use&& use)
{
#if KORVA_BENCH_EIGEN
    std::vector<Eigen::Vector3f> t(kKinvoraPoseNodes), gt(kKinvoraPoseNodes);
    std::vector<Eigen::Quaternionf> q(kKinvoraPoseNodes), gq(kKinvoraPoseNodes);
    for (uint32_t i = 0; i < kKinvoraPoseNodes; ++i)
    {
        t[i] = Eigen::Vector3f(0.1f * float(i % 7), 0.2f, -0.1f);
        // Eigen's constructor takes w first, whereas float4 above holds it last, so this is the
        // same rotation as the core's (0.1, 0.05 * (i % 5), 0.02, 1).
        q[i] = Eigen::Quaternionf(1, 0.1f, 0.05f * float(i % 5), 0.02f).normalized();
    }
    use([&] {
        gt[0] = t[0];
        gq[0] = q[0];
        for (uint32_t i = 1; i < kKinvoraPoseNodes; ++i)
        {
            const uint32_t p = (i - 1) / 2;
            // The parent's global rotation turns the local offset before the parent's position is
            // added. This reads gt[p] and gq[p], which are already final because p < i.
            gt[i] = gt[p] + gq[p] * t[i];
            // Normalizing each product keeps rounding errors from building up down the tree, and
            // its cost is part of the peer's time.
            gq[i] = (gq[p] * q[i]).normalized();
        }
        benchmark::DoNotOptimize(gt.data());
        benchmark::DoNotOptimize(gq.data());
    });
#else
    std::vector<xform> local(kKinvoraPoseNodes), global(kKinvoraPoseNodes);
    for (uint32_t i = 0; i < kKinvoraPoseNodes; ++i)
    {
        local[i].t = float4(0.1f * float(i % 7), 0.2f, -0.1f, 0);
        local[i].q = math::Normalize4(float4(0.1f, 0.05f * float(i % 5), 0.02f, 1));
    }
    use([&] {
        global[0] = local[0];
        // The same ascending walk as in the Eigen branch, with the core's own XformMul. The root
        // has no parent to combine with and is copied before the loop.
        for (uint32_t i = 1; i < kKinvoraPoseNodes; ++i)
            global[i] = math::XformMul(global[(i - 1) / 2], local[i]);
        benchmark::DoNotOptimize(global.data());
    });
#endif
}

void BM_KinvoraGlobalPose60NodesPeer(benchmark::State& state)
{
    KinvoraGlobalPose60NodesPeer(TimedLoop(state));
    state.SetItemsProcessed(state.iterations() * kKinvoraPoseNodes);
}

// One leg: stretch towards the goal, then two-bone IK with full weight.
void BM_KinvoraLegLimbIK(benchmark::State& state)
{
    memory::ChainedAllocator allocator(1 << 14);
    Skeleton* skeleton = CreateSkeleton(3, 3, allocator);
    for (int i = 0; i < 3; ++i)
    {
        // Parents come out as -1, 0 and 1, a simple chain whose root is node 0. Each node has its
        // own axes entry, hence the 3 axes asked of CreateSkeleton.
        skeleton->m_Node[i].m_ParentId = i - 1;
        skeleton->m_Node[i].m_AxesId = i;
        skeleton->m_AxesArray[i].m_Type = kAxesZYRoll;
        skeleton->m_AxesArray[i].m_Limit.m_Min = float4(-2, -2, -2, 0);
        skeleton->m_AxesArray[i].m_Limit.m_Max = float4(2, 2, 2, 0);
    }
    SkeletonPose* start = CreateSkeletonPose(skeleton, allocator);
    SkeletonPose* local = CreateSkeletonPose(skeleton, allocator);
    SkeletonPose* global = CreateSkeletonPose(skeleton, allocator);
    // Two segments of 0.45 pointing down, 0.9 in all. The goals below lie about 0.82 from the
    // origin, shorter than the straight chain.
    start->m_X[1].t = start->m_X[2].t = float4(0, -0.45f, 0, 0);
    // Bends the middle joint by 0.3 radians about X, so the limb does not start out straight.
    start->m_X[1].q = math::QuatAxisAngle(float4(1, 0, 0, 0), 0.3f);
    float phase = 0;
    for (auto _ : state)
    {
        // The goal moves on by 0.01 radians each iteration and starts over after about one full
        // turn, tracing a circle of radius 0.2 at height -0.8. Successive solves therefore get
        // different goals.
        phase = phase > 6.28f ? 0 : phase + 0.01f;
        // Starts each iteration from the same pose. Without the copy a solve would begin from the
        // previous iteration's result and the work would drift with the iteration count.
        SkeletonPoseCopy(*start, *local);
        // The solvers take both poses, so the global one has to match the freshly copied local one
        // before they run.
        SkeletonPoseComputeGlobal(*skeleton, *local, *global);
        const float4 goal(0.2f * std::sin(phase), -0.8f, 0.2f * std::cos(phase), 0);
        LimbStretch(*skeleton, 0, 1, 2, goal, float4(0.05f, 0.05f, 0.05f, 0.05f), *local, *global);
        SolveLimbIK(*skeleton, 0, 1, 2, goal, 1.0f, *local, *global);
        SkeletonPoseComputeGlobal(*skeleton, *local, *global);
        benchmark::DoNotOptimize(global->m_X.Get());
    }
}
// One humanoid per frame: its human pose to the skeleton's local and global
// poses, then the IK pass (four limb goals and the look-at) and the twist
// sharing.
void BM_KinvoraHumanoidPoseAndIK(benchmark::State& state)
{
    memory::ChainedAllocator allocator(1 << 16);
    TPoseHuman t(allocator);
    SkeletonPose* local = CreateSkeletonPose(t.skeleton, allocator);
    SkeletonPose* global = CreateSkeletonPose(t.skeleton, allocator);
    SkeletonPose* scratch = CreateSkeletonPose(t.skeleton, allocator);
    HumanPose pose, working;
    InitHumanPose(pose);
    // The values cycle through -0.2, -0.1, 0, 0.1 and 0.2, giving a mild pose away from zero.
    for (uint32_t m = 0; m < 52; ++m)
        pose.m_DoFArray[m] = 0.1f * float(m % 5) - 0.2f;
    // Divides the root translation by the human's scale, so the pose holds it in scale-independent
    // units.
    pose.m_RootX.t = t.human->m_RootX.t * (1.0f / t.human->m_Scale);
    const float4 goals[4] = {float4(-0.12f, 0.1f, 0.1f, 0), float4(0.12f, 0.12f, -0.05f, 0),
                             float4(-0.45f, 1.2f, 0.2f, 0), float4(0.45f, 1.25f, 0.15f, 0)};
    for (int g = 0; g < 4; ++g)
    {
        pose.m_GoalArray[g].m_X.t = goals[g];
        pose.m_GoalArray[g].m_WeightT = 1;
        pose.m_GoalArray[g].m_WeightR = 0.5f;
    }
    pose.m_LookAtPosition = float4(1, 1.6f, 2, 0);
    pose.m_LookAtWeight = float4(0.5f, 0.3f, 1, 1);
    for (auto _ : state)
    {
        // The order matters: this call receives `working`, which HumanIK then takes in place of
        // `pose`. InitHumanPose was applied to `pose` alone, so HumanIK should not run ahead of
        // this step.
        HumanPoseToSkeletonPose(*t.human, pose, nullptr, xform(), working, *local, *global);
        SkeletonPoseComputeGlobal(*t.skeleton, *local, *global);
        HumanIK(*t.human, working, *local, *global, *scratch);
        // Brings the global pose back in line with the local one after the IK pass, since the
        // twist step is given both.
        SkeletonPoseComputeGlobal(*t.skeleton, *local, *global);
        HumanTwistSolve(*t.human, *local, *global);
        benchmark::DoNotOptimize(local->m_X.Get());
    }
}

// The pairs above alternated in short shuffled rounds
// (bench/AlternatedPair.h): the medians of the rounds' ratios (the core's
// time over the floor's or the peer's).
void BM_KinvoraPairsAlternated(benchmark::State& state)
{
    // The kernels are nested rather than called in turn, because each one's data lives only while
    // its `use` callback runs. RunAlternatedPair needs both callables alive at once, so it is
    // called in the innermost lambda.
    const int rounds = KorvaBenchCount(41, 1);
    AlternatedPairResult forward, rewind, blend, pose;
    for (auto _ : state)
    {
        // One binary search setup is the floor for both streamed variants, which are built one
        // after the other inside it.
        KinvoraSampleBinarySearchHermite([&](auto binarySearch) {
            KinvoraSampleStreamed(false, [&](auto streamed)
                                  { forward = RunAlternatedPair(streamed, binarySearch, rounds, KorvaBenchCount(5, 1)); });
            // Uses a smaller call count than the forward pair, as a pass here replays from the
            // first frame at each of its 600 steps.
            KinvoraSampleStreamed(true, [&](auto streamed)
                                  { rewind = RunAlternatedPair(streamed, binarySearch, rounds, KorvaBenchCount(2, 1)); });
        });
        KinvoraBlend4x500Values([&](auto core) {
            KinvoraBlend4x500Peer([&](auto peer) { blend = RunAlternatedPair(core, peer, rounds, KorvaBenchCount(500, 1)); });
        });
        KinvoraGlobalPose60Nodes([&](auto core) {
            KinvoraGlobalPose60NodesPeer([&](auto peer) { pose = RunAlternatedPair(core, peer, rounds, KorvaBenchCount(2000, 1)); });
        });
    }
    // The results are read after the loop, so they are those of the last iteration, and the
    // registration below asks for exactly one.
    SetAlternatedPairCounters(state, "forward_over_binary_search", forward);
    SetAlternatedPairCounters(state, "rewind_over_binary_search", rewind);
    SetAlternatedPairCounters(state, "blend_over_peer", blend);
    SetAlternatedPairCounters(state, "global_pose_over_peer", pose);
}
} // namespace

BENCHMARK(BM_KinvoraSampleStreamedForward);
BENCHMARK(BM_KinvoraSampleStreamedAfterRewind);
BENCHMARK(BM_KinvoraSampleBinarySearchHermite);
BENCHMARK(BM_KinvoraBlend4x500Values);
BENCHMARK(BM_KinvoraBlend4x500Peer);
BENCHMARK(BM_KinvoraGlobalPose60Nodes);
BENCHMARK(BM_KinvoraGlobalPose60NodesPeer);
BENCHMARK(BM_KinvoraLegLimbIK);
BENCHMARK(BM_KinvoraHumanoidPoseAndIK);
// A single iteration already contains all the rounds of all four pairs, so the library must not
// pick its own count. The reported time covers that whole run, setup included; the figures to read
// are the counters.
BENCHMARK(BM_KinvoraPairsAlternated)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
