#include "platform/live/XShmPresenter.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <dlfcn.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <atomic>
#include <cstring>

namespace live {

namespace {

// The serial numbers the fence pixel holds: the bits a 24-bit pixel keeps.
constexpr uint32_t kSerialMask = 0xFFFFFFu;

// Xlib and MIT-SHM's functions, from the libraries SDL loaded.
struct SXFunctions {
    Status (*getWindowAttributes)(Display*, Window, XWindowAttributes*) = nullptr;
    GC (*createGC)(Display*, Drawable, unsigned long, XGCValues*) = nullptr;
    int (*freeGC)(Display*, GC) = nullptr;
    int (*setForeground)(Display*, GC, unsigned long) = nullptr;
    int (*fillRectangle)(Display*, Drawable, GC, int, int, unsigned, unsigned) = nullptr;
    int (*flush)(Display*) = nullptr;
    int (*sync)(Display*, Bool) = nullptr;
    int (*freePixmap)(Display*, Pixmap) = nullptr;
    XErrorHandler (*setErrorHandler)(XErrorHandler) = nullptr;
    Bool (*shmQueryVersion)(Display*, int*, int*, Bool*) = nullptr;
    int (*shmPixmapFormat)(Display*) = nullptr;
    XImage* (*shmCreateImage)(Display*, Visual*, unsigned, int, char*, XShmSegmentInfo*, unsigned, unsigned) = nullptr;
    Bool (*shmAttach)(Display*, XShmSegmentInfo*) = nullptr;
    Bool (*shmDetach)(Display*, XShmSegmentInfo*) = nullptr;
    Bool (*shmPutImage)(Display*, Drawable, GC, XImage*, int, int, int, int, unsigned, unsigned, Bool) = nullptr;
    Pixmap (*shmCreatePixmap)(Display*, Drawable, char*, XShmSegmentInfo*, unsigned, unsigned, unsigned) = nullptr;
};

void* OpenLoaded(const char* name)
{
    void* library = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
    return library ? library : dlopen(name, RTLD_LAZY);
}

template <class TFunction>
bool Find(void* library, const char* name, TFunction& function)
{
    function = library ? reinterpret_cast<TFunction>(dlsym(library, name)) : nullptr;
    return function != nullptr;
}

// Null when either library or a function is missing. Kept loaded: SDL
// holds them too.
const SXFunctions* X()
{
    static const SXFunctions* functions = []() -> const SXFunctions* {
        static SXFunctions x;
        void* xlib = OpenLoaded("libX11.so.6");
        void* xext = OpenLoaded("libXext.so.6");
        const bool found =
            Find(xlib, "XGetWindowAttributes", x.getWindowAttributes) && Find(xlib, "XCreateGC", x.createGC) &&
            Find(xlib, "XFreeGC", x.freeGC) && Find(xlib, "XSetForeground", x.setForeground) &&
            Find(xlib, "XFillRectangle", x.fillRectangle) && Find(xlib, "XFlush", x.flush) &&
            Find(xlib, "XSync", x.sync) && Find(xlib, "XFreePixmap", x.freePixmap) &&
            Find(xlib, "XSetErrorHandler", x.setErrorHandler) &&
            Find(xext, "XShmQueryVersion", x.shmQueryVersion) && Find(xext, "XShmPixmapFormat", x.shmPixmapFormat) &&
            Find(xext, "XShmCreateImage", x.shmCreateImage) && Find(xext, "XShmAttach", x.shmAttach) &&
            Find(xext, "XShmDetach", x.shmDetach) && Find(xext, "XShmPutImage", x.shmPutImage) &&
            Find(xext, "XShmCreatePixmap", x.shmCreatePixmap);
        return found ? &x : nullptr;
    }();
    return functions;
}

Display* Dpy(void* display) { return static_cast<Display*>(display); }

// The requests made while the error handler below is in place, with the
// first error they met (a display on another machine refuses to attach).
std::atomic<int> g_setupError{0};
int NoteSetupError(Display*, XErrorEvent* error)
{
    int none = 0;
    g_setupError.compare_exchange_strong(none, error->error_code ? int(error->error_code) : 1);
    return 0;
}

// Runs the requests of make, then waits for the display to have carried
// them out: false when it refused one.
template <class TMake>
bool Checked(Display* display, TMake&& make)
{
    const SXFunctions& x = *X();
    g_setupError = 0;
    const XErrorHandler previous = x.setErrorHandler(NoteSetupError);
    const bool made = make();
    x.sync(display, False);
    x.setErrorHandler(previous);
    return made && g_setupError.load() == 0;
}

}  // namespace

bool CXShmPresenter::Open(void* display, unsigned long window, std::string& error)
{
    Close();
    const SXFunctions* x = X();
    if (!x) {
        error = "the X library or its shared-memory extension cannot be had";
        return false;
    }
    Display* dpy = Dpy(display);
    int major = 0, minor = 0;
    Bool pixmaps = False;
    if (!x->shmQueryVersion(dpy, &major, &minor, &pixmaps) || !pixmaps || x->shmPixmapFormat(dpy) != ZPixmap) {
        error = "the display has no shared-memory pixmaps";
        return false;
    }
    XWindowAttributes attributes{};
    if (!x->getWindowAttributes(dpy, Window(window), &attributes) || !attributes.visual) {
        error = "the window's attributes cannot be read";
        return false;
    }
    const Visual* visual = attributes.visual;
    if (visual->green_mask != 0xFF00u ||
        !((visual->red_mask == 0xFF0000u && visual->blue_mask == 0xFFu) ||
          (visual->red_mask == 0xFFu && visual->blue_mask == 0xFF0000u))) {
        error = "the window's pixels are not 8 bits a colour";
        return false;
    }
    m_display = display;
    m_window = window;
    m_visual = attributes.visual;
    m_depth = attributes.depth;
    m_swapRedBlue = visual->red_mask == 0xFF0000u;
    // The fence: one pixel, in a page of its own, zero until the first put.
    const bool fenced = Checked(dpy, [&] {
        if (!Attach(m_fenceSegment, 4096)) return false;
        XShmSegmentInfo info{};
        info.shmseg = m_fenceSegment.attached;
        info.shmid = m_fenceSegment.id;
        info.shmaddr = static_cast<char*>(m_fenceSegment.address);
        m_fence = x->shmCreatePixmap(dpy, Drawable(window), info.shmaddr, &info, 1, 1, unsigned(m_depth));
        m_gc = x->createGC(dpy, Drawable(window), 0, nullptr);
        XGCValues values{};
        values.graphics_exposures = False;
        m_fenceGc = m_fence ? x->createGC(dpy, m_fence, GCGraphicsExposures, &values) : nullptr;
        return m_fence != 0 && m_gc && m_fenceGc;
    });
    if (m_fenceSegment.id >= 0) shmctl(m_fenceSegment.id, IPC_RMID, nullptr);
    if (!fenced) {
        error = "the display does not share memory with this program";
        // What it refused makes errors of its own when freed: they are
        // taken here too.
        Checked(dpy, [&] {
            Close();
            return true;
        });
        return false;
    }
    return true;
}

bool CXShmPresenter::Attach(SSegment& segment, size_t bytes)
{
    segment.id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment.id < 0) return false;
    void* address = shmat(segment.id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(segment.id, IPC_RMID, nullptr);
        segment.id = -1;
        return false;
    }
    segment.address = address;
    XShmSegmentInfo info{};
    info.shmid = segment.id;
    info.shmaddr = static_cast<char*>(address);
    info.readOnly = False;
    if (!X()->shmAttach(Dpy(m_display), &info)) return false;
    segment.attached = info.shmseg;
    return true;
}

