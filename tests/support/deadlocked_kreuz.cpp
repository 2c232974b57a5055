// Stands in for a run of kreuz whose transfers deadlock: kreuz's own
// transfers and main, on accounts whose sections make each transfer, once it
// holds its first, wait until the other holds its own first. Then each waits
// for the section the other holds, in every run.

#include <atomic>
#include <cstdint>

#include "accounts.h"
#include "condition.h"
#include "mutual_section.h"

namespace {

// Where the transfers meet: the first two threads to arrive wait for each
// other; any later one passes.
class Rendezvous {
public:
    void Arrive()
    {
        MutualSection::Lock lock(section_);
        if (++iArrived_ > kParties)
            return;
        allArrived_.NotifyAll();
        while (iArrived_ < kParties)
            allArrived_.Wait(lock);
    }

private:
    static constexpr int kParties = 2;

    MutualSection section_;
    Condition allArrived_;
    int iArrived_ = 0;
};

// An account's section that, once entered, holds its thread at the
// rendezvous. A transfer holding its first section waits there until the
// other has entered one too, so the first two entries are the transfers'
// first sections, and neither gets to its second before both hold a first.
class MeetingSection {
public:
    class Lock {
    public:
        explicit Lock(MeetingSection& section) : held_(section.section_)
        {
            section.rendezvous_.Arrive();
        }

    private:
        MutualSection::Lock held_;
    };

    explicit MeetingSection(Rendezvous& rendezvous) : rendezvous_(rendezvous) {}
    MeetingSection(const MeetingSection&) = delete;
    MeetingSection& operator=(const MeetingSection&) = delete;

private:
    MutualSection section_;
    Rendezvous& rendezvous_;
};

using MeetingAccount = Account<MeetingSection, std::atomic<std::int32_t>>;

Rendezvous transfersMeet;
MeetingAccount accountA{1, "A", MeetingSection{transfersMeet}, {kOpeningBalance}};
MeetingAccount accountB{2, "B", MeetingSection{transfersMeet}, {kOpeningBalance}};

}  // namespace

int main()
{
    return RunTransfers<SourceFirst>(accountA, accountB);
}
