# Shared by scripts/run and scripts/test: install what is missing, then build.
# Package and build output goes to log files under build/logs; the terminal
# gets one line for each step and the log's tail when a step fails.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="$ROOT/build"
LOGS="$BUILD/logs"

PACKAGES=(build-essential cmake ninja-build pkg-config
          qt6-base-dev libcurl4-openssl-dev nlohmann-json3-dev
          libcpp-httplib-dev libssl-dev zlib1g-dev libbrotli-dev libxlsxwriter-dev libzip-dev
          libgtest-dev libgmock-dev
          chromium chromium-driver xvfb xauth xdotool libnss3-tools
          openssl curl procps fonts-dejavu-core fonts-urw-base35)
# The demo without a display and the end-to-end tests: screenshots of the
# window (import), and reading an error box's text off the screen (OCR).
PACKAGES+=(imagemagick tesseract-ocr tesseract-ocr-eng)
# The batch report's tests read the workbook back with a second reader.
PACKAGES+=(python3-openpyxl)
# A clients list kept as an Excel workbook: its XML parts are read with
# pugixml; one test reads LibreOffice's own save of a list.
PACKAGES+=(libpugixml-dev libreoffice-calc-nogui)
# The sanitized test run and the fuzz targets: clang with its sanitizer and
# libFuzzer runtimes (a recommendation of clang, so named here).
PACKAGES+=(clang libclang-rt-dev)
# The system's password store: libsecret to build against, and for its tests
# a GNOME Keyring on a private D-Bus session bus (dbus-send to see it ready).
PACKAGES+=(libsecret-1-dev gnome-keyring dbus-daemon dbus-bin)

mkdir -p "$LOGS"

# Prints the last lines of a log after a failed step, and the log's name.
show_log_tail() {
    echo "---- last lines of $1 ----" >&2
    tail -n 40 "$1" >&2 || true
    echo "---- (whole log: $1) ----" >&2
}

install_packages() {
    local log="$LOGS/packages.log"
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if ((${#missing[@]} == 0)); then
        echo "Packages: all ${#PACKAGES[@]} present."
        return
    fi
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    echo "Packages: installing ${#missing[@]} (${missing[*]}); a fresh machine takes a few minutes (log: $log)."
    if ! { $sudo apt-get update -qq &&
           DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
               "${missing[@]}"; } >"$log" 2>&1; then
        echo "Packages: installing failed." >&2
        show_log_tail "$log"
        return 1
    fi
    echo "Packages: ${#missing[@]} installed."
}

# scripts/run and scripts/test share one configuration of build/, so either
# reuses what the other compiled. Warnings never stop the compile, so a
# newer compiler's new warning never stops a user's run; scripts/keep-warnings
# keeps each object's warnings beside it, and scripts/test fails on them
# (check_warnings).
configure_build() {
    local log="$LOGS/configure.log"
    local launcher="$ROOT/scripts/keep-warnings"
    if command -v ccache >/dev/null 2>&1; then
        launcher+=";ccache"
    fi
    if ! cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCORVATH_WARNINGS_AS_ERRORS=OFF \
            -DCMAKE_CXX_COMPILER_LAUNCHER="$launcher" >"$log" 2>&1; then
        echo "Configuring the build failed." >&2
        show_log_tail "$log"
        return 1
    fi
}

# build_targets LABEL [TARGET...]: builds the targets given (all when none).
build_targets() {
    local label="$1"
    shift
    local log="$LOGS/build.log"
    local targets=()
    (($#)) && targets=(--target "$@")
    configure_build
    local started=$SECONDS
    echo "Building $label (the first time takes several minutes; log: $log)."
    if ! cmake --build "$BUILD" "${targets[@]}" -j "$(nproc)" >"$log" 2>&1; then
        echo "Building $label failed." >&2
        show_log_tail "$log"
        return 1
    fi
    echo "Built $label in $((SECONDS - started)) s."
}

# What the demo needs: the program and the local portal, nothing else.
build_program() {
    build_targets "the program and the local portal" corvath localportal
}

build_all() {
    build_targets "everything (program, local portal, tests, benchmarks)"
}

# Fails when any object of the build was compiled with a warning, whichever
# command compiled it, and shows the warnings. Only objects the build still
# makes count: a removed source's old object and its warnings are left out.
check_warnings() {
    local log="$LOGS/warnings.log"
    local object warned=()
    rm -f "$log"
    while IFS= read -r object; do
        [ -f "$BUILD/$object.warnings" ] && warned+=("$object")
    done < <(ninja -C "$BUILD" -t targets all | sed -n 's/^\(.*\.o\): CXX_COMPILER.*/\1/p')
    if ((${#warned[@]} == 0)); then
        echo "Warnings: none in the project's code."
        return
    fi
    for object in "${warned[@]}"; do
        cat "$BUILD/$object.warnings"
    done >"$log"
    echo "Warnings in ${#warned[@]} of the project's files: they fail the tests." >&2
    show_log_tail "$log"
    return 1
}
