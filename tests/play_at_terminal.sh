#!/usr/bin/env bash
# Plays racelab at a real terminal: tmux runs `racelab play` in a window of
# 80x24 on a server of the test's own, the keys go in with send-keys, and
# what the screen shows comes out with capture-pane. The first game asks for
# the learner's name; the window then grows, and shrinks back, while the
# game goes on. Each game's win gives a receipt, which racelab check proves.
#
#   tests/play_at_terminal.sh path/to/racelab
#
set -euo pipefail
racelab=$(realpath "$1")
command -v tmux > /dev/null ||
    { echo "tmux is not installed (Debian: tmux; tools/setup.sh installs it)"; exit 1; }

server=racelab-play-test-$$
tmux() { command tmux -L "$server" "$@"; }
# The games play in a folder of their own, where the receipts go, and keep
# the name in settings of their own.
work=$(mktemp -d)
trap 'tmux kill-server 2> /dev/null || true; rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/settings"
cd "$work"
# A session that outlives each game's, so that the server does not shut down
# when a game's session ends, while the next one starts.
tmux new-session -d -s keep "sleep 600"

screen() { tmux capture-pane -p -t play; }
# Waits for the screen to show the text: at most 60 s, for a build under a
# sanitizer on a loaded machine, where play's first screen of a lesson waits
# for the search over its schedules.
shows() {
    for _ in $(seq 600); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    echo "the screen does not show: $1"
    screen
    exit 1
}

tmux new-session -d -s play -x 80 -y 24 "$racelab play; sleep 30"
tmux set-option -t play window-size manual
shows "Your name, for the receipts of the challenges you win"
tmux send-keys -t play "Tess Terminal" Enter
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
shows "Your receipt is in racelab-receipts.txt"
tmux send-keys -t play u
shows "multiply holds 8 from [6]"
tmux send-keys -t play q
# racelab has quit and its terminal is back: the shell's sleep goes on.
quit=no
for _ in $(seq 100); do
    if ! tmux list-panes -t play -F '#{pane_current_command}' | grep -q racelab; then
        quit=yes
        break
    fi
    sleep 0.1
done
if [ "$quit" = no ]; then
    echo "racelab did not quit"
    screen
    exit 1
fi
# Once the game's screen is gone, the receipt is there to copy.
shows "Receipt: racelab1.array.galmee.none.lost-value."
tmux kill-session -t play

# Each other lesson's first challenge, won by keys at a terminal of 120x40.
wins() {
    local program=$1 keys=$2 won=$3
    tmux new-session -d -s play -x 120 -y 40 "$racelab play $program; sleep 30"
    shows "racelab play $program:"
    for key in $(echo "$keys" | grep -o .); do
        tmux send-keys -t play "$key"
    done
    shows "$won"
    tmux send-keys -t play q
    tmux kill-session -t play
}
wins kreuz f21 "Done, with 1 preemption (the fewest that can is 1): your run shows a deadlock"
wins spalt ffffff21 "Done, with 1 preemption (the fewest that can is 1): your run shows the balance"
wins falls 13123121 "Done, with 0 preemptions (the fewest that can is 0): your run shows an item taken"
wins weck 123123 "Done, with 0 preemptions (the fewest that can is 0): your run shows all asleep"

# The name was asked for once and kept: every win has a receipt in it, and
# each receipt proves its win.
checked=$("$racelab" check racelab-receipts.txt) ||
    { echo "racelab check did not find every receipt won:"; echo "$checked"; exit 1; }
grep -qF "5 receipts: 5 won, 0 not won, 0 rejected." <<< "$checked" &&
    [ "$(grep -c "Tess Terminal .* won " <<< "$checked")" = 5 ] ||
    { echo "racelab check does not show five receipts won by the learner:"; echo "$checked"; exit 1; }
echo "played, resized and quit at a terminal, won each lesson's first challenge, and checked"
echo "its receipts"
exit 0
