// The XDND (version 5) drop target of the X11 display: one drag at a time, its
// text/uri-list fetched through the selection while the event loop goes on.
// The transfer is given up when the source takes longer than 3 s for a reply
// (its answer, or the next INCR chunk) or 10 s in all; PM_XDND_REPLY_LIMIT_MS
// and PM_XDND_TRANSFER_LIMIT_MS in the environment set other limits.
#ifndef PM_DRIVERS_XDND_TARGET_H
#define PM_DRIVERS_XDND_TARGET_H

#include "pm.h"

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class XdndTarget {
public:
    // isOwnWindow tells the driver's own windows apart from drag sources;
    // toDesktop gives the desktop point of an X root point.
    XdndTarget(Display *display, std::function<POINTL(int, int)> toDesktop, std::function<bool(Window)> isOwnWindow);
    ~XdndTarget();
    XdndTarget(const XdndTarget &) = delete;
    XdndTarget &operator=(const XdndTarget &) = delete;

    void MakeAware(Window window);
    // Takes the events that belong to drags; false for any other event.
    bool HandleEvent(const XEvent &event);
    // Milliseconds until a transfer's time limit, or -1 when none is running.
    int MillisecondsToDeadline() const;
    // Gives up a transfer whose time limit has passed; true when it did.
    bool CheckDeadline();

    struct Drag;

private:
    void Enter(const XClientMessageEvent &m);
    void Position(const XClientMessageEvent &m);
    void Leave(const XClientMessageEvent &m);
    void Drop(const XClientMessageEvent &m);
    void SelectionArrived(const XSelectionEvent &e);
    void ChunkArrived(const XPropertyEvent &e);
    bool ReadProperty(Window window, std::string &data, Atom *type);
    void TransferDone(bool ok);
    void AwaitReply();
    void Answer();
    void FinishDrop();
    void EndDrag(bool tellCore);
    // An XDND client message of the given type from target to source.
    XEvent MessageTo(Window source, Atom type, Window target) const;
    void SendStatus(Window source, Window target, bool accept);
    void SendFinished(Window source, Window target, int version, bool accepted);
    USHORT CurrentOperation(Atom action);
    Atom atom(const char *name) const;

    Display *display_;
    std::function<POINTL(int, int)> toDesktop_;
    std::function<bool(Window)> isOwnWindow_;
    std::chrono::milliseconds replyLimit_, transferLimit_;
    std::unique_ptr<Drag> drag_;
    struct Atoms;
    std::unique_ptr<Atoms> atoms_;
};

#endif
