// Fibers on Windows, with the system's own. A thread must itself be a fiber
// before it can switch to one; it is made one on its first Resume().

#include "execution/fiber.h"
// Not copied here: where a fiber stopped is the system's to keep.
#include "execution/fiber_uncopied.inc"

#include <cstdlib>
#include <stdexcept>
#include <windows.h>

namespace racelab {

struct Fiber::Impl {
    std::size_t stackSize = 0;
    void* fiber = nullptr;
    void* caller = nullptr;
    Entry entry = nullptr;
    void* argument = nullptr;
};

namespace {

void* ThreadFiber()
{
    // Only the explorer makes threads fibers, each once, here.
    thread_local void* self = nullptr;
    if (self == nullptr) {
        self = ConvertThreadToFiber(nullptr);
        if (self == nullptr)
            throw std::runtime_error("cannot make the thread a fiber");
    }
    return self;
}

void WINAPI Start(void* parameter)
{
    auto& impl = *static_cast<Fiber::Impl*>(parameter);
    impl.entry(impl.argument);
    std::abort();  // an entry never returns
}

}  // namespace

Fiber::Fiber(std::size_t stackSize) : impl_(std::make_unique<Impl>())
{
    impl_->stackSize = stackSize;
}

Fiber::~Fiber()
{
    if (impl_->fiber != nullptr)
        DeleteFiber(impl_->fiber);
}

void Fiber::Reset(Entry entry, void* argument)
{
    // A system fiber cannot be restarted; a fresh one takes its place.
    if (impl_->fiber != nullptr)
        DeleteFiber(impl_->fiber);
    impl_->entry = entry;
    impl_->argument = argument;
    impl_->fiber = CreateFiber(impl_->stackSize, Start, impl_.get());
    if (impl_->fiber == nullptr)
        throw std::runtime_error("cannot create a fiber");
}

void Fiber::Resume()
{
    impl_->caller = ThreadFiber();
    SwitchToFiber(impl_->fiber);
}

void Fiber::Suspend()
{
    SwitchToFiber(impl_->caller);
}

}  // namespace racelab
