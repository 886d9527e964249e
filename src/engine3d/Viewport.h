#pragma once
// One panel of the display: its rectangle in pixels, whether it is drawn,
// the camera node it looks through (one reference held) and the view made
// from that camera. A viewport without a camera has an identity view at the
// origin with the camera defaults.
#include <cstdint>

#include "engine3d/CameraView.h"

class CCameraNode;

class CViewport {
public:
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    CCameraView view;
    uint8_t active = 0;

    CViewport() = default;
    CViewport(const CViewport&) = delete;
    CViewport& operator=(const CViewport&) = delete;
    // Releases the camera.
    ~CViewport();

    // References the new camera (none allowed), releases the old one.
    void SetCamera(CCameraNode* camera);
    CCameraNode* GetCamera() const { return mpCamera; }
    bool IsActive() const { return active != 0; }

    // Brings the view up to date from the camera node and the rectangle.
    void UpdateView();

private:
    CCameraNode* mpCamera = nullptr;
};
