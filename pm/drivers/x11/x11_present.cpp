// Presents: MIT-SHM, XPutImage of the pixels as they are, or of pixels made
// for the visual.
#include "x11_present.h"

#include "x11_windows.h"

#include <X11/Xutil.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

namespace x11 {
namespace {

XImage *ShmImageFor(X11Driver &d, XWin *w, LONG width, LONG height)
{
    if (w->shmImage && w->shmImage->width == width && w->shmImage->height == height)
        return w->shmImage;
    FreeShmImage(d, w);
    // The old segment's pages go before the new one's are taken.
    SendDueDetaches(d);
    XImage *image = XShmCreateImage(d.dpy, d.visual, unsigned(d.depth), ZPixmap, nullptr, &w->shm,
                                    unsigned(width), unsigned(height));
    if (!image)
        return nullptr;
    w->shm.shmid = shmget(IPC_PRIVATE, size_t(image->bytes_per_line) * size_t(height), IPC_CREAT | 0600);
    if (w->shm.shmid < 0) {
        XDestroyImage(image);
        return nullptr;
    }
    w->shm.shmaddr = image->data = static_cast<char *>(shmat(w->shm.shmid, nullptr, 0));
    shmctl(w->shm.shmid, IPC_RMID, nullptr);
    if (w->shm.shmaddr == reinterpret_cast<char *>(-1)) {
        image->data = nullptr;
        XDestroyImage(image);
        w->shm = XShmSegmentInfo{};
        return nullptr;
    }
#ifdef MADV_POPULATE_WRITE
    // Every page is written soon: faulting them in at once is cheaper than one by one.
    madvise(w->shm.shmaddr, size_t(image->bytes_per_line) * size_t(height), MADV_POPULATE_WRITE);
#endif
    w->shm.readOnly = False;
    d.lastErrorCode = 0;
    XShmAttach(d.dpy, &w->shm);
    XSync(d.dpy, False);
    if (d.lastErrorCode) {
        // The server cannot reach our memory (another machine, say): plain requests from now on.
        d.shm = false;
        XDestroyImage(image);
        shmdt(w->shm.shmaddr);
        w->shm = XShmSegmentInfo{};
        return nullptr;
    }
    w->shmImage = image;
    return image;
}

// Copies the rectangle into the window's shared image and puts it from there.
void PutShared(X11Driver &d, XWin *w, XImage *image, const uint32_t *pixels, int stride, int sx, int sy, unsigned cw,
               unsigned ch, bool wait)
{
    if (w->shmRead)
        XSync(d.dpy, False);
    for (unsigned y = 0; y < ch; ++y)
        std::memcpy(image->data + size_t(sy + int(y)) * size_t(image->bytes_per_line) + size_t(sx) * 4,
                    reinterpret_cast<const char *>(pixels) + size_t(sy + int(y)) * size_t(stride) + size_t(sx) * 4,
                    size_t(cw) * 4);
    XShmPutImage(d.dpy, w->xid, d.gc, image, sx, sy, sx, sy, cw, ch, False);
    w->shmRead = !wait;
    // The segment is written again at the next present: the server must have read it by then.
    if (wait)
        XSync(d.dpy, False);
}

// A fresh shared image costs more to fill, and the server more to read the
// first time, than a plain request takes: the first present of a size goes by
// request. The shared image for the presents that follow is made behind it
// and put once with the same pixels, so that both sides have its pages by then.
void PutDirect(X11Driver &d, XWin *w, const uint32_t *pixels, LONG width, LONG height, int stride, int sx, int sy,
               unsigned cw, unsigned ch)
{
    XImage *image = XCreateImage(d.dpy, d.visual, unsigned(d.depth), ZPixmap, 0,
                                 const_cast<char *>(reinterpret_cast<const char *>(pixels)), unsigned(width),
                                 unsigned(height), 32, stride);
    if (!image)
        return;
    image->byte_order = LSBFirst;
    const uint32_t one = 1;
    if (*reinterpret_cast<const unsigned char *>(&one) != 1)
        image->byte_order = MSBFirst;
    XPutImage(d.dpy, w->xid, d.gc, image, sx, sy, sx, sy, cw, ch);
    image->data = nullptr;
    XDestroyImage(image);
    XFlush(d.dpy);
    if (d.shm)
        if (XImage *shared = ShmImageFor(d, w, width, height))
            PutShared(d, w, shared, pixels, stride, sx, sy, cw, ch, false);
    XFlush(d.dpy);
}

unsigned long PixelValue(const Visual *visual, uint32_t rgb)
{
    auto scale = [](unsigned value, unsigned long mask) -> unsigned long {
        if (!mask)
            return 0;
        int shift = __builtin_ctzl(mask);
        unsigned long max = mask >> shift;
        return ((value * max + 127) / 255) << shift;
    };
    return scale((rgb >> 16) & 0xFF, visual->red_mask) | scale((rgb >> 8) & 0xFF, visual->green_mask) |
           scale(rgb & 0xFF, visual->blue_mask);
}

// The rectangle made into the visual's own pixels and put by request.
void PutConverted(X11Driver &d, XWin *w, const uint32_t *pixels, int stride, int sx, int sy, unsigned cw,
                  unsigned ch)
{
    auto row = [&](LONG y) {
        return reinterpret_cast<const uint32_t *>(reinterpret_cast<const char *>(pixels) + size_t(y) * size_t(stride));
    };
    XImage *image = XCreateImage(d.dpy, d.visual, unsigned(d.depth), ZPixmap, 0, nullptr, cw, ch, 32, 0);
    if (!image)
        return;
    image->data = static_cast<char *>(std::malloc(size_t(image->bytes_per_line) * ch));
    if (image->data) {
        for (unsigned y = 0; y < ch; ++y) {
            const uint32_t *from = row(sy + LONG(y)) + sx;
            if (d.cube.Empty()) {
                for (unsigned c = 0; c < cw; ++c)
                    XPutPixel(image, int(c), int(y), PixelValue(d.visual, from[c]));
            } else if (image->bits_per_pixel == 8) {
                // The dither pattern is tied to window points, so partial presents join up.
                auto *to = reinterpret_cast<unsigned char *>(image->data + size_t(y) * size_t(image->bytes_per_line));
                for (unsigned c = 0; c < cw; ++c)
                    to[c] = static_cast<unsigned char>(d.cube.Pixel(from[c], sx + int(c), sy + int(y)));
            } else {
                for (unsigned c = 0; c < cw; ++c)
                    XPutPixel(image, int(c), int(y), d.cube.Pixel(from[c], sx + int(c), sy + int(y)));
            }
        }
        XPutImage(d.dpy, w->xid, d.gc, image, 0, 0, sx, sy, cw, ch);
    }
    XDestroyImage(image);
    XFlush(d.dpy);
}

}  // namespace

void FreeShmImage(X11Driver &d, XWin *w)
{
    if (!w->shmImage)
        return;
    // On a connection that has gone only the memory on this side is left. The
    // segment was marked for removal when made: it goes with the server's own
    // detach. That has the server free the pages, so it is not sent at once,
    // where it would hold up the repaint of what a closed window uncovered, and
    // not at all at the end, where closing the connection detaches it.
    if (Usable(d))
        d.detachDue.push_back(w->shm);
    XDestroyImage(w->shmImage);
    shmdt(w->shm.shmaddr);
    w->shmImage = nullptr;
    w->shmRead = false;
    w->shm = XShmSegmentInfo{};
}

void SendDueDetaches(X11Driver &d)
{
    if (Usable(d))
        for (XShmSegmentInfo &segment : d.detachDue)
            XShmDetach(d.dpy, &segment);
    d.detachDue.clear();
}

void Present(X11Driver &d, XWin *w, const uint32_t *pixels, LONG width, LONG height, int stride, const RECTL *rect)
{
    if (!Usable(d) || !pixels || width <= 0 || height <= 0)
        return;
    const LONG left = std::max<LONG>(0, rect->xLeft), right = std::min(width, rect->xRight);
    const LONG bottom = std::max<LONG>(0, rect->yBottom), top = std::min(height, rect->yTop);
    if (left >= right || bottom >= top)
        return;
    MapIfDue(d, w);
    const int sx = int(left), sy = int(height - top);
    const unsigned cw = unsigned(right - left), ch = unsigned(top - bottom);
    if (d.shm && w->shmImage && w->shmImage->width == width && w->shmImage->height == height)
        PutShared(d, w, w->shmImage, pixels, stride, sx, sy, cw, ch, true);
    else if (d.directPixels)
        PutDirect(d, w, pixels, width, height, stride, sx, sy, cw, ch);
    else
        PutConverted(d, w, pixels, stride, sx, sy, cw, ch);
}

}  // namespace x11
