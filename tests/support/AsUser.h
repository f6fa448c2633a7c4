#pragma once

#include <functional>

#include <sys/types.h>

namespace kvtest {

// Runs `body` in a child process that has become the user `uid` (with that group id too), which
// need not have an account; its exit code, -1 when this process cannot become another user (it
// is not the superuser). The child calls only plain system calls, as for AsAnotherUser.
int AsUser(uid_t uid, const std::function<int()>& body);

} // namespace kvtest
