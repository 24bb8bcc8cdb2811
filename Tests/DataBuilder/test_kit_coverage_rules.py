#!/usr/bin/env python3
"""The kit coverage check's rules on small scripts of their own: a screen
path is taken as the screen stack loads it (below the screen folder, even
when it starts with a folder of that name), and a field read only under one
of the class's own flags is needed only where a prefab sets the flag, and a
field tested for null is needed when the script then draws or reads it, and
a tapped node's OnClick needs a click trigger that sends it there."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import test_kit_coverage as coverage  # noqa: E402

EFFECT = """
public class Effect : MonoBehaviour
{
    public GameObject replacementPrefab;
    public GameObject iconPrefab;
    public bool replaceFlag;
    public int count;

    static Effect Spawn(Effect effect)
    {
        if (effect.replaceFlag)
        {
            GameObject replacement = effect.replacementPrefab;
            return Spawn(replacement);
        }
        if (effect.count > 0)
        {
            Instantiate(effect.iconPrefab);
        }
        return effect;
    }
}
"""

LOOSE = """
public class Loose : MonoBehaviour
{
    public GameObject replacementPrefab;
    public bool replaceFlag;

    void Start()
    {
        if (replaceFlag)
        {
            Instantiate(replacementPrefab);
        }
        Instantiate(replacementPrefab);
    }
}
"""

PICKER = """
public abstract class PickerBase : MonoBehaviour
{
    public GameObject hubObject;
    public GameObject gridObject;
    public int start = 2;
    public abstract void Show(GameObject hub);
    public void Close() { ScreenStack.Instance().Back(hubObject); Destroy(gridObject); }
}

public class KindPicker : PickerBase
{
    public override void Show(GameObject hub) { hubObject = hub; Instantiate(gridObject); }
}
"""

GUARDED = """
public class Guarded : MonoBehaviour
{
    public Transform drawnLabel;
    public GameObject marker;
    public GameObject spare;

    void Start()
    {
        if (drawnLabel != null)
            drawnLabel.localPosition = Vector3.zero;
        if (marker != null)
            marker.SetActive(true);
        bool hasSpare = spare != null;
    }
}
"""

WATCHER = """
public class Watcher : MonoBehaviour
{
    public GameObject panel;
    public Transform label;
    public void Watch() { if (Steps.Watch(gameObject, ref panel)) panel.SetActive(true); label.localPosition = Vector3.zero; }
}
"""

OPENER = """
public class Opener : MonoBehaviour
{
    public const string EventScreen = "screens/events";
    public void Open() { ScreenStack.Instance().Open(EventScreen); }
    public void OpenPlain() { ScreenStack.Instance().Open("lineup"); }
}
"""

BUTTONS = """
public class Refill : MonoBehaviour { public void OnClick() { } }
public class OwnClick : MonoBehaviour { void Clicked() { } public void OnClick() { } }
"""

# A relay on a child node whose path "." names the prefab's root, not the
# child: the child's button stays dead. A relay naming the child's path
# delivers; a script that takes the camera's own click needs none; a node
# without a collider is never tapped.
BUTTONS_KIT = """prefab Bar 1
  node "Bar"
    node Dead
      add BoxCollider
        m_Size = [10, 10, 1]
      script Refill
      script UITriggerMessage
        messageTarget = path "."
        messageName = "OnClick"
    node Box
      node Live
        add BoxCollider
          m_Size = [10, 10, 1]
        script Refill
        script UITriggerMessage
          messageTarget = path "Box/Live"
          messageName = "OnClick"
    node Own
      add BoxCollider
        m_Size = [10, 10, 1]
      script OwnClick
    node Untouched
      script Refill
