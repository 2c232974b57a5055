#!/usr/bin/env bash
# Plays racelab at a real terminal: tmux runs `racelab play` in a window of
# 80x24 on a server of the test's own, the keys go in with send-keys, and
# what the screen shows comes out with capture-pane. The window then grows,
# and shrinks back, while the game goes on.
#
#   tests/play_at_terminal.sh path/to/racelab
#
set -euo pipefail
racelab=$1
command -v tmux > /dev/null ||
    { echo "tmux is not installed (Debian: tmux; tools/setup.sh installs it)"; exit 1; }

server=racelab-play-test-$$
tmux() { command tmux -L "$server" "$@"; }
trap 'tmux kill-server 2> /dev/null || true' EXIT

screen() { tmux capture-pane -p -t play; }
# Waits, at most 10 s, for the screen to show the text.
shows() {
    for _ in $(seq 100); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    echo "the screen does not show: $1"
    screen
    exit 1
}

tmux new-session -d -s play -x 80 -y 24 "$racelab play; sleep 30"
tmux set-option -t play window-size manual
shows "racelab play galmee: no lock (galmee)"
shows "q quit"

tmux send-keys -t play m m m
shows "multiply holds 8 from [6], will write 16 to [6]"
shows "> "

tmux resize-window -t play -x 160 -y 48
shows "sort, in SortWork: PrintArray(out, \"Unsortiertes Array: \", array);"
tmux resize-window -t play -x 80 -y 24
shows "multiply holds 8 from [6], will write 16 to [6]"

tmux send-keys -t play 1 2
shows "Done, with 1 preemption (the fewest that can is 1)"
tmux send-keys -t play u
shows "multiply holds 8 from [6]"
tmux send-keys -t play q
# racelab has quit and its terminal is back: the shell's sleep goes on.
for _ in $(seq 100); do
    if ! tmux list-panes -t play -F '#{pane_current_command}' | grep -q racelab; then
        echo "played, resized and quit at a terminal"
        exit 0
    fi
    sleep 0.1
done
echo "racelab did not quit"
screen
exit 1
