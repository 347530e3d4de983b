/*
 * Ties a process tree to its owner: move assignment, destruction and terminateTree() pass any
 * state still held to the platform's endTree.
 */
#include "os/ChildProcess.h"

#include "os/ChildProcessTree.h"

#include <utility>

namespace corvath::os {

ChildProcess::ChildProcess(std::shared_ptr<State> state) : state_(std::move(state)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    // Without this check a self-move would end the owner's own tree.
    if (this != &other) {
        if (state_)
            endTree(*state_);
        state_ = std::move(other.state_);
    }
    return *this;
}

ChildProcess::~ChildProcess() {
    if (state_)
        endTree(*state_);
}

void ChildProcess::terminateTree() {
    if (state_)
        endTree(*state_);
}

std::function<void()> ChildProcess::treeTerminator() const {
    // Weak, so that a stored terminator does not keep the state alive.
    std::weak_ptr<State> weak = state_;
    return [weak] {
        if (auto state = weak.lock())
            endTree(*state);
    };
}

} // namespace corvath::os
