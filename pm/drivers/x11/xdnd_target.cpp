// XDND target: XdndEnter, XdndPosition, XdndLeave and XdndDrop from a source;
// XdndStatus for every position and XdndFinished for every drop. The URI list
// is asked for at the first position and read as SelectionNotify (and, for a
// large list, INCR chunks) arrive; until then the answer to a position waits.
#include "xdnd_target.h"

#include "drag_offer.h"
#include "local_host_name.h"
#include "uri_list.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
// How long the source may keep the target waiting for one reply (the selection's
// answer, or the next chunk), and for the whole transfer.
constexpr auto kReplyLimit = std::chrono::milliseconds(3000);
constexpr auto kTransferLimit = std::chrono::milliseconds(10000);
// 64 MiB (67108864 bytes). ReadProperty holds a single property to it, and ChunkArrived the sum of
// the chunks.
constexpr size_t kMaxListBytes = 64u << 20;
// A longer list is cut to its first 65535 items in TransferDone, not refused.
constexpr size_t kMaxItems = 0xFFFF;
// Announced in XdndAware, and the highest version Enter takes; the lowest is 3.
constexpr long kXdndVersion = 5;

// A limit in milliseconds from the environment, for tests that cannot wait;
// anything but a positive number leaves the default.
std::chrono::milliseconds LimitFromEnvironment(const char *name, std::chrono::milliseconds fallback)
{
    const char *text = getenv(name);
    if (!text || !*text)
        return fallback;
    char *end = nullptr;
    errno = 0;
    long long value = strtoll(text, &end, 10);
    // "500" passes; "500ms" stops at the 'm', a number too large sets errno, and "0" or "-5" is no
    // limit: each of these gives the fallback.
    if (errno != 0 || *end != '\0' || value <= 0)
        return fallback;
    return std::chrono::milliseconds(value);
}

}  // namespace

struct XdndTarget::Atoms {
    Atom aware, enter, position, status, leave, drop, finished, selection, typeList;
    Atom copy, move, link, ask, uriList, incr, transfer;
};

// The state of the one drag going on. The transfer moves from NotAsked to Waiting, through Chunks
// for an INCR answer, to Done, and never back, so the list is fetched at most once per drag. A
// position or drop that comes before Done only sets its waiting flag, and TransferDone answers it.
struct XdndTarget::Drag {
    Window source = None;
    Window target = None;
    int version = 0;
    bool offersUriList = false;
    enum { NotAsked, Waiting, Chunks, Done } transfer = NotAsked;
    Clock::time_point deadline{};      // of the reply awaited, never past transferEnd
    Clock::time_point transferEnd{};
    std::string data;
    // Null until a list with at least one item has arrived; while it is null, positions and drops
    // are refused. Whoever takes it out of here must hand it to PmEndDrag.
    PDRAGINFO info = nullptr;
    // A flag and not a queue: positions that come during the transfer overwrite each other's
    // coordinates and share one status, for the last of them.
    bool positionWaiting = false;
    bool dropWaiting = false;
    bool accepted = false;
    LONG x = 0, y = 0;     // desktop coordinates of the last position
    Atom action = None;
    Time time = CurrentTime;
};

