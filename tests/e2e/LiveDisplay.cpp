#include "e2e/LiveDisplay.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
Display* Of(void* display) { return static_cast<Display*>(display); }
}  // namespace

CLiveDisplay::~CLiveDisplay()
{
    if (m_display) XCloseDisplay(Of(m_display));
}

bool CLiveDisplay::Open(const std::string& name)
{
    m_display = XOpenDisplay(name.c_str());
    return m_display != nullptr;
}

SWindowImage CLiveDisplay::ReadWindow(unsigned long window) const
{
    SWindowImage image;
    XWindowAttributes attributes;
    if (!m_display || !XGetWindowAttributes(Of(m_display), window, &attributes)) return image;
    XImage* x = XGetImage(Of(m_display), window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                          AllPlanes, ZPixmap);
    if (!x) return image;
    image.width = attributes.width;
    image.height = attributes.height;
    image.rgb.resize(size_t(image.width) * size_t(image.height));
    for (int y = 0; y < image.height; ++y)
        for (int column = 0; column < image.width; ++column)
            image.rgb[size_t(y) * size_t(image.width) + size_t(column)] = uint32_t(XGetPixel(x, column, y) & 0xFFFFFF);
    XDestroyImage(x);
    return image;
}

void CLiveDisplay::AskToClose(unsigned long window) const
{
    if (!m_display) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(Of(m_display), "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(Of(m_display), "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(Of(m_display), window, False, NoEventMask, &event);
    XFlush(Of(m_display));
}

void CLiveDisplay::Destroy(unsigned long window) const
{
    if (!m_display) return;
    XDestroyWindow(Of(m_display), window);
    XSync(Of(m_display), False);
}
