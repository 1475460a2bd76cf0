# Shared set-up for the scripts: packages, build and the Wine prefix.
# Sourced, not run.

TAVRO_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
TAVRO_BUILD=${TAVRO_BUILD:-$TAVRO_ROOT/build}
TAVRO_WINE64=/usr/lib/wine/wine64
# Parallel jobs for the build and the tests (all processors unless set).
TAVRO_JOBS=${TAVRO_JOBS:-$(nproc)}
# Parallel ctest entries: many wait on real-time audio, Wine's start-up or a
# checker child rather than compute, so twice the build's jobs keep the
# processors busy.
TAVRO_TEST_JOBS=${TAVRO_TEST_JOBS:-$((TAVRO_JOBS * 2))}
export WINEPREFIX="$TAVRO_BUILD/wineprefix"
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# The system decoders' own threads (GStreamer's and its codecs', below Media
# Foundation) allocate from the host's C heap, which gives threads arenas of
# their own, up to eight a processor, each keeping the pictures freed in it:
# every 1080p H.264 decoder made and closed left about 130 MB more of them
# resident, gigabytes in a long session. One arena hands that memory on to
# the next decoder.
export MALLOC_ARENA_MAX=${MALLOC_ARENA_MAX:-1}

log() { printf '== %s\n' "$*" >&2; }