XdndTarget::XdndTarget(Display *display, std::function<POINTL(int, int)> toDesktop,
                       std::function<bool(Window)> isOwnWindow)
    : display_(display), toDesktop_(std::move(toDesktop)), isOwnWindow_(std::move(isOwnWindow)),
      replyLimit_(LimitFromEnvironment("PM_XDND_REPLY_LIMIT_MS", kReplyLimit)),
      transferLimit_(LimitFromEnvironment("PM_XDND_TRANSFER_LIMIT_MS", kTransferLimit)), atoms_(new Atoms)
{
    const char *names[] = {"XdndAware",      "XdndEnter",      "XdndPosition",   "XdndStatus",
                           "XdndLeave",      "XdndDrop",       "XdndFinished",   "XdndSelection",
                           "XdndTypeList",   "XdndActionCopy", "XdndActionMove", "XdndActionLink",
                           "XdndActionAsk",  "text/uri-list",  "INCR",           "PM_XDND_DATA"};
    Atom values[16];
    XInternAtoms(display_, const_cast<char **>(names), 16, False, values);
    // Runs parallel to names: the atom of names[i] lands in *fields[i], so a new atom needs the
    // same place in both lists and the counts of 16 raised.
    Atom *fields[] = {&atoms_->aware,    &atoms_->enter,   &atoms_->position, &atoms_->status,
                      &atoms_->leave,    &atoms_->drop,    &atoms_->finished, &atoms_->selection,
                      &atoms_->typeList, &atoms_->copy,    &atoms_->move,     &atoms_->link,
                      &atoms_->ask,      &atoms_->uriList, &atoms_->incr,     &atoms_->transfer};
    for (int i = 0; i < 16; ++i)
        *fields[i] = values[i];
}

// The core is not told of a leave here, but a drag still open is released and its source's event
// selection cleared, so the display must still be open.
XdndTarget::~XdndTarget() { EndDrag(false); }

void XdndTarget::MakeAware(Window window)
{
    // Xlib takes format 32 data as an array of long, even where long has 64 bits.
    long version = kXdndVersion;
    XChangeProperty(display_, window, atoms_->aware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&version), 1);
}

// True means the event was of a drag's kind, even when the handler then ignored it as stale. The
// destruction of any window but the current source is left to the caller.
bool XdndTarget::HandleEvent(const XEvent &event)
{
    switch (event.type) {
    case ClientMessage: {
        const XClientMessageEvent &m = event.xclient;
        if (m.format != 32)
            return false;
        if (m.message_type == atoms_->enter)
            Enter(m);
        else if (m.message_type == atoms_->position)
            Position(m);
        else if (m.message_type == atoms_->leave)
            Leave(m);
        else if (m.message_type == atoms_->drop)
            Drop(m);
        else
            return false;
        return true;
    }
    case SelectionNotify:
        if (event.xselection.selection != atoms_->selection)
            return false;
        SelectionArrived(event.xselection);
        return true;
    case PropertyNotify:
        if (event.xproperty.atom != atoms_->transfer)
            return false;
        ChunkArrived(event.xproperty);
        return true;
    case DestroyNotify:
        if (!drag_ || event.xdestroywindow.window != drag_->source)
            return false;
        EndDrag(true);
        return true;
    default:
        return false;
    }
}

int XdndTarget::MillisecondsToDeadline() const
{
    if (!drag_ || (drag_->transfer != Drag::Waiting && drag_->transfer != Drag::Chunks))
        return -1;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(drag_->deadline - Clock::now()).count();
    // The cast drops fractions, so 0.4 ms left would read as 0 and the event loop would wake
    // before the deadline and find nothing to do; one more makes it 1. A deadline passed by 50 ms
    // gives -49, clamped to 0.
    return int(std::clamp<long long>(left + 1, 0, INT_MAX));
}

bool XdndTarget::CheckDeadline()
{
    if (!drag_ || (drag_->transfer != Drag::Waiting && drag_->transfer != Drag::Chunks) ||
        Clock::now() < drag_->deadline)
        return false;
    // Ends as a failed transfer: a position or drop that was waiting is now answered with a
    // refusal, and later positions are refused at once.
    TransferDone(false);
    return true;
}

