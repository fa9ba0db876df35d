// Drops one file on an X window by the XDND protocol, as a file manager does: enter, position,
// drop, with the file offered as text/uri-list on the XdndSelection. Prints what the target
// answered ("accepted copy" or "refused") and exits 0 only if it took the drop.
//   x_drop WINDOW-ID FILE
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/select.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

// The protocol's newest version; the target's own is used when it is older.
constexpr long kVersion = 5;
// Longest wait for any one answer of the target.
constexpr auto kAnswerTime = std::chrono::seconds(10);

struct Atoms
{
    Atom aware, enter, position, status, drop, finished, selection, actionCopy, uriList, targets;
};

Atoms InternAtoms(Display *display)
{
    const auto atom = [display](const char *name) { return XInternAtom(display, name, False); };
    return { atom("XdndAware"),     atom("XdndEnter"),      atom("XdndPosition"),
             atom("XdndStatus"),    atom("XdndDrop"),       atom("XdndFinished"),
             atom("XdndSelection"), atom("XdndActionCopy"), atom("text/uri-list"),
             atom("TARGETS") };
}

/// The XDND version the window announces, or 0 when it takes no drops.
long AwareVersion(Display *display, Window window, const Atoms &atoms)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(display, window, atoms.aware, 0, 1, False, XA_ATOM, &type, &format,
                           &count, &after, &data)
                != Success
        || !data)
        return 0;
    long version = 0;
    if (type == XA_ATOM && format == 32 && count == 1)
        version = static_cast<long>(*reinterpret_cast<Atom *>(data));
    XFree(data);
    return version;
}

/// The file's URI, with every byte outside the unreserved ones and "/" percent-encoded.
std::string FileUri(const std::string &path)
{
    std::string uri = "file://";
    for (const unsigned char c : path) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri;
}

/// Ends the run on any error the server reports (a window that is gone, say): the drop did not
/// happen as asked.
int ReportError(Display *display, XErrorEvent *error)
{
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "x_drop: the X server refused request %d: %s\n",
                 static_cast<int>(error->request_code), text);
    std::exit(1);
}

/// Sends the event, or ends the run when it cannot be sent.
void Send(Display *display, Window to, XEvent &event)
{
    if (!XSendEvent(display, to, False, NoEventMask, &event)) {
        std::fprintf(stderr, "x_drop: cannot send an event to window 0x%lx\n", to);
        std::exit(1);
    }
    XFlush(display);
}

void SendMessage(Display *display, Window target, Atom type, const long (&data)[5])
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    for (int i = 0; i < 5; ++i)
        event.xclient.data.l[i] = data[i];
    Send(display, target, event);
}

/// Answers a request for the selection's contents: the list of one URI, or the targets offered.
void AnswerSelection(Display *display, const XSelectionRequestEvent &request, const Atoms &atoms,
                     const std::string &uriList)
{
    XEvent reply {};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // An old client may name no property: the target is then the property.
    const Atom property = request.property == None ? request.target : request.property;
    reply.xselection.property = property;
    if (request.target == atoms.uriList) {
        XChangeProperty(display, request.requestor, property, atoms.uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(uriList.data()),
                        static_cast<int>(uriList.size()));
    } else if (request.target == atoms.targets) {
        const Atom offered[] = { atoms.targets, atoms.uriList };
        XChangeProperty(display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(offered), 2);
    } else {
        reply.xselection.property = None;
    }
    Send(display, request.requestor, reply);
}

/// Handles events until one satisfies done, waiting on the connection, never spinning. False
/// when kAnswerTime passes first.
bool AwaitEvent(Display *display, const std::function<bool(const XEvent &)> &done)
{
    const auto end = std::chrono::steady_clock::now() + kAnswerTime;
    const int fd = ConnectionNumber(display);
    while (true) {
        while (XPending(display) > 0) {
            XEvent event {};
            XNextEvent(display, &event);
            if (done(event))
                return true;
        }
        const auto left = end - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero())
            return false;
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(left).count();
        timeval timeout { static_cast<time_t>(micros / 1000000),
                          static_cast<suseconds_t>(micros % 1000000) };
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(fd, &readable);
        if (select(fd + 1, &readable, nullptr, nullptr, &timeout) < 0 && errno != EINTR) {
            std::perror("x_drop: select");
            return false;
        }
    }
}

