/*
 * Brackets a rotation of the main view: the first method sets whether view animations run and
 * passes on the coming orientation, the second lays out the view, reports the end and switches
 * animations back on.
 */
#include "Classes/UI/KorvaViewControllerBase.h"

#include "Classes/KorvaView.h"
#include "Classes/UI/OrientationSupport.h"
#include "Platform/Application/Application.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Runtime/Player/Settings/PlayerSettings.h"

void KorvaViewControllerBase::WillRotateToInterfaceOrientation(int platformOrientation)
{
    PlayerSettings* settings = GetPlayerSettingsPtr();
    // Animations stay on when there are no player settings.
    SharedApplicationState().viewAnimationsEnabled = settings ? settings->useOSAutorotation : true;
    if (_korvaView)
        _korvaView->WillRotateTo(InterfaceOrientationToOrientation(platformOrientation, nullptr));
    NotificationCenter::Default().Post("kKorvaViewWillRotate", this, nullptr);
}

void KorvaViewControllerBase::DidRotateFromInterfaceOrientation(int)
{
    NotificationCenter::Default().Post("kKorvaViewDidRotate", this, nullptr);
    if (view)
        view->LayoutSubviews();
    if (_korvaView)
        _korvaView->DidRotate();
    SharedApplicationState().viewAnimationsEnabled = true;
}
