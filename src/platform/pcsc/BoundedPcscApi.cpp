/*
 * Wraps a PcscApi so that no call waits on pcscd longer than a bound. Each entry copies its
 * arguments into a shared Args and hands them to runPcscBounded, which runs the inner call on a
 * detached thread and waits on a PcscBoundRun. The entry then copies results back to the caller's
 * pointers only if the call did not time out. All entries of one table share a PcscBoundShared
 * whose givenUp count makes every call answer kPcscNoAnswer at once while any abandoned call is
 * still blocked. Entries whose late success would leave a handle open pass a late action that
 * releases it on the call's thread.
 */
#include "platform/pcsc/BoundedPcscApi.h"

#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace hc {
namespace {

// What the calls of one table share: the inner table and the count of calls given up that still
// wait for pcscd.
struct PcscBoundShared
{
    PcscBoundShared(PcscApi inner, std::chrono::milliseconds limit) : api(std::move(inner)), bound(limit) {}

    const PcscApi api;
    const std::chrono::milliseconds bound;
    std::mutex mutex;
    // Raised by the caller when it gives up on a call, and lowered by that call's thread once it
    // returns and has run its late action; zero means no abandoned call is still waiting.
    int givenUp = 0; // guarded by mutex
};

// One call on its thread.
struct PcscBoundRun
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    // Set by the caller under mutex when its wait timed out; the thread reads it under the same
    // mutex to decide whether to run late.
    bool givenUp = false;
    // Meaningful only once finished is true.
    LONG result = SCARD_S_SUCCESS;
};

// Runs call(args) on a thread of its own and waits for it at most limit (milliseconds::max(): as
// long as it takes). A call that returns in time leaves its results in args; one given up runs
// late(args, result) on its thread when it returns. args belongs to the call's thread as much as
// to the caller.
template <typename Args, typename Call, typename Late>
LONG runPcscBounded(const std::shared_ptr<PcscBoundShared>& shared, std::chrono::milliseconds limit,
                    const std::shared_ptr<Args>& args, Call call, Late late)
{
    {
        std::lock_guard lock(shared->mutex);
        // Answers at once, without starting a thread, while any earlier call of this table is
        // still stuck, so a stopped pcscd holds only one thread.
        if (shared->givenUp > 0)
            return kPcscNoAnswer;
    }
    auto run = std::make_shared<PcscBoundRun>();
    try {
        // Captures shared, run and args through shared_ptr, so they outlive this function when the
        // caller returns first; the thread is detached and never joined.
        std::thread([shared, run, args, call, late] {
            const LONG result = call(shared->api, *args);
            bool givenUp = false;
            {
                std::lock_guard lock(run->mutex);
                run->finished = true;
                run->result = result;
                // Read under the same lock that sets finished, so either the caller sees finished
                // in time or it has already marked the call as given up.
                givenUp = run->givenUp;
            }
            run->done.notify_all();
            if (!givenUp)
                return;
            // Only a call that was given up runs late, and it lowers the count only after late has
            // run, so later calls keep answering kPcscNoAnswer until the handle cleanup is done.
            late(shared->api, *args, result);
            std::lock_guard lock(shared->mutex);
            --shared->givenUp;
        }).detach();
    } catch (const std::system_error&) {
        // std::thread throws std::system_error when no thread can be started; that case is
        // reported as a PC/SC out-of-memory result.
        return SCARD_E_NO_MEMORY;
    }
    std::unique_lock lock(run->mutex);
    const auto finished = [&run] { return run->finished; };
    // milliseconds::max() waits without any limit and never marks the call as given up.
    if (limit == std::chrono::milliseconds::max()) {
        run->done.wait(lock, finished);
        return run->result;
    }
    // wait_for with the predicate returns false only when limit has passed and finished is still
    // false.
    if (!run->done.wait_for(lock, limit, finished)) {
        // Counted while run->mutex is held, so the thread's count-down comes after.
        run->givenUp = true;
        std::lock_guard sharedLock(shared->mutex);
        ++shared->givenUp;
        return kPcscNoAnswer;
    }
    return run->result;
}

// Generic in its Args, so this one do-nothing late action serves every entry that has no handle to
// release.
const auto kPcscNothingLate = [](const PcscApi&, auto&, LONG) {};

} // namespace

