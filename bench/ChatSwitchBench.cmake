# The chat screen's channel switch: 200 buffered lines re-masked, escaped,
# linked and laid out, against laying out their markup alone, timed in the
# player's scripts.
korva_player_script_bench(ChatSwitchBench)
