#include "os/ChildProcess.h"
#include "os/ChildProcessTree.h"
#include "os/SystemErrorText.h"
#include "os/Utf8Path.h"

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <utility>
#include <vector>

#include "os/WideText_windows.h"
#include "os/WinHandle_windows.h"

// How the tree is ended on Windows: the child is created suspended, placed in
// a Job Object that kills every member when its last handle closes, and only
// then resumed, so every process it starts (Chrome and Chrome's children) is a
// member before it can run. Chrome's own sandbox jobs nest inside ours.

namespace corvath::os {

namespace {

// Quotes one argument so that CommandLineToArgvW and the C runtime read it back
// unchanged: backslashes only need doubling in front of a quote.
void appendQuoted(std::wstring& commandLine, const std::wstring& argument) {
    if (!commandLine.empty())
        commandLine += L' ';
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        commandLine += argument;
        return;
    }
    commandLine += L'"';
    for (auto it = argument.begin();; ++it) {
        size_t backslashes = 0;
        while (it != argument.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == argument.end()) {
            commandLine.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            commandLine.append(backslashes * 2 + 1, L'\\');
        } else {
            commandLine.append(backslashes, L'\\');
        }
        commandLine += *it;
    }
    commandLine += L'"';
}

bool sameName(const std::wstring& a, const std::wstring& b) {
    return ::CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(),
                                  static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

std::wstring nameOf(const std::wstring& entry) {
    // Entries such as "=C:=C:\\dir" start with '=': the name runs to the second one.
    return entry.substr(0, entry.find(L'=', 1));
}

// An environment block for CreateProcessW: this process's variables with the
// overrides applied (names compare without case, as Windows does), sorted by
// name as Windows expects of a block it is handed.
std::vector<wchar_t>
environmentBlock(const std::vector<std::pair<std::string, std::string>>& overrides) {
    std::vector<std::pair<std::wstring, std::wstring>> wideOverrides;
    for (const auto& [key, value] : overrides)
        wideOverrides.emplace_back(widen(key), widen(value));

    std::vector<std::wstring> entries;
    if (wchar_t* strings = ::GetEnvironmentStringsW()) {
        for (const wchar_t* entry = strings; *entry != L'\0'; entry += wcslen(entry) + 1) {
            std::wstring text(entry);
            const std::wstring name = nameOf(text);
            bool replaced = false;
            for (const auto& over : wideOverrides)
                replaced = replaced || sameName(over.first, name);
            if (!replaced)
                entries.push_back(std::move(text));
        }
        ::FreeEnvironmentStringsW(strings);
    }
    for (const auto& [key, value] : wideOverrides)
        entries.push_back(key + L"=" + value);
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        const std::wstring left = nameOf(a);
        const std::wstring right = nameOf(b);
        return ::CompareStringOrdinal(left.c_str(), static_cast<int>(left.size()), right.c_str(),
                                      static_cast<int>(right.size()), TRUE) == CSTR_LESS_THAN;
    });

    std::vector<wchar_t> block;
    for (const auto& entry : entries)
        block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
    if (entries.empty())
        block.push_back(L'\0'); // an empty block still ends in two terminators
    block.push_back(L'\0');
    return block;
}

std::string lastErrorText(const std::string& what) {
    return what + ": " + systemErrorWithNumber(::GetLastError());
}

} // namespace

struct ChildProcess::State {
    std::mutex mutex;
    WinHandle job;
    WinHandle process;
    DWORD pid = 0;
    bool treeEnded = false;
    std::filesystem::path scratchFolder;

    void endTree() {
        std::lock_guard lock(mutex);
        if (treeEnded)
            return;
        ::TerminateJobObject(job.get(), 1);
        ::WaitForSingleObject(process.get(), 10000);
        job.reset();
        if (!scratchFolder.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(scratchFolder, ignored);
        }
        treeEnded = true;
    }
};

ChildProcess ChildProcess::spawn(const std::filesystem::path& executable,
                                 const std::vector<std::string>& arguments,
                                 const Options& options) {
    throwIfFolder(executable);
    std::wstring commandLine;
    appendQuoted(commandLine, executable.wstring());
    for (const auto& argument : arguments)
        appendQuoted(commandLine, widen(argument));
    std::vector<wchar_t> environment = environmentBlock(options.environment);

    WinHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (job.get() == nullptr)
        throw ProcessStartError(lastErrorText("cannot create a job object"));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                   sizeof(limits)))
        throw ProcessStartError(lastErrorText("cannot configure the job object"));

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    const DWORD flags = CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT;
    if (!::CreateProcessW(executable.wstring().c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                          flags, environment.data(), nullptr, &startup, &info))
        throw ProcessStartError(lastErrorText("cannot start " + printablePath(executable)));
    WinHandle process(info.hProcess);
    WinHandle thread(info.hThread);
    if (!::AssignProcessToJobObject(job.get(), process.get())) {
        const std::string text = lastErrorText("cannot place the process in its job");
        ::TerminateProcess(process.get(), 1);
        throw ProcessStartError(text);
    }
    ::ResumeThread(thread.get());

    auto state = std::make_shared<State>();
    state->job = std::move(job);
    state->process = std::move(process);
    state->pid = info.dwProcessId;
    state->scratchFolder = options.scratchFolder;
    return ChildProcess(std::move(state));
}

long ChildProcess::pid() const {
    return state_ ? static_cast<long>(state_->pid) : -1;
}

bool ChildProcess::isRunning() const {
    if (!state_)
        return false;
    std::lock_guard lock(state_->mutex);
    return state_->process.get() != nullptr &&
           ::WaitForSingleObject(state_->process.get(), 0) == WAIT_TIMEOUT;
}

bool ChildProcess::waitForExit(std::chrono::milliseconds limit) const {
    if (!state_ || state_->process.get() == nullptr)
        return true;
    return ::WaitForSingleObject(state_->process.get(), static_cast<DWORD>(limit.count())) !=
           WAIT_TIMEOUT;
}

// The owner's part both platforms share (ChildProcess.cpp) ends the tree
// through this.
void endTree(ChildProcess::State& state) {
    state.endTree();
}

} // namespace corvath::os