end
"""

# A screen opened by a literal, one by a registry row the code names, one by
# a path the code builds with the locale last, and one that only the
# registry and the kit know.
SCREENS = """
using G = ProtocolNames.Groups;
public class Hub : MonoBehaviour
{
    public void OpenA() { ScreenStack.Instance().Open("lists/a"); }
    public void OpenB() { ScreenStack.Instance().Open(G.Board); }
    static string InfoPath() { return G.InfoA + "/info_" + GameConfig.GetLocale(); }
}
"""


class KitCoverageRules(unittest.TestCase):
    def test_a_screen_prefab_is_reached_only_by_a_path_the_scripts_read(self):
        files = [("Hub.cs", SCREENS)]
        constants = coverage.Constants(files)
        constants.values.update({"ProtocolNames.Groups.Board": "groups/board", "ProtocolNames.Groups.InfoA": "screens/groups",
                                 "ProtocolNames.Groups.Unused": "groups/unused"})
        texts, prefixes = coverage.read_texts(files, constants)
        resources = {"screens/lists/a": "ListA", "screens/groups/board": "Board", "screens/groups/info_en": "Info",
                     "screens/groups/info_fr": "Info", "screens/groups/unused": "Unused", "screens/groups/panel": "Panel",
                     "tables/cards": "Cards"}
        self.assertEqual(["Unused screens/groups/unused"],
                         coverage.unread_screens(resources, texts, prefixes, ["en", "fr"], fielded={"Panel"}))

    def test_a_tapped_node_needs_a_click_trigger_that_names_its_own_path(self):
        classes = coverage.Classes([("Buttons.cs", BUTTONS)])
        nodes = coverage.kit_nodes([("Bar.txt", BUTTONS_KIT)])
        self.assertEqual(["Bar.txt:3 Bar/Dead Refill"], coverage.undelivered_taps(nodes, classes))

    def test_a_field_read_only_under_a_flag_names_the_flag(self):
        classes = coverage.Classes([("Effect.cs", EFFECT), ("Loose.cs", LOOSE)])
        read = {f: (guarded, flag) for f, _, guarded, flag, _ in classes.read_fields("Effect")}
        self.assertEqual((False, "replaceFlag"), read["replacementPrefab"])
        # A test of a number is no flag: the icon is needed on every prefab.
        self.assertEqual((False, None), read["iconPrefab"])
        # A read outside the flag's block makes the field needed everywhere.
        loose = {f: flag for f, _, _, flag, _ in classes.read_fields("Loose")}
        self.assertIsNone(loose["replacementPrefab"])

    def test_a_field_a_derived_class_assigns_is_not_asked_of_its_prefab(self):
        # The base declares both fields; the derived class's Show sets the
        # hub's object (its code comes first in the class chain), while the
        # grid is only read and stays a field the prefab must set.
        classes = coverage.Classes([("Pickers.cs", PICKER)])
        read = [field[0] for field in classes.read_fields("KindPicker")]
        self.assertEqual(["gridObject"], read)

    def test_a_field_a_call_sets_through_ref_is_not_asked_of_its_prefab(self):
        # The panel is found by name into the field by the shared watch
        # step; the label is only read.
        classes = coverage.Classes([("Watcher.cs", WATCHER)])
        read = [field[0] for field in classes.read_fields("Watcher")]
        self.assertEqual(["label"], read)

    def test_a_field_tested_for_null_is_needed_when_it_is_then_drawn_or_read(self):
        classes = coverage.Classes([("Guarded.cs", GUARDED)])
        read = {f: (guarded, used) for f, _, guarded, _, used in classes.read_fields("Guarded")}
        self.assertEqual((True, True), read["drawnLabel"])
        self.assertEqual((True, True), read["marker"])
        # Only compared with null: the prefab may leave it out.
        self.assertEqual((True, False), read["spare"])

    def test_a_screen_path_keeps_a_leading_folder_of_the_screen_folders_name(self):
        files = [("Opener.cs", OPENER)]
        opened = coverage.opened_paths(files, coverage.Constants(files))
        self.assertIn("screens/events", opened)
        self.assertNotIn("events", opened)
        self.assertIn("lineup", opened)


if __name__ == "__main__":
    unittest.main()
