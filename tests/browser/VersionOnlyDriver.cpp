// Stands for a ChromeDriver in the fetch's tests, on Linux and under wine:
// answers --version as ChromeDriver does, with the version in
// FAKE_CHROMEDRIVER_VERSION or 131.0.6778.204.

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc < 2 || std::strcmp(argv[1], "--version") != 0)
        return 2;
    const char* version = std::getenv("FAKE_CHROMEDRIVER_VERSION");
    std::printf(
        "ChromeDriver %s (0123456789abcdef0123456789abcdef01234567-refs/branch-heads/6778@{#4})\n",
        version != nullptr && *version != '\0' ? version : "131.0.6778.204");
    return 0;
}