void CXShmPresenter::Detach(SSegment& segment)
{
    if (segment.attached != 0 && m_display) {
        XShmSegmentInfo info{};
        info.shmseg = segment.attached;
        info.shmid = segment.id;
        info.shmaddr = static_cast<char*>(segment.address);
        X()->shmDetach(Dpy(m_display), &info);
    }
    // The display keeps its own mapping until it has carried out the
    // detach, after every put before it.
    if (segment.address) shmdt(segment.address);
    segment = SSegment{};
}

void CXShmPresenter::FreeImage()
{
    if (auto* image = static_cast<XImage*>(m_image)) {
        image->data = nullptr;  // the segment's, not the heap's
        XDestroyImage(image);
    }
    m_image = nullptr;
    Detach(m_imageSegment);
    m_width = m_height = m_pitch = 0;
}

bool CXShmPresenter::Size(int width, int height)
{
    if (!m_display || width <= 0 || height <= 0) return false;
    if (m_image && width == m_width && height == m_height) return true;
    FreeImage();
    const SXFunctions& x = *X();
    Display* dpy = Dpy(m_display);
    XShmSegmentInfo info{};
    auto* image = x.shmCreateImage(dpy, static_cast<Visual*>(m_visual), unsigned(m_depth), ZPixmap, nullptr, &info,
                                   unsigned(width), unsigned(height));
    if (!image) return false;
    // The record it points to is this function's; Put hands it one of its
    // own each time (XDestroyImage would free it).
    image->obdata = nullptr;
    m_image = image;
    if (image->bits_per_pixel != 32 || image->byte_order != LSBFirst || image->bytes_per_line % 4 != 0) {
        FreeImage();
        return false;
    }
    const bool attached =
        Checked(dpy, [&] { return Attach(m_imageSegment, size_t(image->bytes_per_line) * size_t(height)); });
    if (m_imageSegment.id >= 0) shmctl(m_imageSegment.id, IPC_RMID, nullptr);
    if (!attached) {
        Checked(dpy, [&] {
            FreeImage();
            return true;
        });
        return false;
    }
    image->data = static_cast<char*>(m_imageSegment.address);
    m_width = width;
    m_height = height;
    m_pitch = image->bytes_per_line / 4;
    // A new segment has never been put: the fence need not pass it.
    m_everPut = false;
    return true;
}