# tavro_install PACKAGE... : installs the Debian packages that are missing.
tavro_install() {
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

tavro_install_build_tools() {
  tavro_install g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev \
    cmake make ccache googletest wine64 wine ca-certificates sox libcdio-utils bchunk cdrdao shntool genisoimage
  tavro_install_media_decoders
}

# Wine's Media Foundation decoders stand on GStreamer: demuxers (MP4, Matroska,
# AVI) and decoders (VP8/VP9, JPEG, MP3 in -good; Vorbis, Opus in -base; H.264,
# AAC and the rest in -libav).
tavro_install_media_decoders() {
  tavro_install gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
}

# Configures the build folder once. TAVRO_BUILD_TYPE and TAVRO_DEBUG_INFO (ON
# or OFF) choose the build of a new folder; an existing folder keeps the
# choice it was configured with. With TAVRO_COMPILE_TIMES set, a new folder's
# compiles and links each add a line "SECONDS OUTPUT" to that file
# (scripts/timed-compile.sh), for tavro_print_slowest_units.
tavro_configure() {
  local type=${TAVRO_BUILD_TYPE:-RelWithDebInfo}
  if [ ! -f "$TAVRO_BUILD/CMakeCache.txt" ]; then
    log "configuring $TAVRO_BUILD"
    local options=()
    [ -n "${TAVRO_DEBUG_INFO:-}" ] && options+=("-DTAVRO_DEBUG_INFO=$TAVRO_DEBUG_INFO")
    [ -n "${TAVRO_COMPILE_TIMES:-}" ] && options+=("-DTAVRO_COMPILE_TIMES=$TAVRO_COMPILE_TIMES")
    cmake -S "$TAVRO_ROOT" -B "$TAVRO_BUILD" \
      -DCMAKE_TOOLCHAIN_FILE="$TAVRO_ROOT/cmake/mingw-w64-x86_64.cmake" \
      -DCMAKE_BUILD_TYPE="$type" "${options[@]}" >/dev/null
  fi
}

tavro_build() {
  log "building"
  cmake --build "$TAVRO_BUILD" --parallel "$TAVRO_JOBS" "$@"
}

tavro_configure_and_build() {
  tavro_configure
  tavro_build "$@"
}

# The seed the test programs are shuffled with (from the commit, see
# cmake/TavroTargets.cmake) and how to run one program in the same order.
tavro_print_test_seed() {
  local seed
  seed=$(cat "$TAVRO_BUILD/tavro_test_seed.txt" 2>/dev/null) || return 0
  log "test programs shuffled with seed $seed; one again in the same order:" \
    "build/wine-exec.sh build/<folder>/<program>.exe --gtest_shuffle --gtest_random_seed=$seed" \
    "(and --gtest_repeat=2 where its ctest entry has it: ctest -N -V -R '^<program>\$')"
}

# tavro_print_slowest_units [COUNT]: the compiles and links that took longest,
# from the TAVRO_COMPILE_TIMES file.
tavro_print_slowest_units() {
  local file=${TAVRO_COMPILE_TIMES:-} count=${1:-20}
  [ -n "$file" ] && [ -s "$file" ] || return 0
  log "slowest $count of $(wc -l <"$file") compile and link steps (seconds, output):"
  # sed reads the whole list: head would end the pipe early, and with
  # pipefail sort's broken pipe would fail the caller.
  sort -rn "$file" | sed -n "1,${count}p" >&2
}

# tavro_print_slowest_tests LOG [COUNT]: the ctest entries that took longest,
# from ctest's output.
tavro_print_slowest_tests() {
  local file=$1 count=${2:-20}
  [ -s "$file" ] || return 0
  log "slowest $count ctest entries (seconds, entry):"
  sed -nE 's/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: ([^ ]+) .* ([0-9.]+) sec$/\2 \1/p' "$file" | sort -rn | sed -n "1,${count}p" >&2
}

# tavro_print_failed_cases LOG: the failed test cases and their assertion
# lines from ctest's log, so that a long entry's failure is seen at the end
# even when its output was cut.
tavro_print_failed_cases() {
  local file=$1
  [ -s "$file" ] || return 0
  grep -qE '^\[  FAILED  \]|: Failure$' "$file" || return 0
  log "failed test cases (an entry that passed when run again failed in its first run):"
  grep -E -A4 ': Failure$' "$file" | grep -v '^ALSA' | sed -n '1,80p' >&2 || true
  grep -E '^\[  FAILED  \] [A-Za-z]' "$file" | sort -u >&2 || true
}

# tavro_print_cases_run_again: the journeys that failed and ran once more in a
# new process (cmake/testrunagain.h), and how the second run went.
tavro_print_cases_run_again() {
  local file=$TAVRO_BUILD/cases-run-again.txt
  [ -s "$file" ] || return 0
  log "cases that failed and ran once more:"
  tr -d '\r' < "$file" >&2
}

# tavro_timed NAME COMMAND...: runs the command and keeps its wall time in
# TAVRO_TIMES, for tavro_print_times.
TAVRO_TIMES=()
tavro_timed() {
  local name=$1 start status=0
  shift
  start=$(date +%s)
  "$@" || status=$?
  local took=$(($(date +%s) - start))
  TAVRO_TIMES+=("$name $((took / 60))m$(printf '%02d' $((took % 60)))s ($took s)")
  return $status
}

tavro_print_times() {
  local t
  for t in "${TAVRO_TIMES[@]}"; do log "wall time of the $t"; done
}

# Creates the private prefix once, with the null graphics driver unless a display is wanted.
# tavro_wine_prefix [null|x11] [user]: with "user" the prefix is a user's (scripts/run), without the tests' MIDI driver.
tavro_wine_prefix() {
  local driver=${1:-null} kind=${2:-tests}
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    log "creating Wine prefix $WINEPREFIX"
    mkdir -p "$WINEPREFIX"
    "$TAVRO_WINE64" wineboot -i >/dev/null 2>&1 || true
  fi
  wineserver -p >/dev/null 2>&1 </dev/null || true
  # A crashing program ends at once: no debugger is named, and Auto 1 starts
  # that (missing) debugger without first asking in a message box, which
  # nobody would answer under the null driver.
  "$TAVRO_WINE64" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /d '' /f >/dev/null 2>&1
  "$TAVRO_WINE64" reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Auto /d 1 /f >/dev/null 2>&1
  # No HID or USB bus in the tests' prefixes: no test reads a game controller
  # or a USB device, and the bus drivers' device polling (in a driver process
  # of each prefix's own) took a quarter of a journey entry's processor time,
  # much of it in the prefix's server. A user's prefix keeps its devices.
  # Nor the menu builder: the system's shell starts it for each link it makes
  # in the Recent folder (each project opened or saved: about a thousand Wine
  # processes a test run) to write the host's desktop menus, which no test
  # reads.
  local module
  if [ "$kind" != user ]; then
    for module in winebus.sys wineusb.sys winemenubuilder.exe; do
      "$TAVRO_WINE64" reg add 'HKCU\Software\Wine\DllOverrides' /v "$module" /d '' /f >/dev/null 2>&1
    done
  fi
  # Project files open with this build's program, as a user's answer Yes to
  # the start-up question about the file associations leaves them: otherwise
  # every start in a test prefix would ask it (the journey that asks it takes
  # the keys away while it runs).
  if [ "$kind" != user ]; then
    local program="Z:${TAVRO_BUILD//\//\\}\\shell\\tavro.exe"
    "$TAVRO_WINE64" reg add 'HKCU\Software\Classes\.tav' /ve /d tavro100 /f >/dev/null 2>&1
    "$TAVRO_WINE64" reg add 'HKCU\Software\Classes\tavro100' /ve /d 'Tavro Raz' /f >/dev/null 2>&1
    "$TAVRO_WINE64" reg add 'HKCU\Software\Classes\tavro100\shell\Open' /ve /d Open /f >/dev/null 2>&1
    "$TAVRO_WINE64" reg add 'HKCU\Software\Classes\tavro100\shell\Open\command' /ve \
      /d "\"$program\" \"%1\"" /f >/dev/null 2>&1
  fi
  if [ "$driver" = null ]; then
    "$TAVRO_WINE64" reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f >/dev/null 2>&1
  else
    "$TAVRO_WINE64" reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >/dev/null 2>&1 || true
  fi
  # The test MIDI driver (one output device, "Tavro Loopback 1", whose messages
  # the file named by TAVRO_MIDI_CAPTURE records), chosen as the audio driver:
  # the system loads its MIDI drivers from that one driver, which passes the
  # audio endpoints on to the stock one.
  # (A new file, not one written in place: the test entries' own prefixes
  # share the system folder's files with this one, linked.)
  if [ "$kind" != user ] && [ -f "$TAVRO_BUILD/winetvmidi.drv" ]; then
    cp --remove-destination "$TAVRO_BUILD/winetvmidi.drv" "$WINEPREFIX/drive_c/windows/system32/winetvmidi.drv"
    "$TAVRO_WINE64" reg add 'HKCU\Software\Wine\Drivers' /v Audio /d tvmidi /f >/dev/null 2>&1
  fi
  # The desktop process keeps the driver it started with: restart the server
  # so that programs run with the driver just chosen. Only when the choice
  # changed: the restart ends every program of the prefix, a journey run by
  # hand in the build's prefix among them, before it puts back the settings
  # it changed (which copies of the prefix then carry).
  local choice="$driver $kind $([ -f "$TAVRO_BUILD/winetvmidi.drv" ] && echo tvmidi)"
  if [ "$(cat "$WINEPREFIX/.tavro-drivers" 2>/dev/null)" != "$choice" ]; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    wineserver -p >/dev/null 2>&1 </dev/null || true
    printf '%s\n' "$choice" >"$WINEPREFIX/.tavro-drivers"
  fi
  # Start the prefix's services now, detached from the caller's output: started
  # by a test they would hold its output pipe open after it ends.
  "$TAVRO_WINE64" cmd /c ver >/dev/null 2>&1 </dev/null || true
}

tavro_wine_stop() {
  wineserver -k >/dev/null 2>&1 || true
}

# tavro_wine_prefix_copy TARGET: a prefix of its own for test entries that run
# beside others that start the program (which is one instance per prefix and
# keeps its settings in the prefix's registry and user folders): a copy of
# the build's prefix (prepared first when missing), with a server of its own
# that stays a minute between programs, and its services started. The system
# modules (system32, winsxs) are linked, not copied: nothing writes them; the
# users' temporary folders start empty (the tests' work folders are there).
# The build's prefix may be in use meanwhile: a file its server replaces while
# the copy is made (a registry file saved) is copied as it stands then.
tavro_wine_prefix_copy() {
  local target=$1 entry inner
  (
    flock 9
    [ -f "$WINEPREFIX/system.reg" ] || tavro_wine_prefix null
  ) 9>"$TAVRO_BUILD/wineprefix.lock"
  tavro_wine_prefix_stop "$target"
  rm -rf "$target"
  mkdir -p "$target/drive_c/windows" "$target/drive_c/users"
  tavro_copy_entry() { cp -a "$1" "$target/${1#"$WINEPREFIX"/}" 2>/dev/null || [ ! -e "$1" ]; }
  for entry in "$WINEPREFIX"/.[!.]* "$WINEPREFIX"/* "$WINEPREFIX"/drive_c/*; do
    case ${entry#"$WINEPREFIX"/} in
      drive_c | drive_c/windows | drive_c/users) ;;
      *) tavro_copy_entry "$entry" ;;
    esac
  done
  for entry in "$WINEPREFIX"/drive_c/windows/*; do
    case ${entry##*/} in
      system32 | winsxs) cp -al "$entry" "$target/drive_c/windows/" ;;
      *) tavro_copy_entry "$entry" ;;
    esac
  done
  for entry in "$WINEPREFIX"/drive_c/users/*; do
    if [ -L "$entry" ] || [ ! -d "$entry" ]; then
      tavro_copy_entry "$entry"
      continue
    fi
    mkdir -p "$target/${entry#"$WINEPREFIX"/}"
    for inner in "$entry"/* "$entry"/.[!.]*; do
      [ -e "$inner" ] || [ -L "$inner" ] || continue
      if [ "${inner##*/}" = Temp ]; then
        mkdir -p "$target/${inner#"$WINEPREFIX"/}"
      else
        tavro_copy_entry "$inner"
      fi
    done
  done
  [ -f "$target/system.reg" ] && [ -f "$target/user.reg" ] || { log "cannot copy $WINEPREFIX to $target"; return 1; }
  WINEPREFIX=$target wineserver -p60 >/dev/null 2>&1 </dev/null || true
  WINEPREFIX=$target "$TAVRO_WINE64" cmd /c ver >/dev/null 2>&1 </dev/null || true
  tavro_register_test_dmo "$target"
}

