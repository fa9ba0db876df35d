// The yield and the work deferred past it.
#include "yield.h"

#include "scene_view.h"

#include <QPointer>

#include <utility>
#include <vector>

namespace view {

namespace {

// One thread, one event loop: the yield's state is the program's.
int gYieldDepth = 0;

struct Deferred
{
    QPointer<const QObject> context;
    std::function<void()> work;
};
std::vector<Deferred> gAfterYield;

/// Counts a yield for the length of a scope, also when the events end in an exception.
class YieldDepth
{
public:
    YieldDepth() { ++gYieldDepth; }
    ~YieldDepth() { --gYieldDepth; }
    YieldDepth(const YieldDepth &) = delete;
    YieldDepth &operator=(const YieldDepth &) = delete;
};

void RunAfterYield()
{
    // Work run here may yield and defer more: each round takes what is waiting now.
    while (!gAfterYield.empty() && gYieldDepth == 0) {
        std::vector<Deferred> waiting = std::exchange(gAfterYield, {});
        for (Deferred &deferred : waiting)
            if (deferred.context)
                deferred.work();
    }
}

} // namespace

bool Yield(SceneViewHost &host, const QObject &needed)
{
    const QPointer<const QObject> kept(&needed);
    {
        const YieldDepth depth;
        host.RunPendingEvents();
    }
    RunAfterYield();
    // A destroyed box means a destroyed window, host included: ask it nothing then.
    return kept && !host.Stopped();
}

bool InsideYield()
{
    return gYieldDepth > 0;
}

void AfterYield(const QObject &context, std::function<void()> work)
{
    if (gYieldDepth == 0) {
        work();
        return;
    }
    gAfterYield.push_back({ QPointer<const QObject>(&context), std::move(work) });
}

} // namespace view
