#pragma once

// For a test linked with the thread-creation shim: while fail is true, every
// new thread fails to be created with EAGAIN.
extern "C" void FailThreadCreation(bool fail);
