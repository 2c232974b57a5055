// Fibers on POSIX systems, with the C library's ucontext. When the code is
// built with a sanitizer, each switch is announced to it, since it keeps
// per-stack state that a silent switch would corrupt.

#include "execution/fiber.h"

#include <cstdlib>
#include <stdexcept>
#include <ucontext.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#define RACELAB_ASAN_FIBERS 1
#endif
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#define RACELAB_TSAN_FIBERS 1
#endif

namespace racelab {

struct Fiber::Impl {
    std::unique_ptr<char[]> stack;
    std::size_t stackSize = 0;
    ucontext_t context{};
    ucontext_t caller{};
    Entry entry = nullptr;
    void* argument = nullptr;
#ifdef RACELAB_ASAN_FIBERS
    const void* callerStackBottom = nullptr;
    std::size_t callerStackSize = 0;
#endif
#ifdef RACELAB_TSAN_FIBERS
    void* tsanFiber = nullptr;
    void* tsanCaller = nullptr;
#endif
};

namespace {

// The fiber being started: makecontext passes only int arguments, so the
// trampoline finds its fiber here.
thread_local Fiber::Impl* starting = nullptr;

void Start()
{
    Fiber::Impl& self = *starting;
#ifdef RACELAB_ASAN_FIBERS
    __sanitizer_finish_switch_fiber(nullptr, &self.callerStackBottom, &self.callerStackSize);
#endif
    self.entry(self.argument);
    std::abort();  // an entry never returns
}

}  // namespace

Fiber::Fiber(std::size_t stackSize) : impl_(std::make_unique<Impl>())
{
    impl_->stack = std::make_unique<char[]>(stackSize);
    impl_->stackSize = stackSize;
}

Fiber::~Fiber()
{
#ifdef RACELAB_TSAN_FIBERS
    if (impl_->tsanFiber != nullptr)
        __tsan_destroy_fiber(impl_->tsanFiber);
#endif
}

void Fiber::Reset(Entry entry, void* argument)
{
    Impl& impl = *impl_;
    impl.entry = entry;
    impl.argument = argument;
    if (getcontext(&impl.context) != 0)
        throw std::runtime_error("getcontext failed");
#ifdef RACELAB_ASAN_FIBERS
    // An abandoned run leaves the poisoned guard zones of frames that never
    // returned; the new run starts on a clean stack.
    __asan_unpoison_memory_region(impl.stack.get(), impl.stackSize);
#endif
    impl.context.uc_stack.ss_sp = impl.stack.get();
    impl.context.uc_stack.ss_size = impl.stackSize;
    impl.context.uc_link = nullptr;
    makecontext(&impl.context, &Start, 0);
#ifdef RACELAB_TSAN_FIBERS
    if (impl.tsanFiber != nullptr)
        __tsan_destroy_fiber(impl.tsanFiber);
    impl.tsanFiber = __tsan_create_fiber(0);
#endif
    starting = nullptr;
}

void Fiber::Resume()
{
    Impl& impl = *impl_;
    starting = &impl;
#ifdef RACELAB_TSAN_FIBERS
    impl.tsanCaller = __tsan_get_current_fiber();
    __tsan_switch_to_fiber(impl.tsanFiber, 0);
#endif
#ifdef RACELAB_ASAN_FIBERS
    void* fakeStack = nullptr;
    __sanitizer_start_switch_fiber(&fakeStack, impl.stack.get(), impl.stackSize);
#endif
    swapcontext(&impl.caller, &impl.context);
#ifdef RACELAB_ASAN_FIBERS
    __sanitizer_finish_switch_fiber(fakeStack, nullptr, nullptr);
#endif
}

void Fiber::Suspend()
{
    Impl& impl = *impl_;
#ifdef RACELAB_TSAN_FIBERS
    __tsan_switch_to_fiber(impl.tsanCaller, 0);
#endif
#ifdef RACELAB_ASAN_FIBERS
    void* fakeStack = nullptr;
    __sanitizer_start_switch_fiber(&fakeStack, impl.callerStackBottom, impl.callerStackSize);
#endif
    swapcontext(&impl.context, &impl.caller);
#ifdef RACELAB_ASAN_FIBERS
    __sanitizer_finish_switch_fiber(fakeStack, &impl.callerStackBottom, &impl.callerStackSize);
#endif
}

}  // namespace racelab
