# Shared by scripts/test-windows and scripts/package-windows: the MinGW-w64
# cross compiler and wine from Debian's packages, and the libraries the
# Windows build links (curl with Schannel, brotli, zlib, libxlsxwriter,
# libzip, pugixml, GoogleTest, and for the program Qt) built for Windows
# from Debian's own sources.
#
# The built libraries go to build-windows-deps/ beside the source tree (kept
# out of git), one stamp file per library, so a later run, and a fresh clone
# of the tree, reuses them. Each step prints one line; the compilers' output
# goes to build/logs.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

WIN_DEPS="${CORVATH_WINDOWS_DEPS:-$ROOT/build-windows-deps}"
WIN_SRC="$WIN_DEPS/src"
WIN_PREFIX="$WIN_DEPS/prefix"
WIN_TOOLCHAIN="$ROOT/cmake/mingw-w64-x86_64.cmake"
WIN_HOST=x86_64-w64-mingw32
WIN_JOBS="$(nproc)"

WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix wine wine64 dpkg-dev cmake ninja-build
                  libgtest-dev nlohmann-json3-dev libcpp-httplib-dev)

# run_logged LOG COMMAND...: the command's output goes to the log; a failure
# shows the log's end.
run_logged() {
    local log="$1"
    shift
    if ! "$@" >>"$log" 2>&1; then
        echo "Failed: $* (log: $log)" >&2
        show_log_tail "$log"
        return 1
    fi
}