void XdndTarget::Enter(const XClientMessageEvent &m)
{
    const Window source = Window(m.data.l[0]);
    // The top byte holds the version and bit 0 says that there are more than three types:
    // 0x05000001 is version 5 with a type list to read.
    const int version = int((unsigned long)m.data.l[1] >> 24);
    // A new enter ends the drag before it, even if the new one is then turned down below.
    if (drag_)
        EndDrag(true);
    // The driver's own windows are not taken as sources: XSelectInput below replaces this client's
    // event mask on the source, which would cut such a window off from its input.
    if (source == None || isOwnWindow_(source) || !isOwnWindow_(m.window) || version < 3 ||
        version > kXdndVersion)
        return;
    drag_ = std::make_unique<Drag>();
    drag_->source = source;
    drag_->target = m.window;
    drag_->version = version;
    std::vector<Atom> types;
    if (m.data.l[1] & 1) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(display_, source, atoms_->typeList, 0, 4096, False, XA_ATOM, &type, &format,
                               &count, &after, &data) == Success &&
            data && type == XA_ATOM && format == 32) {
            const long *list = reinterpret_cast<const long *>(data);
            types.assign(list, list + count);
        }
        if (data)
            XFree(data);
    }
    // The message itself carries up to three types. Unused places are None, which never equals the
    // URI list's atom.
    for (int i = 2; i < 5; ++i)
        types.push_back(Atom(m.data.l[i]));
    drag_->offersUriList = std::find(types.begin(), types.end(), atoms_->uriList) != types.end();
    // A source that goes away without XdndLeave ends its drag.
    XSelectInput(display_, source, StructureNotifyMask);
}

void XdndTarget::Position(const XClientMessageEvent &m)
{
    const Window source = Window(m.data.l[0]);
    // A position without a matching drag, such as one whose enter was turned down, still gets a
    // refusal, so that its source is not left waiting for a status.
    if (!drag_ || drag_->source != source || drag_->target != m.window) {
        SendStatus(source, m.window, false);
        return;
    }
    // Root coordinates are packed with x in the high half: 0x01F40064 is x 500, y 100.
    const unsigned long xy = (unsigned long)m.data.l[2];
    const POINTL at = toDesktop_(int((xy >> 16) & 0xFFFF), int(xy & 0xFFFF));
    drag_->x = at.x;
    drag_->y = at.y;
    drag_->time = Time(m.data.l[3]);
    drag_->action = Atom(m.data.l[4]);
    // Set before the transfer is looked at, because TransferDone sends a status only when this is
    // set.
    drag_->positionWaiting = true;
    if (drag_->transfer == Drag::NotAsked) {
        if (!drag_->offersUriList) {
            TransferDone(false);
            return;
        }
        // Removes what an earlier transfer may have left, so that only this request's answer can
        // be read. ChunkArrived ignores the notice of the deletion.
        XDeleteProperty(display_, drag_->target, atoms_->transfer);
        XConvertSelection(display_, atoms_->selection, atoms_->uriList, atoms_->transfer, drag_->target,
                          drag_->time);
        drag_->transfer = Drag::Waiting;
        drag_->transferEnd = Clock::now() + transferLimit_;
        AwaitReply();
        return;
    }
    // While the transfer runs nothing is sent; TransferDone answers with the coordinates stored
    // above.
    if (drag_->transfer == Drag::Done)
        Answer();
}

void XdndTarget::Leave(const XClientMessageEvent &m)
{
    if (drag_ && drag_->source == Window(m.data.l[0]))
        EndDrag(true);
}

void XdndTarget::Drop(const XClientMessageEvent &m)
{
    const Window source = Window(m.data.l[0]);
    if (!drag_ || drag_->source != source || drag_->target != m.window) {
        SendFinished(source, m.window, kXdndVersion, false);
        return;
    }
    // A drop during the transfer waits for TransferDone. One with no position before it has
    // fetched nothing, so it is finished as refused.
    drag_->dropWaiting = true;
    if (drag_->transfer == Drag::Done)
        FinishDrop();
    else if (drag_->transfer == Drag::NotAsked)
        TransferDone(false);
}

