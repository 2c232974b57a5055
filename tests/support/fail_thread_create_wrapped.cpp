// Makes thread creation fail on request where the threads library is linked
// in statically and cannot be stood in front of at run time: the test is
// linked with --wrap=pthread_create, which sends every call here, the C++
// library's own included.

#include <atomic>
#include <cerrno>
#include <pthread.h>

#include "fail_thread_create.h"

extern "C" int __real_pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                                     void* (*start)(void*), void* argument);

namespace {
std::atomic<bool> failing{false};
}  // namespace

extern "C" void FailThreadCreation(bool fail)
{
    failing = fail;
}

extern "C" int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                                     void* (*start)(void*), void* argument)
{
    if (failing)
        return EAGAIN;
    return __real_pthread_create(thread, attributes, start, argument);
}