install_windows_packages() {
    local extra=("$@")
    local wanted=("${WINDOWS_PACKAGES[@]}" "${extra[@]}")
    local missing=()
    for p in "${wanted[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    local sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    local log="$LOGS/windows-packages.log"
    # apt-get source needs a deb-src entry for the same mirror as the
    # binary packages.
    if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
        echo "Windows packages: adding Debian's source entries (apt-get source needs them)."
        $sudo tee /etc/apt/sources.list.d/corvath-deb-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
        run_logged "$log" $sudo apt-get update -qq
    fi
    if ((${#missing[@]} == 0)); then
        echo "Windows packages: all ${#wanted[@]} present."
        return
    fi
    echo "Windows packages: installing ${#missing[@]} (${missing[*]}; log: $log)."
    run_logged "$log" $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive run_logged "$log" $sudo apt-get install -y -qq \
        --no-install-recommends "${missing[@]}"
}

# fetch_source NAME[=VERSION] FOLDER: Debian's source package, unpacked with
# Debian's patches applied, into $WIN_SRC/FOLDER.
fetch_source() {
    local source_package="$1" folder="$2"
    local log="$LOGS/windows-deps.log"
    [ -d "$WIN_SRC/$folder" ] && return
    mkdir -p "$WIN_SRC"
    (cd "$WIN_SRC" && run_logged "$log" apt-get source --download-only --only-source "$source_package")
    local dsc
    dsc="$(ls "$WIN_SRC/${source_package%%=*}"_*.dsc | head -n 1)"
    (cd "$WIN_SRC" && run_logged "$log" dpkg-source --no-check -x "$dsc" "$folder")
}

stamp_of() { echo "$WIN_PREFIX/.built-$1"; }

# zlib as one static libz.a and its two headers (Debian's repacked source
# has no win32 makefile; the library is a handful of C files).
build_zlib() {
    [ -f "$(stamp_of zlib)" ] && return
    local log="$LOGS/windows-deps.log" started=$SECONDS
    fetch_source zlib zlib
    local objects="$WIN_DEPS/zlib-objects" file
    rm -rf "$objects" && mkdir -p "$objects" "$WIN_PREFIX/lib" "$WIN_PREFIX/include"
    for file in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast \
                inflate inftrees trees uncompr zutil; do
        run_logged "$log" "$WIN_HOST-gcc-posix" -O2 -c "$WIN_SRC/zlib/$file.c" -o "$objects/$file.o"
    done
    run_logged "$log" "$WIN_HOST-ar" rcs "$WIN_PREFIX/lib/libz.a" "$objects"/*.o
    cp "$WIN_SRC/zlib/zlib.h" "$WIN_SRC/zlib/zconf.h" "$WIN_PREFIX/include/"
    rm -rf "$objects"
    touch "$(stamp_of zlib)"
    echo "Windows libraries: zlib built in $((SECONDS - started)) s."
}

# The brotli decoder only (curl decodes, never encodes), as two static
# libraries. The main archive's 1.0.9: the security update's source is not
# on every mirror.
build_brotli() {
    [ -f "$(stamp_of brotli)" ] && return
    local log="$LOGS/windows-deps.log" started=$SECONDS
    fetch_source brotli=1.0.9-2 brotli
    local objects="$WIN_DEPS/brotli-objects"
    rm -rf "$objects" && mkdir -p "$objects/common" "$objects/dec" "$WIN_PREFIX/lib" "$WIN_PREFIX/include"
    local part file
    for part in common dec; do
        for file in "$WIN_SRC"/brotli/c/"$part"/*.c; do
            run_logged "$log" "$WIN_HOST-gcc-posix" -O2 -I"$WIN_SRC/brotli/c/include" \
                -c "$file" -o "$objects/$part/$(basename "$file" .c).o"
        done
    done
    run_logged "$log" "$WIN_HOST-ar" rcs "$WIN_PREFIX/lib/libbrotlicommon.a" "$objects"/common/*.o
    run_logged "$log" "$WIN_HOST-ar" rcs "$WIN_PREFIX/lib/libbrotlidec.a" "$objects"/dec/*.o
    cp -r "$WIN_SRC/brotli/c/include/brotli" "$WIN_PREFIX/include/"
    rm -rf "$objects"
    touch "$(stamp_of brotli)"
    echo "Windows libraries: brotli built in $((SECONDS - started)) s."
}

# libcurl with Schannel (Windows' own TLS), static, HTTP(S) only.
build_curl() {
    [ -f "$(stamp_of curl)" ] && return
    local log="$LOGS/windows-deps.log" started=$SECONDS
    fetch_source curl curl
    # curl 7.88 lists brotlicommon before brotlidec, which a static link
    # cannot resolve: the decoder needs the common part after it.
    sed -i 's/set(BROTLI_LIBRARIES \${BROTLICOMMON_LIBRARY} \${BROTLIDEC_LIBRARY})/set(BROTLI_LIBRARIES ${BROTLIDEC_LIBRARY} ${BROTLICOMMON_LIBRARY})/' \
        "$WIN_SRC/curl/CMake/FindBrotli.cmake"
    # An interrupted build goes on where it stopped.
    local build="$WIN_DEPS/curl-build"
    run_logged "$log" cmake -S "$WIN_SRC/curl" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$WIN_TOOLCHAIN" -DCORVATH_WINDOWS_PREFIX="$WIN_PREFIX" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WIN_PREFIX" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
        -DCURL_USE_SCHANNEL=ON -DCURL_USE_OPENSSL=OFF -DCURL_USE_LIBSSH2=OFF \
        -DCURL_USE_LIBPSL=OFF -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_ZSTD=OFF \
        -DCURL_BROTLI=ON -DCURL_ZLIB=ON -DENABLE_MANUAL=OFF -DCURL_DISABLE_LDAP=ON \
        -DHTTP_ONLY=ON
    run_logged "$log" cmake --build "$build" -j "$WIN_JOBS"
    run_logged "$log" cmake --install "$build"
    rm -rf "$build"
    touch "$(stamp_of curl)"
    echo "Windows libraries: curl (Schannel) built in $((SECONDS - started)) s."
}

# libxlsxwriter for the batch report, static, with the minizip it bundles
# and the zlib above; MD5 from its own copy (no OpenSSL on Windows).
build_xlsxwriter() {
    [ -f "$(stamp_of xlsxwriter)" ] && return
    local log="$LOGS/windows-deps.log" started=$SECONDS
    fetch_source libxlsxwriter libxlsxwriter
    # Under MinGW it opens the workbook with fopen, in the ANSI code page, so
    # a report folder under a user name outside that code page could not be
    # written; the wide-character file functions it uses with MSVC fit MinGW
    # as well.
    perl -0pi -e 's/#ifdef __MINGW32__\n#undef _WIN32\n#endif\n//g' \
        "$WIN_SRC/libxlsxwriter/src/packager.c" "$WIN_SRC/libxlsxwriter/src/utility.c"
    perl -0pi -e 's/if\(MSVC\)(\s*list\(APPEND LXW_SOURCES third_party\/minizip\/iowin32\.c\))/if(WIN32)$1/' \
        "$WIN_SRC/libxlsxwriter/CMakeLists.txt"
    local build="$WIN_DEPS/xlsxwriter-build"
    run_logged "$log" cmake -S "$WIN_SRC/libxlsxwriter" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$WIN_TOOLCHAIN" -DCORVATH_WINDOWS_PREFIX="$WIN_PREFIX" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WIN_PREFIX" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF \
        -DUSE_SYSTEM_MINIZIP=OFF -DUSE_OPENSSL_MD5=OFF
    run_logged "$log" cmake --build "$build" -j "$WIN_JOBS"
    run_logged "$log" cmake --install "$build"
    rm -rf "$build"
    touch "$(stamp_of xlsxwriter)"
    echo "Windows libraries: libxlsxwriter built in $((SECONDS - started)) s."
}

# libzip, static, for unpacking a fetched ChromeDriver and reading a clients
# list's workbook: reading and writing zip files with deflate only (no
# encryption, no other compressions).
build_libzip() {
    [ -f "$(stamp_of libzip)" ] && return
    local log="$LOGS/windows-deps.log" started=$SECONDS
    fetch_source libzip libzip
    local build="$WIN_DEPS/libzip-build"
    run_logged "$log" cmake -S "$WIN_SRC/libzip" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$WIN_TOOLCHAIN" -DCORVATH_WINDOWS_PREFIX="$WIN_PREFIX" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WIN_PREFIX" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF \
        -DBUILD_DOC=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
        -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF \
        -DENABLE_OPENSSL=OFF -DENABLE_WINDOWS_CRYPTO=OFF
    run_logged "$log" cmake --build "$build" -j "$WIN_JOBS"
    run_logged "$log" cmake --install "$build"
    rm -rf "$build"
    touch "$(stamp_of libzip)"
    echo "Windows libraries: libzip built in $((SECONDS - started)) s."
}

# pugixml, static, for the XML parts of a clients list kept as an Excel
# workbook.
build_pugixml() {
    [ -f "$(stamp_of pugixml)" ] && return
    local log="$LOGS/windows-deps.log" started=$SECONDS
    fetch_source pugixml pugixml
    local build="$WIN_DEPS/pugixml-build"
    run_logged "$log" cmake -S "$WIN_SRC/pugixml" -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$WIN_TOOLCHAIN" -DCORVATH_WINDOWS_PREFIX="$WIN_PREFIX" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WIN_PREFIX" \
        -DBUILD_SHARED_LIBS=OFF -DPUGIXML_BUILD_TESTS=OFF
    run_logged "$log" cmake --build "$build" -j "$WIN_JOBS"
    run_logged "$log" cmake --install "$build"
    rm -rf "$build"
    touch "$(stamp_of pugixml)"
    echo "Windows libraries: pugixml built in $((SECONDS - started)) s."
}

# GoogleTest from Debian's /usr/src/googletest, the JSON library's headers
# from Debian's package (the same text on every platform), and cpp-httplib
# from its Debian source (the package ships it compiled, for Linux only).
build_test_libraries() {
    [ -f "$(stamp_of gtest)" ] && return
    local log="$LOGS/windows-deps.log" started=$SECONDS
    local build="$WIN_DEPS/gtest-build"
    rm -rf "$build"
    run_logged "$log" cmake -S /usr/src/googletest -B "$build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$WIN_TOOLCHAIN" -DCORVATH_WINDOWS_PREFIX="$WIN_PREFIX" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$WIN_PREFIX"
    run_logged "$log" cmake --build "$build" -j "$WIN_JOBS"
    run_logged "$log" cmake --install "$build"
    rm -rf "$build"
    mkdir -p "$WIN_PREFIX/include" "$WIN_PREFIX/share/cmake" "$WIN_PREFIX/lib/pkgconfig"
    cp -r /usr/include/nlohmann "$WIN_PREFIX/include/"
    cp -r /usr/share/cmake/nlohmann_json "$WIN_PREFIX/share/cmake/"
    fetch_source cpp-httplib cpp-httplib
    cp "$WIN_SRC/cpp-httplib/httplib.h" "$WIN_PREFIX/include/"
    local httplib_version
    httplib_version="$(sed -n 's/^#define CPPHTTPLIB_VERSION "\(.*\)"/\1/p' "$WIN_PREFIX/include/httplib.h")"
    cat >"$WIN_PREFIX/lib/pkgconfig/cpp-httplib.pc" <<EOF
prefix=$WIN_PREFIX
includedir=\${prefix}/include

Name: cpp-httplib
Description: A C++ HTTP/HTTPS server and client library (header only)
Version: $httplib_version
Cflags: -I\${includedir}
Libs: -lws2_32 -lcrypt32
EOF
    touch "$(stamp_of gtest)"
    echo "Windows libraries: GoogleTest built, JSON and HTTP headers copied in $((SECONDS - started)) s."
}

build_windows_libraries() {
    mkdir -p "$WIN_PREFIX"
    local cached=0 lib
    local libs=(zlib brotli curl xlsxwriter libzip pugixml gtest)
    for lib in "${libs[@]}"; do
        [ -f "$(stamp_of "$lib")" ] && cached=$((cached + 1))
    done
    if ((cached == ${#libs[@]})); then
        echo "Windows libraries: reused from $WIN_DEPS."
        return
    fi
    echo "Windows libraries: building from Debian's sources into $WIN_DEPS (about 2 minutes the first time)."
    build_zlib
    build_brotli
    build_curl
    build_xlsxwriter
    build_libzip
    build_pugixml
    build_test_libraries
}