// Reads the transfer property in pieces and deletes it, which for INCR is also the signal for the
// source to send the next chunk. True means byte data, possibly empty, or an INCR announcement,
// with data left empty and *type telling which; false means a missing property, another format or
// too much data.
bool XdndTarget::ReadProperty(Window window, std::string &data, Atom *type)
{
    data.clear();
    *type = None;
    long offset = 0;
    for (;;) {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *bytes = nullptr;
        if (XGetWindowProperty(display_, window, atoms_->transfer, offset, 1 << 20, False, AnyPropertyType,
                               &actual, &format, &count, &after, &bytes) != Success) {
            return false;
        }
        bool ok = actual != None && format == 8;
        if (ok)
            data.append(reinterpret_cast<const char *>(bytes), count);
        if (bytes)
            XFree(bytes);
        *type = actual;
        // An INCR announcement has format 32 and so comes through here: deleting it starts the
        // chunks, and the result is true. Oversized byte data has format 8 and gives false.
        if (!ok || data.size() > kMaxListBytes) {
            XDeleteProperty(display_, window, atoms_->transfer);
            return actual == atoms_->incr && format == 32;
        }
        if (after == 0)
            break;
        // Offsets count 32-bit units while count is in bytes: a full piece of 4194304 bytes moves
        // the offset on by 1048576.
        offset += long(count / 4);
    }
    XDeleteProperty(display_, window, atoms_->transfer);
    return true;
}

void XdndTarget::SelectionArrived(const XSelectionEvent &e)
{
    // An answer that comes after its transfer was given up is not used, but its property is
    // deleted so that it does not stay on the window.
    if (!drag_ || drag_->transfer != Drag::Waiting || e.requestor != drag_->target) {
        if (e.property != None && isOwnWindow_(e.requestor))
            XDeleteProperty(display_, e.requestor, e.property);
        return;
    }
    // The property is None when the source could not convert the selection.
    if (e.property != atoms_->transfer) {
        TransferDone(false);
        return;
    }
    Atom type = None;
    std::string data;
    if (!ReadProperty(drag_->target, data, &type)) {
        TransferDone(false);
    } else if (type == atoms_->incr) {
        // ReadProperty has already deleted the announcement, so the first chunk is on its way and
        // will come as a PropertyNotify.
        drag_->transfer = Drag::Chunks;
        drag_->data.clear();
        AwaitReply();
    } else {
        drag_->data = std::move(data);
        TransferDone(true);
    }
}

void XdndTarget::ChunkArrived(const XPropertyEvent &e)
{
    // ReadProperty's own deletions are reported here too, and are no chunks.
    if (e.state != PropertyNewValue)
        return;
    // A new value before SelectionNotify is the whole answer, read there.
    if (!drag_ || drag_->transfer != Drag::Chunks || e.window != drag_->target)
        return;
    Atom type = None;
    std::string chunk;
    if (!ReadProperty(drag_->target, chunk, &type) || type == atoms_->incr) {
        TransferDone(false);
        return;
    }
    // A property of zero length is how INCR marks the end of the data.
    if (chunk.empty()) {
        TransferDone(true);
        return;
    }
    drag_->data += chunk;
    // Each chunk may be within ReadProperty's limit while their sum is not.
    if (drag_->data.size() > kMaxListBytes) {
        TransferDone(false);
        return;
    }
    AwaitReply();
}

void XdndTarget::AwaitReply()
{
    // A source dripping chunks just inside the reply limit still runs into the
    // transfer's own.
    drag_->deadline = std::min(Clock::now() + replyLimit_, drag_->transferEnd);
}

// The only way into Done, for success and failure alike. Answer and FinishDrop can end the drag,
// so drag_ may be null on return and callers must not touch it afterwards.
void XdndTarget::TransferDone(bool ok)
{
    drag_->transfer = Drag::Done;
    if (ok) {
        PmDragOffer offer{PmParseUriList(drag_->data, LocalHostName()), CurrentOperation(drag_->action)};
        if (offer.items.size() > kMaxItems)
            offer.items.resize(kMaxItems);
        if (!offer.items.empty())
            drag_->info = PmBeginDrag(offer);
    }
    // The raw text, up to 64 MiB, is not kept for the rest of the drag.
    drag_->data.clear();
    drag_->data.shrink_to_fit();
    // The position goes first: Answer sets accepted, which FinishDrop reads to decide whether the
    // drop is delivered.
    if (drag_->positionWaiting)
        Answer();
    if (drag_ && drag_->dropWaiting)
        FinishDrop();
}

