#pragma once
// Objects that follow an instantaneous move of an actor above them (a warp)
// instead of streaking across the jump, and whose rebuilds can be held back
// while such moves are under way.
class CActor;
class CVector3;

class CAncestorNotify {
public:
    virtual ~CAncestorNotify() = default;
    // The actor jumped by the translation.
    virtual void OnAncestorTranslated(CActor* actor, const CVector3& translation) = 0;
    virtual void SuspendUpdates() = 0;
    // Carries out a rebuild asked for while suspended.
    virtual void ResumeUpdates() = 0;
};
