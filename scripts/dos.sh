# Shared by ./run dos, scripts/test-dos.sh and scripts/release-dos.sh: the DOS build, DOSBox's
# configuration, and DOSBox under a virtual X server for the checks.

dos_packages=(binutils dosbox)

# DOSBox's speed in cycles (instructions) per emulated millisecond, fixed so that the program
# sees the same machine everywhere. A frame takes about 1.1 million cycles (bench/dos-cycles.sh),
# 11 ms of the 14.3 between two retraces at this speed: 70 frames a second.
dos_cycles=100000

# Configures and builds build-dos/RIPPLE.EXE, RIPREC.EXE and RIPPLAIN.EXE.
build_dos() {
    need_packages "${build_packages[@]}" "${dos_packages[@]}"
    cmake --preset dos >/dev/null
    cmake --build --preset dos -j 8
}

# Writes a DOSBox configuration to $1; $2 is true to capture the mouse on a click. The
# autoexec runs the remaining arguments, one command each, then leaves DOSBox.
write_dosbox_config() {
    local file=$1 autolock=$2
    shift 2
    cat >"$file" <<CONF
[sdl]
fullscreen=false
output=surface
autolock=$autolock
[dosbox]
machine=svga_s3
memsize=16
[render]
frameskip=0
aspect=false
[cpu]
core=dynamic
cycles=fixed $dos_cycles
[mixer]
nosound=true
[sblaster]
sbtype=none
[gus]
gus=false
[speaker]
pcspeaker=false
tandy=off
disney=false
[midi]
mpu401=none
[autoexec]
CONF
    printf '%s\n' "$@" exit >>"$file"
}

# Starts the demo in DOSBox on the bundled picture; DOSBox ends with the demo.
run_dos_demo() {
    build_dos
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
        echo "./run dos: DOSBox needs a graphical display (DISPLAY is not set)" >&2
        return 1
    fi
    local config status=0
    config=$(mktemp /tmp/ripple-dosbox.XXXXXX.conf)
    write_dosbox_config "$config" true "mount c \"$root/build-dos\"" "mount d \"$root/assets\"" \
        "d:" "c:\\RIPPLE.EXE"
    SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} dosbox -conf "$config" || status=$?
    rm -f "$config"
    return "$status"
}

# A batch file $1/EL.BAT that appends every errorlevel up to the current one to EL%1.TXT:
# its last line is the errorlevel. (The DOSBox shell opens a redirection even when the IF
# fails, so a plain "IF ERRORLEVEL n ECHO n > file" would truncate the file.)
write_errorlevel_batch() {
    for n in $(seq 0 255); do
        echo "IF ERRORLEVEL $n ECHO $n>>EL%1.TXT"
    done >"$1/EL.BAT"
}

# The errorlevel recorded by EL.BAT in the file $1.
errorlevel() { tail -n 1 "$1" 2>/dev/null | tr -d '\r '; }

# Screenshots the virtual display into the PNG $1 every half second until "$2 $1" succeeds;
# fails after 20 s.
wait_for_screen() {
    local shot=$1 shown=$2
    for _ in $(seq 40); do
        sleep 0.5
        import -window root "png:$shot" 2>/dev/null || continue
        "$shown" "$shot" && return 0
    done
    return 1
}

# Whether the display, 0.3 s after the screenshot $1, differs from it (the new one goes to
# $2). The rings travel even with the mouse still, so a running demo keeps changing it.
screen_changes() {
    sleep 0.3
    import -window root "png:$2" || return 1
    [ "$(convert "$1" rgb:- | md5sum)" != "$(convert "$2" rgb:- | md5sum)" ]
}

# Holds Esc in the DOSBox window, then waits up to 20 s for the DOSBox of process $1 (a child
# of this shell) to end. The program samples the keyboard port once a frame, so Esc is held
# down for a while.
end_dosbox_with_escape() {
    local pid=$1 window
    window=$(xdotool search --name DOSBox | head -n 1 || true)
    if [ -n "$window" ]; then
        xdotool windowfocus --sync "$window" 2>/dev/null || true
        xdotool keydown Escape
        sleep 0.3
        xdotool keyup Escape
    fi
    for _ in $(seq 40); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid" || true
            return 0
        fi
        sleep 0.5
    done
    return 1
}