PcscApi boundedPcscApi(PcscApi inner, std::chrono::milliseconds bound)
{
    auto shared = std::make_shared<PcscBoundShared>(std::move(inner), bound);
    PcscApi api;
    // Taken directly from the inner table: it is copied, not run on a thread.
    api.unusable = shared->api.unusable;
    // Example: with a bound of 2000 ms, kPcscNoAnswer reads "pcscd did not answer within 2000 ms";
    // other codes go straight to the inner table's errorText, with no bound.
    api.errorText = [shared](LONG code) {
        if (code == kPcscNoAnswer)
            return QStringLiteral("pcscd did not answer within %1 ms").arg(shared->bound.count());
        return shared->api.errorText ? shared->api.errorText(code) : QString();
    };

    api.establishContext = [shared](DWORD scope, SCARDCONTEXT* context) {
        struct Args
        {
            DWORD scope = 0;
            SCARDCONTEXT context = 0;
        };
        auto args = std::make_shared<Args>(Args{scope, 0});
        const LONG rv = runPcscBounded(
            shared, shared->bound, args,
            [](const PcscApi& a, Args& in) { return a.establishContext(in.scope, &in.context); },
            [](const PcscApi& a, Args& in, LONG late) {
                // A context established after the caller gave up is released here, since no other
                // code will ever see it.
                if (late == SCARD_S_SUCCESS)
                    a.releaseContext(in.context);
            });
        // The caller's output is written only on success; on kPcscNoAnswer, args still belongs to
        // the running thread.
        if (rv == SCARD_S_SUCCESS)
            *context = args->context;
        return rv;
    };

    api.releaseContext = [shared](SCARDCONTEXT context) {
        return runPcscBounded(
            shared, shared->bound, std::make_shared<SCARDCONTEXT>(context),
            [](const PcscApi& a, SCARDCONTEXT& in) { return a.releaseContext(in); }, kPcscNothingLate);
    };

    api.listReaders = [shared](SCARDCONTEXT context, char* readers, DWORD* length) {
        struct Args
        {
            SCARDCONTEXT context = 0;
            bool withBuffer = false;
            std::vector<char> buffer;
            DWORD length = 0;
        };
        auto args = std::make_shared<Args>();
        args->context = context;
        // A null readers buffer is a size query: the inner call then also gets null, and only
        // length comes back.
        args->withBuffer = readers != nullptr;
        args->length = *length;
        if (readers)
            args->buffer.resize(*length);
        const LONG rv = runPcscBounded(
            shared, shared->bound, args,
            [](const PcscApi& a, Args& in) {
                return a.listReaders(in.context, in.withBuffer ? in.buffer.data() : nullptr, &in.length);
            },
            kPcscNothingLate);
        // Copied back for any result except kPcscNoAnswer; after a timeout the thread may still be
        // writing args, so they are not read here.
        if (rv != kPcscNoAnswer) {
            if (readers)
                std::memcpy(readers, args->buffer.data(), args->buffer.size());
            *length = args->length;
        }
        return rv;
    };

    api.getStatusChange = [shared](SCARDCONTEXT context, DWORD timeoutMs, SCARD_READERSTATE* states,
                                   DWORD count) {
        struct Args
        {
            SCARDCONTEXT context = 0;
            DWORD timeoutMs = 0;
            // Owned copies of each reader name, so the states stay valid on the call's thread even
            // after the caller's strings are gone.
            std::vector<std::string> names; // the states' reader names point here
            std::vector<SCARD_READERSTATE> states;
        };
        auto args = std::make_shared<Args>();
        args->context = context;
        args->timeoutMs = timeoutMs;
        args->states.assign(states, states + count);
        args->names.reserve(count);
        for (DWORD i = 0; i < count; ++i)
            args->names.emplace_back(states[i].szReader ? states[i].szReader : "");
        // Pointed only after every name has been added, so no growth of names can move a string
        // that a state points to.
        for (DWORD i = 0; i < count; ++i)
            args->states[i].szReader = args->names[i].c_str();
        // Example: timeoutMs 5000 with a bound of 2000 ms lets the caller wait up to 7000 ms;
        // INFINITE waits for as long as pcscd takes.
        const auto limit = timeoutMs == INFINITE ? std::chrono::milliseconds::max()
                                                 : std::chrono::milliseconds(timeoutMs) + shared->bound;
        const LONG rv = runPcscBounded(
            shared, limit, args,
            [](const PcscApi& a, Args& in) {
                return a.getStatusChange(in.context, in.timeoutMs, in.states.data(), DWORD(in.states.size()));
            },
            kPcscNothingLate);
        if (rv != kPcscNoAnswer) {
            for (DWORD i = 0; i < count; ++i) {
                // Every field comes back from the copy except szReader, which keeps pointing at
                // the caller's own name rather than into args.
                const char* reader = states[i].szReader;
                states[i] = args->states[i];
                states[i].szReader = reader;
            }
        }
        return rv;
    };

    api.connect = [shared](SCARDCONTEXT context, const char* reader, DWORD shareMode,
                           DWORD preferredProtocols, SCARDHANDLE* card, DWORD* activeProtocol) {
        struct Args
        {
            SCARDCONTEXT context = 0;
            std::string reader;
            DWORD shareMode = 0;
            DWORD preferredProtocols = 0;
            SCARDHANDLE card = 0;
            DWORD activeProtocol = 0;
        };
        auto args = std::make_shared<Args>();
        args->context = context;
        // A null reader becomes the empty string, so the inner call gets an empty name instead of
        // null.
        args->reader = reader ? reader : "";
        args->shareMode = shareMode;
        args->preferredProtocols = preferredProtocols;
        const LONG rv = runPcscBounded(
            shared, shared->bound, args,
            [](const PcscApi& a, Args& in) {
                return a.connect(in.context, in.reader.c_str(), in.shareMode, in.preferredProtocols, &in.card,
                                 &in.activeProtocol);
            },
            [](const PcscApi& a, Args& in, LONG late) {
                // A card connected after the caller gave up is disconnected here, and the card is
                // left as it is.
                if (late == SCARD_S_SUCCESS)
                    a.disconnect(in.card, SCARD_LEAVE_CARD);
            });
        if (rv == SCARD_S_SUCCESS) {
            *card = args->card;
            *activeProtocol = args->activeProtocol;
        }
        return rv;
    };

    api.transmit = [shared](SCARDHANDLE card, const SCARD_IO_REQUEST* sendPci, const unsigned char* send,
                            DWORD sendLength, unsigned char* receive, DWORD* receiveLength) {
        struct Args
        {
            SCARDHANDLE card = 0;
            bool withPci = false;
            SCARD_IO_REQUEST pci{};
            std::vector<unsigned char> send;
            std::vector<unsigned char> receive;
            DWORD receiveLength = 0;
        };
        auto args = std::make_shared<Args>();
        args->card = card;
        args->withPci = sendPci != nullptr;
        if (sendPci)
            args->pci = *sendPci;
        args->send.assign(send, send + sendLength);
        // Sized to the caller's capacity and later copied back whole, so the caller's receive
        // buffer must hold *receiveLength bytes.
        args->receive.resize(*receiveLength);
        args->receiveLength = *receiveLength;
        const LONG rv = runPcscBounded(
            shared, shared->bound, args,
            [](const PcscApi& a, Args& in) {
                return a.transmit(in.card, in.withPci ? &in.pci : nullptr, in.send.data(),
                                  DWORD(in.send.size()), in.receive.data(), &in.receiveLength);
            },
            kPcscNothingLate);
        if (rv != kPcscNoAnswer) {
            std::memcpy(receive, args->receive.data(), args->receive.size());
            *receiveLength = args->receiveLength;
        }
        return rv;
    };

    api.disconnect = [shared](SCARDHANDLE card, DWORD disposition) {
        struct Args
        {
            SCARDHANDLE card = 0;
            DWORD disposition = 0;
        };
        return runPcscBounded(
            shared, shared->bound, std::make_shared<Args>(Args{card, disposition}),
            [](const PcscApi& a, Args& in) { return a.disconnect(in.card, in.disposition); },
            kPcscNothingLate);
    };

    // Bounded like every other call and refused while a call is stuck, so cancel itself cannot
    // hang on a stopped pcscd.
    api.cancel = [shared](SCARDCONTEXT context) {
        return runPcscBounded(
            shared, shared->bound, std::make_shared<SCARDCONTEXT>(context),
            [](const PcscApi& a, SCARDCONTEXT& in) { return a.cancel(in); }, kPcscNothingLate);
    };
    return api;
}

} // namespace hc
