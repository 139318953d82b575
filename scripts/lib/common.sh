# Shared by the developer scripts: paths, the Wine environment, project-owned Wine prefixes and a
# private X display. Source it; it defines functions and sets variables, and runs nothing else.

QF_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
QF_BUILD="$QF_ROOT/build"
QF_WINE_DIR="$QF_BUILD/wine"
QF_JOBS="${QF_JOBS:-$(nproc)}"
# Two kinds of prefix. The 64-bit one (the default) runs the x86_64 build; QF_WOW64=1 selects a
# WoW64 prefix, which runs the i686 build too (the one that ships). Each kind has its template.
qf_template_dir() {
  if [[ "${QF_WOW64:-}" == 1 ]]; then echo "$QF_WINE_DIR/template-wow64"; else echo "$QF_WINE_DIR/template"; fi
}
QF_WINE32_LOADER=/usr/lib/wine/wine

# qf_is_pe32 FILE: true when FILE is a 32-bit (i386) Windows program.
qf_is_pe32() {
  local at
  at=$(od -An -tu4 -j60 -N4 "$1" 2>/dev/null | tr -d ' ') || return 1
  [[ -n "$at" && "$(od -An -tx1 -j"$at" -N6 "$1" | tr -d ' \n')" == 504500004c01 ]]
}

# qf_select_build_of EXE: the Wine prefixes and the tests' build (QF_BIN) for the build EXE comes
# from: the i686 one runs in WoW64 prefixes.
qf_select_build_of() {
  if qf_is_pe32 "$1"; then
    export QF_WOW64=1 QF_BIN="${QF_BIN:-$QF_BUILD/win32}"
  else
    export QF_WOW64= QF_BIN="${QF_BIN:-$QF_BUILD/win64}"
  fi
}

# The 64-bit loader is called directly, so that no wrapper decides which loader runs; it hands a
# 32-bit program to the 32-bit loader itself (which runs under qemu here: scripts/install-deps.sh).
# Quiet output, and no .NET or browser download prompts in a new prefix.
export WINE="${WINE:-/usr/lib/wine/wine64}"
export WINESERVER="${WINESERVER:-/usr/lib/wine/wineserver64}"
export WINEDEBUG="${WINEDEBUG:--all}"
# No .NET or browser prompts, and no menu builder: it would copy every shortcut a test makes into
# the developer's own desktop menus.
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree=;mshtml=;winemenubuilder.exe=d}"
export WINEARCH=win64

qf_log() { printf '%s: %s\n' "${QF_SCRIPT:-qf}" "$*" >&2; }
qf_die() { qf_log "error: $*"; exit 1; }

