#pragma once
// Frames put on an X11 window from shared memory by the window's own
// thread, with nothing taken from the heap and no answer awaited from the
// display. SDL's own window surface waits for a round trip after each put
// (XSync), and libxcb allocates every answer it reads.
//
// The image is the window's size, in the window's pixel format. After each
// put the display is asked, in the same stream of requests, to fill the one
// pixel of a small shared-memory pixmap with the put's serial number: the
// display carries out a client's requests in order, so once that word reads
// the serial the image has been read and may be drawn again. Nothing comes
// back on the connection for it (no reply, no event). An image the display
// has not read yet is not drawn over: the frame waits (IsFree) and the
// window's thread tries again shortly, never blocking on the display.
//
// The display must share memory with this client (MIT-SHM with shared
// pixmaps, on the same machine) and the window be 32 bits a pixel with 8
// bits a colour; otherwise Open fails and SDL's surface is drawn instead.
// Xlib and its extension library are the ones SDL loaded: the program links
// neither.
#include <cstdint>
#include <string>
#include <vector>

namespace live {

class CXShmPresenter {
public:
    CXShmPresenter() = default;
    ~CXShmPresenter() { Close(); }
    CXShmPresenter(const CXShmPresenter&) = delete;
    CXShmPresenter& operator=(const CXShmPresenter&) = delete;

    // On the display (an Xlib Display*) and its window. False, with the
    // reason in error, when the display cannot share memory with this
    // client or the window's format is not one drawn here.
    bool Open(void* display, unsigned long window, std::string& error);
    // toDisplay false: a display whose connection is gone is asked nothing.
    void Close(bool toDisplay = true);
    bool IsOpen() const { return m_display != nullptr; }

    // The image to draw at width x height (made again when the size
    // changed: only then does this allocate). False when it cannot be made.
    bool Size(int width, int height);
    // Whether the display has read the image since its last put.
    bool IsFree() const;
    // The image's pixels, rows of GetPitch() words; whether 0xAABBGGRR
    // words are drawn with red and blue changing places.
    uint32_t* GetPixels() const;
    int GetPitch() const { return m_pitch; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    bool SwapsRedBlue() const { return m_swapRedBlue; }
    // Puts the image on the window at its top-left corner.
    void Put();
    // The last image put, as 0xAABBGGRR words (tests).
    bool ReadBack(std::vector<uint32_t>& pixels, int& width, int& height) const;

private:
    struct SSegment {
        int id = -1;
        void* address = nullptr;
        unsigned long attached = 0;  // the display's name for it (ShmSeg), 0 before it is attached
    };
    bool Attach(SSegment& segment, size_t bytes);
    void Detach(SSegment& segment);
    void FreeImage();

    void* m_display = nullptr;
    unsigned long m_window = 0;
    void* m_visual = nullptr;
    int m_depth = 0;
    bool m_swapRedBlue = false;
    void* m_gc = nullptr;
    // The image and its segment.
    void* m_image = nullptr;
    SSegment m_imageSegment;
    int m_width = 0, m_height = 0, m_pitch = 0;
    // The pixel the display fills after each put, its segment and GC.
    SSegment m_fenceSegment;
    unsigned long m_fence = 0;
    void* m_fenceGc = nullptr;
    uint32_t m_serial = 0;      // the last put's
    bool m_everPut = false;
};

}  // namespace live
