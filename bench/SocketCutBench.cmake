# The socket channel's stream cutter: 10,000 packets from one 1 MB stream
# through the socket client's receive path, against a plain walk of the
# length fields, timed in the player's scripts.
korva_player_script_bench(SocketCutBench)
