#pragma once
// Where a player camera hears from, in the form the positioned sound
// operations take: the camera's world position, and its world orientation
// as listener axes, rows right, up and forward (the fourth column unused).
// The rows are those the adapted 3D manager pans its attached samples by,
// so a sound placed once pans as one that follows an object.
class CCamera;

struct SListenerFrame {
    float position[3] = {0.0f, 0.0f, 0.0f};
    float axes[3][4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}};
};

// The camera's frame, its node's world transform brought up to date first.
// False, with the frame unchanged, for no camera or one without a node.
bool GetListenerFrame(CCamera* camera, SListenerFrame& frame);
