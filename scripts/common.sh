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

# configure_build WARNINGS_AS_ERRORS: ON for the test build, OFF for the demo,
# so a newer compiler's new warning never stops a user's run.
configure_build() {
    local warnings_as_errors="$1"
    local log="$LOGS/configure.log"
    local launcher=()
    if command -v ccache >/dev/null 2>&1; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    if ! cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCORVATH_WARNINGS_AS_ERRORS="$warnings_as_errors" \
            "${launcher[@]}" >"$log" 2>&1; then
        echo "Configuring the build failed." >&2
        show_log_tail "$log"
        return 1
    fi
}

# build_targets WARNINGS_AS_ERRORS LABEL [TARGET...]: builds the targets given
# (all when none).
build_targets() {
    local warnings_as_errors="$1"
    local label="$2"
    shift 2
    local log="$LOGS/build.log"
    local targets=()
    (($#)) && targets=(--target "$@")
    configure_build "$warnings_as_errors"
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
    build_targets OFF "the program and the local portal" corvath localportal
}

build_all() {
    build_targets ON "everything (program, local portal, tests, benchmarks)"
}
