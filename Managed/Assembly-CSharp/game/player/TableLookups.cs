using System;
using System.Collections.Generic;

// Where the player's collections and progress book read the static content:
// the card and item template tables and the progress definition, through
// their shared instances. The roles the collections need are these members
// of a card template: the per-level arrays A and B, value A (accessor 4),
// value B (accessor 7), the rank (accessor 8) and the key; of an item
// template: value B (accessor 10), the rank (accessor 7) and the key; of the
// progress definition: a group's prerequisite group (accessor 7) and the
// total it must reach (accessor 4), a step's group (its id), position, type
// 3 for a step that opens its group, type 2 for one that needs its previous
// step (the one before it in the group) complete, and the count that
// completes it (accessor 9). A template or definition whose members are
// missing or no numbers counts as missing.
public static class TableLookups
{
    public static CardTemplateValues Card(DataTable table, string id)
    {
        CardInfo info = table.Find(id);
        if (info == null)
            return null;
        try
        {
            return new CardTemplateValues {
                arrayA = info.valuesA, arrayB = info.valuesB, valueA = info.GetValue(), valueB = info.GetPoints(),
                rank = DataMember.ParseInt(info.GetCaption(), ProtocolNames.CardTemplate.M08),
                id = DataMember.ParseInt(info.GetKey(), ProtocolNames.CardTemplate.Key),
            };
        }
        catch (DataRecordError)
        {
            return null;
        }
    }

    public static ItemTemplateValues Item(ItemTemplateTable table, string id)
    {
        RuneInfo info = table.Find(id);
        if (info == null)
            return null;
        try
        {
            return new ItemTemplateValues {
                valueB = info.GetM10(), rank = DataMember.ParseInt(info.GetM07(), ProtocolNames.RuneTemplate.M07),
                id = DataMember.ParseInt(info.GetKey(), ProtocolNames.RuneTemplate.Key),
            };
        }
        catch (DataRecordError)
        {
            return null;
        }
    }

    public static IEnumerable<ProgressGroupInfo> Groups(ProgressTable table)
    {
        List<ProgressGroupInfo> groups = new List<ProgressGroupInfo>();
        foreach (GroupDefinition definition in table.GetGroups())
        {
            ProgressGroupInfo info = definition != null ? Group(definition) : null;
            if (info != null)
                groups.Add(info);
        }
        return groups;
    }

    public static ProgressGroupInfo Group(GroupDefinition definition)
    {
        if (definition == null)
            return null;
        try
        {
            return new ProgressGroupInfo {
                key = definition.GetId(), stepCount = definition.GetStepCount(), firstPosition = 0,
                prerequisiteKey = definition.node.HasKey(ProtocolNames.GroupDefinition.M07) ? definition.GetM07() : null,
                requiredTotal = definition.node.HasKey(ProtocolNames.GroupDefinition.M04) ? definition.GetM04() : 0,
            };
        }
        catch (DataRecordError)
        {
            return null;
        }
    }

    public static ProgressStepInfo Step(ProgressTable table, string key)
    {
        StepDefinition step = key != null ? table.FindStep(key) : null;
        if (step == null)
            return null;
        try
        {
            ProgressStepInfo info = new ProgressStepInfo {
                key = key, groupKey = step.GetId(), position = step.GetPosition(), opensGroup = step.IsType3(),
                previousMustComplete = step.IsType2(),
                completingCount = step.node.HasKey(ProtocolNames.StepDefinition.M09) ? step.GetM09() : 0,
            };
            GroupDefinition group = table.FindGroup(info.groupKey);
            StepDefinition previous = group != null && info.position > 0 ? group.GetStep(info.position - 1) : null;
            info.previousKey = previous != null ? previous.GetKey() : null;
            return info;
        }
        catch (DataRecordError)
        {
            return null;
        }
    }
}