USHORT XdndTarget::CurrentOperation(Atom action)
{
    Window root = None, child = None;
    int rx, ry, wx, wy;
    unsigned int mask = 0;
    // XDND messages do not carry the modifier keys, so the server is asked for their present
    // state, at the cost of a round trip.
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rx, &ry, &wx, &wy, &mask);
    PmDragAction proposed = action == atoms_->copy   ? PmDragAction::Copy
                            : action == atoms_->move ? PmDragAction::Move
                            : action == atoms_->link ? PmDragAction::Link
                            : action == atoms_->ask  ? PmDragAction::Ask
                                                     : PmDragAction::Other;
    USHORT modifiers = (mask & ShiftMask ? KC_SHIFT : 0) | (mask & ControlMask ? KC_CTRL : 0);
    return PmDragOperation(modifiers, proposed);
}

void XdndTarget::Answer()
{
    drag_->positionWaiting = false;
    drag_->accepted = false;
    if (drag_->info) {
        MRESULT answer = PmInputDragOver(drag_->info, CurrentOperation(drag_->action), drag_->x, drag_->y);
        // The drag may have ended during the call into the core; there is then no one to send a
        // status to.
        if (!drag_)
            return;
        drag_->accepted = SHORT1FROMMR(answer) == DOR_DROP;
    }
    SendStatus(drag_->source, drag_->target, drag_->accepted);
}

void XdndTarget::FinishDrop()
{
    bool dropped = false;
    // Copied out because EndDrag destroys the drag before the reply is sent.
    Window source = drag_->source, target = drag_->target;
    int version = drag_->version;
    if (drag_->info && drag_->accepted) {
        PDRAGINFO info = drag_->info;
        // Taken out of the drag first, so that EndDrag neither reports a leave for a drop already
        // delivered nor releases the info a second time. A refused drop leaves it in place, and
        // the core sees a leave.
        drag_->info = nullptr;
        dropped = PmInputDrop(info, drag_->x, drag_->y) != 0;
        PmEndDrag(info);
    }
    EndDrag(true);
    SendFinished(source, target, version, dropped);
}

void XdndTarget::EndDrag(bool tellCore)
{
    if (!drag_)
        return;
    // drag_ is null before the core is called, so an EndDrag from within that call returns at once
    // and nothing is released twice.
    std::unique_ptr<Drag> drag = std::move(drag_);
    if (drag->info) {
        if (tellCore)
            PmInputDragLeave(drag->info);
        PmEndDrag(drag->info);
    }
    XSelectInput(display_, drag->source, NoEventMask);
}

XEvent XdndTarget::MessageTo(Window source, Atom type, Window target) const
{
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = display_;
    e.xclient.window = source;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    // Both replies carry the target window in the first field, while the event itself is addressed
    // to the source.
    e.xclient.data.l[0] = long(target);
    return e;
}

void XdndTarget::SendStatus(Window source, Window target, bool accept)
{
    if (source == None || isOwnWindow_(source))
        return;
    XEvent e = MessageTo(source, atoms_->status, target);
    // Bit 1: send every position, since the answer depends on the window there.
    e.xclient.data.l[1] = (accept ? 1 : 0) | 2;
    // Copy is named whatever action the source proposed, so a source that offered a move is told
    // that its data was copied.
    e.xclient.data.l[4] = accept ? long(atoms_->copy) : long(None);
    XSendEvent(display_, source, False, NoEventMask, &e);
}

void XdndTarget::SendFinished(Window source, Window target, int version, bool accepted)
{
    if (source == None || isOwnWindow_(source))
        return;
    XEvent e = MessageTo(source, atoms_->finished, target);
    // The result and action fields came with version 5; for older sources they stay zero.
    if (version >= 5) {
        e.xclient.data.l[1] = accepted ? 1 : 0;
        e.xclient.data.l[2] = accepted ? long(atoms_->copy) : long(None);
    }
    XSendEvent(display_, source, False, NoEventMask, &e);
}
