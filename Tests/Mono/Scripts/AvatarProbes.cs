using System;
using System.Collections.Generic;
using KorvaEngine;

namespace KorvaTests
{
    public static class AvatarProbes
    {
        // The human vocabulary as scripts see it, with negative and too
        // large indices.
        public static string Traits()
        {
            string text = HumanTrait.MuscleCount + " " + HumanTrait.MuscleName.Length + " " + HumanTrait.BoneCount + " " +
                          HumanTrait.BoneName.Length + " " + HumanTrait.RequiredBoneCount + " | ";
            text += HumanTrait.MuscleName[52] + "/" + HumanTrait.MuscleName[91] + "/" + HumanTrait.BoneName[24] + "/" +
                    HumanTrait.BoneName[53] + " | ";
            text += HumanTrait.MuscleFromBone(24, 1) + " " + HumanTrait.MuscleFromBone(42, 2) + " " +
                    HumanTrait.MuscleFromBone(24, 2) + " " + HumanTrait.BoneFromMuscle(52) + " " + HumanTrait.BoneFromMuscle(92) + " " +
                    HumanTrait.RequiredBone(0) + " " + HumanTrait.RequiredBone(24) + " " + HumanTrait.GetMuscleDefaultMin(0) + " " +
                    HumanTrait.GetMuscleDefaultMax(34) + " | ";
            text += HumanTrait.MuscleFromBone(-1, 0) + " " + HumanTrait.MuscleFromBone(3, -1) + " " + HumanTrait.BoneFromMuscle(-7) + " " +
                    HumanTrait.RequiredBone(-1) + " " + HumanTrait.GetMuscleDefaultMin(-1) + " " + HumanTrait.GetMuscleDefaultMax(-92);
            return text;
        }

        static GameObject s_Rig;

        static Transform Add(Dictionary<string, Transform> made, string name, string parent, float x, float y)
        {
            GameObject go = new GameObject(name);
            if (parent != null)
                go.transform.parent = made[parent];
            go.transform.localPosition = new Vector3(x, y, 0);
            made[name] = go.transform;
            return go.transform;
        }

