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
#include "platform/system_log.h"
#include "records/player_file.h"
#include "state/caller_info.h"
#include "state/game_state.h"
#include "text/number_text.h"
#include "state/ending.h"

namespace kestron {

namespace {

// The location logged for failures that carry none of their own.
constexpr int kTrapLocation = 900;

// How one guarded stretch of the door ended.
struct Ending {
    enum Kind { Finished, EndVisit, Exit, Failure, End } kind = Finished;
    std::string mode;
    std::string why;
    int errorNumber = 0;
    int location = 0;
    std::string detail;
};

Ending endingOf(Ending::Kind kind, std::string mode = {}, std::string why = {}) {
    Ending ending;
    ending.kind = kind;
    ending.mode = std::move(mode);
    ending.why = std::move(why);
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
    } catch (const EndVisitRequest& request) {
        return endingOf(Ending::EndVisit, {}, request.why);
    } catch (const ExitRequest& request) {
        return endingOf(Ending::Exit, request.mode, request.why);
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

// The door's log gets one line for the visit's end: how, the games, the points
// and the minutes the caller takes back to the BBS.
void logVisitEnd(const Ending& ending, const std::string& firstWhy) {
    if (ending.kind == Ending::End) return;  // a start-up refusal, logged where it arose
    std::string how;
    if (ending.kind == Ending::Failure)
        how = "run-time failure, error " + std::to_string(ending.errorNumber) + " in line " +
              std::to_string(ending.location);
    else
        how = (firstWhy.empty() ? std::string("the visit ended") : firstWhy) + ", exit " +
              (ending.mode.empty() ? std::string("Y") : ending.mode);
    const double points = visitState.playerScore - visitState.scoreAtStart;
    platform::logToSystem(
        platform::LogLevel::Info,
        "visit ends: " + how + "; " + std::to_string(visitState.gamesStarted) + " game" +
            (visitState.gamesStarted == 1 ? "" : "s") + ", " +
            shortestDecimalText(visitState.gamesStarted > 0 ? points : 0) + " points, " +
            std::to_string(callerInfo.minutesLeftNow) + " minutes left for the BBS");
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
    const std::string why = ending.why;
    if (ending.kind == Ending::Finished || ending.kind == Ending::EndVisit)
        ending = guarded([] { endVisit(); });
    // An end requested while the visit was already ending leaves at once.
    if (ending.kind == Ending::EndVisit || ending.kind == Ending::Finished)
        ending = endingOf(Ending::Exit, "Y");
    const int code = leave(ending);
    logVisitEnd(ending, why.empty() ? ending.why : why);
    return code;
}

}  // namespace kestron
