# The UI toolkit's panel: 1,000 widgets over 5 materials in the player,
# timed in its scripts: a steady frame, a frame with one widget moved, and a
# screen of them opened.
korva_player_script_bench(UIPanelBench)
