// The one trap at the top of the door.
#include "game/trap.h"

#include <exception>
#include <new>
#include <string>

#include "bbs/error_handler.h"
#include "bbs/exit.h"
#include "bbs/startup.h"
#include "game/flow.h"
#include "game/scoring.h"
#include "platform/run_time_error.h"
#include "records/player_file.h"
#include "state/ending.h"

namespace kestron {

namespace {

// The location logged for failures that carry none of their own.
constexpr int kTrapLocation = 900;

// How one guarded stretch of the door ended.
struct Ending {
    enum Kind { Finished, EndVisit, Exit, Failure, End } kind = Finished;
    std::string mode;
    int errorNumber = 0;
    int location = 0;
    std::string detail;
};

Ending endingOf(Ending::Kind kind, std::string mode = {}) {
    Ending ending;
    ending.kind = kind;
    ending.mode = std::move(mode);
    return ending;
}

Ending failureOf(int errorNumber, int location, std::string detail) {
    Ending ending;
    ending.kind = Ending::Failure;
    ending.errorNumber = errorNumber;
    ending.location = location;
    ending.detail = std::move(detail);
    return ending;
}

Ending guarded(const std::function<void()>& stretch) {
    try {
        stretch();
        return {};
    } catch (const EndVisitRequest&) {
        return endingOf(Ending::EndVisit);
    } catch (const ExitRequest& request) {
        return endingOf(Ending::Exit, request.mode);
    } catch (const ProgramEnd&) {
        return endingOf(Ending::End);
    } catch (const RunTimeError& failure) {
        return failureOf(failure.errorNumber, failure.location, failure.detail);
    } catch (const std::bad_alloc&) {
        return failureOf(kOutOfMemory, kTrapLocation, "out of memory");
    } catch (const std::exception& failure) {
        return failureOf(kIllegalFunctionCall, kTrapLocation, failure.what());
    } catch (...) {
        return failureOf(kIllegalFunctionCall, kTrapLocation, "unknown failure");
    }
}

int leave(const Ending& ending) {
    guarded(closeOpenFiles);
    if (ending.kind == Ending::Failure) {
        int code = 0;
        Ending last = guarded(
            [&] { code = handleFailure(ending.location, ending.errorNumber, ending.detail); });
        return last.kind == Ending::Finished ? code : 0;
    }
    if (ending.kind == Ending::End) return 0;
    int code = 0;
    Ending exit = guarded([&] { code = exitDoor(ending.mode.empty() ? "Y" : ending.mode); });
    if (exit.kind == Ending::Failure) return leave(exit);
    return exit.kind == Ending::Finished ? code : 0;
}

}  // namespace

void closeOpenFiles() {
    closeJackpot();
    closePlayerFile();
    if (configurationOpen()) closeConfiguration();
}

int runTrapped(const std::function<void()>& visit) {
    Ending ending = guarded(visit);
    if (ending.kind == Ending::Finished || ending.kind == Ending::EndVisit)
        ending = guarded([] { endVisit(); });
    // An end requested while the visit was already ending leaves at once.
    if (ending.kind == Ending::EndVisit || ending.kind == Ending::Finished)
        ending = endingOf(Ending::Exit, "Y");
    return leave(ending);
}

}  // namespace kestron
