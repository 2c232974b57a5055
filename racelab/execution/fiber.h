#pragma once

// A fiber: a function that runs on a stack of its own, on the thread that
// resumes it, and hands control back whenever it suspends itself. Only one
// of a thread's fibers runs at a time, so code on fibers needs no locks; the
// interleaving explorer runs each worker on one and decides, at every step,
// which of them goes on.
//
// The switch itself differs per system (fiber_posix.cpp, fiber_win32.cpp).

#include <cstddef>
#include <memory>
#include <vector>

namespace racelab {

class Fiber {
public:
    using Entry = void (*)(void* argument);

    explicit Fiber(std::size_t stackSize = std::size_t{256} * 1024);
    Fiber(const Fiber&) = delete;
    Fiber& operator=(const Fiber&) = delete;
    ~Fiber();

    // Makes the next Resume() start entry(argument) afresh, abandoning
    // whatever the fiber was doing: its frames are dropped without being
    // unwound, so they must own nothing that needs a destructor. The entry
    // must never return; it ends by suspending for good.
    void Reset(Entry entry, void* argument);

    // Runs the fiber until it calls Suspend(). Not from the fiber itself.
    void Resume();

    // Called on the fiber: goes back to the Resume() that started this run.
    void Suspend();

    // Whether fibers can be copied on this system and build. Where they
    // cannot (Windows, the browser, and builds with a sanitizer, which keeps
    // per-stack state of its own), Save and Restore must not be called.
    static bool CanCopy();
    // A copy of a suspended fiber: the part of its stack in use and where
    // it stopped.
    using Image = std::vector<unsigned char>;
    // Copies the fiber, suspended, into image (reusing its capacity).
    void Save(Image& image) const;
    // Puts the fiber back as it was when image was saved of it: its next
    // Resume() goes on from there. Whatever its frames pointed to must be
    // put back too, by the caller.
    void Restore(const Image& image);

    // What a fiber is on this system; opaque outside its source file.
    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace racelab
