#pragma once

class KorvaView;
class PlatformView;

// Base of the main view's controller: forwards rotations to the main view
// and announces them ("kKorvaViewWillRotate", "kKorvaViewDidRotate").
class KorvaViewControllerBase
{
public:
    virtual ~KorvaViewControllerBase() {}
    void AssignKorvaView(KorvaView* view) { _korvaView = view; }
    void WillRotateToInterfaceOrientation(int platformOrientation);
    void DidRotateFromInterfaceOrientation(int fromOrientation);

    PlatformView* view = nullptr;
    int interfaceOrientation = 1;
    bool wantsFullScreenLayout = false;

protected:
    KorvaView* _korvaView = nullptr;
};

class KorvaDefaultViewController : public KorvaViewControllerBase
{
};