bool CXShmPresenter::IsFree() const
{
    if (!m_everPut) return true;
    const auto* fence = static_cast<const uint32_t*>(m_fenceSegment.address);
    return (__atomic_load_n(fence, __ATOMIC_ACQUIRE) & kSerialMask) == m_serial;
}

uint32_t* CXShmPresenter::GetPixels() const { return static_cast<uint32_t*>(m_imageSegment.address); }

void CXShmPresenter::Put()
{
    if (!m_image) return;
    const SXFunctions& x = *X();
    Display* dpy = Dpy(m_display);
    // The segment is attached to the image's shared-memory record, which
    // XShmPutImage reads from the image.
    XShmSegmentInfo info{};
    info.shmseg = m_imageSegment.attached;
    info.shmid = m_imageSegment.id;
    info.shmaddr = static_cast<char*>(m_imageSegment.address);
    auto* image = static_cast<XImage*>(m_image);
    image->obdata = reinterpret_cast<char*>(&info);
    m_serial = (m_serial + 1) & kSerialMask;
    x.shmPutImage(dpy, Drawable(m_window), static_cast<GC>(m_gc), image, 0, 0, 0, 0, unsigned(m_width),
                  unsigned(m_height), False);
    image->obdata = nullptr;
    x.setForeground(dpy, static_cast<GC>(m_fenceGc), m_serial);
    x.fillRectangle(dpy, m_fence, static_cast<GC>(m_fenceGc), 0, 0, 1, 1);
    x.flush(dpy);
    m_everPut = true;
}

bool CXShmPresenter::ReadBack(std::vector<uint32_t>& pixels, int& width, int& height) const
{
    if (!m_image) return false;
    width = m_width;
    height = m_height;
    pixels.resize(size_t(width) * size_t(height));
    const uint32_t* source = GetPixels();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = source[size_t(y) * size_t(m_pitch) + size_t(x)];
            pixels[size_t(y) * size_t(width) + size_t(x)] =
                m_swapRedBlue ? (pixel & 0xFF00FF00u) | (pixel & 0xFFu) << 16 | (pixel >> 16 & 0xFFu) : pixel;
        }
    return true;
}

void CXShmPresenter::Close(bool toDisplay)
{
    const SXFunctions* x = X();
    if (!toDisplay) m_display = nullptr;  // nothing more is asked of it
    FreeImage();
    if (m_display && x) {
        Display* dpy = Dpy(m_display);
        if (m_fenceGc) x->freeGC(dpy, static_cast<GC>(m_fenceGc));
        if (m_gc) x->freeGC(dpy, static_cast<GC>(m_gc));
        if (m_fence) x->freePixmap(dpy, m_fence);
    }
    Detach(m_fenceSegment);
    if (m_display && x) x->flush(Dpy(m_display));
    m_fenceGc = m_gc = nullptr;
    m_fence = 0;
    m_display = nullptr;
    m_window = 0;
    m_visual = nullptr;
    m_everPut = false;
    m_serial = 0;
}

}  // namespace live
