// Several nodes of one board at once: each runs in a child process of its own.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace kestron::testing {

// Runs body(node) for node 0..count-1 in as many child processes at once and
// expects each to end normally (a throw is a failure).
inline void runNodes(int count, const std::function<void(int)>& body) {
    std::vector<pid_t> children;
    for (int node = 0; node < count; ++node) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            try {
                body(node);
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "node process " << pid;
    }
}

}  // namespace kestron::testing