        // A humanoid of 20 transforms (no neck), its 18 human bones mapped
        // by name, built and queried from script.
        public static string BuildHumanoid()
        {
            var made = new Dictionary<string, Transform>();
            s_Rig = new GameObject("Rig");
            made["Rig"] = s_Rig.transform;
            Add(made, "Armature", "Rig", 0, 0);
            Add(made, "Hips", "Armature", 0, 1);
            Add(made, "LeftUpperLeg", "Hips", -0.1f, -0.05f);
            Add(made, "LeftLowerLeg", "LeftUpperLeg", 0, -0.45f);
            Add(made, "LeftFoot", "LeftLowerLeg", 0, -0.42f);
            Add(made, "RightUpperLeg", "Hips", 0.1f, -0.05f);
            Add(made, "RightLowerLeg", "RightUpperLeg", 0, -0.45f);
            Add(made, "RightFoot", "RightLowerLeg", 0, -0.42f);
            Add(made, "Spine", "Hips", 0, 0.1f);
            Add(made, "Chest", "Spine", 0, 0.15f);
            Add(made, "Head", "Chest", 0, 0.3f);
            Add(made, "LeftShoulder", "Chest", -0.05f, 0.15f);
            Add(made, "LeftUpperArm", "LeftShoulder", -0.12f, 0);
            Add(made, "LeftLowerArm", "LeftUpperArm", -0.28f, 0);
            Add(made, "LeftHand", "LeftLowerArm", -0.25f, 0);
            Add(made, "RightShoulder", "Chest", 0.05f, 0.15f);
            Add(made, "RightUpperArm", "RightShoulder", 0.12f, 0);
            Add(made, "RightLowerArm", "RightUpperArm", 0.28f, 0);
            Add(made, "RightHand", "RightLowerArm", 0.25f, 0);

            var human = new List<HumanBone>();
            foreach (string name in made.Keys)
            {
                if (name == "Rig" || name == "Armature")
                    continue;
                HumanBone bone = new HumanBone();
                bone.boneName = name;
                bone.humanName = name;
                HumanLimit limit = new HumanLimit();
                limit.useDefaultValues = name != "LeftLowerArm";
                limit.min = new Vector3(-30, 0, -45);
                limit.max = new Vector3(30, 0, 45);
                bone.limit = limit;
                human.Add(bone);
            }
            var skeleton = new List<SkeletonBone>();
            foreach (KeyValuePair<string, Transform> entry in made)
            {
                SkeletonBone bone = new SkeletonBone();
                bone.name = entry.Key;
                bone.position = entry.Value.localPosition;
                bone.rotation = Quaternion.identity;
                bone.scale = new Vector3(1, 1, 1);
                skeleton.Add(bone);
            }
            HumanDescription description = new HumanDescription();
            description.human = human.ToArray();
            description.skeleton = skeleton.ToArray();
            description.armTwist = 0.4f;
            description.foreArmTwist = 0.5f;
            description.upperLegTwist = 0.5f;
            description.legTwist = 0.5f;
            description.armStretch = 0.05f;
            description.legStretch = 0.05f;
            description.feetSpacing = 0.1f;

            Avatar avatar = AvatarBuilder.BuildHumanAvatar(s_Rig, description);
            string text = made.Count + " " + human.Count + " " + (avatar != null) + " " + avatar.isValid + " " + avatar.isHuman + " | ";
            text += (avatar.GetAxisLength(15) > 0.2f) + " " + avatar.GetAxisLength(9) + " " + avatar.GetPreRotation(9).w + " " +
                    avatar.GetLimitSign(9) + " " + HumanTrait.HasCollider(avatar, 0) + " " + HumanTrait.HasCollider(avatar, 9) + " " +
                    HumanTrait.HasCollider(avatar, 30) + " | ";
            Quaternion roll = avatar.GetZYRoll(10, Vector3.zero);
            Quaternion kept = avatar.GetZYPostQ(10, Quaternion.identity, Quaternion.identity);
            float norm = kept.x * kept.x + kept.y * kept.y + kept.z * kept.z + kept.w * kept.w;
            text += roll.w + " " + (Math.Abs(norm - 1) < 0.0001f) + " ";
            avatar.SetParameter(7, 3);
            avatar.SetParameter(-1, 3);
            avatar.SetMuscleMinMax(-1, 1, 2);
            avatar.SetMuscleMinMax(92, 1, 2);
            text += avatar.isHuman;
            return text;
        }

        // Failures: the builder logs and still returns an avatar, which is not
        // valid; null objects raise.
        public static string Failures()
        {
            GameObject go = s_Rig != null ? s_Rig : new GameObject("Rig");
            Avatar empty = AvatarBuilder.BuildHumanAvatar(go, new HumanDescription());
            Avatar lost = AvatarBuilder.BuildGenericAvatar(go, "Nope");
            Avatar generic = AvatarBuilder.BuildGenericAvatar(go, "");
            Avatar moving = AvatarBuilder.BuildGenericAvatar(go, "Hips");
            string text = (empty != null) + " " + empty.isValid + " " + lost.isValid + " " + generic.isValid + " " + generic.isHuman + " " +
                          moving.isValid + " | ";
            HumanDescription none = new HumanDescription();
            text += Outcome.TypeOf(() => AvatarBuilder.BuildHumanAvatar(null, none)) + " ";
            text += Outcome.TypeOf(() => AvatarBuilder.BuildGenericAvatar(null, "")) + " ";
            text += Outcome.TypeOf(() => HumanTrait.HasCollider(null, 0)) + " ";
            KorvaEngine.Object.DestroyImmediate(generic);
            text += Outcome.TypeOf(() => { bool v = generic.isValid; }) + " ";
            text += Outcome.TypeOf(() => generic.GetZYRoll(0, Vector3.zero)) + " | ";
            HumanLimit limit = new HumanLimit();
            text += limit.useDefaultValues + " ";
            limit.useDefaultValues = true;
            text += limit.useDefaultValues;
            KorvaEngine.Object.DestroyImmediate(go);
            s_Rig = null;
            return text;
        }
    }
}
