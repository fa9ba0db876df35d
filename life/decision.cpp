// Turning an error into what the scene's life does next.
#include "decision.h"

namespace life {

Decision Decide(const base::Error &error, const Situation &situation)
{
    using base::ErrorKind;
    // What the program can do without is told and done without, whatever went wrong.
    if (situation.step == Step::Ask)
        return Decision::Refuse;
    switch (error.kind) {
    case ErrorKind::OutputLost:
        return Decision::Wait;
    case ErrorKind::NoOutput:
        // At Initialise with no scene waiting, no output at all is the end; once a scene was
        // built, the server may be back in a moment.
        return situation.waiting || situation.step == Step::Rebuild ? Decision::Wait
                                                                    : Decision::Fail;
    case ErrorKind::Gone:
        return situation.step == Step::Control ? Decision::Fail : Decision::UseDefaultOutput;
    case ErrorKind::Refused:
        return situation.step == Step::Control ? Decision::Fail : Decision::UseEngineDataSet;
    case ErrorKind::BadFile:
        return situation.ownSound ? Decision::Fail : Decision::Refuse;
    case ErrorKind::Failed:
        break;
    }
    return Decision::Fail;
}

} // namespace life
