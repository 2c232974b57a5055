// Fibers in a browser, with emscripten's, built on Asyncify (the code is
// linked with -sASYNCIFY): WebAssembly cannot switch stacks, so a switch
// unwinds the running call stack into a buffer of its own (the "async
// stack") and rewinds the other one from its buffer.
//
// Two consequences. An exported function that resumes a fiber returns to
// JavaScript before its C++ has finished; the rest runs at once, before
// JavaScript goes on, but the value it returns is lost: such a function
// gives its result some other way (racelab/web/page.cpp). And an exception
// thrown on a fiber can be caught only with emscripten's JavaScript-based
// exceptions (-fexceptions): with WebAssembly's own (-fwasm-exceptions) this
// emscripten's Asyncify pass fails.

#include "execution/fiber.h"
// Not copied here: a switch keeps the stack in a buffer of Asyncify's.
#include "execution/fiber_uncopied.inc"

#include <cstdlib>
#include <emscripten/fiber.h>

namespace racelab {

namespace {

// What one switch saves of the frames between the exported function and
// the switch, and of the worker's frames down to its step: a few hundred
// bytes a frame, at most some dozens of frames.
constexpr std::size_t kAsyncStackSize = std::size_t{64} * 1024;

}  // namespace

struct Fiber::Impl {
    std::unique_ptr<char[]> stack;
    std::size_t stackSize = 0;
    std::unique_ptr<char[]> asyncStack = std::make_unique<char[]>(kAsyncStackSize);
    std::unique_ptr<char[]> callerAsyncStack = std::make_unique<char[]>(kAsyncStackSize);
    emscripten_fiber_t context{};
    emscripten_fiber_t caller{};
    Entry entry = nullptr;
    void* argument = nullptr;
};

namespace {

void Start(void* parameter)
{
    auto& impl = *static_cast<Fiber::Impl*>(parameter);
    impl.entry(impl.argument);
    std::abort();  // an entry never returns
}

}  // namespace

Fiber::Fiber(std::size_t stackSize) : impl_(std::make_unique<Impl>())
{
    impl_->stack = std::make_unique<char[]>(stackSize);
    impl_->stackSize = stackSize;
}

Fiber::~Fiber() = default;

void Fiber::Reset(Entry entry, void* argument)
{
    Impl& impl = *impl_;
    impl.entry = entry;
    impl.argument = argument;
    emscripten_fiber_init(&impl.context, &Start, &impl, impl.stack.get(), impl.stackSize,
                          impl.asyncStack.get(), kAsyncStackSize);
}

void Fiber::Resume()
{
    Impl& impl = *impl_;
    // The caller's context is wherever Resume() is called from this time.
    emscripten_fiber_init_from_current_context(&impl.caller, impl.callerAsyncStack.get(),
                                               kAsyncStackSize);
    emscripten_fiber_swap(&impl.caller, &impl.context);
}

void Fiber::Suspend()
{
    Impl& impl = *impl_;
    emscripten_fiber_swap(&impl.context, &impl.caller);
}

}  // namespace racelab
