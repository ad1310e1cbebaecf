// Part of a test run as a user whom file permissions bind: root reads every file, so where
// a test runs as root (as CI does), that part runs in a child process that has become user
// and group 65534 ("nobody") first.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "fixtures.h"

namespace warbler::testing {

inline constexpr uid_t unprivilegedUser = 65534;

// Runs `body` here when the test is not root. As root, hands `dir` to user 65534 (so that
// the child can use what the test put there) and runs `body` in a child process as that
// user; the failures it records there make the child's exit status, which fails the test.
template <typename Body> void runUnprivileged(const ScratchDir &dir, Body body) {
    if (::geteuid() != 0) {
        body();
        return;
    }
    ASSERT_EQ(::chown(dir.path.c_str(), unprivilegedUser, unprivilegedUser), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(unprivilegedUser) != 0 ||
            ::setuid(unprivilegedUser) != 0)
            ::_exit(2);
        body();
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the part run as user " << unprivilegedUser << " failed (wait status " << status << ")";
}

} // namespace warbler::testing