# --- clean-up -------------------------------------------------------------------------------------
# Every script that starts something registers how to stop it; one EXIT trap runs them all, last
# registered first.
QF_CLEANUPS=()
qf_on_exit() { QF_CLEANUPS+=("$*"); }
qf_run_cleanups() {
  local i
  for ((i = ${#QF_CLEANUPS[@]} - 1; i >= 0; i--)); do eval "${QF_CLEANUPS[i]}" >/dev/null 2>&1 || true; done
  QF_CLEANUPS=()
}
trap qf_run_cleanups EXIT
trap 'exit 130' INT TERM

# --- Wine prefixes --------------------------------------------------------------------------------
# A pristine prefix is made once with wineboot (several seconds) and kept as a template; each user
# of a fresh prefix gets a copy of it (a couple of seconds). The lock keeps two scripts from
# building the template at the same time.
#
# wineboot makes a WoW64 prefix whenever the 32-bit loader is installed: 32-bit copies of the
# system (twice the size, so every copy takes twice as long) and a longer first start. The 64-bit
# template is made with that loader hidden, in a mount namespace of its own, so it stays what it was
# on a machine without the 32-bit Wine; where no namespace can be made it is WoW64, and slower.
qf_without_wine32() {
  if [[ -e "$QF_WINE32_LOADER" ]] &&
     unshare --mount true 2>/dev/null; then
    unshare --mount -- sh -c 'mount --bind /dev/null "$0" && exec "$@"' "$QF_WINE32_LOADER" "$@"
  else
    "$@"
  fi
}

qf_template_prefix() {
  local QF_TEMPLATE
  QF_TEMPLATE="$(qf_template_dir)"
  mkdir -p "$QF_WINE_DIR"
  (
    flock 9
    if [[ ! -f "$QF_TEMPLATE/.qf-ready-v4" ]]; then
      qf_log "making the template Wine prefix ${QF_WOW64:+(WoW64) }(once)"
      rm -rf "$QF_TEMPLATE"
      if [[ "${QF_WOW64:-}" == 1 ]]; then
        [[ -e "$QF_WINE32_LOADER" ]] || { echo "the 32-bit Wine is missing: run scripts/install-deps.sh" >&2; exit 1; }
        WINEPREFIX="$QF_TEMPLATE" "$WINE" wineboot -i >/dev/null 2>&1 || true
      else
        WINEPREFIX="$QF_TEMPLATE" qf_without_wine32 "$WINE" wineboot -i >/dev/null 2>&1 || true
      fi
      WINEPREFIX="$QF_TEMPLATE" "$WINESERVER" -w
      # wineboot links the user's Desktop, Documents... to the developer's home; a shortcut made
      # in one prefix would land there, shared by all. Each prefix gets folders of its own.
      find "$QF_TEMPLATE/drive_c/users" -mindepth 2 -maxdepth 2 -type l -exec sh -c 'rm "$1" && mkdir "$1"' _ {} \;
      [[ -f "$QF_TEMPLATE/system.reg" ]] || { echo "wineboot made no registry in $QF_TEMPLATE" >&2; exit 1; }
      qf_windows_defaults "$QF_TEMPLATE" || exit 1
      touch "$QF_TEMPLATE/.qf-ready-v4"
    fi
  ) 9>"$QF_TEMPLATE.lock" || qf_die "could not make the template Wine prefix"
}

# qf_windows_defaults DIR: gives a stopped prefix the settings of a default Windows installation
# where Wine's own defaults differ, so every prefix (tests, walk-through, benchmarks) starts the
# installer as a Windows user first sees it. Windows hides keyboard cues (focus marks, access-key
# underlines) until a key is used; Wine shows them always. The cue bit is 0x20 of the first byte
# of UserPreferencesMask (SPI_GETKEYBOARDCUES); tests that want cues set it back themselves.
qf_windows_defaults() {
  local reg="$1/user.reg" first
  first="$(grep -m1 -oE '^"UserPreferencesMask"=hex:[0-9a-f]{2}' "$reg" | tail -c 3)"
  [[ -n "$first" ]] || { qf_log "$reg holds no UserPreferencesMask"; return 1; }
  printf -v first '%02x' $((0x$first & ~0x20))
  sed -i -E "0,/^(\"UserPreferencesMask\"=hex:)[0-9a-f]{2}/s//\1$first/" "$reg"
}

# qf_fresh_prefix DIR: DIR becomes a new copy of the template (whatever was there is removed).
qf_fresh_prefix() {
  local dir="$1"
  qf_template_prefix
  qf_stop_prefix "$dir"
  rm -rf "$dir"
  mkdir -p "$(dirname "$dir")"
  cp -a "$(qf_template_dir)" "$dir"
  rm -f "$dir"/.qf-ready-*
}

# qf_stop_prefix DIR: ends every Wine process of that prefix and waits for its server to finish.
qf_stop_prefix() {
  [[ -d "$1" ]] || return 0
  WINEPREFIX="$1" "$WINESERVER" -k >/dev/null 2>&1 || true
  WINEPREFIX="$1" "$WINESERVER" -w >/dev/null 2>&1 || true
}

# --- X display ------------------------------------------------------------------------------------
# qf_display_reachable: true when $DISPLAY names a display we can talk to.
qf_display_reachable() {
  [[ -n "${DISPLAY:-}" ]] && xdotool getdisplaygeometry >/dev/null 2>&1
}

# qf_start_xvfb: starts a private Xvfb on a free display and exports DISPLAY. The white root
# (-wr) makes pixels outside the installer's shaped window easy to tell from its black.
qf_start_xvfb() {
  local fdfile pid n
  fdfile="$(mktemp)"
  Xvfb -displayfd 9 -screen 0 1024x768x24 -wr -nolisten tcp -noreset 9>"$fdfile" >/dev/null 2>&1 &
  pid=$!
  qf_on_exit "kill $pid; wait $pid; rm -f '$fdfile'"
  for ((n = 0; n < 100; n++)); do
    [[ -s "$fdfile" ]] && break
    kill -0 "$pid" 2>/dev/null || qf_die "Xvfb did not start"
    sleep 0.1
  done
  [[ -s "$fdfile" ]] || qf_die "Xvfb gave no display number"
  export DISPLAY=":$(tr -d '[:space:]' <"$fdfile")"
  QF_XVFB_PID=$pid
  qf_log "Xvfb running on $DISPLAY"
}

# --- Python ---------------------------------------------------------------------------------------
# The system interpreter, so that a developer's own Python set-up plays no part.
qf_python() {
  if [[ -x /usr/bin/python3 ]]; then /usr/bin/python3 "$@"; else python3 "$@"; fi
}
