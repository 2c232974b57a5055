#!/usr/bin/env bash
# Prepares a Debian amd64 machine to run 32-bit x86 programs, whose kernel
# may run no 32-bit code itself: the i686 Linux cross compiler, qemu-user
# from the backports suite (the release's own qemu starts a 32-bit Wine
# program in about a minute and has crashed threaded ones), 32-bit Wine, and
# qemu-i386 registered with the kernel for 32-bit x86 programs.
#
# Safe to run again: it installs only what is missing, adds the i386
# architecture and the backports entry only once, registers qemu-i386 only
# when it is not registered as wanted or has just been installed, and stops
# before any install that would remove a package. 32-bit Wine brings about
# 90 amd64 libraries up to the version of their new i386 twins; the 64-bit
# Wine keeps working beside it.
set -euo pipefail

codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
backports="$codename-backports"
apt_get=(apt-get -o DPkg::Lock::Timeout=900)
export DEBIAN_FRONTEND=noninteractive
lists_stale=0

if ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "adding the i386 architecture"
    dpkg --add-architecture i386
    lists_stale=1
fi

# The backports entry uses the same archive and key as the machine's own
# entry for its release, read from its sources; those stay as they are.
backports_entry() {
    local deb822=/etc/apt/sources.list.d/debian.sources
    if [ -f "$deb822" ]; then
        awk -v codename="$codename" -v backports="$backports" '
            BEGIN { RS = ""; FS = "\n" }
            {
                wanted = 0
                for (i = 1; i <= NF; ++i)
                    if ($i ~ /^Suites:/ && (" " substr($i, 8) " ") ~ (" " codename " "))
                        wanted = 1
                if (!wanted || done)
                    next
                done = 1
                skipping = 0
                for (i = 1; i <= NF; ++i) {
                    if ($i ~ /^#/)
                        continue
                    if ($i ~ /^[ \t]/) {
                        if (!skipping)
                            print $i
                        continue
                    }
                    skipping = 0
                    if ($i ~ /^Suites:/) {
                        print "Suites: " backports
                        skipping = 1
                    } else if ($i ~ /^Components:/) {
                        print "Components: main"
                        skipping = 1
                    } else {
                        print $i
                    }
                }
            }' "$deb822"
    elif [ -f /etc/apt/sources.list ]; then
        awk -v codename="$codename" -v backports="$backports" '
            $1 == "deb" && !done {
                for (i = 2; i <= NF; ++i) {
                    if ($i == codename) {
                        line = $1
                        for (j = 2; j < i; ++j)
                            line = line " " $j
                        print line " " backports " main"
                        done = 1
                        next
                    }
                }
            }' /etc/apt/sources.list
    fi
}

if ! grep -rqsE --include='*.list' --include='*.sources' "^[^#]*[[:space:]]$backports([[:space:]]|\$)" \
        /etc/apt/sources.list /etc/apt/sources.list.d/; then
    entry=$(backports_entry)
    if [ -z "$entry" ]; then
        echo "no Debian $codename entry in the apt sources to derive $backports from" >&2
        exit 1
    fi
    if [ -f /etc/apt/sources.list.d/debian.sources ]; then
        target=/etc/apt/sources.list.d/$backports.sources
    else
        target=/etc/apt/sources.list.d/$backports.list
    fi
    echo "adding $target"
    printf '%s\n' "$entry" > "$target"
    lists_stale=1
fi

# The backports version of a package, or nothing when the lists lack it.
backports_version() {
    apt-cache madison "$1" 2>/dev/null |
        awk -F' [|] ' -v suite="$backports/" 'index($3, suite) { print $2; exit }'
}

missing=()
for package in g++-i686-linux-gnu wine32:i386; do
    dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q 'ok installed' ||
        missing+=("$package")
done
qemu_installed=$({ dpkg-query -W -f='${Status} ${Version}\n' qemu-user 2>/dev/null || true; } |
                 awk '/ok installed/ { print $NF }')
qemu_wanted=$(backports_version qemu-user)
if { [ ${#missing[@]} -gt 0 ] || [ -z "$qemu_wanted" ]; } && [ "$lists_stale" = 0 ]; then
    lists_stale=1
fi
if [ "$lists_stale" = 1 ]; then
    "${apt_get[@]}" update
    qemu_wanted=$(backports_version qemu-user)
fi
if [ -z "$qemu_wanted" ]; then
    echo "qemu-user is not in $backports" >&2
    exit 1
fi

# Installs what is asked unless apt would remove anything for it.
install() {
    local plan
    plan=$("${apt_get[@]}" -s install --no-install-recommends "$@")
    if grep -q '^Remv' <<< "$plan"; then
        echo "installing $* would remove packages; not done:" >&2
        grep '^Remv' <<< "$plan" >&2
        exit 1
    fi
    "${apt_get[@]}" install -y --no-install-recommends "$@"
}

if [ ${#missing[@]} -gt 0 ]; then
    echo "installing: ${missing[*]}"
    install "${missing[@]}"
fi
qemu_changed=0
if [ -z "$qemu_installed" ] || dpkg --compare-versions "$qemu_installed" lt "$qemu_wanted"; then
    echo "installing qemu-user $qemu_wanted from $backports"
    install -t "$backports" qemu-user
    qemu_changed=1
fi

# qemu-i386 runs every 32-bit x86 program the kernel is asked to start. The
# F flag makes the kernel open the emulator once, at registration, so the
# registration holds on to the file it found and is made anew after qemu
# changes.
binfmt=/proc/sys/fs/binfmt_misc
interpreter=/usr/bin/qemu-i386
magic='\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00'
mask='\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff'
[ -e "$binfmt/register" ] || mount -t binfmt_misc binfmt_misc "$binfmt"
registered_as_wanted() {
    local entry="$binfmt/qemu-i386"
    [ -e "$entry" ] &&
        grep -qx enabled "$entry" &&
        grep -qx "interpreter $interpreter" "$entry" &&
        grep -qx 'flags: F' "$entry" &&
        grep -qx 'magic 7f454c4601010100000000000000000002000300' "$entry" &&
        grep -qx 'mask fffffffffffefe00fffffffffffffffffeffffff' "$entry"
}
if [ "$qemu_changed" = 1 ] || ! registered_as_wanted; then
    echo "registering $interpreter for 32-bit x86 programs"
    [ -e "$binfmt/qemu-i386" ] && echo -1 > "$binfmt/qemu-i386"
    printf '%s' ":qemu-i386:M::$magic:$mask:$interpreter:F" > "$binfmt/register"
fi
echo "32-bit x86 programs run through $interpreter ($qemu_wanted)"
