// The yield and the work deferred past it.
#include "yield.h"

#include "scene_view.h"

#include <QPointer>

#include <utility>
#include <vector>

namespace view {

namespace {

// One thread, one event loop: the yield's state is the program's.
int g_yieldDepth = 0;

struct Deferred
{
    QPointer<const QObject> context;
    std::function<void()> work;
};
std::vector<Deferred> g_afterYield;

/// Counts a yield for the length of a scope, also when the events end in an exception.
class YieldDepth
{
public:
    YieldDepth() { ++g_yieldDepth; }
    ~YieldDepth() { --g_yieldDepth; }
    YieldDepth(const YieldDepth &) = delete;
    YieldDepth &operator=(const YieldDepth &) = delete;
};

void RunAfterYield()
{
    // Work run here may yield and defer more: each round takes what is waiting now.
    while (!g_afterYield.empty() && g_yieldDepth == 0) {
        std::vector<Deferred> waiting = std::exchange(g_afterYield, {});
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
    return g_yieldDepth > 0;
}

void AfterYield(const QObject &context, std::function<void()> work)
{
    if (g_yieldDepth == 0) {
        work();
        return;
    }
    g_afterYield.push_back({ QPointer<const QObject>(&context), std::move(work) });
}

} // namespace view
