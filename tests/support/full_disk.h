// A full disk for the length of one action: the file size limit stops every write
// past a given size (EFBIG, which the door treats as disk full).
#pragma once
#include <sys/resource.h>

#include <csignal>

namespace kestron::testing {

template <typename Action>
auto withFileSizeLimit(rlim_t bytes, Action&& action) {
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = bytes;
    auto previousHandler = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    struct Restore {
        rlimit limit;
        void (*handler)(int);
        ~Restore() {
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, handler);
        }
    } restore{saved, previousHandler};
    return action();
}

}  // namespace kestron::testing
