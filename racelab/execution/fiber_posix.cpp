// Fibers on POSIX systems. A fiber is started once with the C library's
// ucontext; after that, switching saves and restores only the registers a
// call must keep (_setjmp and _longjmp), where swapcontext also saves and
// restores the signal mask with a system call on every switch, which cost
// explore a sixth of its time. A Reset jumps back to the bottom of the
// fiber's stack and starts the entry there afresh.
//
// A fiber switched that way can also be copied: its stack in use, from
// where it last suspended itself up to the top, and the jump buffer that
// leads back into it. Put back at the same addresses, the bytes are the same
// frames again, and a jump into them goes on where the copy was made.
//
// When the code is built with a sanitizer, every switch goes through
// ucontext and is announced to the sanitizer, since it keeps per-stack
// state that a silent switch would corrupt.

// The checked longjmp refuses a jump to a stack below the current one,
// which is what a jump into a fiber is.
#undef _FORTIFY_SOURCE

#include "execution/fiber.h"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <ucontext.h>

// GCC says which sanitizer it builds for with a macro, clang with a feature.
#if defined(__SANITIZE_ADDRESS__)
#define RACELAB_ASAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RACELAB_ASAN_FIBERS 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define RACELAB_TSAN_FIBERS 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define RACELAB_TSAN_FIBERS 1
#endif
#endif
#ifdef RACELAB_ASAN_FIBERS
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif
#ifdef RACELAB_TSAN_FIBERS
#include <sanitizer/tsan_interface.h>
#endif
#if defined(RACELAB_ASAN_FIBERS) || defined(RACELAB_TSAN_FIBERS)
#define RACELAB_UCONTEXT_SWITCHES 1
// The sanitizer keeps per-stack state of its own, which copied bytes
// would not match.
#include "execution/fiber_uncopied.inc"
#endif

namespace racelab {

struct Fiber::Impl {
    std::unique_ptr<char[]> stack;
    std::size_t stackSize = 0;
    ucontext_t context{};
    ucontext_t caller{};
    Entry entry = nullptr;
    void* argument = nullptr;
#ifdef RACELAB_UCONTEXT_SWITCHES
    bool reset = true;  // the next Resume starts the entry afresh
#else
    bool started = false;      // the fiber's stack holds Start's frame
    bool restart = false;      // the next Resume starts the entry afresh
    std::jmp_buf home{};       // in Start, before the entry
    std::jmp_buf suspended{};  // in the fiber's last Suspend
    std::jmp_buf resumed{};    // in the caller's Resume
    // The lowest address of the stack in use when the fiber last suspended
    // itself: the top of the frame of Suspend, which calls nothing else
    // but _setjmp, whose frame is gone when the fiber goes on.
    const char* low = nullptr;
#endif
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
#ifndef RACELAB_UCONTEXT_SWITCHES
    // Each Reset comes back here, dropping the frames above.
    _setjmp(self.home);
#endif
    self.entry(self.argument);
    std::abort();  // an entry never returns
}

// Gives the fiber its stack, with Start at its bottom.
void MakeContext(Fiber::Impl& impl)
{
    if (getcontext(&impl.context) != 0)
        throw std::runtime_error("getcontext failed");
    impl.context.uc_stack.ss_sp = impl.stack.get();
    impl.context.uc_stack.ss_size = impl.stackSize;
    impl.context.uc_link = nullptr;
    makecontext(&impl.context, &Start, 0);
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

#ifdef RACELAB_UCONTEXT_SWITCHES

void Fiber::Reset(Entry entry, void* argument)
{
    Impl& impl = *impl_;
    impl.entry = entry;
    impl.argument = argument;
#ifdef RACELAB_ASAN_FIBERS
    // An abandoned run leaves the poisoned guard zones of frames that never
    // returned; the new run starts on a clean stack.
    __asan_unpoison_memory_region(impl.stack.get(), impl.stackSize);
#endif
    MakeContext(impl);
#ifdef RACELAB_TSAN_FIBERS
    if (impl.tsanFiber != nullptr)
        __tsan_destroy_fiber(impl.tsanFiber);
    impl.tsanFiber = __tsan_create_fiber(0);
#endif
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

#else

void Fiber::Reset(Entry entry, void* argument)
{
    Impl& impl = *impl_;
    impl.entry = entry;
    impl.argument = argument;
    impl.restart = impl.started;
}

void Fiber::Resume()
{
    Impl& impl = *impl_;
    if (_setjmp(impl.resumed) != 0)
        return;  // the fiber suspended itself
    if (!impl.started) {
        impl.started = true;
        starting = &impl;
        MakeContext(impl);
        setcontext(&impl.context);
    }
    if (impl.restart) {
        impl.restart = false;
        _longjmp(impl.home, 1);
    }
    _longjmp(impl.suspended, 1);
}

// Never inlined, so that its own frame is where the fiber's stack in use
// ends.
[[gnu::noinline]] void Fiber::Suspend()
{
    Impl& impl = *impl_;
    // The frame's base, less what the function keeps below it: a few saved
    // registers, well within the margin.
    constexpr std::size_t kBelowBase = 256;
    impl.low = static_cast<const char*>(__builtin_frame_address(0)) - kBelowBase;
    if (_setjmp(impl.suspended) == 0)
        _longjmp(impl.resumed, 1);
}

bool Fiber::CanCopy()
{
    return true;
}

void Fiber::Save(Image& image) const
{
    const Impl& impl = *impl_;
    const char* const top = impl.stack.get() + impl.stackSize;
    const char* const low = std::max<const char*>(impl.low, impl.stack.get());
    const auto used = static_cast<std::size_t>(top - low);
    image.resize(sizeof impl.suspended + used);
    std::memcpy(image.data(), &impl.suspended, sizeof impl.suspended);
    std::memcpy(image.data() + sizeof impl.suspended, low, used);
}

void Fiber::Restore(const Image& image)
{
    Impl& impl = *impl_;
    const std::size_t used = image.size() - sizeof impl.suspended;
    char* const top = impl.stack.get() + impl.stackSize;
    std::memcpy(&impl.suspended, image.data(), sizeof impl.suspended);
    std::memcpy(top - used, image.data() + sizeof impl.suspended, used);
    impl.low = top - used;
    impl.started = true;
    impl.restart = false;
}

#endif

}  // namespace racelab
