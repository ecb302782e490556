# Shared by ./run dos and scripts/test-dos.sh: the DOS build and DOSBox's configuration.

dos_packages=(binutils dosbox)

# Configures and builds build-dos/RIPPLE.EXE and build-dos/RIPREC.EXE.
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
cycles=max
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
