# The UI camera's touch polling: ten fingers over 200 box colliders in the
# player, each frame through the engine's ray casts and the pointer state
# machine, timed in its script.
korva_player_script_bench(UIInputBench)