/// A timestamp of the server's: the time of a property change on our own window.
Time ServerTime(Display *display, Window own)
{
    const Atom stamp = XInternAtom(display, "X_DROP_TIME", False);
    XChangeProperty(display, own, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XFlush(display);
    Time time = CurrentTime;
    const bool told = AwaitEvent(display, [&](const XEvent &event) {
        if (event.type != PropertyNotify || event.xproperty.atom != stamp)
            return false;
        time = event.xproperty.time;
        return true;
    });
    if (!told) {
        std::fprintf(stderr, "x_drop: the X server tells no time\n");
        std::exit(1);
    }
    return time;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s WINDOW-ID FILE\n", argv[0]);
        return 2;
    }
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "x_drop: cannot open the display\n");
        return 1;
    }
    XSetErrorHandler(ReportError);
    const Window target = std::strtoul(argv[1], nullptr, 0);
    const std::string uriList = FileUri(argv[2]) + "\r\n";
    const Atoms atoms = InternAtoms(display);
    const long targetVersion = AwareVersion(display, target, atoms);
    if (targetVersion < 3) {
        std::fprintf(stderr, "x_drop: window %s takes no XDND drops (XdndAware %ld)\n", argv[1],
                     targetVersion);
        return 1;
    }
    const long version = std::min(kVersion, targetVersion);

    // The source's own window, never shown: it owns the selection and receives the answers.
    const Window own
            = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, own, PropertyChangeMask);
    const Time time = ServerTime(display, own);
    XSetSelectionOwner(display, atoms.selection, own, time);
    if (XGetSelectionOwner(display, atoms.selection) != own) {
        std::fprintf(stderr, "x_drop: cannot own the XdndSelection\n");
        return 1;
    }

    // The pointer over the middle of the window, in the root's coordinates.
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(display, target, &attributes)) {
        std::fprintf(stderr, "x_drop: no window %s\n", argv[1]);
        return 1;
    }
    int rootX = 0;
    int rootY = 0;
    Window child = None;
    if (!XTranslateCoordinates(display, target, DefaultRootWindow(display), attributes.width / 2,
                               attributes.height / 2, &rootX, &rootY, &child)) {
        std::fprintf(stderr, "x_drop: window %s is not on the default screen\n", argv[1]);
        return 1;
    }

    const auto ownId = static_cast<long>(own);
    const auto answer = [&](const XEvent &event, Atom wanted, long(&data)[5]) {
        if (event.type == SelectionRequest) {
            AnswerSelection(display, event.xselectionrequest, atoms, uriList);
            return false;
        }
        if (event.type != ClientMessage || event.xclient.message_type != wanted)
            return false;
        for (int i = 0; i < 5; ++i)
            data[i] = event.xclient.data.l[i];
        return true;
    };
    SendMessage(display, target, atoms.enter,
                { ownId, version << 24, static_cast<long>(atoms.uriList), 0, 0 });
    SendMessage(display, target, atoms.position,
                { ownId, 0, (static_cast<long>(rootX) << 16) | rootY, static_cast<long>(time),
                  static_cast<long>(atoms.actionCopy) });
    long status[5] {};
    if (!AwaitEvent(display,
                    [&](const XEvent &event) { return answer(event, atoms.status, status); })) {
        std::fprintf(stderr, "x_drop: no XdndStatus from the window\n");
        return 1;
    }
    if ((status[1] & 1) == 0) {
        // Told it will not take it: the drag leaves, as a file manager's does.
        SendMessage(display, target, XInternAtom(display, "XdndLeave", False),
                    { ownId, 0, 0, 0, 0 });
        XCloseDisplay(display);
        std::printf("refused\n");
        return 1;
    }
    SendMessage(display, target, atoms.drop, { ownId, 0, static_cast<long>(time), 0, 0 });
    long finished[5] {};
    if (!AwaitEvent(display,
                    [&](const XEvent &event) { return answer(event, atoms.finished, finished); })) {
        std::fprintf(stderr, "x_drop: no XdndFinished from the window\n");
        return 1;
    }
    XCloseDisplay(display);
    // Before version 5 the finish tells nothing more: taking the status's word for it.
    const bool accepted = version < 5 || (finished[1] & 1) != 0;
    const Atom action = version < 5 ? static_cast<Atom>(status[4]) : static_cast<Atom>(finished[2]);
    if (!accepted) {
        std::printf("refused\n");
        return 1;
    }
    std::printf("accepted %s\n", action == atoms.actionCopy ? "copy" : "another action");
    return 0;
}
