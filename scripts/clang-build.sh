# Shared by scripts/test-sanitized and scripts/fuzz: a clang build with
# AddressSanitizer, UBSan and the libFuzzer targets in a folder of its own.
# Needs common.sh sourced first (ROOT, LOGS, show_log_tail).

# What makes any sanitizer finding end the process with a failure.
export ASAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"

# configure_clang_build FOLDER LOG_PREFIX [CMAKE_OPTION...]
configure_clang_build() {
    local folder="$1" prefix="$2"
    shift 2
    local log="$LOGS/$prefix-configure.log"
    local launcher=()
    if command -v ccache >/dev/null 2>&1; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
    fi
    # -O1 keeps the build and the tests quick; line tables are enough for
    # the sanitizers' stack traces.
    if ! CC=clang CXX=clang++ cmake -S "$ROOT" -B "$folder" -G Ninja \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -gline-tables-only" \
            -DCORVATH_SANITIZE=ON -DCORVATH_FUZZ=ON "${launcher[@]}" "$@" >"$log" 2>&1; then
        echo "Configuring the $prefix build failed." >&2
        show_log_tail "$log"
        return 1
    fi
}

# build_clang_targets FOLDER LOG_PREFIX LABEL TARGET...
# (configure_clang_build first, with any options of the folder's own)
build_clang_targets() {
    local folder="$1" prefix="$2" label="$3"
    local log="$LOGS/$prefix-build.log"
    shift 3
    local started=$SECONDS
    echo "Building $label (the first time takes several minutes; log: $log)."
    if ! cmake --build "$folder" --target "$@" -j "$(nproc)" >"$log" 2>&1; then
        echo "Building $label failed." >&2
        show_log_tail "$log"
        return 1
    fi
    echo "Built $label in $((SECONDS - started)) s."
}

# The libFuzzer targets, by the name after "fuzz_".
FUZZ_TARGETS=(login_file settings_file chrome_version cookie_line api_reply workbook_sheet)