# tavro_register_test_dmo PREFIX: the tests' DirectX audio plug-in ("Tavro
# Test Gain", plumeengine/tests/plugins/testgain.cpp) registered in a prefix
# of test entries, when it is built: the program lists it among the system's
# audio plug-ins.
tavro_register_test_dmo() {
  local module="$TAVRO_BUILD/Test DirectX Plug-Ins/tavrotestgain.dll"
  [ -f "$module" ] || return 0
  module="Z:${module//\//\\}"
  WINEPREFIX=$1 "$TAVRO_WINE64" regsvr32 /s "$module" >/dev/null 2>&1 </dev/null ||
    log "cannot register the test DirectX plug-in in $1"
}

# tavro_wine_prefix_classic PREFIX: the visual style of a prefix of test
# entries switched off (Wine keeps whether the theme is on in the user's
# ThemeManager key and reads it when a program starts): its programs draw the
# system's classic controls.
tavro_wine_prefix_classic() {
  WINEPREFIX=$1 "$TAVRO_WINE64" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager' \
    /v ThemeActive /d 0 /f >/dev/null 2>&1 </dev/null
}

# tavro_wine_prefix_stop PREFIX: stops the server of a prefix of test entries.
tavro_wine_prefix_stop() {
  [ -f "$1/system.reg" ] || return 0
  WINEPREFIX=$1 wineserver -k >/dev/null 2>&1 || true
  WINEPREFIX=$1 wineserver -w >/dev/null 2>&1 || true
}
