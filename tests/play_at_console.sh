#!/usr/bin/env bash
# Plays the Windows build of racelab at a console under Wine: tmux runs
# `racelab.exe play` through the Wine launcher in a window of 100x30 on a
# server of the test's own, where Wine gives the program a console on the
# window's terminal; the keys go in with send-keys, and what the screen
# shows comes out with capture-pane. Wine reports no change of the window's
# size to the program, so, unlike tests/play_at_terminal.sh, this test does
# not resize it.
#
# Two games: one as a learner starts it, won and ended with q; one on the
# classic console's calls (RACELAB_CLASSIC_CONSOLE=1), ended with Ctrl+C.
# Then each other lesson's first challenge is won, and racelab check proves
# the receipts of the wins. Every game names the learner: Wine keeps one
# APPDATA for the whole prefix, where the program tests that run beside
# this one keep names of their own.
# Wine 8 takes the virtual-terminal mode but prints the sequences as text,
# so racelab draws with the classic calls there in both; the second game
# holds even on a Wine that follows them.
#
#   tests/play_at_console.sh path/to/wine-launcher path/to/racelab.exe
#
set -euo pipefail
wine=$1
racelab=$2
command -v tmux > /dev/null ||
    { echo "tmux is not installed (Debian: tmux; tools/setup.sh installs it)"; exit 1; }

server=racelab-console-test-$$
tmux() { command tmux -L "$server" "$@"; }
# The games play in a folder of their own, where the receipts go.
work=$(mktemp -d)
trap 'tmux kill-server 2> /dev/null || true; rm -rf "$work"' EXIT
cd "$work"

screen() { tmux capture-pane -p -t "$game" "$@"; }
# Waits, at most 60 s (32-bit Wine runs under an emulator), for the screen
# to show the text.
shows() {
    for _ in $(seq 600); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    echo "the screen does not show: $1"
    screen
    exit 1
}

# play NAME SETTINGS: starts a game in a session of its own with the
# environment settings given; the shell says how racelab ended. The earlier
# game's session stays: killing a server's last session ends the server,
# and a new session asked for at that moment can reach the server on its
# way out ("server exited unexpectedly").
play() {
    game=$1
    tmux new-session -d -s "$game" -x 100 -y 30 \
        "env $2 '$wine' '$racelab' play ${3:-}; echo \"racelab ended: \$?\"; sleep 60"
    tmux set-option -t "$game" window-size manual
}

play learner "RACELAB_CLASSIC_CONSOLE=" "--name Wendy"
shows "racelab play galmee: no lock (galmee)   preemptions 0   steps 0 of 448"
shows "array  [0] 345 [1] 765 [2] 23 [3] 123 [4] 465 [5] 67 [6] 8 [7] 1202 [8] 233 [9] 654"
shows "sort, in SortWork: PrintArray(out, \"Unsortiertes Array: \", array);"
shows "q quit"
# The sort's code line in its colour, bright cyan.
screen -e | grep -qF $'\e[96msort, in SortWork:' ||
    { echo "the sort's line is not in its colour"; screen -e | cat -v; exit 1; }

tmux send-keys -t "$game" m m m
shows "multiply holds 8 from [6], will write 16 to [6]"
tmux send-keys -t "$game" 1 2
shows "Done, with 1 preemption (the fewest that can is 1)"
shows "Your receipt is in racelab-receipts.txt"
tmux send-keys -t "$game" q
shows "racelab ended: 0"
shows "Receipt: racelab1.array.galmee.none.lost-value."

play classic "RACELAB_CLASSIC_CONSOLE=1" "--name Wendy"
shows "sort, in SortWork: PrintArray(out, \"Unsortiertes Array: \", array);"
tmux send-keys -t "$game" m m m
shows "multiply holds 8 from [6], will write 16 to [6]"
# Ctrl+C ends the game as the interrupted program's status, 0xC000013A,
# of which Wine hands the shell the low byte.
tmux send-keys -t "$game" C-c
shows "racelab ended: 58"

# Each other lesson's first challenge, won by keys.
wins() {
    play "$1" "RACELAB_CLASSIC_CONSOLE=" "$1 --name Wendy"
    shows "racelab play $1:"
    for key in $(echo "$2" | grep -o .); do
        tmux send-keys -t "$game" "$key"
    done
    shows "$3"
    tmux send-keys -t "$game" q
    shows "racelab ended: 0"
}
wins kreuz f21 "Done, with 1 preemption (the fewest that can is 1): your run shows a deadlock"
wins spalt ffffff21 "Done, with 1 preemption (the fewest that can is 1): your run shows the"
wins falls 13123121 "Done, with 0 preemptions (the fewest that can is 0): your run shows an"
wins weck 123123 "Done, with 0 preemptions (the fewest that can is 0): your run shows all"

checked=$("$wine" "$racelab" check racelab-receipts.txt) ||
    { echo "racelab check did not find every receipt won:"; echo "$checked"; exit 1; }
grep -qF "5 receipts: 5 won, 0 not won, 0 rejected." <<< "$checked" &&
    [ "$(grep -c "Wendy .* won " <<< "$checked")" = 5 ] ||
    { echo "racelab check does not show five receipts won by the learner:"; echo "$checked"; exit 1; }
echo "played at a console, won the first challenge of each lesson, quit with q and with Ctrl+C,"
echo "and checked the receipts"
